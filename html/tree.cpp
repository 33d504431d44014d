/*
 * Builds, relinks, searches and copies a tree of nodes in which a missing link points to one
 * shared nil node instead of null. An element keeps its attributes under an attribute list child
 * and its text and child elements under a content child; attribute_list_of and content_of find
 * these two for the other functions. Memory comes from the caller's arena, and detaching a node
 * does not free it. html_append, html_prepend and insert_after detach a node before linking it, so
 * it has one place at a time. Whole-subtree searches and copies step with preorder_next.
 */
#include "html/tree.h"

// Its links lead back to itself, so a loop may read first_child or parent of a nil node without a
// null test and simply ends. It is shared by every tree, which is why functions that write test
// for nil first. The initializer is positional: five links, then the two schema rows; the
// remaining fields are zero.
HtmlNode g_html_nil = {
    &g_html_nil, &g_html_nil, &g_html_nil, &g_html_nil, &g_html_nil, &g_empty_tag_row, &g_empty_attribute_row,
};

// The list has nodes of its own that point to the elements, so an element can be in several lists
// without its tree links changing.
void element_list_push(Arena *arena, ElementList *list, HtmlNode *element) {
  HtmlElementNode *node = PUSH_STRUCT(arena, HtmlElementNode);
  node->element = element;
  SLL_QUEUE_PUSH(list->first, list->last, node);
  list->count += 1;
}

// The first child of the given kind, or nil.
static HtmlNode *child_of_kind(HtmlNode *node, u32 kind) {
  if (html_is_nil(node)) return html_nil();
  for (HtmlNode *child = node->first_child; !html_is_nil(child); child = child->next) {
    if (child->kind == kind) return child;
  }
  return html_nil();
}

// For anything but an element this is nil, and since nil's first_child is nil too, callers can
// loop over the result without testing it.
static HtmlNode *attribute_list_of(HtmlNode *element) {
  return html_is_element(element) ? child_of_kind(element, HtmlKindAttributeList) : html_nil();
}

// Where content goes: an element's content node; a root or content node
// takes it directly.
static HtmlNode *content_of(HtmlNode *node) {
  if (html_is_nil(node)) return html_nil();
  if (node->kind == HtmlKindElement) return child_of_kind(node, HtmlKindContent);
  if (node->kind == HtmlKindRoot || node->kind == HtmlKindContent) return node;
  return html_nil();
}

// Rows are compared by address, so both sides must come from the same schema table. The null test
// keeps a node without a row from matching an id that has no row either.
static bool attribute_has_id(const HtmlNode *attribute, u32 attribute_id) {
  return attribute->kind == HtmlKindAttribute && attribute->attribute && attribute->attribute == attribute_by_id(attribute_id);
}

// ---- Construction ----

// A node with no text and no schema rows yet.
// Every field is set one by one: trees are made of millions of nodes, and
// clearing each first costs more than its whole setting up.
static HtmlNode *node_blank(Arena *arena, u32 kind, u64 flags, u64 offset) {
  // The memory is not cleared, so a field added to HtmlNode must also be set here, or it starts
  // with whatever bytes the arena held.
  HtmlNode *node = PUSH_ARRAY_NO_ZERO(arena, HtmlNode, 1);
  node->next = node->prev = node->parent = node->first_child = node->last_child = html_nil();
  node->tag = &g_empty_tag_row;
  node->attribute = &g_empty_attribute_row;
  node->kind = kind;
  node->flags = flags;
  node->text = String{};
  node->source_text = String{};
  node->offset = offset;
  node->span = 0;
  node->child_count = 0;
  node->mark = 0;
  return node;
}

// The name becomes the node's text and the text its source_text. Both are copied into the arena,
// so the caller's strings may go away afterwards. Elements and attributes need a non-empty name,
// by which their schema row is looked up; other kinds keep the empty rows.
HtmlNode *html_node_new(Arena *arena, u32 kind, u64 flags, String text, String name, u64 offset) {
  HtmlNode *node = node_blank(arena, kind, flags, offset);
  node->text = string_copy(arena, name);
  // Equal strings share one copy. The pointer comparison comes first because many callers pass the
  // same string twice, which spares comparing the bytes.
  bool same = (text.data == name.data && text.size == name.size) || string_equal(text, name);
  node->source_text = same ? node->text : string_copy(arena, text);
  if (kind == HtmlKindElement) {
    ASSERT(name.size > 0);
    node->tag = tag_by_name(name);
  } else if (kind == HtmlKindAttribute) {
    ASSERT(name.size > 0);
    node->attribute = attribute_by_name(name);
  }
  return node;
}

// Nodes named by a schema row: the row is known and its name is static
// text, so there is nothing to look up or copy.
static HtmlNode *element_of_row(Arena *arena, const TagRow *row, u64 offset) {
  HtmlNode *node = node_blank(arena, HtmlKindElement, 0, offset);
  node->tag = row;
  node->text = node->source_text = string_from_literal(row->name);
  return node;
}

static HtmlNode *attribute_of_row(Arena *arena, const AttributeRow *row) {
  HtmlNode *node = node_blank(arena, HtmlKindAttribute, 0, 0);
  node->attribute = row;
  node->text = node->source_text = string_from_literal(row->name);
  return node;
}

// The element's empty attribute list and content node.
static HtmlNode *element_with_parts(Arena *arena, HtmlNode *element) {
  html_append(element, node_blank(arena, HtmlKindAttributeList, 0, 0));
  html_append(element, node_blank(arena, HtmlKindContent, 0, 0));
  return element;
}

// An id without a schema row gives nil. The text becomes a child node of the content node, whereas
// element_new_by_name stores it on the content node itself.
HtmlNode *element_new_by_id(Arena *arena, u32 tag_id, String text, u64 offset) {
  const TagRow *row = tag_by_id(tag_id);
  if (!row) return html_nil();
  HtmlNode *element = element_with_parts(arena, element_of_row(arena, row, offset));
  if (text.size) text_append(arena, element, text);
  return element;
}

HtmlNode *element_new_by_name(Arena *arena, String name, String text) {
  if (name.size == 0) return html_nil();
  HtmlNode *element = element_with_parts(arena, html_node_new(arena, HtmlKindElement, 0, name, name, 0));
  if (text.size) {
    HtmlNode *content = content_of(element);
    // The text sits directly on the content node, so this element's content has text but a
    // child_count of 0.
    content->text = string_copy(arena, text);
    content->source_text = content->text;
  }
  return element;
}

// Copies the element and its attributes with their values, but not its content; html_subtree_copy
// takes the content along. The clone is not linked to any parent.
HtmlNode *element_clone(Arena *arena, HtmlNode *element) {
  if (!html_is_element(element)) return html_nil();
  HtmlNode *clone = element->tag ? element_new_by_id(arena, element->tag->id, String{}) : element_new_by_name(arena, element->text);
  HtmlNode *list = attribute_list_of(clone);
  for (HtmlNode *attribute = attribute_list_of(element)->first_child; !html_is_nil(attribute); attribute = attribute->next) {
    if (attribute->kind != HtmlKindAttribute) continue;
    HtmlNode *copy = html_node_new(arena, HtmlKindAttribute, attribute->flags, attribute->source_text, attribute->text, attribute->offset);
    // html_node_new looked the row up by name. The original's row replaces it, since a data
    // attribute carries the shared data row whatever its name is.
    copy->attribute = attribute->attribute;
    for (HtmlNode *value = attribute->first_child; !html_is_nil(value); value = value->next) {
      html_append(copy, html_node_new(arena, HtmlKindValue, value->flags, value->source_text, value->text, value->offset));
    }
    html_append(list, copy);
  }
  return clone;
}

// ---- Links ----

void html_detach(HtmlNode *node) {
  if (html_is_nil(node)) return;
  HtmlNode *parent = node->parent;
  // A node may name a parent it is not yet linked into (the tag parser's
  // attribute list before its element is complete).
  bool linked = !html_is_nil(parent) && (parent->first_child == node || !html_is_nil(node->prev));
  // A linked node is either its parent's first child or has a previous sibling. A node that merely
  // names a parent is neither, and running these steps for it would overwrite the parent's ends
  // and lower its child_count wrongly.
  if (linked) {
    if (html_is_nil(node->prev)) {
      parent->first_child = node->next;
    } else {
      node->prev->next = node->next;
    }
    if (html_is_nil(node->next)) {
      parent->last_child = node->prev;
    } else {
      node->next->prev = node->prev;
    }
    parent->child_count -= 1;
  }
  // Cleared for unlinked nodes too. Loops that detach while walking must therefore read next
  // beforehand.
  node->parent = node->next = node->prev = html_nil();
}

// Moves the child if it already has a place elsewhere. A nil parent or child makes the call do
// nothing, so a node appended to a missing content node stays unlinked.
void html_append(HtmlNode *parent, HtmlNode *child) {
  if (html_is_nil(parent) || html_is_nil(child) || parent == child) return;
  // Must come before the parent's ends are read: if the child is already the last one, last_child
  // would otherwise be the child itself and it would be linked to itself.
  html_detach(child);
  child->parent = parent;
  if (html_is_nil(parent->first_child)) {
    parent->first_child = parent->last_child = child;
  } else {
    child->prev = parent->last_child;
    parent->last_child->next = child;
    parent->last_child = child;
  }
  parent->child_count += 1;
}

void html_prepend(HtmlNode *parent, HtmlNode *child) {
  if (html_is_nil(parent) || html_is_nil(child) || parent == child) return;
  // Detaching first matters here as well: a child that is already in front would otherwise become
  // its own next sibling.
  html_detach(child);
  child->parent = parent;
  if (html_is_nil(parent->first_child)) {
    parent->first_child = parent->last_child = child;
  } else {
    child->next = parent->first_child;
    parent->first_child->prev = child;
    parent->first_child = child;
  }
  parent->child_count += 1;
}

// The reference must have a parent, because a sibling needs a child list to stand in; without one
// nothing happens.
static void insert_after(HtmlNode *reference, HtmlNode *node) {
  if (html_is_nil(reference) || html_is_nil(node) || html_is_nil(reference->parent) || reference == node) return;
  HtmlNode *parent = reference->parent;
  // Must precede reading reference->next. With children A, B, C, inserting B after A first leaves
  // A, C, so B gets C as its next; read earlier, next would be B itself.
  html_detach(node);
  node->parent = parent;
  node->prev = reference;
  node->next = reference->next;
  if (html_is_nil(reference->next)) {
    parent->last_child = node;
  } else {
    reference->next->prev = node;
  }
  reference->next = node;
  parent->child_count += 1;
}

// HtmlInsertAfter works on the reference itself, the two content modes on its content node. If the
// reference has no content node, the node is left where it was.
void html_insert(HtmlNode *reference, HtmlNode *node, u32 mode) {
  ASSERT(mode >= HtmlInsertAfter && mode <= HtmlInsertContentBack);
  switch (mode) {
    case HtmlInsertAfter: insert_after(reference, node); break;
    case HtmlInsertContentFront: html_prepend(content_of(reference), node); break;
    case HtmlInsertContentBack: html_append(content_of(reference), node); break;
  }
}

void html_insert_all(HtmlNode *reference, const ElementList *list, u32 mode) {
  // After the first element is placed, each next one goes right after the
  // one before it, so the group keeps its order in every mode.
  HtmlNode *previous = html_nil();
  for (HtmlElementNode *item = list->first; item; item = item->next) {
    // Nil entries are passed over without becoming the previous element, so they do not break the
    // chain. For a list of X, nil, Y, the element Y still lands right after X.
    if (html_is_nil(item->element)) continue;
    if (html_is_nil(previous)) {
      html_insert(reference, item->element, mode);
    } else {
      insert_after(previous, item->element);
    }
    previous = item->element;
  }
}

void content_append(HtmlNode *element, HtmlNode *node) { html_append(content_of(element), node); }

void content_clear(HtmlNode *element) {
  HtmlNode *content = content_of(element);
  if (html_is_nil(content)) return;
  for (HtmlNode *child = content->first_child; !html_is_nil(child);) {
    // Read before the links are cleared, as the loop would otherwise end after the first child.
    HtmlNode *next = child->next;
    // The children are unlinked one by one instead of through html_detach, because the whole list
    // is dropped below. Each keeps its own subtree and can be linked again elsewhere.
    child->parent = child->next = child->prev = html_nil();
    child = next;
  }
  content->first_child = content->last_child = html_nil();
  content->child_count = 0;
  content->span = 0;
}

void text_append(Arena *arena, HtmlNode *element, String text) {
  content_append(element, html_node_new(arena, HtmlKindContent, 0, text, text, 0));
}

// Unlike text_append this stores the string without copying it, so its bytes must live as long as
// the tree.
void text_append_in_place(Arena *arena, HtmlNode *element, String text) {
  HtmlNode *node = node_blank(arena, HtmlKindContent, 0, 0);
  node->text = node->source_text = text;
  content_append(element, node);
}

// ---- Lookup ----

HtmlNode *nearest_element(HtmlNode *node) {
  for (; !html_is_nil(node); node = node->parent) {
    if (node->kind == HtmlKindElement) return node;
  }
  return 0;
}

// Tries the nearest element itself, then that element's direct children, and last the node it was
// given. Asked for the attribute list from a text node inside an element, it climbs to the element
// and returns its list.
HtmlNode *related(HtmlNode *node, u32 kind) {
  HtmlNode *element = nearest_element(node);
  if (element) {
    if (element->kind == kind) return element;
    HtmlNode *child = child_of_kind(element, kind);
    if (!html_is_nil(child)) return child;
  }
  if (!html_is_nil(node) && node->kind == kind) return node;
  return html_nil();
}

// Gives the next node in pre-order within root, and how it was reached: one step down, or climbed
// levels up and then to the next sibling. If root holds A and C, and A holds B, the step from B
// goes to C with climbed 1, and the step from C ends in nil.
HtmlStep preorder_next(HtmlNode *node, HtmlNode *root) {
  if (html_is_nil(node)) return HtmlStep{html_nil(), false, 0};
  if (!html_is_nil(node->first_child)) return HtmlStep{node->first_child, true, 0};
  u64 climbed = 0;
  // Stopping at root before its next is read keeps the walk from running on into root's siblings.
  for (HtmlNode *at = node; !html_is_nil(at) && at != root; at = at->parent, ++climbed) {
    if (!html_is_nil(at->next)) return HtmlStep{at->next, false, climbed};
  }
  return HtmlStep{html_nil(), false, climbed};
}

// The search starts with root itself and returns the first match in pre-order.
HtmlNode *find_by_tag_and_mark(HtmlNode *root, u32 tag_id, u8 mark) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (html_is_element(node) && html_tag_id(node) == tag_id && node->mark == mark) return node;
  }
  return html_nil();
}

// Has to walk the whole subtree, since a later match replaces an earlier one. A nested match
// therefore wins over the element around it.
HtmlNode *last_by_tag(HtmlNode *root, u32 tag_id) {
  HtmlNode *last = html_nil();
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (html_is_element(node) && html_tag_id(node) == tag_id) last = node;
  }
  return last;
}

// The node itself is tested before its ancestors. Tag id 0 finds nothing.
HtmlNode *ancestor_by_tag(HtmlNode *node, u32 tag_id) {
  if (tag_id == 0) return html_nil();
  for (; !html_is_nil(node); node = node->parent) {
    if (html_tag_id(node) == tag_id) return node;
  }
  return html_nil();
}

// Only the first value of the attribute is compared, so a text that appears as its second value is
// not found.
HtmlNode *find_by_attribute(HtmlNode *root, u32 attribute_id, String text) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (!html_is_element(node)) continue;
    HtmlNode *attribute = attribute_find(node, attribute_id);
    if (!html_is_nil(attribute) && !html_is_nil(attribute->first_child) && string_equal(attribute->first_child->text, text)) {
      return node;
    }
  }
  return html_nil();
}

// Looks at direct child elements only, and adds to whatever the list already holds.
void collect_children(Arena *arena, HtmlNode *root, const StringList *names, ElementList *out) {
  HtmlNode *content = content_of(root);
  for (HtmlNode *child = content->first_child; !html_is_nil(child); child = child->next) {
    if (child->kind != HtmlKindElement) continue;
    for (StringNode *name = names->first; name; name = name->next) {
      if (string_match(child->text, name->string, MatchCaseInsensitive)) {
        element_list_push(arena, out, child);
        // One match is enough; without the break, a child matched by two names in the list would
        // be pushed twice.
        break;
      }
    }
  }
}

// ---- Attributes ----

HtmlNode *attribute_find(HtmlNode *element, u32 attribute_id) {
  for (HtmlNode *attribute = attribute_list_of(element)->first_child; !html_is_nil(attribute); attribute = attribute->next) {
    if (attribute_has_id(attribute, attribute_id)) return attribute;
  }
  return html_nil();
}

static HtmlNode *value_new(Arena *arena, String text) {
  return html_node_new(arena, HtmlKindValue, 0, text, text, 0);
}

// Returns nil when the target is not an element, the id has no row or a needed value is empty.
// Boolean attributes get no value node, whatever value is passed.
HtmlNode *attribute_set(Arena *arena, HtmlNode *element, u32 attribute_id, String value) {
  const AttributeRow *row = attribute_by_id(attribute_id);
  HtmlNode *list = attribute_list_of(element);
  if (html_is_nil(list) || !row) return html_nil();
  bool boolean = row->type == AttributeBoolean;
  // Tested before anything is removed, so a refused empty value leaves the old attribute in place.
  if (!boolean && value.size == 0) return html_nil();
  // A single-valued attribute is dropped and built anew, which puts it at the end of the list. For
  // others the existing attribute stays and gains one more value: after setting a and then b, it
  // holds both in that order.
  if (row->flags & AttributeSingleValued) attribute_remove(element, attribute_id);
  HtmlNode *attribute = attribute_find(element, attribute_id);
  if (html_is_nil(attribute)) {
    attribute = attribute_of_row(arena, row);
    html_append(list, attribute);
  }
  if (!boolean) html_append(attribute, value_new(arena, value));
  return attribute;
}

// An absent attribute and one without a value, such as a boolean one, both give an empty string;
// use attribute_find to tell them apart.
String attribute_value(HtmlNode *element, u32 attribute_id) {
  HtmlNode *attribute = attribute_find(element, attribute_id);
  if (html_is_nil(attribute) || html_is_nil(attribute->first_child)) return String{};
  return attribute->first_child->text;
}

// Changes only the first value of an attribute that already has one and creates nothing. The
// string is stored without a copy, so its bytes must outlive the tree.
bool attribute_value_set(HtmlNode *element, u32 attribute_id, String text) {
  HtmlNode *attribute = attribute_find(element, attribute_id);
  if (html_is_nil(attribute) || html_is_nil(attribute->first_child)) return false;
  attribute->first_child->text = text;
  return true;
}

void attribute_remove(HtmlNode *element, u32 attribute_id) {
  // The search starts over after each removal, because html_detach clears the next link the loop
  // would follow. Repeated attributes of the same id all go.
  for (HtmlNode *attribute = attribute_find(element, attribute_id); !html_is_nil(attribute);
       attribute = attribute_find(element, attribute_id)) {
    html_detach(attribute);
  }
}

bool attribute_starts_with(HtmlNode *element, u32 attribute_id, String text) {
  HtmlNode *attribute = attribute_find(element, attribute_id);
  if (html_is_nil(attribute) || html_is_nil(attribute->first_child)) return false;
  return string_starts_with(attribute->first_child->text, text, MatchCaseInsensitive);
}

// Each class name is a separate value node. A name that is already there, ignoring case, is not
// added again.
void class_add(Arena *arena, HtmlNode *element, String name) {
  if (name.size == 0) return;
  HtmlNode *attribute = attribute_find(element, AttributeIdClass);
  if (html_is_nil(attribute)) {
    attribute_set(arena, element, AttributeIdClass, name);
    return;
  }
  for (HtmlNode *value = attribute->first_child; !html_is_nil(value); value = value->next) {
    if (string_match(value->text, name, MatchCaseInsensitive)) return;
  }
  html_append(attribute, value_new(arena, name));
}

bool class_has(HtmlNode *element, String name) {
  HtmlNode *attribute = attribute_find(element, AttributeIdClass);
  // Without a class attribute this walks nil's empty child list and returns false.
  for (HtmlNode *value = attribute->first_child; !html_is_nil(value); value = value->next) {
    if (string_match(value->text, name, MatchCaseInsensitive)) return true;
  }
  return false;
}

HtmlNode *data_attribute_set(Arena *arena, HtmlNode *element, String name, String value) {
  HtmlNode *list = attribute_list_of(element);
  if (html_is_nil(list) || name.size == 0 || value.size == 0) return html_nil();
  // Every data attribute shares one schema row; the name tells them apart,
  // so only one of the same name is replaced.
  for (HtmlNode *attribute = list->first_child; !html_is_nil(attribute);) {
    // Saved first, since html_detach resets the attribute's next link.
    HtmlNode *next = attribute->next;
    if (attribute_has_id(attribute, AttributeIdData) && string_match(attribute->text, name, MatchCaseInsensitive)) {
      html_detach(attribute);
    }
    attribute = next;
  }
  // The node is created under the schema's own name so that html_node_new finds the shared data
  // row. Only then does it get the caller's name, by which a later call recognizes it.
  String row_name = attribute_name(AttributeIdData);
  HtmlNode *attribute = html_node_new(arena, HtmlKindAttribute, 0, row_name, row_name, 0);
  attribute->text = string_copy(arena, name);
  attribute->source_text = attribute->text;
  html_append(attribute, value_new(arena, value));
  html_append(list, attribute);
  return attribute;
}

// Attributes and content stay as they are. The name is the row's static text, so no arena is
// needed. An unknown id changes nothing.
void element_retag(HtmlNode *element, u32 tag_id) {
  const TagRow *row = tag_by_id(tag_id);
  if (!html_is_element(element) || !row) return;
  element->tag = row;
  element->text = string_from_literal(row->name);
  element->source_text = element->text;
}

// ---- Styles ----

String style_value(String style, String property) {
  if (style.size == 0) return String{};
  u64 name_at = string_find(style, property, 0, 0);
  if (name_at >= style.size) return String{};
  u64 colon = string_find(style, S(":"), name_at + property.size, 0);
  if (colon >= style.size) return String{};
  u64 start = colon + 1;
  if (start < style.size && style.data[start] == ' ') start += 1;
  u64 end = string_find(style, S(";"), start, 0);
  return substring(style, IndexRange{start, end});
}

// Reads the element's own style attribute only; the default style of its tag is reached through
// tag_style_value.
String element_style_value(HtmlNode *element, String property) {
  return style_value(attribute_value(element, AttributeIdStyle), property);
}

String tag_style_value(const TagRow *tag, String property) {
  if (!tag) return String{};
  return style_value(tag_default_style(tag->id), property);
}

HtmlNode *first_element_child(HtmlNode *root) {
  if (html_is_nil(root)) return html_nil();
  // An element's children are its parts, not its content, so the search moves to the content node.
  // Other kinds of node are searched directly.
  HtmlNode *container = root->kind == HtmlKindElement ? related(root, HtmlKindContent) : root;
  for (HtmlNode *child = container->first_child; !html_is_nil(child); child = child->next) {
    if (html_is_element(child)) return child;
  }
  return html_nil();
}

// ---- Copies ----

static HtmlNode *node_copy(Arena *arena, const HtmlNode *node) {
  // Uncleared memory is enough here, as the whole node is assigned at once. The strings are shared
  // with the original, so their bytes must outlive the copy too.
  HtmlNode *copy = PUSH_ARRAY_NO_ZERO(arena, HtmlNode, 1);
  *copy = *node;
  // The copied links still point into the original tree and must go before html_append sees them:
  // its detach step would otherwise unlink the original's neighbours. child_count restarts at 0
  // because each append counts again.
  copy->next = copy->prev = copy->parent = copy->first_child = copy->last_child = html_nil();
  copy->child_count = 0;
  return copy;
}

// With a count of 0 the two null arrays are never read.
HtmlNode *html_subtree_copy(Arena *arena, HtmlNode *node) { return html_subtree_copy_tracking(arena, node, 0, 0, 0); }

static void track_copy(const HtmlNode *node, HtmlNode *copy, HtmlNode *const *originals, HtmlNode **copies, u64 count) {
  for (u64 i = 0; i < count; ++i) {
    // No early exit, so a node listed twice in originals gets its copy in both places.
    if (originals[i] == node) copies[i] = copy;
  }
}

// Walks the subtree in pre-order without recursion; the copy's current
// parent follows every step down and every climb back up.
HtmlNode *html_subtree_copy_tracking(Arena *arena, HtmlNode *node, HtmlNode *const *originals, HtmlNode **copies,
                                     u64 count) {
  // Entries whose original lies outside the subtree keep this nil, so callers can tell that they
  // were not copied.
  for (u64 i = 0; i < count; ++i) copies[i] = html_nil();
  if (html_is_nil(node)) return html_nil();
  HtmlNode *top = node_copy(arena, node);
  track_copy(node, top, originals, copies, count);
  HtmlNode *parent = top;
  HtmlNode *last = top;
  for (HtmlStep step = preorder_next(node, node); !html_is_nil(step.node); step = preorder_next(step.node, node)) {
    if (step.descended) {
      // A step down leads to the first child of the node copied last, so that copy becomes the
      // parent. For a root holding A and C, with B in A, the parent is the root's copy for A and
      // A's copy for B; the step to C climbs 1, back to the root's copy. A step to a direct
      // sibling climbs 0.
      parent = last;
    } else {
      for (u64 i = 0; i < step.climbed; ++i) parent = parent->parent;
    }
    HtmlNode *copy = node_copy(arena, step.node);
    html_append(parent, copy);
    track_copy(step.node, copy, originals, copies, count);
    last = copy;
  }
  return top;
}

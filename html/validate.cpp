/*
 * Checks a parsed tag tree against the schema and gathers the targets of its link attributes, in
 * two separate pre-order walks. The structure walk hands element and attribute nodes to their own
 * checks; their findings go through one reporting function into the result's diagnostics, and the
 * final level decides the ok flag. The link walk reports nothing: it classifies link values as
 * remote or local and appends their byte ranges to the result's link list. Both need result->root
 * to be set, and the link walk also relies on the root's text being the source that node offsets
 * index.
 */
#include "html/validate.h"

#include "foundation/format.h"
#include "foundation/url.h"

// A finding: an error marker with the node's text at its offset plus one.
static void report(Arena *arena, TagParseResult *result, String text, u64 offset, String message) {
  HtmlNode *marker = html_node_new(arena, HtmlKindError, 0, text, text, offset + 1);
  diag_add(arena, &result->diagnostics, marker, marker->offset, DiagnosticError, message);
}

// A title stands directly in the head's content (its only allowed parent),
// which keeps the check linear.
static bool has_title_child(HtmlNode *content) {
  for (HtmlNode *child = content->first_child; !html_is_nil(child); child = child->next) {
    if (html_tag_id(child) == TagIdTitle) return true;
  }
  return false;
}

// How many attributes of one list point at each schema row; the last slot
// counts the names that are not in the schema.
struct RowCounts {
  // Null until the first count, so the first attribute of a walk triggers one.
  HtmlNode *list;
  u32 counts[ATTRIBUTE_COUNT + 1];
};

// Gives a pointer so that one lookup serves both counting and reading. Row ids must stay below
// ATTRIBUTE_COUNT, or they would fall on the slot for unknown names or past the array.
static u32 *row_count(RowCounts *rows, const AttributeRow *row) {
  return &rows->counts[row ? row->id : ATTRIBUTE_COUNT];
}

// One pass over the list replaces comparing its attributes pair by pair. The old counts must be
// cleared first, since the same record is reused from list to list.
static void count_rows(RowCounts *rows, HtmlNode *list) {
  memset(rows->counts, 0, sizeof rows->counts);
  rows->list = list;
  for (HtmlNode *attribute = list->first_child; !html_is_nil(attribute); attribute = attribute->next) {
    if (attribute->kind == HtmlKindAttribute) *row_count(rows, attribute->attribute) += 1;
  }
}

// A known parent element is matched by its tag, an unknown one by its name.
static bool is_parent(HtmlNode *parent_element, u32 parent) {
  if (!parent_element) return false;
  if (parent_element->tag) return parent_element->tag->id == parent;
  return string_match(tag_parent_name(parent), parent_element->text, MatchCaseInsensitive);
}

// Needs a known tag, as it reads the row's parent list. The search starts at the element's parent,
// not at the element. TagParentRoot matches only an element linked straight to the root node, and
// a zero entry is not looked up as a tag.
static bool has_allowed_parent(HtmlNode *element) {
  HtmlNode *parent_element = nearest_element(element->parent);
  bool at_root = element->parent->kind == HtmlKindRoot;
  for (u32 parent : element->tag->parents) {
    if (at_root && parent == TagParentRoot) return true;
    if (parent && is_parent(parent_element, parent)) return true;
  }
  return false;
}

// The tests are independent, so one element can give several findings, all at its own offset.
static void check_element(Arena *arena, TagParseResult *result, HtmlNode *element) {
  String name = element->text;
  u64 offset = element->offset;
  HtmlNode *list = element->first_child;
  // The nil node links to itself, so an element without children gets nil for both list and
  // content and comes out as not shaped.
  HtmlNode *content = list->next;
  bool shaped = list->kind == HtmlKindAttributeList && content->kind == HtmlKindContent;
  // A head with wrong inner nodes counts as having no title, and gets the internal structure
  // finding below as well.
  if (html_tag_id(element) == TagIdHead && !(shaped && has_title_child(content))) {
    report(arena, result, name, offset, S("document missing title"));
  }
  HtmlNode *previous = element->prev;
  // An element may follow another element or a text. A sibling of another kind, such as an
  // attribute, means the element was linked among attribute nodes.
  if (!html_is_nil(previous) && previous->kind != HtmlKindElement && previous->kind != HtmlKindContent) {
    report(arena, result, name, offset, S("parsing failed, tag was encountered inside attribute node"));
  }
  if ((result->check_mask & TagCheckUnknownTags) && !element->tag) {
    report(arena, result, name, offset, string_format(arena, "%S unknown tag element", name));
  }
  if (!shaped) {
    report(arena, result, name, offset,
           string_format(arena, "Structure (internal): %S does not have correct internal nodes which will cause critical errors", name));
  }
  if ((result->check_mask & TagCheckParents) && element->tag && !has_allowed_parent(element)) {
    report(arena, result, name, offset,
           string_format(arena, "Structure: %S does not have an allowed parent, it should be one of theses: %S", name,
                         tag_parents_text(arena, element->tag)));
  }
  // An unknown tag has no flags, so it is held to the rule that content must not be empty.
  u64 tag_flags = element->tag ? element->tag->flags : 0;
  // Text may stand in a child text node or on the content node itself, as element_new_by_name sets
  // it, so both places are looked at.
  bool empty = shaped && html_is_nil(content->first_child) && content->text.size == 0;
  if (!(tag_flags & (TagMayBeEmpty | TagVoid)) && empty) {
    report(arena, result, name, offset, string_format(arena, "%S must not have empty content", name));
  }
}

static void check_attribute(Arena *arena, TagParseResult *result, RowCounts *rows, HtmlNode *attribute) {
  String name = attribute->text;
  u64 offset = attribute->offset;
  if ((result->check_mask & TagCheckUnknownAttributes) && !attribute->attribute) {
    report(arena, result, name, offset, string_format(arena, "%S unknown attribute", name));
  }
  // Pre-order reaches the attributes of one list before those of another, so the counts are made
  // once per list and reused for its other attributes.
  if (rows->list != attribute->parent) count_rows(rows, attribute->parent);
  // The count includes the attribute itself, so 1 means unique. A schema row used twice counts 2,
  // and both attributes are reported, each at its own offset.
  if (*row_count(rows, attribute->attribute) != 1) report(arena, result, name, offset, string_format(arena, "%S is a duplicated attribute", name));
  if (attribute->attribute && attribute->attribute->type == AttributeLink) {
    HtmlNode *value = attribute->first_child;
    // Only the first value is looked at: either there is none, or it is quoted and empty.
    bool missing = html_is_nil(value) || ((value->flags & HtmlFlagQuoted) && value->text.size == 0);
    if (missing) {
      // The marker carries the element's name, while the offset stays that of the attribute.
      HtmlNode *element = nearest_element(attribute);
      String element_name = element ? element->text : String{};
      report(arena, result, element_name, offset, string_format(arena, "attribute's key %S must not be empty", name));
    }
  }
}

void check_tag_structure(Arena *arena, TagParseResult *result) {
  HtmlNode *root = result->root;
  RowCounts rows = {};
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (node->kind == HtmlKindElement) check_element(arena, result, node);
    if (node->kind == HtmlKindAttribute) check_attribute(arena, result, &rows, node);
  }
  // The comparison includes DiagnosticError, so findings made by report alone leave ok true; only
  // a higher level clears it.
  result->ok = result->diagnostics.max_level <= DiagnosticError;
}

// The range of a value's text in the tag text, without its fragment. The
// value's offset is that of its token, which may start with a quote and
// spaces that are not part of the value.
static IndexRange link_range(String source, HtmlNode *value) {
  String text = trim(value->text);
  u64 start = value->offset;
  // Searching from the token's offset skips the quote and blanks. In <a href="/x#y"> the token
  // starts at 8, the text /x#y is found at 9 and its "#" is at index 2, so the range is 9 to 11.
  u64 found = string_find(source, text, start, 0);
  if (text.size && found < source.size) {
    start = found;
  } else if (start < source.size && (source.data[start] == '"' || source.data[start] == '\'')) {
    // With an empty text, or one that does not occur in the source as it stands, only an opening
    // quote is stepped over.
    start += 1;
  }
  // The search runs from the back: a#b#c keeps a#b. Without a "#", the limit to text.size keeps
  // the whole text.
  u64 hash = string_find(text, S("#"), 0, FindLast);
  return IndexRange{start, start + MIN(hash, text.size)};
}

// The first value with text; a value split from a quoted text that starts
// with a space gives a blank first piece.
static HtmlNode *link_value(HtmlNode *attribute) {
  for (HtmlNode *value = attribute->first_child; !html_is_nil(value); value = value->next) {
    if (trim(value->text).size) return value;
  }
  // Nil when the attribute has no values, which the caller skips. A blank value is still returned
  // and gives an empty range.
  return attribute->first_child;
}

// Appends at the tail, so links stay in the order of the walk. The next link is not set here; the
// end of the list relies on PUSH_STRUCT giving zeroed memory.
static void add_link(Arena *arena, TagLinkList *links, IndexRange range, u32 kind, HtmlNode *element) {
  TagLink *link = PUSH_STRUCT(arena, TagLink);
  link->start = range.min;
  link->end = range.max;
  link->kind = kind;
  link->element = element;
  link->prev = links->last;
  if (links->last) {
    links->last->next = link;
  } else {
    links->first = link;
  }
  links->last = link;
  links->count += 1;
}

// The name alone decides; a value given to the attribute is ignored.
static bool has_dont_fetch(HtmlNode *list) {
  for (HtmlNode *attribute = list->first_child; !html_is_nil(attribute); attribute = attribute->next) {
    if (string_match(attribute->text, attribute_name(AttributeIdDontFetch), MatchCaseInsensitive)) return true;
  }
  return false;
}

void collect_tag_links(Arena *arena, TagParseResult *result) {
  HtmlNode *root = result->root;
  String source = root->text;
  for (HtmlNode *element = root; !html_is_nil(element); element = preorder_next(element, root).node) {
    if (element->kind != HtmlKindElement || !(element->flags & HtmlFlagHasLink)) continue;
    // Goes through the children by kind instead of taking the first as the attribute list, so it
    // does not depend on the structure check having passed.
    for (HtmlNode *list = element->first_child; !html_is_nil(list); list = list->next) {
      if (list->kind != HtmlKindAttributeList || has_dont_fetch(list)) continue;
      for (HtmlNode *attribute = list->first_child; !html_is_nil(attribute); attribute = attribute->next) {
        if (!attribute->attribute || attribute->attribute->type != AttributeLink) continue;
        HtmlNode *value = link_value(attribute);
        if (html_is_nil(value)) continue;
        // The kind is judged on the full trimmed value, while the stored range leaves the fragment
        // out.
        u32 kind = url_is_remote(url_parts(trim(value->text))) ? TagLinkRemote : TagLinkLocal;
        add_link(arena, &result->links, link_range(source, value), kind, element);
      }
    }
  }
}

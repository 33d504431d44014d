#include "html/serialise.h"

#include "foundation/format.h"

// The name an element prints: its schema row's, or as written when the
// name is not in the schema.
static String element_name(HtmlNode *element) {
  return element->tag && element->tag->name.size ? string_from_literal(element->tag->name) : element->text;
}

static void write_attributes(Arena *arena, HtmlNode *list, StringList *out) {
  for (HtmlNode *attribute = list->first_child; !html_is_nil(attribute); attribute = attribute->next) {
    list_push_format(arena, out, " %S", attribute->text);
    bool single_valued = attribute->attribute && (attribute->attribute->flags & AttributeSingleValued);
    for (HtmlNode *value = attribute->first_child; !html_is_nil(value); value = value->next) {
      bool first = html_is_nil(value->prev);
      bool last = html_is_nil(value->next);
      if (first) list_push(arena, out, S("=\""));
      list_push(arena, out, value->text);
      if (single_valued && !last) list_push(arena, out, S(" "));
      if (last) list_push(arena, out, S("\""));
    }
    list_push(arena, out, S(" "));
  }
}

static void write_open(Arena *arena, HtmlNode *node, StringList *out) {
  if (node->kind == HtmlKindElement) {
    list_push_format(arena, out, "<%S", element_name(node));
    HtmlNode *list = node->first_child;
    if (!html_is_nil(list) && list->kind == HtmlKindAttributeList) write_attributes(arena, list, out);
    list_push(arena, out, S(">"));
  } else if (node->kind == HtmlKindContent && node->text.size) {
    list_push(arena, out, node->text);
  }
}

static void write_close(Arena *arena, HtmlNode *node, StringList *out) {
  if (node->kind != HtmlKindElement) return;
  if (node->tag && (node->tag->flags & TagVoid)) return;
  list_push_format(arena, out, "</%S>", element_name(node));
}

void html_serialise(Arena *arena, HtmlNode *root, StringList *out) {
  if (html_is_nil(root)) return;
  HtmlNode *node = root->first_child;
  while (!html_is_nil(node) && node != root) {
    write_open(arena, node, out);
    // The attribute list was written with its element; the walk goes on at
    // the content.
    HtmlNode *child = node->first_child;
    if (node->kind == HtmlKindElement && !html_is_nil(child) && child->kind == HtmlKindAttributeList) child = child->next;
    if (!html_is_nil(child)) {
      node = child;
      continue;
    }
    // Close the node and every ancestor the walk climbs out of.
    HtmlNode *at = node;
    node = html_nil();
    while (!html_is_nil(at) && at != root) {
      write_close(arena, at, out);
      if (!html_is_nil(at->next)) {
        node = at->next;
        break;
      }
      at = at->parent;
    }
  }
}

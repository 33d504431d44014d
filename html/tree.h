// The HTML element tree. Elements, attribute lists, attributes, values and
// text are all HtmlNode records; an element always has two children, its
// attribute list and then its content node. One static, self-linked nil
// node stands for "none" so that walks never meet a null link; appending to
// or from it does nothing. Nodes live in arenas and are never freed alone.
#pragma once

#include "html/schema.h"

enum HtmlKind : u32 {
  HtmlKindNil = 0,
  HtmlKindRoot = 1,           // root of a parsed tag text; its texts are the whole text
  HtmlKindError = 2,          // error marker: offset and text of a diagnostic; never linked
  HtmlKindElement = 4,        // children: attribute list, then content
  HtmlKindAttributeList = 6,  // children: attributes
  HtmlKindContent = 7,        // content node (text empty) or text node (text set)
  HtmlKindAttribute = 8,      // children: values
  HtmlKindValue = 9,
};

// Node flags. The token flags come from the tag token that made the node.
enum HtmlFlags : u64 {
  HtmlFlagSingleQuoted = 0x800,
  HtmlFlagDoubleQuoted = 0x1000,
  HtmlFlagRawText = 0x40000,  // element whose content is raw text
  HtmlFlagHasLink = 0x80000,  // element with an attribute of link type
  HtmlFlagNumber = 0x100000,
  HtmlFlagWord = 0x200000,
  HtmlFlagQuoted = 0x400000,
  HtmlFlagPunctuation = 0x800000,
};

struct HtmlNode {
  HtmlNode *next;
  HtmlNode *prev;
  HtmlNode *parent;
  HtmlNode *first_child;
  HtmlNode *last_child;
  const TagRow *tag;              // elements: their row, null for an unknown name
  const AttributeRow *attribute;  // attributes: their row, null for an unknown name
  u32 kind;
  u8 mark;  // lets the renderer find an element again
  u64 flags;
  String text;         // tag name as written, attribute name, value text or text
  String source_text;  // the same text unless a caller changed `text`
  u64 offset;          // byte offset in the tag text of the token that made the node
  u64 span;            // text nodes from a run of tokens: byte length of that run
  u64 child_count;
};
// Two nodes to a 256-byte stretch: pages are built from hundreds of
// thousands of them.
static_assert(sizeof(HtmlNode) == 128, "a node is 128 bytes");

extern HtmlNode g_html_nil;

inline bool html_is_nil(const HtmlNode *node) { return node == 0 || node == &g_html_nil || node->kind == HtmlKindNil; }
inline HtmlNode *html_nil(void) { return &g_html_nil; }
inline bool html_is_element(const HtmlNode *node) { return !html_is_nil(node) && node->kind == HtmlKindElement; }
inline u32 html_tag_id(const HtmlNode *node) { return node && node->tag ? node->tag->id : 0; }

// A list of elements (first, last, count).
struct HtmlElementNode {
  HtmlElementNode *next;
  HtmlNode *element;
};

struct ElementList {
  HtmlElementNode *first;
  HtmlElementNode *last;
  u64 count;
};

void element_list_push(Arena *arena, ElementList *list, HtmlNode *element);

// ---- Construction ----

// A zero-filled node with nil links. `text` becomes a copy of name and
// `source_text` the given text (shared with `text` when equal). Elements and
// attributes are matched to their schema rows by name, case-insensitively.
HtmlNode *html_node_new(Arena *arena, u32 kind, u64 flags, String text, String name, u64 offset);
// An element with an empty attribute list and content; a non-empty text
// becomes a text node in the content. Tag id 0 (or unknown) gives nil.
HtmlNode *element_new_by_id(Arena *arena, u32 tag_id, String text, u64 offset = 0);
// An element by name; a non-empty text is set on the content node itself.
HtmlNode *element_new_by_name(Arena *arena, String name, String text = String{});
// The same tag with copies of the attributes and their values; no content.
HtmlNode *element_clone(Arena *arena, HtmlNode *element);

// ---- Links ----

enum HtmlInsertMode : u32 {
  HtmlInsertAfter = 1,           // right after the reference among its siblings
  HtmlInsertContentFront = 2,    // in front of the reference's content
  HtmlInsertContentBack = 3,     // at the end of the reference's content
};

void html_append(HtmlNode *parent, HtmlNode *child);
void html_prepend(HtmlNode *parent, HtmlNode *child);
void html_detach(HtmlNode *node);
void html_insert(HtmlNode *reference, HtmlNode *node, u32 mode);
// Inserts every element of the list; they end up in list order.
void html_insert_all(HtmlNode *reference, const ElementList *list, u32 mode);
void content_append(HtmlNode *element, HtmlNode *node);
void content_clear(HtmlNode *element);
void text_append(Arena *arena, HtmlNode *element, String text);
// text_append for a text that lives at least as long as the tree (in the
// tree's arena, say): the node takes it where it stands, without a copy.
void text_append_in_place(Arena *arena, HtmlNode *element, String text);

// ---- Lookup ----

HtmlNode *related(HtmlNode *node, u32 kind);
HtmlNode *nearest_element(HtmlNode *node);

struct HtmlStep {
  HtmlNode *node;  // nil when the walk left the subtree
  bool descended;
  u64 climbed;
};
// One step of a pre-order walk restricted to the subtree of root.
HtmlStep preorder_next(HtmlNode *node, HtmlNode *root);

HtmlNode *find_by_tag_and_mark(HtmlNode *root, u32 tag_id, u8 mark);
HtmlNode *last_by_tag(HtmlNode *root, u32 tag_id);
HtmlNode *ancestor_by_tag(HtmlNode *node, u32 tag_id);
HtmlNode *find_by_attribute(HtmlNode *root, u32 attribute_id, String text);
// Direct children of the root's content whose tag name is one of the names.
void collect_children(Arena *arena, HtmlNode *root, const StringList *names, ElementList *out);
// The first element directly under a root (text nodes passed over), or nil.
HtmlNode *first_element_child(HtmlNode *root);

// ---- Copies ----

// A copy of the node with its whole subtree; the texts stay shared with the
// original, which must live as long as the copy.
HtmlNode *html_subtree_copy(Arena *arena, HtmlNode *node);
// The same copy; copies[i] is the copy of originals[i] (nil when that node
// is not in the subtree).
HtmlNode *html_subtree_copy_tracking(Arena *arena, HtmlNode *node, HtmlNode *const *originals, HtmlNode **copies,
                                     u64 count);

// ---- Attributes ----

HtmlNode *attribute_set(Arena *arena, HtmlNode *element, u32 attribute_id, String value);
HtmlNode *attribute_find(HtmlNode *element, u32 attribute_id);
String attribute_value(HtmlNode *element, u32 attribute_id);
bool attribute_value_set(HtmlNode *element, u32 attribute_id, String text);
void attribute_remove(HtmlNode *element, u32 attribute_id);
bool attribute_starts_with(HtmlNode *element, u32 attribute_id, String text);
void class_add(Arena *arena, HtmlNode *element, String name);
bool class_has(HtmlNode *element, String name);
// Sets a data attribute under its own name ("data-title", "data-flag").
HtmlNode *data_attribute_set(Arena *arena, HtmlNode *element, String name, String value);
void element_retag(HtmlNode *element, u32 tag_id);

// ---- Styles ----

String style_value(String style, String property);
String element_style_value(HtmlNode *element, String property);
String tag_style_value(const TagRow *tag, String property);

// The document tree: one DocNode per element of a parsed ZET document, the
// node kinds and flags, the static node kind table that gives each node its
// class prefix and default style, and the few tree operations the parser and
// the renderer share.
//
// Links between nodes are never null in a tree built by the parser: "no node"
// is the shared NIL node, which is read-only and links to itself, so walking
// past the edge of the tree stays on NIL instead of crashing. Test for it with
// node_is_nil, which also accepts null and any node of kind 0.
#pragma once

#include "foundation/strings.h"

namespace DocKind {
enum : u32 {
  File = 1,
  ErrorMarker = 2,
  Main = 3,
  Desc = 4,
  Checkbox = 5,
  Heading = 6,
  Word = 7,
  Prefix = 8,
  Quote = 9,
  FootNoteReference = 10,
  FootNote = 11,
  FootnoteList = 12,
  InternalLink = 13,
  InternalLinkReference = 14,
  Block = 15,
  HtmlBlock = 16,
  UnformatedText = 17,
  Context = 18,
  ContextInlined = 19,
  ReservedContextKeyword = 20,
  ContextDocument = 21,
  Paragraph = 22,
  List = 23,
  Separator = 24,
  Table = 25,
  TableEntry = 26,
  TableHeaderColumn = 27,
  Item = 28,
  TOC = 29,
};
}  // namespace DocKind

namespace DocFlag {
enum : u64 {
  SpaceBefore = 0x4,
  SpaceAfter = 0x8,
  SingleQuoted = 0x10,
  DoubleQuoted = 0x20,
  Numeric = 0x80,
  Quoted = 0x100,
  Punctuation = 0x200,
  LinkRemote = 0x400,
  LinkLocal = 0x800,
  LinkBroken = 0x1000,
  StrongOpen = 0x2000,
  StrongClose = 0x4000,
  EmphasisOpen = 0x8000,
  EmphasisClose = 0x10000,
  Bold = 0x80000,
  Emphasised = 0x100000,
  ContextBlock = 0x200000,
  ContextInline = 0x400000,
  ContextString = 0x1000000,
  ListAlpha = 0x2000000,
  LinkUnderscored = 0x4000000,
  ListNumbered = 0x8000000,
  ListNested = 0x10000000,
  ListDot = 0x20000000,
  ListInline = 0x40000000,
  HeaderDash = 0x80000000,
  TableMultiColumn = 0x100000000,
  HasAnchor = 0x200000000,
  InContext = 0x400000000,
  TableNested = 0x800000000,
  Ticked = 0x1000000000,
};
}  // namespace DocFlag

struct MetadataKey;  // zet/metadata_keys.h

struct DocNode {
  DocNode *next;
  DocNode *prev;
  DocNode *parent;
  DocNode *first_child;  // an InternalLink anchor: the node that holds the anchor
  DocNode *last_child;
  MetadataKey *key_entry;  // ReservedContextKeyword only: its own copy of the key's row
  u8 level;
  u8 indent;
  u8 sub_level;
  u32 kind;
  u64 flags;
  String text;
  String source_text;
  u64 offset;
  u64 child_count;
};

// A singly linked list of node pointers (the parse result's lists).
struct DocNodeRef {
  DocNodeRef *next;
  DocNode *node;
};

struct DocNodeList {
  DocNodeRef *first;
  DocNodeRef *last;
  u64 count;
};

extern const DocNode g_nil_node;
#define NIL_NODE ((DocNode *)&g_nil_node)

// The name of a kind ("Paragraph"); kind 16 is "HtmlBlock"; empty when unknown.
String node_kind_name(u32 kind);

inline bool node_is_nil(const DocNode *node) { return node == 0 || node == &g_nil_node || node->kind == 0; }

// Fills a node as node_new does: all links NIL, the rest 0 but for the
// values given. For callers that allocate nodes in batches.
inline void node_init(DocNode *node, u32 kind, u64 flags, String text, String source_text, u64 offset) {
  // Field by field: a zeroing of the whole record first compiles to a slow
  // string instruction, and this runs once per word of a document.
  node->next = node->prev = node->parent = node->first_child = node->last_child = NIL_NODE;
  node->key_entry = 0;
  node->level = 0;
  node->indent = 0;
  node->sub_level = 0;
  node->kind = kind;
  node->flags = flags;
  node->text = text;
  node->source_text = source_text;
  node->offset = offset;
  node->child_count = 0;
}
DocNode *node_new(Arena *arena, u32 kind, u64 flags, String text, String source_text, u64 offset);

// Links child as the last child of parent; a nil child or parent is left
// alone.
inline void node_append(DocNode *parent, DocNode *child) {
  if (node_is_nil(child) || node_is_nil(parent)) return;
  child->parent = parent;
  child->next = NIL_NODE;
  if (node_is_nil(parent->first_child)) {
    parent->first_child = child;
    child->prev = NIL_NODE;
  } else {
    child->prev = parent->last_child;
    parent->last_child->next = child;
  }
  parent->last_child = child;
  parent->child_count += 1;
}
// Links child right after sibling under sibling's parent; a nil sibling
// makes child the first child of parent.
void node_insert_after(DocNode *parent, DocNode *sibling, DocNode *child);
DocNode *node_find_sibling(DocNode *node, u32 kind);
DocNode *node_find_ancestor(DocNode *node, u32 kind);

struct PreorderStep {
  DocNode *next;
  bool descended;
  u64 climbed;
};
PreorderStep node_preorder_next(DocNode *node, DocNode *root);

// The first node of the kind and level below container in pre-order, moved
// on to the last of its siblings of that kind and level; NIL when none, or
// when container itself is at that level. Adds the nodes it passed to
// *walked (when given).
DocNode *node_find_heading(DocNode *container, u8 level, u32 kind, u64 *walked);
// A detached copy of a heading for the table of contents: its words and the
// words of its inline code as plain words, each with the blank after it.
DocNode *heading_copy(Arena *arena, DocNode *heading);

void node_list_push(Arena *arena, DocNodeList *list, DocNode *node);

/*
 * Builds and walks the document tree: nodes come from an arena with their links set to the shared
 * NIL node, and inserting keeps siblings, parent and child count in step. Searches return NIL
 * rather than null, so a caller can walk on from a result without a check. Headings can be copied
 * into small trees of their own, and side lists record nodes without touching their tree links.
 */
#include "zet/nodes.h"

#include "foundation/format.h"

// The NIL node links to itself so that a walk past the edge stays on it.
const DocNode g_nil_node = {
    (DocNode *)&g_nil_node, (DocNode *)&g_nil_node, (DocNode *)&g_nil_node, (DocNode *)&g_nil_node,
    (DocNode *)&g_nil_node, 0, 0, 0, 0, 0, 0, {0, 0}, {0, 0}, 0, 0,
};

// The name of each kind, in the order of the kinds; HtmlBlock is named
// though no node of the tree takes that kind.
static constexpr StringLiteral g_node_kind_names[] = {
    "",
    "File",  // DocKind::File
    "ErrorMarker",  // DocKind::ErrorMarker
    "Main",  // DocKind::Main
    "Desc",  // DocKind::Desc
    "Checkbox",  // DocKind::Checkbox
    "Heading",  // DocKind::Heading
    "Word",  // DocKind::Word
    "Prefix",  // DocKind::Prefix
    "Quote",  // DocKind::Quote
    "FootNoteReference",  // DocKind::FootNoteReference
    "FootNote",  // DocKind::FootNote
    "FootnoteList",  // DocKind::FootnoteList
    "InternalLink",  // DocKind::InternalLink
    "InternalLinkReference",  // DocKind::InternalLinkReference
    "Block",  // DocKind::Block
    "HtmlBlock",  // DocKind::HtmlBlock
    "UnformatedText",  // DocKind::UnformatedText
    "Context",  // DocKind::Context
    "ContextInlined",  // DocKind::ContextInlined
    "ReservedContextKeyword",  // DocKind::ReservedContextKeyword
    "ContextDocument",  // DocKind::ContextDocument
    "Paragraph",  // DocKind::Paragraph
    "List",  // DocKind::List
    "Separator",  // DocKind::Separator
    "Table",  // DocKind::Table
    "TableEntry",  // DocKind::TableEntry
    "TableHeaderColumn",  // DocKind::TableHeaderColumn
    "Item",  // DocKind::Item
    "TOC",  // DocKind::TOC
};
// The extra one is the empty name at index 0, the kind of the NIL node.
static_assert(ARRAY_COUNT(g_node_kind_names) == DocKind::TOC + 1, "a name for every kind");

String node_kind_name(u32 kind) {
  return kind < ARRAY_COUNT(g_node_kind_names) ? string_from_literal(g_node_kind_names[kind]) : String{};
}

DocNode *node_new(Arena *arena, u32 kind, u64 flags, String text, String source_text, u64 offset) {
  // Not zeroed, as node_init writes every field; a field added to DocNode must be set there as
  // well.
  DocNode *node = PUSH_ARRAY_NO_ZERO(arena, DocNode, 1);
  ASSERT(node);
  node_init(node, kind, flags, text, source_text, offset);
  return node;
}

// A sibling that is not NIL must already be a child of parent, whose last_child and count are
// updated here. The child must not be linked elsewhere, since its old neighbours are not changed.
// Inserting X after A in A, B gives A, X, B; after B, X becomes the last child.
void node_insert_after(DocNode *parent, DocNode *sibling, DocNode *child) {
  if (node_is_nil(child) || node_is_nil(parent)) return;
  DocNode *after = node_is_nil(sibling) ? parent->first_child : sibling->next;
  child->parent = parent;
  child->prev = node_is_nil(sibling) ? NIL_NODE : sibling;
  child->next = node_is_nil(after) ? NIL_NODE : after;
  if (node_is_nil(sibling)) {
    parent->first_child = child;
  } else {
    sibling->next = child;
  }
  // NIL is read-only, so its prev must not be written.
  if (node_is_nil(after)) {
    parent->last_child = child;
  } else {
    after->prev = child;
  }
  parent->child_count += 1;
}

DocNode *node_find_sibling(DocNode *node, u32 kind) {
  for (DocNode *n = node; !node_is_nil(n); n = n->next) {
    if (n->kind == kind) return n;
  }
  return NIL_NODE;
}

DocNode *node_find_ancestor(DocNode *node, u32 kind) {
  for (DocNode *n = node; !node_is_nil(n); n = n->parent) {
    if (n->kind == kind) return n;
  }
  return NIL_NODE;
}

// Goes down first, else climbs until a node has a next sibling, and stops at root so that root's
// own siblings are not visited. If root holds A and B, and A holds A1, then from A1 next is B with
// climbed 1; from B next is NIL with climbed 1.
PreorderStep node_preorder_next(DocNode *node, DocNode *root) {
  PreorderStep step = {NIL_NODE, false, 0};
  if (node_is_nil(node)) return step;
  if (!node_is_nil(node->first_child)) {
    step.next = node->first_child;
    step.descended = true;
    return step;
  }
  for (DocNode *n = node; !node_is_nil(n) && n != root; n = n->parent) {
    if (!node_is_nil(n->next)) {
      step.next = n->next;
      return step;
    }
    step.climbed += 1;
  }
  return step;
}

DocNode *node_find_heading(DocNode *container, u8 level, u32 kind, u64 *walked) {
  if (node_is_nil(container) || container->level == level) return NIL_NODE;
  u64 passed = 0;
  DocNode *n = container;
  for (;;) {
    n = node_preorder_next(n, container).next;
    passed += 1;
    if (node_is_nil(n) || (n->kind == kind && n->level == level)) break;
  }
  DocNode *found = n;
  if (!node_is_nil(n)) {
    // With sibling headings of levels 2, 3, 2 and level 2 wanted, the walk stops at the first and
    // this loop moves on to the third. Siblings that do not match are counted too.
    for (DocNode *s = n->next; !node_is_nil(s); s = s->next) {
      passed += 1;
      if (s->kind == kind && s->level == level) found = s;
    }
  }
  if (walked) *walked += passed;
  return found;
}

// A copy of a Word child's text for the table of contents, with the space
// the word was followed by.
static String copy_word_text(Arena *arena, String text, bool space_after) {
  return space_after ? string_format(arena, "%S ", text) : string_copy(arena, text);
}

static bool ends_with_blank(const DocNode *copy) {
  if (node_is_nil(copy->last_child)) return false;
  String text = copy->last_child->text;
  return text.size && text.data[text.size - 1] == ' ';
}

// The copy carries no flags, so blanks become part of its text: a word b flagged with blanks on
// both sides becomes " b ", or "b " when the copy already ends with a blank.
static void append_word_copy(Arena *arena, DocNode *copy, const DocNode *word) {
  bool space_after = (word->flags & DocFlag::SpaceAfter) != 0;
  String text = word->text;
  String source_text = word->source_text;
  // The blank kept before a word that follows a construct, once.
  if ((word->flags & DocFlag::SpaceBefore) && !node_is_nil(copy->last_child) && !ends_with_blank(copy)) {
    text = string_format(arena, " %S", text);
    // The word's own strings are compared because text has already changed; when they are equal,
    // one copy serves for both below.
    source_text = string_equal(word->text, word->source_text) ? text : string_format(arena, " %S", source_text);
  }
  String word_text = copy_word_text(arena, text, space_after);
  String word_source = string_equal(text, source_text) ? word_text : copy_word_text(arena, source_text, space_after);
  node_append(copy, node_new(arena, DocKind::Word, 0, word_text, word_source, word->offset));
}

// The words of inline code as written: the entry shows them as text.
static void append_code_copy(Arena *arena, DocNode *copy, const DocNode *code) {
  for (DocNode *word = code->first_child; !node_is_nil(word); word = word->next) {
    String text = string_copy(arena, word->source_text);
    node_append(copy, node_new(arena, DocKind::Word, 0, text, text, word->offset));
  }
}

// Children of other kinds are left out with all they hold. The original heading keeps its place in
// the tree.
DocNode *heading_copy(Arena *arena, DocNode *heading) {
  String text = string_copy(arena, heading->text);
  String source_text = string_equal(heading->text, heading->source_text) ? text : string_copy(arena, heading->source_text);
  DocNode *copy = node_new(arena, heading->kind, 0, text, source_text, heading->offset);
  copy->level = heading->level;
  for (DocNode *child = heading->first_child; !node_is_nil(child); child = child->next) {
    if (child->kind == DocKind::Word) append_word_copy(arena, copy, child);
    if (child->kind == DocKind::UnformatedText) append_code_copy(arena, copy, child);
  }
  return copy;
}

// The ref carries the list link, not the node, so a node can be in the tree and in several lists
// at once.
void node_list_push(Arena *arena, DocNodeList *list, DocNode *node) {
  DocNodeRef *ref = PUSH_STRUCT(arena, DocNodeRef);
  ref->node = node;
  SLL_QUEUE_PUSH(list->first, list->last, ref);
  list->count += 1;
}

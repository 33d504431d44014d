#include "zet/nodes.h"

#include "foundation/format.h"

// The NIL node links to itself so that a walk past the edge stays on it.
const DocNode g_nil_node = {
    (DocNode *)&g_nil_node, (DocNode *)&g_nil_node, (DocNode *)&g_nil_node, (DocNode *)&g_nil_node,
    (DocNode *)&g_nil_node, 0, 0, 0, 0, 0, 0, {0, 0}, {0, 0}, 0, 0,
};

// Kind, name, flag mask, class prefix, default style, extra. Table order
// decides between several rows that match a node.
constexpr NodeKindRow g_node_kind_table[NODE_KIND_ROW_COUNT] = {
    {1, "File", 0, "fil", "", ""},
    {2, "ErrorMarker", 0, "erm", "", ""},
    {18, "Context", 0, "contex", "", ""},
    {18, "Context", 0x400000, "contexi", "margin-top:0.1rem;", ""},
    {18, "Context", 0x200000, "contex", "", ""},
    {19, "ContextInlined", 0, "contexi", "", ""},
    {21, "ContextDocument", 0, "contexd", "z-index:1;", ""},
    {3, "Main", 0, "mai", "", ""},
    {4, "Desc", 0, "des", "", ""},
    {5, "Checkbox", 0, "chb", "", ""},
    {6, "Heading", 0, "hea", "", ""},
    {6, "Heading", 0x400000000, "hec", "", ""},
    {22, "Paragraph", 0, "par", "font-weight:300;", ""},
    {22, "Paragraph", 0x80000, "pab", "", ""},
    {22, "Paragraph", 0x100000, "pae", "", ""},
    {22, "Paragraph", 0x400000000, "pac", "", ""},
    {7, "Word", 0x10, "wsq", "", ""},
    {7, "Word", 0, "wor", "font-weight:300;", ""},
    {7, "Word", 0x80000, "wob", "font-weight:450;", ""},
    {7, "Word", 0x20, "wdq", "font-style:italic;", ""},
    {7, "Word", 0x800, "lif", "width:fit-content;font-weight:400;font-style:initial;color:#0f0d5f;", ""},
    {7, "Word", 0x400, "lih", "width:fit-content;font-weight:400;font-style:initial;color:#0f0d5f;", ""},
    {7, "Word", 0x1000, "lib", "font-style:initial;color:red;", ""},
    {7, "Word", 0x80, "won", "font-style:initial;color:red;", ""},
    {8, "Prefix", 0, "pre", "", ""},
    {9, "Quote", 0, "quo", "", ""},
    {10, "FootNoteReference", 0, "fnr", "", ""},
    {12, "FootnoteList", 0, "fnl", "", ""},
    {11, "FootNote", 0, "fno", "display:inline-block;margin-top:1rem;", ""},
    {13, "InternalLink", 0, "int", "", ""},
    {14, "InternalLinkReference", 0, "inr", "", ""},
    {15, "Block", 0, "blo", "color:#161616;background-color:#f2f2f2;border:1px solid #ddd;border-radius:4px;padding:1em;overflow-x:auto;white-space:pre;font-family:'Fira Code';font-weight: 300;", ""},
    {17, "UnformatedText", 0, "unt", "color:#161616;font-family:'Fira Code';line-height: 1.4rem;display:inline;background-color:#f2f2f2;;width:fit-content;font-size:0.9em;padding:0 0.2em;white-space:pre;", ""},
    {20, "ReservedContextKeyword", 0, "res", "", ""},
    {20, "ReservedContextKeyword", 0x800, "res", "", ""},
    {29, "TOC", 0, "toc", "", ""},
    {23, "List", 0, "lis", "", ""},
    {23, "List", 0x8000000, "lin", "", ""},
    {23, "List", 0x20000000, "liu", "list-style:lower-alpha inside;", ""},
    {23, "List", 0x40000000, "lii", "", ""},
    {23, "List", 0x2000000, "lia", "list-style:lower-alpha inside;", ""},
    {24, "Separator", 0, "sep", "", ""},
    {25, "Table", 0, "tab", "", ""},
    {26, "TableEntry", 0, "tae", "", ""},
    {27, "TableHeaderColumn", 0, "tac", "", ""},
    {28, "Item", 0, "ite", "font-weight:300;", ""},
};

const NodeKindRow *node_kind_row(u32 kind, u64 flags) {
  for (u64 i = 0; i < NODE_KIND_ROW_COUNT; ++i) {
    const NodeKindRow *row = &g_node_kind_table[i];
    if (row->kind != kind) continue;
    if ((row->flag_mask & flags) != 0 || (row->flag_mask == 0 && flags == 0)) return row;
  }
  return 0;
}

String node_class_prefix(u32 kind, u64 flags) {
  const NodeKindRow *row = node_kind_row(kind, flags);
  return row ? string_from_literal(row->class_prefix) : String{};
}

String node_kind_name(u32 kind) {
  if (kind == DocKind::HtmlBlock) return S("HtmlBlock");
  for (u64 i = 0; i < NODE_KIND_ROW_COUNT; ++i) {
    if (g_node_kind_table[i].kind == kind) return string_from_literal(g_node_kind_table[i].name);
  }
  return String{};
}

DocNode *node_new(Arena *arena, u32 kind, u64 flags, String text, String source_text, u64 offset) {
  DocNode *node = PUSH_ARRAY_NO_ZERO(arena, DocNode, 1);
  ASSERT(node);
  node_init(node, kind, flags, text, source_text, offset);
  return node;
}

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

DocNode *node_find_heading(DocNode *container, u8 level, u32 kind) {
  if (node_is_nil(container) || container->level == level) return NIL_NODE;
  DocNode *n = container;
  for (;;) {
    n = node_preorder_next(n, container).next;
    if (node_is_nil(n)) return NIL_NODE;
    if (n->kind == kind && n->level == level) break;
  }
  DocNode *found = n;
  for (DocNode *s = n->next; !node_is_nil(s); s = s->next) {
    if (s->kind == kind && s->level == level) found = s;
  }
  return found;
}

// A copy of a Word child's text for the table of contents, with the space
// the word was followed by.
static String copy_word_text(Arena *arena, String text, bool space_after) {
  return space_after ? string_format(arena, "%S ", text) : string_copy(arena, text);
}

DocNode *heading_copy(Arena *arena, DocNode *heading) {
  String text = string_copy(arena, heading->text);
  String source_text = string_equal(heading->text, heading->source_text) ? text : string_copy(arena, heading->source_text);
  DocNode *copy = node_new(arena, heading->kind, 0, text, source_text, heading->offset);
  copy->level = heading->level;
  for (DocNode *child = heading->first_child; !node_is_nil(child); child = child->next) {
    if (child->kind != DocKind::Word) continue;
    bool space_after = (child->flags & DocFlag::SpaceAfter) != 0;
    String word_text = copy_word_text(arena, child->text, space_after);
    String word_source = string_equal(child->text, child->source_text)
                             ? word_text
                             : copy_word_text(arena, child->source_text, space_after);
    node_append(copy, node_new(arena, DocKind::Word, 0, word_text, word_source, child->offset));
  }
  return copy;
}

void node_list_push(Arena *arena, DocNodeList *list, DocNode *node) {
  DocNodeRef *ref = PUSH_STRUCT(arena, DocNodeRef);
  ref->node = node;
  SLL_QUEUE_PUSH(list->first, list->last, ref);
  list->count += 1;
}

#include "zet/nodes.h"

#include "foundation/format.h"

// The NIL node links to itself so that a walk past the edge stays on it.
const DocNode g_nil_node = {
    (DocNode *)&g_nil_node, (DocNode *)&g_nil_node, (DocNode *)&g_nil_node, (DocNode *)&g_nil_node,
    (DocNode *)&g_nil_node, 0, 0, 0, 0, 0, 0, {0, 0}, {0, 0}, 0, 0,
};

// Kind, name, flag mask, class prefix, default style. Table order decides
// between several rows that match a node.
constexpr NodeKindRow g_node_kind_table[] = {
    {DocKind::File, "File", 0, "fil", ""},
    {DocKind::ErrorMarker, "ErrorMarker", 0, "erm", ""},
    {DocKind::Context, "Context", 0, "contex", ""},
    {DocKind::Context, "Context", DocFlag::ContextInline, "contexi", "margin-top:0.1rem;"},
    {DocKind::Context, "Context", DocFlag::ContextBlock, "contex", ""},
    {DocKind::ContextInlined, "ContextInlined", 0, "contexi", ""},
    {DocKind::ContextDocument, "ContextDocument", 0, "contexd", "z-index:1;"},
    {DocKind::Main, "Main", 0, "mai", ""},
    {DocKind::Desc, "Desc", 0, "des", ""},
    {DocKind::Checkbox, "Checkbox", 0, "chb", ""},
    {DocKind::Heading, "Heading", 0, "hea", ""},
    {DocKind::Heading, "Heading", DocFlag::InContext, "hec", ""},
    {DocKind::Paragraph, "Paragraph", 0, "par", "font-weight:300;"},
    {DocKind::Paragraph, "Paragraph", DocFlag::Bold, "pab", ""},
    {DocKind::Paragraph, "Paragraph", DocFlag::Emphasised, "pae", ""},
    {DocKind::Paragraph, "Paragraph", DocFlag::InContext, "pac", ""},
    {DocKind::Word, "Word", DocFlag::SingleQuoted, "wsq", ""},
    {DocKind::Word, "Word", 0, "wor", "font-weight:300;"},
    {DocKind::Word, "Word", DocFlag::Bold, "wob", "font-weight:450;"},
    {DocKind::Word, "Word", DocFlag::DoubleQuoted, "wdq", "font-style:italic;"},
    {DocKind::Word, "Word", DocFlag::LinkLocal, "lif", "width:fit-content;font-weight:400;font-style:initial;color:#0f0d5f;"},
    {DocKind::Word, "Word", DocFlag::LinkRemote, "lih", "width:fit-content;font-weight:400;font-style:initial;color:#0f0d5f;"},
    {DocKind::Word, "Word", DocFlag::LinkBroken, "lib", "font-style:initial;color:red;"},
    {DocKind::Word, "Word", DocFlag::Numeric, "won", "font-style:initial;color:red;"},
    {DocKind::Prefix, "Prefix", 0, "pre", ""},
    {DocKind::Quote, "Quote", 0, "quo", ""},
    {DocKind::FootNoteReference, "FootNoteReference", 0, "fnr", ""},
    {DocKind::FootnoteList, "FootnoteList", 0, "fnl", ""},
    {DocKind::FootNote, "FootNote", 0, "fno", "display:inline-block;margin-top:1rem;"},
    {DocKind::InternalLink, "InternalLink", 0, "int", ""},
    {DocKind::InternalLinkReference, "InternalLinkReference", 0, "inr", ""},
    {DocKind::Block, "Block", 0, "blo", "color:#161616;background-color:#f2f2f2;border:1px solid #ddd;border-radius:4px;padding:1em;overflow-x:auto;white-space:pre;font-family:'Fira Code';font-weight: 300;"},
    {DocKind::UnformatedText, "UnformatedText", 0, "unt", "color:#161616;font-family:'Fira Code';line-height: 1.4rem;display:inline;background-color:#f2f2f2;;width:fit-content;font-size:0.9em;padding:0 0.2em;white-space:pre;"},
    {DocKind::ReservedContextKeyword, "ReservedContextKeyword", 0, "res", ""},
    {DocKind::ReservedContextKeyword, "ReservedContextKeyword", DocFlag::LinkLocal, "res", ""},
    {DocKind::TOC, "TOC", 0, "toc", ""},
    {DocKind::List, "List", 0, "lis", ""},
    {DocKind::List, "List", DocFlag::ListNumbered, "lin", ""},
    {DocKind::List, "List", DocFlag::ListDot, "liu", "list-style:lower-alpha inside;"},
    {DocKind::List, "List", DocFlag::ListInline, "lii", ""},
    {DocKind::List, "List", DocFlag::ListAlpha, "lia", "list-style:lower-alpha inside;"},
    {DocKind::Separator, "Separator", 0, "sep", ""},
    {DocKind::Table, "Table", 0, "tab", ""},
    {DocKind::TableEntry, "TableEntry", 0, "tae", ""},
    {DocKind::TableHeaderColumn, "TableHeaderColumn", 0, "tac", ""},
    {DocKind::Item, "Item", 0, "ite", "font-weight:300;"},
};
static_assert(ARRAY_COUNT(g_node_kind_table) == NODE_KIND_ROW_COUNT, "the declared row count");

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

static void append_word_copy(Arena *arena, DocNode *copy, const DocNode *word) {
  bool space_after = (word->flags & DocFlag::SpaceAfter) != 0;
  String text = word->text;
  String source_text = word->source_text;
  // The blank kept before a word that follows a construct, once.
  if ((word->flags & DocFlag::SpaceBefore) && !node_is_nil(copy->last_child) && !ends_with_blank(copy)) {
    text = string_format(arena, " %S", text);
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

void node_list_push(Arena *arena, DocNodeList *list, DocNode *node) {
  DocNodeRef *ref = PUSH_STRUCT(arena, DocNodeRef);
  ref->node = node;
  SLL_QUEUE_PUSH(list->first, list->last, ref);
  list->count += 1;
}

// libFuzzer harness: any byte sequence must lex and parse without a crash,
// a hang or a sanitizer report, and leave a well-linked tree whose
// diagnostics all locate. Odd-sized inputs use zetpress's language flags.
// (The programs' link checks on a parse result are fuzzed with the
// renderer, tests/fuzz/render_fuzz.cpp.)
#include "foundation/arena.h"
#include "platform/memory.h"
#include "zet/parser.h"

namespace {

Arena *g_arena;

void check_node(const DocNode *node, u64 source_size) {
  if (node->offset > source_size) __builtin_trap();
  u64 children = 0;
  const DocNode *previous = NIL_NODE;
  for (const DocNode *child = node->first_child; !node_is_nil(child); child = child->next) {
    if (child->parent != node || child->prev != previous) __builtin_trap();
    previous = child;
    children += 1;
  }
  if (previous != node->last_child && !(node_is_nil(previous) && node_is_nil(node->last_child))) __builtin_trap();
  if (children != node->child_count) __builtin_trap();
}

// Walks the tree without recursion, checking every node's links.
void check_tree(const DocNode *root, u64 source_size) {
  for (DocNode *n = (DocNode *)root; !node_is_nil(n); n = node_preorder_next(n, (DocNode *)root).next) {
    check_node(n, source_size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_system_info.page_size = memory_page_size();
  g_arena = arena_create_sized(GB(64), MB(1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size) {
  ArenaMark mark = mark_begin(g_arena);
  u8 *copy = PUSH_ARRAY_NO_ZERO(g_arena, u8, size + 1);
  memcpy(copy, data, size);
  String source = {copy, size};
  ParseOptions options = {};
  options.site_root = S("/nonexistent-zet-fuzz-site/");
  options.ignore_toc_key = options.keep_angles_in_code = options.add_toc_and_footnote_lists = (size & 1) != 0;
  ParseResult result = parse_document_text(g_arena, source, &options);
  diag_format(g_arena, DiagnosticThreeLines, S("fuzz.zet"), source, &result.diagnostics);  // every offset located
  if (size && result.root) check_tree(result.root, size);
  mark_end(mark);
  return 0;
}

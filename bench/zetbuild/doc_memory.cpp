// What one parsed document keeps in memory: the bytes its tokens and its
// node tree take in the arena, against the size of its source. A build keeps
// every parsed document until its pages are written, so this ratio times the
// site's source size is the floor of a build's peak memory.
//   zetbuild_doc_memory FILE.zet...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/arena.h"
#include "platform/memory.h"
#include "zet/lexer.h"
#include "zet/parser.h"

namespace {

u64 count_nodes(DocNode *root) {
  u64 count = 0;
  for (DocNode *node = root; !node_is_nil(node); node = node_preorder_next(node, root).next) count += 1;
  return count;
}

}  // namespace

int main(int argc, char **argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_system_info.page_size = memory_page_size();
  Arena *arena = arena_create_sized(GB(16), MB(64));
  u64 source_bytes = 0, token_bytes = 0, tree_bytes = 0, tokens = 0, nodes = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    String s = {(u8 *)source.data(), source.size()};
    u64 start = arena_pos(arena);
    TokenArray array = lex_document(arena, s);
    u64 lexed = arena_pos(arena);
    ParseOptions options = {};
    options.site_root = S("/srv/site/");
    ParseResult result = parse_document(arena, s, array, &options);
    source_bytes += source.size();
    token_bytes += lexed - start;
    tree_bytes += arena_pos(arena) - lexed;
    tokens += array.count;
    nodes += count_nodes(result.root);
    arena_pop_to(arena, start);
  }
  if (source_bytes == 0) {
    printf("usage: %s FILE.zet...\n", argv[0]);
    return 2;
  }
  double per = 1.0 / (argc - 1);
  printf("%d documents, per document: source %.0f B, tokens %.0f (%.0f B), nodes %.0f (%.0f B, %zu B each)\n",
         argc - 1, source_bytes * per, tokens * per, token_bytes * per, nodes * per, tree_bytes * per,
         sizeof(DocNode));
  printf("kept per source byte: tokens %.1f B, parse result %.1f B, together %.1f B\n",
         (double)token_bytes / source_bytes, (double)tree_bytes / source_bytes,
         (double)(token_bytes + tree_bytes) / source_bytes);
  return 0;
}

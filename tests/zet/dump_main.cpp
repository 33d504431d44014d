// zet_dump: prints the tree dump and the diagnostics of a ZET file, the
// same dump the parser tests compare against. A debugging aid.
#include <stdio.h>

#include "foundation/format.h"
#include "platform/memory.h"
#include "tree_dump.h"

#include <fstream>
#include <sstream>

int main(int argc, char **argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_system_info.page_size = memory_page_size();
  if (argc < 2) {
    printf("usage: zet_dump file.zet [zetpress]\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  ParseOptions options = {};
  if (argc > 2) options.ignore_toc_key = options.keep_angles_in_code = options.add_toc_and_footnote_lists = 1;
  ParsedDocument parsed = parse_for_test(content.str(), &options);
  printf("%s", parsed.tree.c_str());
  printf("%s", parsed.diagnostics.c_str());
  return 0;
}

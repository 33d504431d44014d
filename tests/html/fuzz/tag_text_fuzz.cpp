// libFuzzer harness over the tag parse driver with the structure check and
// the link collection on. Besides running clean under the sanitizers, every
// input must give a tree whose child counts and back links agree, link
// ranges inside the text, and a serialised form that parses again.
#include <stdint.h>

#include "foundation/format.h"
#include "html/serialise.h"
#include "html/tag_text.h"

static Arena *g_arena;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_arena = arena_create_sized(GB(1), MB(1));
  return 0;
}

// Every node's children point back at it, in order, and are counted.
static void check_tree_links(HtmlNode *root) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    u64 count = 0;
    HtmlNode *previous = html_nil();
    for (HtmlNode *child = node->first_child; !html_is_nil(child); child = child->next) {
      if (child->parent != node || child->prev != previous) __builtin_trap();
      previous = child;
      ++count;
    }
    if (count != node->child_count || node->last_child != previous) __builtin_trap();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ArenaMark mark = mark_begin(g_arena);
  String source = string_copy(g_arena, String{(u8 *)data, size});
  TagParseResult result = parse_tag_text(g_arena, S("fuzz.html"), source, 0x1 | 0x2 | 0x80);
  if (size) {
    check_tree_links(result.root);
    for (TagLink *link = result.links.first; link; link = link->next) {
      if (link->start > link->end || link->end > source.size) __builtin_trap();
    }
    StringList out = {};
    html_serialise(g_arena, result.root, &out);
    String html = string_join(g_arena, &out, 0);
    parse_tag_text(g_arena, S("fuzz.html"), html, 0x1 | 0x2 | 0x80);
  }
  mark_end(mark);
  return 0;
}

// libFuzzer harness over the page body: any byte sequence is parsed, its
// table of contents built, its body and footnotes rendered and the result
// serialised, without a crash, a hang or a sanitizer report. Every element
// tree must stay well linked. Odd-sized inputs use the earlier naming.
#include "foundation/arena.h"
#include "html/serialise.h"
#include "platform/memory.h"
#include "site/records.h"
#include "site/renderer.h"
#include "site/toc.h"
#include "zet/link_checks.h"

namespace {

Arena *g_arena;

// Every node's children point back at it, in order, and are counted.
void check_tree_links(HtmlNode *root) {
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

SiteOptions g_site;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_system_info.page_size = memory_page_size();
  g_arena = arena_create_sized(GB(64), MB(1));
  g_site.site_root = S("/nonexistent-zet-fuzz-site/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size) {
  ArenaMark mark = mark_begin(g_arena);
  String source = string_copy(g_arena, String{(u8 *)data, size});
  DiagnosticList wrong_paths = {};
  ParseOptions options = {};
  options.site_root = S("/nonexistent-zet-fuzz-site/");
  g_site.file_checks = (size & 2) != 0;
  PageContext page = page_context_make(g_arena, &g_site, 0);
  ParseResult document = parse_document(g_arena, source, lex_document(g_arena, source), &options);
  if (g_site.file_checks) {
    WrongPaths wrong = {g_arena, &wrong_paths};
    check_local_links(&document, S("fuzz.zet"), source, options.site_root, &wrong);
  }
  if (!node_is_nil(document.root)) {
    RenderOptions render = {};
    render.naming = (size & 1) ? RenderNamingEarlier : RenderNamingCurrent;
    HtmlNode *root = html_node_new(g_arena, HtmlKindRoot, 0, String{}, String{}, 0);
    HtmlNode *toc = build_toc(&page, &document);
    HtmlNode *body = element_new_by_id(g_arena, TagIdDiv, String{});
    HtmlNode *top_right = element_new_by_id(g_arena, TagIdDiv, String{});
    html_append(root, top_right);
    html_append(root, body);
    render_nodes(&page, document.root, &document, body, 0, 0, toc, &render);
    place_toc(g_arena, toc, top_right);
    render_footnotes(&page, &document, body);
    check_tree_links(root);
    StringList out = {};
    html_serialise(g_arena, root, &out);
  }
  mark_end(mark);
  return 0;
}

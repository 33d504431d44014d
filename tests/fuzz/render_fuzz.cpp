// A document's whole way to HTML: the ZET front end (parse_document_text),
// the renderer with its table of contents and footnotes, page assembly for
// the page and its raw view, and the serialiser. The last input byte picks
// the run: bit 0 zetpress's language flags and layout, bit 1 deploy
// addresses, bit 2 file path checks. A small site with one JPEG and one PNG
// lets image words read real headers. Every tree must be linked both ways,
// and the renderer's HTML must read again through the tag parser.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "foundation/format.h"
#include "html/serialise.h"
#include "html/tag_text.h"
#include "platform/files.h"
#include "site/images.h"
#include "site/page.h"
#include "site/records.h"
#include "site/renderer.h"
#include "site/toc.h"
#include "tests/fuzz/fuzz_support.h"
#include "links/link_checks.h"

static Arena *g_arena;
static String g_site_root;
static DiagnosticList g_wrong_paths;

static bool accept_check(UrlCheck check, u64 deadline) {
  FUZZ_REQUIRE(check.location.path.size && check.location.node && check.location.line);
  return true;
}

static void check_html_tree(HtmlNode *root) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    u64 count = 0;
    HtmlNode *previous = html_nil();
    for (HtmlNode *child = node->first_child; !html_is_nil(child); child = child->next) {
      FUZZ_REQUIRE(child->parent == node && child->prev == previous);
      previous = child;
      ++count;
    }
    FUZZ_REQUIRE(count == node->child_count && node->last_child == previous);
  }
}

static String serialise(HtmlNode *root) {
  check_html_tree(root);
  StringList out = {};
  html_serialise(g_arena, root, &out);
  return string_join(g_arena, &out, 0);
}

static const char *const kImages[] = {"html/img/a.jpg", "html/img/a.png"};

static String site_path(const char *relative) { return string_format(g_arena, "%S%s", g_site_root, relative); }

static void write_image(const char *relative, const u8 *bytes, u64 size) {
  String path = site_path(relative);
  if (!file_write_all(path, String{(u8 *)bytes, size}, WriteFileCreateWithFolders)) abort();
}

static void remove_site(void) {
  for (const char *image : kImages) unlink((const char *)site_path(image).data);
  static const char *const folders[] = {"html/img", "html", ""};
  for (const char *folder : folders) rmdir((const char *)site_path(folder).data);
}

// html/img/a.jpg (16x9) and html/img/a.png (3x5) under a fresh root.
static void make_site(void) {
  char pattern[] = "/tmp/zet-render-fuzz-XXXXXX";
  char *root = mkdtemp(pattern);
  if (!root) abort();
  g_site_root = string_format(g_arena, "%s/", root);
  static const u8 jpeg[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x09, 0x00, 0x10, 0x03, 0xFF, 0xD9};
  static const u8 png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H',
                           'D',  'R', 0,   0,   0,    3,    0,    0,    0, 5, 8, 2, 0, 0, 0};
  write_image(kImages[0], jpeg, sizeof jpeg);
  write_image(kImages[1], png, sizeof png);
  atexit(remove_site);
}

static SiteOptions g_site;
static PageContext g_page;

static void set_run(u8 choice) {
  g_site = SiteOptions{};
  g_site.site_root = g_site_root;
  g_site.deploy = (choice & 2) != 0;
  g_site.file_checks = (choice & 4) != 0;
  g_page = page_context_make(g_arena, &g_site, 0);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  g_arena = fuzz_start();
  make_site();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ArenaMark mark = mark_begin(g_arena);
  u8 choice = size ? data[size - 1] : 0;
  set_run(choice);
  // Documents reach the parser as stored files do: copied, zero after.
  u8 *copy = PUSH_ARRAY(g_arena, u8, size + 1);
  if (size) memcpy(copy, data, size);
  String source = {copy, size};

  ParseOptions options = {};
  options.site_root = g_site_root;
  options.ignore_toc_key = options.keep_angles_in_code = options.add_toc_and_footnote_lists = (choice & 1) != 0;
  DocumentRecord document = {};
  document.source_path = string_format(g_arena, "%Sdocs/fuzz.zet", g_site_root);
  document.result = parse_document_text(g_arena, source, &options);
  if (choice & 4) {
    WrongPaths wrong_paths = {g_arena, &g_wrong_paths};
    check_local_links(&document.result, document.source_path, source, g_site_root, (choice & 1) ? 0 : &wrong_paths);
  }
  submit_remote_links(&document.result, document.source_path, source, accept_check);
  const ParseResult *result = &document.result;

  if (result->root && !node_is_nil(result->root)) {
    // The renderer on its own, as the page builder calls it.
    bool earlier = choice & 1;
    RenderOptions render = {earlier ? (u32)RenderLayoutEarlier : (u32)RenderLayoutCurrent};
    ImageSizes image_sizes = read_image_sizes(g_arena, &g_site, result);
    g_page.image_sizes = &image_sizes;
    page_context_start_page(&g_page);
    HtmlNode *toc = result->headings.count ? build_toc(&g_page, result) : html_nil();
    HtmlNode *page = html_node_new(g_arena, HtmlKindRoot, 0, String{}, String{}, 0);
    HtmlNode *top_right = element_new_by_id(g_arena, TagIdDiv, String{});
    HtmlNode *container = element_new_by_id(g_arena, TagIdDiv, String{});
    html_append(page, top_right);
    html_append(page, container);
    render_nodes(&g_page, result->root, result, container, 0, 0, toc, &render);
    if (result->footnotes.count) render_footnotes(&g_page, result, container);
    place_toc(g_arena, toc, top_right);
    parse_tag_text(g_arena, S("fuzz.html"), serialise(page), TagParseQuiet);

    // The whole page and the raw view.
    if (!(choice & 1)) {
      serialise(assemble_page(&g_page, &document, S("fuzz/page.html"), source)->root);
      serialise(assemble_raw_page(&g_page, source, &document, S("fuzz/raw_page.html"))->root);
    }
  }
  g_wrong_paths = DiagnosticList{};
  mark_end(mark);
  return 0;
}

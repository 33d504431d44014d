// The page skeleton.
#include <gtest/gtest.h>

#include <vector>

#include "html/tag_text.h"
#include "site/page.h"
#include "tests/site/render_test_support.h"

namespace {
// The tag and id of each element directly in the body, in order.
std::vector<std::string> body_outline(HtmlNode *root) {
  std::vector<std::string> outline;
  HtmlNode *body = first_by_tag(root, TagIdBody);
  for (HtmlNode *child = related(body, HtmlKindContent)->first_child; !html_is_nil(child); child = child->next) {
    std::string id = std_of(attribute_value(child, AttributeIdId));
    outline.push_back(std_of(child->text) + (id.empty() ? "" : "#" + id));
  }
  return outline;
}
}  // namespace

TEST(PageSkeleton, NewPageRegionsInOrder) {
  use_site("/srv/site/");
  ArenaMark scratch = scratch_begin();
  HtmlNode *menu = element_new_by_id(scratch.arena, TagIdNav, String{});
  attribute_set(scratch.arena, menu, AttributeIdId, S("menu"));
  test_site()->templates.menu = menu;
  test_site()->options.js = true;
  test_site()->options.dev_js = true;
  PageContext context = page_in(scratch.arena);
  PageRecord page = {};
  build_page_skeleton(&context, &page);
  std::vector<std::string> expected = {"nav#menu", "script", "div#warn-ban", "div#top_middle_page", "div#top_left",
                                       "div#top_right", "div#left", "div#right", "div#b_w", "footer"};
  EXPECT_EQ(body_outline(page.root), expected);
  StringList out = {};
  html_serialise(scratch.arena, page.root, &out);
  std::string html = std_of(string_join(scratch.arena, &out, 0));
  // A head without an encoding declaration gets one, first.
  EXPECT_EQ(html.rfind("<!DOCTYPE html ><html lang=\"en\" ><head><meta charset=\"utf-8\" ><link rel=\"preload\"  as=\"script\"  href=\""
                       "file:///srv/site/html/shared/javascript/website/website_shared.js\" >"
                       "<meta name=\"viewport\"  content=\"width=device-width, initial-scale=1.0\" >"
                       "<style class=\"internal\" ></style></head>",
                       0),
            0u)
      << html.substr(0, 400);
  // A second skeleton adds only what it always adds.
  build_page_skeleton(&context, &page);
  EXPECT_EQ(body_outline(page.root).size(), expected.size() + 2);
  use_site("/srv/site/");
  scratch_end(scratch);
}

// A browser looks for the encoding only in the first 1024 bytes, so every
// page's head opens with its declaration: the head's own, moved there, or
// one for UTF-8.
TEST(PageSkeleton, HeadStartsWithTheEncodingDeclaration) {
  struct Case {
    const char *head;
    const char *expected;
  } cases[] = {
      {"<head><link rel=\"icon\" href=\"a.png\"><meta charset=\"utf-8\"><title>T</title></head>",
       "<head><meta charset=\"utf-8\" ><link rel=\"icon\"  href=\"a.png\" ><title>T</title></head>"},
      {"<head><title>T</title></head>", "<head><meta charset=\"utf-8\" ><title>T</title></head>"},
      {"<head></head>", "<head><meta charset=\"utf-8\" ></head>"},
      {"<head><meta name=\"author\" content=\"x\"><meta charset=\"ISO-8859-1\"></head>",
       "<head><meta charset=\"ISO-8859-1\" ><meta name=\"author\"  content=\"x\" ></head>"},
      {"<head><title>T</title><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>",
       "<head><meta http-equiv=\"Content-Type\"  content=\"text/html; charset=utf-8\" ><title>T</title></head>"},
      {"<head><meta charset=\"utf-8\">\n<title>T</title></head>", "<head><meta charset=\"utf-8\" >\n<title>T</title></head>"},
  };
  for (const Case &c : cases) {
    ArenaMark scratch = scratch_begin();
    String text = string_copy(scratch.arena, str_of(c.head));
    HtmlNode *root = parse_tag_text(scratch.arena, S("head.html"), text, TagParseQuiet).root;
    head_charset_first(scratch.arena, first_element_child(root));
    EXPECT_EQ(html_of(scratch.arena, first_element_child(root)), c.expected) << c.head;
    scratch_end(scratch);
  }
}

// Completing a page into the skeleton adds each generated element only when
// the page lacks it: once to a bare page, never again to a page that has it.
TEST(PageSkeleton, CompletingAddsOnlyWhatThePageLacks) {
  use_site("/srv/site/");
  test_site()->options.js = true;
  ArenaMark scratch = scratch_begin();
  PageContext context = page_in(scratch.arena);
  struct Case {
    const char *what;
    bool built_first;
  } cases[] = {{"a bare page", false}, {"a page built once", true}};
  for (const Case &c : cases) {
    PageRecord page = {};
    page.root = html_nil();
    if (c.built_first) build_page_skeleton(&context, &page);
    complete_page_skeleton(&context, &page);
    complete_page_skeleton(&context, &page);
    StringList out = {};
    html_serialise(scratch.arena, page.root, &out);
    std::string html = std_of(string_join(scratch.arena, &out, 0));
    for (const char *once : {"<meta name=\"viewport\"", "<style class=\"internal\"", "id=\"warn-ban\"", "<script src=",
                             "rel=\"preload\"  as=\"script\"", "id=\"b_w\""}) {
      size_t first = html.find(once);
      EXPECT_NE(first, std::string::npos) << c.what << ": " << once;
      EXPECT_EQ(html.find(once, first + 1), std::string::npos) << c.what << ": " << once << " twice";
    }
  }
  use_site("/srv/site/");
  scratch_end(scratch);
}

// ---- Page assembly ----

namespace {

DocumentRecord document_of(const std::string &source, const char *path) {
  ParseOptions options = {};
  options.site_root = S("/srv/site/");
  DocumentRecord record = {};
  record.result = parse_zet(source, &options);
  record.source_path = string_from_cstring(path);
  return record;
}

std::string page_html(PageRecord *page) {
  Arena *arena = render_test_arena();
  StringList out = {};
  html_serialise(arena, page->root, &out);
  return std_of(string_join(arena, &out, 0));
}

HtmlNode *region(PageRecord *page, const char *id) { return element_by_id(page->root, string_from_cstring(id)); }

}  // namespace

TEST(PageAssembly, TitleFromTheTitleWordsOrTheFileName) {
  use_site("/srv/site/");
  // Link words and the words of strong and emphasis markers are left out.
  DocumentRecord titled = document_of("``\ntitle: A \"https://x.org\" plain _title_\n``\nHeading\n", "/srv/site/docs/t.zet");
  PageRecord *page = assemble_page(test_page(), &titled, S("/srv/site/html/t.html"), String{});
  EXPECT_EQ(std_of(page->title), "A plain title");
  // The title heading moves to the top of the page, without its id.
  HtmlNode *heading = first_by_tag(region(page, "top_middle_page"), TagIdH1);
  EXPECT_FALSE(html_is_nil(heading));
  EXPECT_TRUE(html_is_nil(attribute_find(heading, AttributeIdId)));
  EXPECT_TRUE(html_is_nil(first_by_tag(region(page, "b_w"), TagIdH1)));
  DocumentRecord untitled = document_of("Heading\n  Text.\n", "posts/a.zet");
  EXPECT_EQ(std_of(assemble_page(test_page(), &untitled, S("/srv/site/html/posts/a.html"), String{})->title), "a");
  PageRecord *raw = assemble_raw_page(test_page(), S("Heading\n"), &untitled, S("/srv/site/html/posts/raw_a.html"));
  EXPECT_EQ(std_of(raw->title), "raw_a");
  EXPECT_EQ(std_of(raw->output_path), "/srv/site/html/posts/raw_a.html");
}

TEST(PageAssembly, RawViewLinkForEveryHtmlOutput) {
  use_site("/srv/site/", true);
  DocumentRecord two = document_of("``\noutput_path: \"a/one.html\"\noutput_path: \"b/two.html\"\noutput_path: \"c/x.txt\"\n``\n",
                                   "/srv/site/docs/d.zet");
  PageRecord *page = assemble_page(test_page(), &two, S("/srv/site/html/a/one.html"), String{});
  HtmlNode *link = first_by_tag(region(page, "top_left"), TagIdA);
  EXPECT_EQ(html_of(render_test_arena(), link),
            "<a style=\"margin:0;padding:0.3rem;0.3rem;margin:0;padding:0.3rem;0.3rem;\"  href=\"/b/raw_two.html\"  target=\"_blank\" >"
            "<span class=\"icon icon-Pencil\" ></span><span class=\"icon icon-Pencil\" ></span></a>");
  use_site("/srv/site/");
}

// Only an output that gets a raw view (its extension exactly "html", inside
// the site root) gives the link an address: the link never points at a
// file the run does not write.
TEST(PageAssembly, RawViewLinkOnlyForOutputsThatGetARawView) {
  use_site("/srv/site/", true);
  struct Case {
    const char *output;
    const char *href;  // "" when the output gives the link nothing
  } cases[] = {
      {"a/page.html", "/a/raw_page.html"},
      {"a/page.HTML", ""},
      {"a/page.htm", ""},
      {"a/page.html.bak", ""},
      {"a/page.xhtml", ""},
      {"a/notes.htmlx", ""},
      {"../../outside.html", ""},
  };
  for (const Case &c : cases) {
    DocumentRecord document = document_of(std::string("``\noutput_path: \"") + c.output + "\"\n``\n", "/srv/site/docs/d.zet");
    PageRecord *page = assemble_page(test_page(), &document, S("/srv/site/html/d.html"), String{});
    HtmlNode *link = first_by_tag(region(page, "top_left"), TagIdA);
    EXPECT_EQ(std_of(attribute_value(link, AttributeIdHref)), c.href) << c.output;
    EXPECT_EQ(html_of(render_test_arena(), link).find("icon-Pencil") != std::string::npos, *c.href != 0) << c.output;
  }
  use_site("/srv/site/");
}

TEST(PageAssembly, DocumentPanelAndTableOfContents) {
  use_site("/srv/site/");
  DocumentRecord doc = document_of("``\nauthor: Someone\n``\nFirst\n  Text.\nSecond\n", "/srv/site/docs/d.zet");
  PageRecord *page = assemble_page(test_page(), &doc, S("/srv/site/html/d.html"), String{});
  std::string top_left = content_shape_of(region(page, "top_left"));
  EXPECT_NE(top_left.find("div(input#toggle-checkbox_contexd.icon.icon-Info div#contexd"), std::string::npos) << top_left;
  EXPECT_TRUE(html_is_nil(element_by_id(region(page, "b_w"), S("contexd"))));
  EXPECT_NE(content_shape_of(region(page, "top_right")).find("input#toggle-checkbox_toc"), std::string::npos);
  EXPECT_FALSE(html_is_nil(element_by_id(page->root, S("toc_i_1"))));

  DocumentRecord none = document_of("``\ntoc: NONE\n``\nFirst\n", "/srv/site/docs/n.zet");
  EXPECT_EQ(content_shape_of(region(assemble_page(test_page(), &none, S("/srv/site/html/n.html"), String{}), "top_right")), "");
  DocumentRecord bare = document_of("``\nauthor: Someone\n``\n", "/srv/site/docs/b.zet");
  PageRecord *bare_page = assemble_page(test_page(), &bare, S("/srv/site/html/b.html"), String{});
  EXPECT_EQ(content_shape_of(region(bare_page, "top_right")), "div(input#toggle-checkbox_toc.icon.icon-ListNested)");
  // The spacer follows the footer.
  EXPECT_NE(page_html(bare_page).find("<footer></footer><div id=\"bottom\"  style=\"padding:1rem 2rem;\" ></div></body>"),
            std::string::npos);
}

// A source that writes a script's closing tag or a comment opening must not
// end the raw view's script, early or late; the page after it stays intact.
TEST(PageAssembly, RawViewScriptHoldsTheWholeSource) {
  use_site("/srv/site/");
  // Backslashes, a fence of its own and a source that ends without a line
  // feed are shown as written too.
  std::string source =
      "``\ntitle: T\n``\nCode\n  x ~{<b>y</b>}~ </Script> <!-- <script> z\n  a \\[b\\] c\\\\d\n```\ne\n```";
  DocumentRecord doc = document_of(source, "/srv/site/docs/s.zet");
  std::string html = page_html(assemble_raw_page(test_page(), str_of(source), &doc, S("/srv/site/html/raw_s.html")));
  size_t script = html.find("<script class=\"blo\"");
  ASSERT_NE(script, std::string::npos);
  std::string shown = html.substr(html.find('>', script) + 1);
  shown = shown.substr(0, shown.find("</script>"));
  EXPECT_EQ(shown,
            "``\ntitle: T\n``\nCode\n  x ~{<b>y</b>}~ <\\/Script> <\\!-- <script> z\n  a \\[b\\] c\\\\d\n```\ne\n```");
}

TEST(PageAssembly, RawViewShowsTheSourceAsText) {
  use_site("/srv/site/");
  std::string source = "``\ntitle: T\n``\nCode\n  ```\n  x < y\n  ```\n";
  DocumentRecord doc = document_of(source, "/srv/site/docs/c.zet");
  PageRecord *raw = assemble_raw_page(test_page(), str_of(source), &doc, S("/srv/site/html/c/raw_c.html"));
  for (const char *gone : {"left", "right", "menu"}) EXPECT_TRUE(html_is_nil(region(raw, gone))) << gone;
  std::string html = page_html(raw);
  EXPECT_NE(html.find("<div id=\"b_w\"  style=\"margin:3rem 0 0 4rem;\" >"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"top_middle_page\"  style=\"padding:0;margin:0;\" ></div>"), std::string::npos);
  size_t script = html.find("<script class=\"blo\"  type=\"text/plain\"  style=\"color:black;");
  ASSERT_NE(script, std::string::npos);
  std::string shown = html.substr(html.find('>', script) + 1);
  shown = shown.substr(0, shown.find("</script>"));
  // The script's content is raw text: the source as written, no "&lt;".
  EXPECT_EQ(shown, "``\ntitle: T\n``\nCode\n  ```\n  x < y\n  ```\n");
  EXPECT_NE(html.find("<a href=\"file:///srv/site/html/c/c.html\"  style=\"font-size:1rem;margin:0;\" ><span class=\"icon icon-LeftDir\"  "
                      "style=\"background-color:#dfddda;padding:0.5rem 0.9rem;border-radius:0.3rem;\" ></span></a>"),
            std::string::npos);
}

// Raw views written from the serialised skeleton have the bytes of the tree
// built for each document: sources that need their script defused or are
// empty, and paths whose link back needs escaping.
TEST(PageAssembly, RawViewPiecesMatchTheBuiltView) {
  struct Case {
    const char *source;
    const char *raw_path;
  };
  const Case cases[] = {
      {"``\ntitle: T\n``\nHeading\n  Text.\n", "/srv/site/html/posts/raw_a.html"},
      {"Code\n  x </Script> <!-- <script> z\n  a \\[b\\] c\\\\d\n", "/srv/site/html/raw_s.html"},
      {"", "/srv/site/html/raw_empty.html"},
      {"Text with \"quotes\" & <b>tags</b>\n", "/srv/site/html/a&b \"q\"/raw_x'y.html"},
  };
  use_site("/srv/site/");
  ArenaMark scratch = scratch_begin();
  test_site()->templates.raw_view = raw_view_skeleton_make(&test_site()->options, &test_site()->templates);
  ASSERT_TRUE(test_site()->templates.raw_view.serialised);
  for (const Case &c : cases) {
    DocumentRecord doc = document_of(c.source, "/srv/site/docs/d.zet");
    std::string source = c.source, raw_path = c.raw_path;  // the pieces point into both
    String pieces[RAW_VIEW_PIECES];
    u64 count = raw_view_pieces(test_page(), str_of(source), str_of(raw_path), pieces);
    std::string written;
    for (u64 i = 0; i < count; ++i) written += std_of(pieces[i]);
    std::string built = page_html(assemble_raw_page(test_page(), str_of(source), &doc, str_of(raw_path)));
    EXPECT_EQ(written, built) << c.raw_path;
  }
  arena_release(test_site()->templates.raw_view.arena);
  use_site("/srv/site/");
  scratch_end(scratch);
}

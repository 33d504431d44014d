// The index page: its base page, title and category lists.
#include <gtest/gtest.h>

#include "site/index_page.h"
#include "site/page.h"
#include "tests/site/render_test_support.h"

namespace {
// Hands pages to build_index_page with a list of folder names and checks the page it returns,
// either by walking its tree or by searching its serialised text. Page records come from page_at,
// which sets only a nil root, a path and a title, or from a parsed document run through
// assemble_page. Each test calls use_site first, since the site it sets up is shared by all of
// them, and takes its page context from a scratch arena that it ends itself.
PageRecord *page_at(Arena *arena, const char *path, const char *title) {
  PageRecord *page = PUSH_STRUCT(arena, PageRecord);
  page->root = html_nil();
  page->output_path = string_from_cstring(path);
  page->title = string_from_cstring(title);
  return page;
}
}  // namespace

// The folders blog and Blog fall under the one listed name "blog", while each link keeps the case
// of its own path. The page c.html lies directly in html/, under no listed folder, so it is not in
// the expected list.
TEST(IndexPage, ListsPagesByFolderWithoutRegardToCase) {
  use_site("/srv/site/", true);
  ArenaMark scratch = scratch_begin();
  PageContext context = page_in(scratch.arena);
  PageList pages = {};
  page_list_push(scratch.arena, &pages, page_at(scratch.arena, "/srv/site/html/blog/a.html", "A"));
  page_list_push(scratch.arena, &pages, page_at(scratch.arena, "/srv/site/html/c.html", "C"));
  page_list_push(scratch.arena, &pages, page_at(scratch.arena, "/srv/site/html/Blog/b.html", "B"));
  StringList folders = {};
  list_push(scratch.arena, &folders, S("blog"));
  PageRecord *index = build_index_page(&context, &pages, &folders);
  EXPECT_EQ(std_of(index->output_path), "/srv/site/html/index.html");
  HtmlNode *left = element_by_id(index->root, S("left"));
  EXPECT_EQ(content_html_of(scratch.arena, left),
            "<div style=\"display:flex;flex-wrap:wrap;justify-content:space-around;font-size:0.7rem;\" >"
            "<h2>Webpage List</h2><hr><div id=\"wp-l-blog\" ><h3 style=\"text-transform:capitalize;\" >blog</h3>"
            "<a style=\"font-size:0.8rem;\"  href=\"/blog/a.html\" >A</a>"
            "<a style=\"font-size:0.8rem;\"  href=\"/Blog/b.html\" >B</a></div></div>");
  HtmlNode *title = last_by_tag(first_by_tag(index->root, TagIdHead), TagIdTitle);
  EXPECT_EQ(content_html_of(scratch.arena, title), "Veltara | Home");
  scratch_end(scratch);
  use_site("/srv/site/");
}

// The page of a document published to the index path is the base; it
// keeps its own title and gets nothing the skeleton gave it twice.
TEST(IndexPage, ThePageWrittenToTheIndexPathIsTheBase) {
  use_site("/srv/site/");
  // With scripts on, the skeleton holds the script and preload elements that the loop below looks
  // for.
  test_site()->options.js = true;
  ArenaMark scratch = scratch_begin();
  PageContext context = page_in(scratch.arena);
  PageRecord *home = page_at(scratch.arena, "/srv/site/html/index.html", "Home");
  build_page_skeleton(&context, home);
  // The skeleton puts no title in the head, so the page's own is added here, before the index is
  // built on it.
  content_append(first_by_tag(home->root, TagIdHead), element_new_by_id(scratch.arena, TagIdTitle, S("Home")));
  PageList pages = {};
  page_list_push(scratch.arena, &pages, home);
  StringList folders = {};
  // The same pointer comes back: the page is completed in place and not replaced by a new one.
  EXPECT_EQ(build_index_page(&context, &pages, &folders), home);
  StringList out = {};
  html_serialise(scratch.arena, home->root, &out);
  std::string html = std_of(string_join(scratch.arena, &out, 0));
  for (const char *once : {"<title>", "<meta name=\"viewport\"", "<style class=\"internal\"", "id=\"warn-ban\"",
                           "<script src=", "as=\"script\""}) {
    size_t first = html.find(once);
    EXPECT_NE(first, std::string::npos) << once;
    // The second search starts one character after the first match, so it finds only a repeat.
    EXPECT_EQ(html.find(once, first + 1), std::string::npos) << once << " twice";
  }
  EXPECT_NE(html.find("<title>Home</title>"), std::string::npos);
  use_site("/srv/site/");
  scratch_end(scratch);
}

// A page title is listed as text, written as the page's own title heading
// writes it.
TEST(IndexPage, TitlesAreListedAsTheirHeadingsShowThem) {
  use_site("/srv/site/");
  ArenaMark scratch = scratch_begin();
  struct Case {
    const char *title;
    const char *listed;
  } cases[] = {
      {"Fish & <chips>", "Fish & &lt;chips>"},
      {"Use <b>bold</b> sparingly", "Use &lt;b>bold&lt;/b> sparingly"},
      {"a<b & c>d", "a&lt;b & c>d"},
  };
  for (const Case &c : cases) {
    ParseOptions options = {};
    options.site_root = S("/srv/site/");
    DocumentRecord document = {};
    document.result = parse_zet(std::string("``\ntitle: ") + c.title + "\noutput_path: \"blog/a.html\"\n``\n", &options);
    document.source_path = S("/srv/site/docs/a.zet");
    PageRecord *page = assemble_page(test_page(), &document, S("/srv/site/html/blog/a.html"), String{});
    // This path places the page under html/blog, where the folder list below looks for it.
    page->output_path = S("/srv/site/html/blog/a.html");
    std::string heading = content_html_of(scratch.arena, first_by_tag(element_by_id(page->root, S("top_middle_page")), TagIdH1));
    PageContext context = page_in(scratch.arena);
    PageList pages = {};
    page_list_push(scratch.arena, &pages, page);
    StringList folders = {};
    list_push(scratch.arena, &folders, S("blog"));
    PageRecord *index = build_index_page(&context, &pages, &folders);
    String html = html_serialise_text(scratch.arena, index->root);
    std::string written((const char *)html.data, html.size);
    // Starting from the id of the blog list skips links earlier in the page. The text runs from
    // the end of the opening tag to "</a>", so a ">" inside a title, as in "&lt;chips>", does not
    // cut it short.
    size_t link = written.find("<a ", written.find("id=\"wp-l-blog\""));
    size_t text = written.find('>', link) + 1;
    std::string listed = written.substr(text, written.find("</a>", text) - text);
    EXPECT_EQ(listed, c.listed) << c.title;
    // The heading may hold markup around its text, so the listed title only has to occur in it.
    EXPECT_NE(heading.find(c.listed), std::string::npos) << c.title << ": the heading reads " << heading;
  }
  scratch_end(scratch);
}

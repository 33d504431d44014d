// The index page: its base page, title and category lists.
#include <gtest/gtest.h>

#include "site/index_page.h"
#include "site/page.h"
#include "tests/site/render_test_support.h"

namespace {
PageRecord *page_at(Arena *arena, const char *path, const char *title) {
  PageRecord *page = PUSH_STRUCT(arena, PageRecord);
  page->root = html_nil();
  page->output_path = string_from_cstring(path);
  page->title = string_from_cstring(title);
  return page;
}
}  // namespace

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

TEST(IndexPage, ThePageWrittenToTheIndexPathIsTheBase) {
  use_site("/srv/site/");
  ArenaMark scratch = scratch_begin();
  PageContext context = page_in(scratch.arena);
  PageRecord *home = page_at(scratch.arena, "/srv/site/html/index.html", "Home");
  build_page_skeleton(&context, home);
  PageList pages = {};
  page_list_push(scratch.arena, &pages, home);
  StringList folders = {};
  EXPECT_EQ(build_index_page(&context, &pages, &folders), home);
  scratch_end(scratch);
}

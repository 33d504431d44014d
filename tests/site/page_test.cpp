// The page skeleton.
#include <gtest/gtest.h>

#include <vector>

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
  g_site_state->menu_template = menu;
  g_site_state->js = true;
  g_site_state->dev_js = true;
  PageRecord page = {};
  build_page_skeleton(scratch.arena, &page);
  std::vector<std::string> expected = {"nav#menu", "script", "div#warn-ban", "div#top_middle_page", "div#top_left",
                                       "div#top_right", "div#left", "div#right", "div#b_w", "footer"};
  EXPECT_EQ(body_outline(page.root), expected);
  StringList out = {};
  html_serialise(scratch.arena, page.root, &out);
  std::string html = std_of(string_join(scratch.arena, &out, 0));
  EXPECT_EQ(html.rfind("<!DOCTYPE html ><html lang=\"en\" ><head><link rel=\"preload\"  as=\"script\"  href=\""
                       "file:///srv/site/html/shared/javascript/website/website_shared.js\" >"
                       "<meta name=\"viewport\"  content=\"width=device-width, initial-scale=1.0\" >"
                       "<style class=\"internal\" ></style></head>",
                       0),
            0u)
      << html.substr(0, 400);
  // A second skeleton adds only what it always adds.
  build_page_skeleton(scratch.arena, &page);
  EXPECT_EQ(body_outline(page.root).size(), expected.size() + 2);
  g_site_state->menu_template = html_nil();
  g_site_state->js = false;
  g_site_state->dev_js = false;
  scratch_end(scratch);
}

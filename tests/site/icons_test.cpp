/*
 * Checks icon output from two sides: the element built for an icon, and the stylesheet rules that
 * give its class a glyph. The two meet in the class name, so both are compared as exact text.
 */
#include <gtest/gtest.h>

#include "site/icons.h"
#include "tests/site/render_test_support.h"

TEST(Icons, ElementIsSpanWithTwoClasses) {
  ArenaMark scratch = scratch_begin();
  HtmlNode *eye = icon_element(scratch.arena, IconEye);
  EXPECT_EQ(html_of(scratch.arena, eye), "<span class=\"icon icon-Eye\" ></span>");
  EXPECT_TRUE(html_is_nil(icon_element(scratch.arena, IconNil)));
  EXPECT_TRUE(html_is_nil(icon_element(scratch.arena, ICON_COUNT)));
  scratch_end(scratch);
}

TEST(Icons, RulesOnePerRowInTableOrder) {
  ArenaMark scratch = scratch_begin();
  StringList rules = {};
  icon_rules(scratch.arena, &rules);
  // The shared rule, then one per icon.
  ASSERT_EQ(rules.count, ICON_COUNT + 1u);
  std::vector<std::string> all;
  for (StringNode *n = rules.first; n; n = n->next) all.push_back(std_of(n->string));
  EXPECT_EQ(all[0], ".icon{font-family:'IconFont';width:1em;height:1em;display:inline-block;text-align:center;}");
  EXPECT_EQ(all[1], ".icon-Nil::before{content:'';}");
  EXPECT_EQ(all[2], ".icon-Menu::before{content:'\"';}");
  // The shared rule takes index 0, so an icon's rule sits at 1 + its value. IconNil gets a rule
  // although it has no element.
  EXPECT_EQ(all[1 + IconAt], ".icon-At::before{content:'\\'';}");
  EXPECT_EQ(all[1 + IconSquare], ".icon-Square::before{content:'!';}");
  EXPECT_EQ(all[1 + IconBookmark], ".icon-Bookmark::before{content:'V';}");
  scratch_end(scratch);
}

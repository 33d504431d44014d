#include <set>

#include "html/schema.h"
#include "html_test_support.h"

TEST(HtmlSchema, TablesHaveTheirShape) {
  EXPECT_EQ(ARRAY_COUNT(g_tag_schema), 79u);
  EXPECT_EQ(ARRAY_COUNT(g_attribute_schema), 85u);
  EXPECT_EQ(ARRAY_COUNT(g_tag_styles), 30u);
  std::set<std::string> tag_names, attribute_names, styled;
  for (u32 i = 0; i < TAG_COUNT; ++i) {
    const TagRow &row = g_tag_schema[i];
    EXPECT_EQ(row.id, i + 1) << row.name.text;
    EXPECT_TRUE(tag_names.insert(std_of(string_from_literal(row.name))).second) << row.name.text;
    // Lists are ";"-terminated names; only footer's last name lacks its ";".
    String parents = string_from_literal(row.parents);
    EXPECT_TRUE(parents.size > 0) << row.name.text;
    if (row.id != 18) {
      EXPECT_TRUE(string_ends_with(parents, S(";"))) << row.name.text;
    }
    EXPECT_EQ(row.flags & ~(u64)0xF, 0u) << row.name.text;
  }
  for (u32 i = 0; i < ATTRIBUTE_COUNT; ++i) {
    const AttributeRow &row = g_attribute_schema[i];
    EXPECT_EQ(row.id, i) << row.name.text;
    EXPECT_TRUE(attribute_names.insert(std_of(string_from_literal(row.name))).second) << row.name.text;
    EXPECT_GE(row.type, 1u);
    EXPECT_LE(row.type, 5u);
  }
  for (const TagStyleRow &row : g_tag_styles) {
    const TagRow *tag = tag_by_id(row.tag_id);
    ASSERT_NE(tag, nullptr) << row.tag_id;
    EXPECT_EQ(std_of(string_from_literal(tag->name)), std_of(string_from_literal(row.tag)));
    EXPECT_TRUE(styled.insert(std_of(string_from_literal(row.tag))).second) << row.tag.text;
  }
  // Required attributes name attribute rows.
  HtmlScratch s;
  for (const TagRow &row : g_tag_schema) {
    StringList names = string_split_by(s.arena(), string_from_literal(row.required), S(";"), 0);
    for (StringNode *n = names.first; n; n = n->next) EXPECT_NE(attribute_by_name(n->string), nullptr);
  }
}

TEST(HtmlSchema, Lookups) {
  HtmlScratch s;
  const TagRow *div = tag_by_name(S("DIV"));
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(div->id, (u32)TagIdDiv);
  EXPECT_EQ(tag_by_name(S("divx")), nullptr);
  EXPECT_EQ(tag_by_name_exact(S("DIV")), &g_empty_tag_row);
  EXPECT_EQ(tag_by_name_exact(S("div")), div);
  EXPECT_EQ(tag_by_id(0), nullptr);
  EXPECT_EQ(tag_by_id(80), nullptr);
  EXPECT_EQ(std_of(string_from_literal(tag_by_id(79)->name)), "body");
  EXPECT_EQ(attribute_by_name(S("DONTFETCH"))->id, (u32)AttributeIdDontFetch);
  EXPECT_EQ(attribute_by_id(85), nullptr);
  EXPECT_EQ(std_of(attribute_name(16)), "data-* ");
  EXPECT_EQ(std_of(attribute_name(99)), "");
  EXPECT_EQ(std_of(string_from_literal(attribute_by_name(S("lang"))->default_text)), "en");
  EXPECT_EQ(std_of(tag_default_style(TagIdStyle)), "display:none;");
  EXPECT_EQ(std_of(tag_default_style(TagIdBlockquote)), "");
  EXPECT_EQ(std_of(tag_default_style(TagIdDetails)), "");
  EXPECT_EQ(tag_first_parent(s.arena(), TagIdLi), (u32)TagIdUl);
  EXPECT_EQ(tag_first_parent(s.arena(), TagIdHtml), 0u);
  EXPECT_EQ(tag_parents(s.arena(), TagIdLi).count, 2u);
  EXPECT_EQ(tag_parents(s.arena(), 0).count, 0u);
}

TEST(HtmlSchema, DefaultCssFollowsTagOrder) {
  HtmlScratch s;
  StringList out = {};
  default_tag_css(s.arena(), &out);
  std::string css = std_of(string_join(s.arena(), &out, 0));
  EXPECT_EQ(css.rfind("style{display:none;}pre{display:inline-block;", 0), 0u) << css.substr(0, 80);
  size_t h1 = css.find("h1{"), h5 = css.find("h5{"), pre = css.find("pre{");
  EXPECT_LT(pre, h1);
  EXPECT_LT(h1, h5);
  EXPECT_EQ(css.find("blockquote{"), std::string::npos);
  EXPECT_EQ(css.find("code{"), std::string::npos);
  std::string last = "::selection {background-color:#c3baa4;color:black;}";
  EXPECT_EQ(css.substr(css.size() - last.size()), last);
  EXPECT_NE(css.find("}tbody tr:nth-child(even){background-color:#f5f5f594;}td:not"), std::string::npos);
}

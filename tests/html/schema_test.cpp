/*
 * Checks the tables behind the HTML code and the functions that read them. The first test walks
 * the tag, attribute and style rows and checks their numbering, their unique names and the
 * references from one table to another. The second calls the lookups with known names and ids,
 * including ones just past the end. The last joins the generated style sheet into one string and
 * checks where its rules stand.
 */
#include <set>

#include "html/schema.h"
#include "html_test_support.h"

TEST(HtmlSchema, TablesHaveTheirShape) {
  std::set<std::string> tag_names, attribute_names, styled;
  for (u32 i = 0; i < TAG_COUNT; ++i) {
    const TagRow &row = g_tag_schema[i];
    // Tag ids start at 1, one above the row index, which leaves 0 free to end a list of parents
    // and to name no tag.
    EXPECT_EQ(row.id, i + 1) << row.name.text;
    EXPECT_TRUE(tag_names.insert(std_of(string_from_literal(row.name))).second) << row.name.text;
    // Every tag may stand somewhere; every parent names a tag of the table
    // or one of the parents that are no tag, and a zero ends the list.
    EXPECT_NE(row.parents[0], 0u) << row.name.text;
    bool ended = false;
    for (u32 parent : row.parents) {
      if (parent == 0) ended = true;
      if (parent == 0 || parent == TagParentRoot || parent == TagParentPicture) continue;
      EXPECT_FALSE(ended) << row.name.text;
      EXPECT_NE(tag_by_id(parent), nullptr) << row.name.text << " " << parent;
    }
    for (u32 required : row.required) {
      // A zero slot is skipped here rather than read as attribute id 0.
      if (required) EXPECT_NE(attribute_by_id(required), nullptr) << row.name.text;
    }
    EXPECT_EQ(row.flags & ~(u64)0xF, 0u) << row.name.text;
  }
  for (u32 i = 0; i < ATTRIBUTE_COUNT; ++i) {
    const AttributeRow &row = g_attribute_schema[i];
    // Attribute ids equal the row index and start at 0, unlike tag ids, so 0 names a real
    // attribute.
    EXPECT_EQ(row.id, i) << row.name.text;
    EXPECT_TRUE(attribute_names.insert(std_of(string_from_literal(row.name))).second) << row.name.text;
    EXPECT_GE(row.type, 1u);
    EXPECT_LE(row.type, 5u);
  }
  // A style row repeats both the id and the name of its tag; the two must agree, and a tag may
  // have one row at most.
  for (const TagStyleRow &row : g_tag_styles) {
    const TagRow *tag = tag_by_id(row.tag_id);
    ASSERT_NE(tag, nullptr) << row.tag_id;
    EXPECT_EQ(std_of(string_from_literal(tag->name)), std_of(string_from_literal(row.tag)));
    EXPECT_TRUE(styled.insert(std_of(string_from_literal(row.tag))).second) << row.tag.text;
  }
}

TEST(HtmlSchema, Lookups) {
  HtmlScratch s;
  const TagRow *div = tag_by_name(S("DIV"));
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(div->id, (u32)TagIdDiv);
  EXPECT_EQ(tag_by_name(S("divx")), nullptr);
  // A miss in the exact lookup gives the shared empty row, not null as in tag_by_name, so a null
  // test would not notice it.
  EXPECT_EQ(tag_by_name_exact(S("DIV")), &g_empty_tag_row);
  EXPECT_EQ(tag_by_name_exact(S("div")), div);
  // Ids run from 1 to 79, so 0 and 80 lie just outside on either side.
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
  EXPECT_EQ(std_of(tag_parents_text(s.arena(), tag_by_id(TagIdLi))), "ul;ol;");
  EXPECT_EQ(std_of(tag_parents_text(s.arena(), tag_by_id(TagIdHtml))), "root;");
  EXPECT_EQ(std_of(tag_parents_text(s.arena(), tag_by_id(TagIdSource))), "audio;video;picture;");
  EXPECT_EQ(std_of(tag_parents_text(s.arena(), tag_by_id(TagIdFooter))), "body;section;article;aside;nav;");
}

TEST(HtmlSchema, DefaultCssFollowsTagOrder) {
  HtmlScratch s;
  StringList out = {};
  default_tag_css(s.arena(), &out);
  std::string css = std_of(string_join(s.arena(), &out, 0));
  // rfind from position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(css.rfind("style{display:none;}pre{display:inline-block;", 0), 0u) << css.substr(0, 80);
  size_t h1 = css.find("h1{"), h5 = css.find("h5{"), pre = css.find("pre{");
  EXPECT_LT(pre, h1);
  EXPECT_LT(h1, h5);
  // Blockquote has an empty default style, as Lookups shows, and gets no rule at all rather than
  // an empty one.
  EXPECT_EQ(css.find("blockquote{"), std::string::npos);
  EXPECT_EQ(css.find("code{"), std::string::npos);
  std::string last = "::selection {background-color:#c3baa4;color:black;}";
  EXPECT_EQ(css.substr(css.size() - last.size()), last);
  EXPECT_NE(css.find("}tbody tr:nth-child(even){background-color:#f5f5f594;}td:not"), std::string::npos);
}

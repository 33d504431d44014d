// The site stylesheet: its nine pieces in their order, and the rules whose
// text is computed (prefixes, glyphs, layout numbers).
#include <gtest/gtest.h>

#include <vector>

#include "html/schema.h"
#include "site/page.h"
#include "site/stylesheet.h"
#include "tests/site/render_test_support.h"

namespace {
std::string joined(Arena *arena, const StringList &list) { return std_of(string_join(arena, &list, 0)); }
}  // namespace

TEST(Stylesheet, PiecesFollowEachOtherInOrder) {
  ArenaMark scratch = scratch_begin();
  std::string css = std_of(site_stylesheet_from(scratch.arena, S("AUTHOR{}")));
  StringList defaults = {};
  default_tag_css(scratch.arena, &defaults);
  std::string tag_defaults = joined(scratch.arena, defaults);
  ASSERT_EQ(css.substr(0, tag_defaults.size()), tag_defaults);
  // Each seam: the end of one piece directly followed by the start of the next.
  const char *seams[] = {
      "color:black;}[id^=\"",                                    // table rules, node kind rules
      "}.icon{font-family:'IconFont';",                          // node kind rules, icon rules
      ".icon-Bookmark::before{content:'V';}AUTHOR{}html{font-family:\"Figtree\"}",  // icons, site rules
      "#fnl{font-family:\"Fira Code\";}pre{font-family:Fira Code}h1{}h2{}h3{font-size: 1rem;}",  // site, tags
      "sup{font-family:Fira Code}#top_left{",                    // tag rules, layout rules
      "box-sizing:border-box;}#menu{box-sizing:border-box;",     // layout rules, menu rules
      "height:8.0vh;}*{all:unset;}@media screen and (max-width: 768px){#warn-ban {display: block !important;}}"
      "[class*=\"toggle-content_\"]{",                           // menu rules, reset, banner, toggles
  };
  size_t at = 0;
  for (const char *seam : seams) {
    size_t found = css.find(seam, at);
    EXPECT_NE(found, std::string::npos) << seam;
    if (found != std::string::npos) at = found;
  }
  std::string last = "[class*=\"toggle-content_i\"]{display:inline-block !important;}";
  EXPECT_EQ(css.substr(css.size() - last.size()), last);
  scratch_end(scratch);
}

TEST(Stylesheet, NodeKindRulesOnlyForStyledRows) {
  ArenaMark scratch = scratch_begin();
  StringList rules = {};
  node_kind_rules(scratch.arena, &rules);
  std::string css = joined(scratch.arena, rules);
  EXPECT_NE(css.find("[id^=\"par\"],[id^=\"toggle-checkbox_par\"]{font-weight:300;}[class*=\"par\"]{font-weight:300;}"),
            std::string::npos);
  EXPECT_EQ(css.find("\"fil\""), std::string::npos);  // File has no default style
  EXPECT_EQ(rules.count % 2, 0u);
  scratch_end(scratch);
}

// An id made from the author's text (the index page's "wp-l-blog") holds a
// node kind's prefix further in; the id rules take only ids that start with
// a prefix, and the switches named after a kind.
TEST(Stylesheet, NodeKindIdRulesTakeOnlyTheKindsOwnIds) {
  ArenaMark scratch = scratch_begin();
  StringList rules = {};
  node_kind_rules(scratch.arena, &rules);
  std::string css = joined(scratch.arena, rules);
  EXPECT_EQ(css.find("[id*="), std::string::npos) << css;
  EXPECT_NE(css.find("[id^=\"blo\"],[id^=\"toggle-checkbox_blo\"]{"), std::string::npos);
  EXPECT_NE(css.find("[id^=\"contexd\"],[id^=\"toggle-checkbox_contexd\"]{z-index:1;}"), std::string::npos);
  scratch_end(scratch);
}

TEST(Stylesheet, ComputedSiteRules) {
  ArenaMark scratch = scratch_begin();
  StringList rules = {};
  site_rules(scratch.arena, &rules, String{});
  std::string css = joined(scratch.arena, rules);
  EXPECT_EQ(css.rfind("html{font-family:\"Figtree\"}", 0), 0u);  // an empty author text adds nothing
  const char *computed[] = {
      "li.it_un::marker{font-family:'IconFont';content:'!   ';font-size:0.4rem;}",
      "#contexd{display:flex;flex-direction:column;width:30vw;",
      ".contex{;font-size: 0.8rem;",
      ".contexi{;font-size: 0.8rem;",
      "#fnl li{margin-left:0;}#fnl{font-family:\"Fira Code\";}",
  };
  for (const char *rule : computed) EXPECT_NE(css.find(rule), std::string::npos) << rule;
  EXPECT_LT(css.find(".contex{"), css.find(".contexi{"));
  scratch_end(scratch);
}

TEST(Stylesheet, TagRulesInTagTableOrder) {
  ArenaMark scratch = scratch_begin();
  StringList rules = {};
  tag_rules(scratch.arena, &rules);
  EXPECT_EQ(joined(scratch.arena, rules),
            "pre{font-family:Fira Code}h1{}h2{}h3{font-size: 1rem;}h4{}h5{}p{font-family:Figtree}"
            "ul{list-style:none;}li{font-family:Figtree}span{font-size:1em;}"
            "a{color:#111051;text-decoration:none;font-weight:500;border: 1px solid transparent;border-top:none;"
            "border-left:none;border-right:none;color:#0f0d5f;}a:hover{border-color:#6d6760;}"
            "table{margin-right: 0.5rem;}tr{font-family:'Fira Code';font-size: 0.8rem;}time{font-size:1em;}"
            "sup{font-family:Fira Code}");
  scratch_end(scratch);
}

TEST(Stylesheet, LayoutNumbersHaveOneDecimal) {
  ArenaMark scratch = scratch_begin();
  StringList layout = {}, menu = {};
  layout_rules(scratch.arena, &layout);
  menu_rules(scratch.arena, &menu);
  ASSERT_EQ(layout.count, 6u);
  ASSERT_EQ(menu.count, 2u);
  std::vector<std::string> rules;
  for (StringNode *n = layout.first; n; n = n->next) rules.push_back(std_of(n->string));
  EXPECT_EQ(rules[0], "#top_left{height:8.0vh;max-height:8.0vh;min-height:8.0vh;padding:0.5vw 0.5vw;min-width:17.5vw;"
                      "width:17.5vw;box-sizing:border-box;position:fixed;top:0;display:flex;flex-direction:row;"
                      "align-items:baseline;z-index:1;}");
  EXPECT_EQ(rules[2], "#top_middle_page{margin:2rem 0 0 17.0vw;min-width:51.0vw;width:51.0vw;box-sizing:border-box;}");
  EXPECT_EQ(rules[3].rfind("#left{max-width:15.0vw;min-width:15.0vw;width:15.0vw;max-height:92.0vh;height:92.0vh;"
                            "min-height:92.0vh;top:8.0vh;left:0;position:fixed;", 0), 0u);
  EXPECT_EQ(rules[4].rfind("#right{max-width:30.0vw;min-width:30.0vw;width:30.0vw;max-height:92.0vh;", 0), 0u);
  EXPECT_EQ(rules[5], "#b_w{margin-left:17.0vw;min-width:51.0vw;width:51.0vw;max-width:51.0vw;box-sizing:border-box;}");
  EXPECT_EQ(std_of(menu.last->string), "#menu{margin-left:17.5vw;width:65.0vw;min-width:65.0vw;padding:0.5vw 0.5vw;"
                                       "min-height:8.0vh;height:8.0vh;}");
  scratch_end(scratch);
}

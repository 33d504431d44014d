// The head template rewrite and the url(...) rewrite of shared stylesheets.
#include <gtest/gtest.h>

#include <vector>

#include "site/assets.h"
#include "site/page_writer.h"
#include "site/stylesheet.h"
#include "tests/site/render_test_support.h"

namespace {

// Runs the head template rewrite on text and returns the resulting page as text. The mode travels
// through the shared test site: use_site sets root and deploy flag, then options.js is set on that
// same site. js goes back to false before returning, so a test that runs later does not inherit
// it.
std::string rewritten_head(const std::string &text, bool deploy, bool js) {
  use_site("/srv/site/", deploy);
  test_site()->options.js = js;
  ArenaMark scratch = scratch_begin();
  PageRecord page = head_template_rewrite(scratch.arena, &test_site()->options, S("/srv/site/html/shared/html/default_head.html"), str_of(text)).page;
  // The text is copied out into a std::string while the arena that page_text worked in is still
  // open.
  std::string out = std_of(page_text(scratch.arena, &page));
  scratch_end(scratch);
  test_site()->options.js = false;
  return out;
}

// The opening tags of the head's elements, in order, without the style text.
std::vector<std::string> head_tags(const std::string &head) {
  std::vector<std::string> tags;
  // The search starts at 1, so the tag at position 0, the head's own, is not listed.
  for (size_t at = head.find('<', 1); at != std::string::npos; at = head.find('<', at + 1)) {
    if (head.compare(at, 2, "</") == 0) continue;
    size_t end = head.find('>', at);
    tags.push_back(head.substr(at, end - at + 1));
    // Jumping to the closing tag keeps a "<" inside the CSS from being taken for an element.
    if (head.compare(at, 6, "<style") == 0) at = head.find("</style>", at);
  }
  return tags;
}

// Elements of class "internal" stand between the author's charset, stylesheet and title. The
// rewrite has to replace the former and keep the latter. The old identifier has no data-flag, so
// finding one in the output shows that the element was generated anew.
const char *kTemplate =
    "<head><link class=\"internal\" href=\"obsolete.css\" rel=\"stylesheet\"><meta charset=\"utf-8\">"
    "<link rel=\"stylesheet\" href=\"css/extra.css\"><style class=\"internal\">obsolete{}</style>"
    "<meta class=\"zet_identifier internal\" name=\"File\" content=\"fil\"><title>Author</title></head>";

}  // namespace

TEST(HeadTemplate, LocalModeLinksAndAuthorElementsInOrder) {
  std::string head = rewritten_head(kTemplate, false, false);
  std::vector<std::string> tags = head_tags(head);
  const std::string root = "file:///srv/site/html/";
  // Generated links come first, then the author's meta and link in their written order, then the
  // title, and the style last. The author's relative "css/extra.css" gets the site's file address
  // in front. Attribute order and the double spaces are part of the comparison.
  std::vector<std::string> expected = {
      "<link class=\"internal\"  href=\"" + root + "assets/images/favicon-32x32.png\"  type=\"image/x-icon\"  rel=\"icon\" >",
      "<link class=\"internal\"  href=\"" + root + "shared/css/icons.css\"  as=\"style\"  rel=\"preload\" >",
      "<link class=\"internal\"  href=\"" + root + "shared/css/icons.css\"  rel=\"stylesheet\" >",
      "<link class=\"internal\"  href=\"" + root + "shared/css/fonts.css\"  as=\"style\"  rel=\"preload\" >",
      "<link class=\"internal\"  href=\"" + root + "shared/css/fonts.css\"  rel=\"stylesheet\" >",
      "<link class=\"internal\"  href=\"" + root + "shared/fonts/FiraCode_variable.woff2\"  type=\"font/woff2\"  as=\"font\"  rel=\"preload\" >",
      "<link class=\"internal\"  href=\"" + root + "shared/fonts/Figtree_italic_variable.woff2\"  type=\"font/woff2\"  as=\"font\"  rel=\"preload\" >",
      "<link class=\"internal\"  href=\"" + root + "shared/fonts/Figtree_variable.woff2\"  type=\"font/woff2\"  as=\"font\"  rel=\"preload\" >",
      "<meta charset=\"utf-8\" >",
      "<link rel=\"stylesheet\"  href=\"" + root + "css/extra.css\" >",
      "<title>",
      "<style class=\"internal\" >",
  };
  EXPECT_EQ(tags, expected);
  // Both the old link and the old style contain this word, so one search covers the two.
  EXPECT_EQ(head.find("obsolete"), std::string::npos);
  // head_tags leaves out the style text, so it is checked on the head itself.
  EXPECT_NE(head.find("<style class=\"internal\" >style{display:none;}"), std::string::npos);
}

TEST(HeadTemplate, RemoteAuthorLinksStayAsWritten) {
  std::string head = rewritten_head("<head><link rel=\"stylesheet\" href=\"https://cdn.example/a.css\"></head>", false, false);
  EXPECT_NE(head.find("href=\"https://cdn.example/a.css\""), std::string::npos) << head;
}

TEST(HeadTemplate, DeployModeAddsCrossoriginToGeneratedLinks) {
  std::string head = rewritten_head(kTemplate, true, false);
  // In deploy mode addresses start at "/" instead of the file root.
  EXPECT_NE(head.find("<link class=\"internal\"  crossorigin=\"anonymous\"  href=\"/shared/fonts/Figtree_variable.woff2\""),
            std::string::npos);
  // The match runs from rel straight to href, so it also shows that the author's link gets no
  // crossorigin.
  EXPECT_NE(head.find("<link rel=\"stylesheet\"  href=\"/css/extra.css\" >"), std::string::npos);
  EXPECT_EQ(head.find("file://"), std::string::npos);
}

TEST(HeadTemplate, KindIdentifiersOnlyWithJs) {
  std::string without = rewritten_head(kTemplate, false, false);
  std::string with = rewritten_head(kTemplate, false, true);
  EXPECT_EQ(without.find("zet_identifier"), std::string::npos);
  EXPECT_NE(with.find("<meta class=\"zet_identifier internal\"  data-flag=\"a flag\"  name=\"File\"  content=\"fil\" >"),
            std::string::npos);
  // Identifiers come after the style element.
  EXPECT_LT(with.find("</style>"), with.find("zet_identifier"));
}

TEST(HeadTemplate, RewritingTheRewrittenHeadChangesNothing) {
  for (bool deploy : {false, true}) {
    for (bool js : {false, true}) {
      std::string once = rewritten_head(kTemplate, deploy, js);
      // The first result already holds generated elements; the second pass must replace them, not
      // add another set. A failure prints the mode as two digits, such as 10 for deploy without
      // js.
      EXPECT_EQ(rewritten_head(once, deploy, js), once) << deploy << js;
    }
  }
  // Switching modes re-addresses the author's links as well.
  std::string local = rewritten_head(kTemplate, false, false);
  EXPECT_EQ(rewritten_head(local, true, false), rewritten_head(kTemplate, true, false));
}

TEST(HeadTemplate, TextWithoutElementsGivesNoRecord) {
  use_site("/srv/site/");
  ArenaMark scratch = scratch_begin();
  PageRecord page = head_template_rewrite(scratch.arena, &test_site()->options, S("/srv/site/head.html"), S("just words\n")).page;
  EXPECT_TRUE(html_is_nil(page.root));
  scratch_end(scratch);
}

TEST(SharedStylesheets, UrlReferences) {
  // Quoted references are resolved against the site: "../fonts/a.woff2" loses its "../" and
  // 'y.png' becomes '/y.png' in deploy mode. Unquoted, empty and unclosed references stay as
  // written, and an apostrophe within double quotes does not end the address.
  struct Case {
    bool deploy;
    const char *text;
    const char *expected;
  } cases[] = {
      {false, "a{b:url('/shared/fonts/a.woff2')}", "a{b:url('file:///srv/site/html/shared/fonts/a.woff2')}"},
      {true, "a{b:url('/shared/fonts/a.woff2')}", "a{b:url('/shared/fonts/a.woff2')}"},
      {false, "a{b:url(\"../fonts/a.woff2\")}", "a{b:url(\"file:///srv/site/html/fonts/a.woff2\")}"},
      {true, "a{b:url(\"file:///srv/site/html/x.png\") c:url('y.png')}", "a{b:url(\"/x.png\") c:url('/y.png')}"},
      {false, "a{b:url(none)}", "a{b:url(none)}"},
      {false, "a{b:url(none) c:url('z.png')}", "a{b:url(none) c:url('file:///srv/site/html/z.png')}"},
      {false, "a{b:url('')}", "a{b:url('')}"},
      {false, "a{b:url('open", "a{b:url('open"},
      {false, "a{b:url(\"it's.png\")}", "a{b:url(\"file:///srv/site/html/it's.png\")}"},
      {false, "no references", "no references"},
      // Addresses outside the site are not turned into site paths.
      {false, "a{b:url('https://fonts.example/x.woff2') c:url(\"data:image/png;base64,AA\")}",
       "a{b:url('https://fonts.example/x.woff2') c:url(\"data:image/png;base64,AA\")}"},
  };
  for (const Case &c : cases) {
    use_site("/srv/site/", c.deploy);
    ArenaMark scratch = scratch_begin();
    EXPECT_EQ(std_of(css_urls_rewrite(scratch.arena, &test_site()->options, string_from_cstring(c.text))), c.expected) << c.text;
    scratch_end(scratch);
  }
  // Sets the site up once more without a chosen mode, so that no case's mode carries over to later
  // tests.
  use_site("/srv/site/");
}

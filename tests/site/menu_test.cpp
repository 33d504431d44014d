// The menu template rewrite.
#include <gtest/gtest.h>

#include "site/menu.h"
#include "site/page_writer.h"
#include "tests/site/render_test_support.h"

namespace {
std::string rewritten_menu(const std::string &text, bool deploy) {
  use_site("/srv/site/", deploy);
  ArenaMark scratch = scratch_begin();
  PageRecord page = menu_template_rewrite(scratch.arena, &test_site()->options, S("/srv/site/html/shared/html/default_menu.html"), str_of(text)).page;
  std::string out = std_of(page_text(scratch.arena, &page));
  scratch_end(scratch);
  return out;
}
}  // namespace

TEST(MenuTemplate, Rewrites) {
  const char *two_links = "<nav style=\"x:y;\" id=\"old\"><ul><li><a href=\"/\">Home</a></li><li><a href=\"blog/index.html\">"
                          "Blog</a></li></ul></nav>";
  struct Case {
    const char *text;
    bool deploy;
    const char *expected;
  } cases[] = {
      {two_links, false,
       "<nav id=\"menu\" ><ul><li><a href=\"file:///srv/site/html/index.html\" >Home</a></li><li><a "
       "href=\"file:///srv/site/html/blog/index.html\" >Blog</a></li></ul></nav>"},
      {two_links, true,
       "<nav id=\"menu\" ><ul><li><a href=\"/index.html\" >Home</a></li><li><a href=\"/blog/index.html\" >Blog</a></li>"
       "</ul></nav>"},
      // A link to another site stays as written.
      {"<nav><ul><li><a href=\"https://code.example/me\">Code</a></li></ul></nav>", false,
       "<nav id=\"menu\" ><ul><li><a href=\"https://code.example/me\" >Code</a></li></ul></nav>"},
      // Addresses a local build wrote under another root (the site was
      // moved) lead into this site's html/ folder, in either mode; the last
      // html/ folder of the path is the site's.
      {"<nav><ul><li><a href=\"file:///old/place/html/index.html\">Home</a></li><li><a "
       "href=\"file:///var/www/html/site/html/blog/a.html\">A</a></li></ul></nav>",
       false,
       "<nav id=\"menu\" ><ul><li><a href=\"file:///srv/site/html/index.html\" >Home</a></li><li><a "
       "href=\"file:///srv/site/html/blog/a.html\" >A</a></li></ul></nav>"},
      {"<nav><ul><li><a href=\"file:///old/place/html/index.html\">Home</a></li><li><a "
       "href=\"file:///var/www/html/site/html/blog/a.html\">A</a></li></ul></nav>",
       true,
       "<nav id=\"menu\" ><ul><li><a href=\"/index.html\" >Home</a></li><li><a href=\"/blog/a.html\" >A</a></li>"
       "</ul></nav>"},
      // Text without an element gets the one Home link, not re-addressed.
      {"only text", false, "<nav id=\"menu\" ><a href=\"/\" >Home</a></nav>"},
      // Without a list the links stay as written.
      {"<div><a href=\"a.html\">A</a></div>", false, "<div id=\"menu\" ><a href=\"a.html\" >A</a></div>"},
      // The last link of each item of the last list.
      {"<nav><ul><li><a href=\"x.html\">x</a></li></ul><ul><li><a href=\"a.html\">a</a><a href=\"b.html\">b</a></li>"
       "<li>no link</li></ul></nav>",
       true,
       "<nav id=\"menu\" ><ul><li><a href=\"x.html\" >x</a></li></ul><ul><li><a href=\"a.html\" >a</a><a "
       "href=\"/b.html\" >b</a></li><li>no link</li></ul></nav>"},
  };
  for (const Case &c : cases) EXPECT_EQ(rewritten_menu(c.text, c.deploy), c.expected) << c.text;
  use_site("/srv/site/");
}

TEST(MenuTemplate, RewritingTwiceChangesNothing) {
  std::string once = rewritten_menu("<nav><ul><li><a href=\"/\">Home</a></li></ul></nav>", false);
  EXPECT_EQ(rewritten_menu(once, false), once);
  use_site("/srv/site/");
}

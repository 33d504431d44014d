// Text the pages keep, through the real program: the blank after every
// construct, a line deeper than a list, inline code in the table of
// contents, every name of a category written without quotes. Each row is
// a line that lost text or glued words, and what its page shows now.
#include <gtest/gtest.h>

#include "tests/support/fixture_site.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The body column of a page: what the document's lines became.
std::string body_of(const std::string &page) {
  size_t start = page.find("<div id=\"b_w\"");
  size_t end = page.find("<footer>", start);
  return start == std::string::npos ? "" : page.substr(start, end - start);
}

struct TextCase {
  const char *what;
  const char *lines;  // the body of a document under one heading
  const char *shown;  // a piece of the page's body column
};

const TextCase k_text_cases[] = {
    {"the word after an anchor", "  See notes[#1]_ explain this.\n", "></span>notes explain this.</p>"},
    {"the word after an embedded tag block", "  Press ~{<kbd>Ctrl</kbd>}~ and go.\n", "<kbd>Ctrl</kbd> and go.</p>"},
    {"the word after an inline block", "  One ``a | b`` two.\n", "</span></span> two.</p>"},
    {"the word after a check box", "  Status: [x] done.\n", "icon-Check\" ></span> done.</p>"},
    {"the word after an image", "  See _\"/p.png\" here.\n", "draggable=\"false\" > here.</p>"},
    {"the words after an inline list", "Plan 1. draft 2. review. Then rest\n", "review Then rest</span>"},
    {"a line deeper than a list keeps its first word", "  1. one\n    deeper words\n", ">deeper words</h3>"},
    {"a quote deeper than a list keeps its marker", "  . one\n    > quoted words\n", ">quoted words</"},
    {"a table deeper than a list is kept", "  1. one\n    |-----------|\n    | cell  | x |\n    |-----------|\n",
     "<th>cell </th>"},
};

}  // namespace

TEST(PageText, BlanksAndLinesSurviveEveryConstruct) {
  FixtureSite site("page_text");
  int n = 0;
  for (const TextCase &c : k_text_cases) {
    std::string name = "t" + std::to_string(n++);
    site.doc(name + ".zet", "``\noutput_path: \"" + name + ".html\"\n``\nHeading\n" + c.lines);
  }
  RunResult r = site.build();
  ASSERT_EQ(r.exit_status, 0) << r.output;
  n = 0;
  for (const TextCase &c : k_text_cases) {
    std::string body = body_of(site.read("html/t" + std::to_string(n++) + ".html"));
    EXPECT_TRUE(contains(body, c.shown)) << c.what << "\n" << body;
  }
}

// The title of the tab and of the index page keeps the blanks after closing
// markers; the table of contents keeps inline code; an unquoted category
// keeps every name, as a quoted one does.
TEST(PageText, TitlesTableOfContentsAndCategories) {
  FixtureSite site("page_titles");
  site.doc("a.zet",
           "``\ntitle: Alpha _beta_ gamma __delta__ end\noutput_path: \"notes/a.html\"\ncategory: notes;food\n``\n"
           "Using `make` daily\n  text\n");
  site.doc("b.zet", "``\ntitle: Quoted\noutput_path: \"notes/b.html\"\ncategory: \"notes;food\"\n``\nBody\n");
  RunResult r = site.build();
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::string page = site.read("html/notes/a.html");
  EXPECT_TRUE(contains(page, "<title>Alpha beta gamma delta end</title>")) << page.substr(0, 600);
  EXPECT_TRUE(contains(site.read("html/index.html"), ">Alpha beta gamma delta end</a>"));
  EXPECT_TRUE(contains(page, "<a href=\"#hea_0\" >Using make daily</a>"));
  const char *names = "<span class=\"cat-it\" >notes</span><span class=\"cat-it\" >food</span>";
  EXPECT_TRUE(contains(page, names));
  EXPECT_TRUE(contains(site.read("html/notes/b.html"), names));
}

// Where blocks land on a page, through the real program: a code block, a
// table, a list and a collapsible block after a collapsible block and right
// after the header stand in the body column, not inside what came before;
// a list after any block (a quote too) takes its section's margin; a token
// reported as unexpected keeps the blank after it.
#include <gtest/gtest.h>

#include <iterator>

#include "tests/support/fixture_site.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string body_of(const std::string &page) {
  size_t start = page.find("<div id=\"b_w\"");
  size_t end = page.find("<footer>", start);
  return start == std::string::npos ? "" : page.substr(start, end - start);
}

std::string header(const std::string &name) { return "``\ntitle: T\noutput_path: \"" + name + ".html\"\n``\n"; }

// Builds one document per row (its text made by the row) and hands each
// row its page.
template <typename Row, size_t N, typename Text, typename Check>
void build_rows(const char *tag, const Row (&rows)[N], Text text, Check check) {
  FixtureSite site(tag);
  for (size_t i = 0; i < N; ++i) site.doc("d" + std::to_string(i) + ".zet", header("d" + std::to_string(i)) + text(rows[i]));
  RunResult r = site.build();
  ASSERT_NE(r.output.find("files processed"), std::string::npos) << r.output;
  for (size_t i = 0; i < N; ++i) check(rows[i], site.read("html/d" + std::to_string(i) + ".html"));
}

struct Block {
  const char *kind;
  const char *lines;  // at indentation 0
  const char *opens;  // how its element starts
};

const Block k_blocks[] = {
    {"a code block", "```\nint x;\n```\n", "<span class=\"blo\" >int x;"},
    {"a table", "|-------|\n| a | b |\n|-------|\n| 1 | 2 |\n|-------|\n", "<div style=\"overflow:auto;\"  class=\"ta_c\" ><table>"},
    {"a list", ". item\n", "<ul style=\"margin-left:"},
    {"a collapsible block", "``\nshown later\n``\n", "<input class=\"icon icon-Info\""},
};

struct Before {
  const char *what;
  const char *lines;       // what the block follows
  bool indent;             // the block is indented under the heading
  const char *ends_with;   // the markup that must end right before the block
};

const Before k_befores[] = {
    {"after a collapsible block", "Section\n  ``\n  hidden\n  ``\n", true, "hidden</span></div>"},
    {"right after the header", "", false, "<div id=\"b_w\"  style=\"overflow-x:auto;margin-top:2rem;\" >"},
};

std::string indented(const std::string &lines) {
  std::string out;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    out += "  " + lines.substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}

// The document panel holds nothing but what the header gives it.
bool panel_is_empty(const std::string &page) {
  size_t panel = page.find("id=\"contexd\"");
  size_t end = page.find('>', panel);
  return panel != std::string::npos && page.compare(end + 1, 6, "</div>") == 0;
}

struct Placement {
  const Before *before;
  const Block *block;
};

}  // namespace

TEST(PageBlocks, BlocksStandInTheBodyAfterWhatCameBefore) {
  Placement rows[std::size(k_befores) * std::size(k_blocks)];
  size_t n = 0;
  for (const Before &before : k_befores) {
    for (const Block &block : k_blocks) rows[n++] = Placement{&before, &block};
  }
  build_rows(
      "page_blocks", rows,
      [](const Placement &row) {
        std::string block = row.block->lines;
        return std::string(row.before->lines) + (row.before->indent ? indented(block) : block) + "Next\n  after\n";
      },
      [](const Placement &row, const std::string &page) {
        std::string body = body_of(page);
        EXPECT_TRUE(contains(body, std::string(row.before->ends_with) + row.block->opens))
            << row.block->kind << " " << row.before->what << "\n" << body;
        EXPECT_TRUE(panel_is_empty(page)) << row.block->kind << " " << row.before->what;
      });
}

// A list after a code block, a table or another list stands where its
// section's paragraphs stand; a list of its own outside any section has no
// margin to take, and keeps the empty declaration.
TEST(PageBlocks, ListsTakeTheMarginOfTheirSection) {
  struct ListCase {
    const char *after;
    const char *lines;
    const char *shown;
  };
  const ListCase cases[] = {
      {"a paragraph", "Section\n  words\n  . item\n", "<ul style=\"margin-left:1rem\""},
      {"a code block", "Section\n  ```\n  code\n  ```\n  . item\n", "</span><ul style=\"margin-left:1rem\""},
      {"a table", "Section\n  |-------|\n  | a | b |\n  |-------|\n  | 1 | 2 |\n  |-------|\n  . item\n",
       "</table></div><ul style=\"margin-left:1rem\""},
      {"another list", "Section\n  . one\n  1. two\n", "</ul><ol style=\"margin-left:1rem\""},
      {"a list under a deeper heading", "Section\n    Sub\n      . one\n      1. two\n", "</ul><ol style=\"margin-left:1.5rem\""},
      {"a quote, outside any section (in the body, not in the quote)", "Section\n  > quoted\n. item\n",
       "quoted</p></div></blockquote><ul style=\"margin-left:\""},
  };
  build_rows(
      "page_lists", cases, [](const ListCase &c) { return std::string(c.lines); },
      [](const ListCase &c, const std::string &page) {
        EXPECT_TRUE(contains(body_of(page), c.shown)) << "a list after " << c.after << "\n" << body_of(page);
      });
}

// A list after a list's last item stands beside it; a later collapsible
// block at the top is a collapsible block, not a second document panel.
TEST(PageBlocks, ListsBesideListsAndLaterBlocks) {
  struct Case {
    const char *what;
    const char *lines;
    const char *shown;
  };
  const Case cases[] = {
      {"a list after a list's last item", "Section\n  . a\n  . b\n  1. one\n", ">b</li></ul><ol"},
      {"a later top-level block", "Section\n  words\n``\nlater\n``\n",
       "<input class=\"icon icon-Info\"  style=\"color:#9f9480;margin:0 0.3em;\"  id=\"toggle-checkbox_3\"  type=\"checkbox\" >"
       "<div class=\"toggle-content_3 contex\"  id=\"contex_3\" ><span id=\"hec_4\" >later</span></div>"},
  };
  build_rows(
      "page_beside", cases, [](const Case &c) { return std::string(c.lines); },
      [](const Case &c, const std::string &page) {
        EXPECT_TRUE(contains(body_of(page), c.shown)) << c.what << "\n" << body_of(page);
      });
}

// The line reads as it would without the stray token; the token is still
// reported.
TEST(PageBlocks, AStrayTokenKeepsTheBlankAfterIt) {
  struct Case {
    const char *line;
    const char *shown;
  };
  const Case cases[] = {
      {"  a [note] b\n", ">a note b</p>"},
      {"  one note] two\n", ">one note two</p>"},
      {"  one note| two\n", ">one note two</p>"},
      {"  one note}~ two\n", ">one note two</p>"},
      {"  one note ] two\n", ">one note two</p>"},
      {"  ]lead on\n", ">lead on</p>"},
      {"  glued]word end\n", ">gluedword end</p>"},
  };
  FixtureSite site("page_stray");
  for (size_t i = 0; i < std::size(cases); ++i) {
    site.doc("d" + std::to_string(i) + ".zet", header("d" + std::to_string(i)) + "Section\n" + cases[i].line);
  }
  RunResult r = site.build();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(contains(r.output, "d" + std::to_string(i) + ".zet:6:")) << cases[i].line << r.output;
    std::string body = body_of(site.read("html/d" + std::to_string(i) + ".html"));
    EXPECT_TRUE(contains(body, cases[i].shown)) << cases[i].line << body;
  }
}

// zetbuild with highlight, end to end: pages are the pages of a plain run
// with spans around the tokens of code fences that name a language and a
// link to the kit's code stylesheet; raw views and the console stay as they
// are; the same bytes come out on one processor and on two; strict names
// an unknown language; a program without its highlighter says so; and a
// run without highlight never loads Qt.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/fixture_site.h"

namespace {

const char *k_code_document =
    "``\ntitle: Code\noutput_path: \"code.html\"\n``\n"
    "Code\n"
    "  In C++:\n"
    "  ```cpp\n"
    "  #include <map>\n"
    "\n"
    "  \tint a = b < c && d > e; // caf\xC3\xA9 \xFF\n"
    "  ```\n"
    "  In Python and ZET:\n"
    "  ```py\n"
    "  def f(x):\n"
    "      return \"a\\tb\" if x else None\n"
    "  ```\n"
    "  ```zet\n"
    "  Heading\n"
    "    A _strong_ word and \"/a.html\"(a link).\n"
    "  ```\n"
    "  And plain:\n"
    "  ```pyhton\n"
    "  print(1)\n"
    "  ```\n"
    "  ```\n"
    "  no language\n"
    "  ```\n";

std::string without_highlighting(const std::string &page) {
  std::string text = std::regex_replace(page, std::regex("<span class=\"hl-[a-z]+\" >([^<]*)</span>"), "$1");
  return std::regex_replace(text, std::regex("<link class=\"internal\"  (crossorigin=\"anonymous\"  )?href=\"[^\"]*/shared/css/code\\.css\"[^>]*>"), "");
}

int count_of(const std::string &text, const std::string &piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// The files under html/, by their paths there.
std::map<std::string, std::string> html_texts(const FixtureSite &site) {
  return tree_texts(site.root + "/html", "");
}

}  // namespace

TEST(HighlightRun, PagesAreThePlainPagesWithTokenSpansAndTheCodeStylesheet) {
  FixtureSite site("highlight_pages");
  site.doc("code.zet", k_code_document);
  site.doc("plain.zet", "``\noutput_path: \"plain.html\"\n``\nPlain\n  No code here.\n");
  RunResult plain = site.build();
  std::map<std::string, std::string> plain_pages = html_texts(site);
  EXPECT_FALSE(site.has("html/shared/css/code.css"));

  RunResult highlighted = site.build("highlight");
  EXPECT_EQ(highlighted.output, plain.output);
  EXPECT_EQ(highlighted.exit_status, 0);
  std::map<std::string, std::string> pages = html_texts(site);
  // The kit's stylesheet, written since the site had none.
  ASSERT_EQ(pages.count("shared/css/code.css"), 1u);
  EXPECT_NE(pages["shared/css/code.css"].find(".hl-key { color:"), std::string::npos);
  pages.erase("shared/css/code.css");
  ASSERT_EQ(pages.size(), plain_pages.size());
  for (const auto &[path, text] : pages) {
    bool raw = path.find("raw_") != std::string::npos;
    if (raw) {
      EXPECT_EQ(text, plain_pages[path]) << path;
    } else {
      EXPECT_EQ(without_highlighting(text), plain_pages[path]) << path;
      // Each page's head links it, as a preload and as a stylesheet.
      if (path.rfind("shared/", 0) != 0) EXPECT_EQ(count_of(text, "/shared/css/code.css\""), 2) << path;
    }
  }
  std::string code = pages["code.html"];
  EXPECT_NE(code.find("<span class=\"hl-directive\" >#include &lt;map></span>"), std::string::npos);
  EXPECT_NE(code.find("<span class=\"hl-key\" >def</span>"), std::string::npos);
  EXPECT_NE(code.find("<span class=\"hl-function\" >Heading</span>"), std::string::npos);
  EXPECT_NE(code.find("<span class=\"blo\" >print(1)\n</span>"), std::string::npos);
  EXPECT_NE(code.find("<span class=\"blo\" >no language\n</span>"), std::string::npos);

  // A plain run after it: the pages are as before, the stylesheet stays.
  site.write("html/shared/css/code.css", "/* the author's */\n");
  site.build("highlight");
  EXPECT_EQ(site.read("html/shared/css/code.css"), "/* the author's */\n");
  site.build();
  std::map<std::string, std::string> again = html_texts(site);
  again.erase("shared/css/code.css");
  EXPECT_EQ(first_difference(again, plain_pages), "");
}

TEST(HighlightRun, TheSameBytesInEveryRunOnOneProcessorOrTwo) {
  FixtureSite site("highlight_threads");
  for (int i = 0; i < 24; ++i) {
    std::string name = (i < 10 ? "d0" : "d") + std::to_string(i);
    site.doc(name + ".zet", std::string(k_code_document).replace(std::string(k_code_document).find("code.html"), 9, name + ".html"));
  }
  std::map<std::string, std::string> first;
  for (const char *prefix : {"", "taskset -c 0 ", ""}) {
    RunResult r = site.build("highlight deploy", prefix);
    EXPECT_EQ(r.exit_status, 0) << prefix << r.output;
    std::map<std::string, std::string> pages = html_texts(site);
    EXPECT_EQ(count_of(pages["d07.html"], "class=\"hl-"), count_of(pages["d00.html"], "class=\"hl-"));
    if (first.empty()) {
      first = pages;
      EXPECT_GT(count_of(pages["d00.html"], "class=\"hl-"), 10);
    } else {
      EXPECT_EQ(first_difference(pages, first), "") << prefix;
    }
  }
}

TEST(HighlightRun, StrictNamesAnUnknownLanguageAndTheNearestKnownOne) {
  FixtureSite site("highlight_strict");
  site.doc("code.zet", k_code_document);
  std::string warning = "warning: \ntoken: Unknown code language \"pyhton\", did you mean python?\n" + site.root +
                        "/docs/code.zet:22:6\n";
  RunResult strict = site.build("highlight strict");
  EXPECT_EQ(strict.exit_status, 1);
  EXPECT_EQ(count_of(strict.output, warning), 1) << strict.output;
  // Without highlight nothing is known of languages.
  RunResult plain_strict = site.build("strict");
  EXPECT_EQ(plain_strict.exit_status, 0) << plain_strict.output;
  EXPECT_EQ(plain_strict.output.find("code language"), std::string::npos);
}

// The program looks for its highlighter beside itself: a copy elsewhere
// has none, says so, builds every page with plain code and fails.
TEST(HighlightRun, WithoutItsHighlighterTheRunSaysSoAndLeavesCodePlain) {
  FixtureSite site("highlight_missing");
  site.doc("code.zet", k_code_document);
  std::string program_folder = site.root + "/bin";
  run_command("mkdir -p '" + program_folder + "' && cp '" + build_dir() + "/zetbuild' '" + program_folder + "/'");
  std::string command = program_folder + "/zetbuild targ_p='" + site.root + "/docs' root_p='" + site.root + "'";
  RunResult plain = run_command(command);
  std::string plain_page = site.read("html/code.html");
  RunResult missing = run_command(command + " highlight");
  EXPECT_EQ(missing.exit_status, 1);
  std::string line = "  highlight: libzet_highlight.so was found neither in " + program_folder + "/ nor in " +
                     program_folder + "/../lib/zet/; code blocks were left plain.\n";
  EXPECT_NE(missing.output.find(line), std::string::npos) << missing.output;
  EXPECT_EQ(without_highlighting(site.read("html/code.html")), plain_page);
  EXPECT_EQ(count_of(site.read("html/code.html"), "class=\"hl-"), 0);
  EXPECT_EQ(plain.exit_status, 0);
}

// Qt is loaded by runs that highlight, and only by them.
TEST(HighlightRun, OnlyARunThatHighlightsLoadsQt) {
  FixtureSite site("highlight_loads");
  site.doc("code.zet", k_code_document);
  RunResult plain = site.build("", "LD_DEBUG=files ");
  RunResult highlighted = site.build("highlight", "LD_DEBUG=files ");
  EXPECT_EQ(plain.output.find("libQt5Core"), std::string::npos);
  EXPECT_NE(highlighted.output.find("libQt5Core"), std::string::npos);
  EXPECT_NE(highlighted.output.find("libzet_highlight.so"), std::string::npos);
}

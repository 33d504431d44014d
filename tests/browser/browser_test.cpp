// The bundled example site as a reader meets it: built by the real program
// into a temporary copy (local mode, so every address is a file:// address
// and can be checked against the disk), opened in headless Chromium, and
// every written page run through an HTML parser.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "site/new_site.h"
#include "tests/support/test_support.h"

namespace {

const char *kChromium = "/usr/bin/chromium";
const char *kChromedriver = "/usr/bin/chromedriver";

std::string python() { return path_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
// Quoted for the shell.
std::string script(const char *name) {
  std::string path = source_dir();
  path += "/tests/browser/";
  path += name;
  return "'" + path + "'";
}

// A copy of the example site, built once per test process.
struct BuiltExample {
  std::string root;
  RunResult build;
};

const BuiltExample &built_example() {
  static BuiltExample example = [] {
    BuiltExample e;
    e.root = make_temp_dir("example") + "/site";
    run_command("cp -r '" + source_dir() + "/examples/site' '" + e.root + "'");
    e.build = run_command(build_dir() + "/zetbuild targ_p='" + e.root + "/docs' root_p='" + e.root + "'");
    return e;
  }();
  return example;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool starts_with(const std::string &text, const std::string &prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<std::string> lines_starting(const std::string &text, const std::string &prefix) {
  std::vector<std::string> found;
  for (const std::string &line : lines_of(text)) {
    if (starts_with(line, prefix)) found.push_back(line);
  }
  return found;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

// A few generated documents that mix every construct of the language (the
// benchmark's generator), built the same way.
const BuiltExample &built_mixed_site() {
  static BuiltExample mixed = [] {
    BuiltExample e;
    e.root = make_temp_dir("mixed");
    RunResult generated = run_command(python() + " '" + source_dir() + "/bench/zetbuild/gen_site.py' 4 '" + e.root +
                                      "' --seed 7 --no-hugo");
    e.root += "/zet";
    e.build = generated.exit_status == 0
                  ? run_command(build_dir() + "/zetbuild targ_p='" + e.root + "/docs' root_p='" + e.root + "'")
                  : generated;
    return e;
  }();
  return mixed;
}

// ---- In the browser ----

// The pages opened, the first one also photographed with its panels open.
const char *kPages = "notes/zet-tour.html blog/first-post.html index.html notes/raw_zet-tour.html";

std::string screenshot_path() { return build_dir() + "/browser/example.png"; }

RunResult browse(const BuiltExample &site, const std::string &screenshot, const std::string &pages) {
  return run_command(python() + " " + script("browse_site.py") + " '" + site.root + "' '" + screenshot + "' " + pages);
}

// Skips without the browser; otherwise builds the site and opens its pages
// once per test process (each test runs in a process of its own under
// ctest, and starting the browser is the slow part).
class BrowserTest : public testing::Test {
 protected:
  virtual const BuiltExample &site() = 0;
  virtual RunResult &browsed() = 0;

  void SetUp() override {
    if (!path_exists(kChromium)) GTEST_SKIP() << kChromium << " is missing: install the Debian package chromium";
    if (!path_exists(kChromedriver)) {
      GTEST_SKIP() << kChromedriver << " is missing: install the Debian package chromium-driver";
    }
    ASSERT_EQ(site().build.exit_status, 0) << site().build.output;
    ASSERT_NE(browsed().exit_status, 2) << "the browser could not be driven:\n" << browsed().output;
  }

  std::string output() { return browsed().output; }
  std::vector<std::string> failures(const std::string &check) { return lines_starting(output(), "FAIL " + check); }
};

class ExampleSiteInBrowser : public BrowserTest {
 protected:
  const BuiltExample &site() override { return built_example(); }
  RunResult &browsed() override {
    static RunResult result = browse(built_example(), screenshot_path(), kPages);
    return result;
  }
};

class GeneratedSiteInBrowser : public BrowserTest {
 protected:
  const BuiltExample &site() override { return built_mixed_site(); }
  RunResult &browsed() override {
    static RunResult result = browse(built_mixed_site(), build_dir() + "/browser/generated.png",
                                     "pages/s000/d000001.html");
    return result;
  }
};

TEST_F(ExampleSiteInBrowser, SwitchesOpenTheirPanelsAndLinkedFilesExist) {
  {
    SCOPED_TRACE("table-of-contents switches");
    EXPECT_EQ(lines_starting(output(), "ok switch-opens notes/zet-tour.html#toggle-checkbox_toc -> toc ").size(), 1u)
        << output();
    EXPECT_EQ(lines_starting(output(), "ok switch-opens blog/first-post.html#toggle-checkbox_toc -> toc ").size(), 1u)
        << output();
  }
  {
    // The tour page has the document panel, one block context and one
    // inline context; the inline one opens as an inline block.
    SCOPED_TRACE("context switches");
    EXPECT_EQ(
        lines_starting(output(), "ok switch-opens notes/zet-tour.html#toggle-checkbox_contexd -> contexd flex").size(),
        1u)
        << output();
    std::vector<std::string> contexts =
        lines_starting(output(), "ok switch-opens notes/zet-tour.html#toggle-checkbox_1");
    ASSERT_EQ(contexts.size(), 2u) << output();
    EXPECT_NE(contexts[0].find(" flex "), std::string::npos) << contexts[0];
    EXPECT_NE(contexts[1].find(" inline-block "), std::string::npos) << contexts[1];
  }
  {
    SCOPED_TRACE("every switch opens and closes its panels");
    EXPECT_EQ(joined(failures("switch")), "");
    EXPECT_EQ(lines_starting(output(), "ok switches ").size(), 4u) << output();
  }
  {
    // The example holds the site kit, so every font, stylesheet and the
    // favicon the pages and the kit's stylesheets link to is there (its own
    // site.css names url(none) on purpose).
    SCOPED_TRACE("linked files");
    std::vector<std::string> absent;
    for (const std::string &line : lines_starting(output(), "absent ")) {
      if (line != "absent css shared/css/none") absent.push_back(line);
    }
    EXPECT_EQ(joined(absent), "");
    EXPECT_EQ(lines_starting(output(), "ok link notes/zet-tour.html: css shared/fonts/IconFont.woff2").size(), 1u)
        << output();
    EXPECT_EQ(joined(failures("link")), "");
    EXPECT_EQ(lines_starting(output(), "ok link notes/zet-tour.html: img assets/images/sample.jpg").size(), 1u)
        << output();
    EXPECT_EQ(lines_starting(output(), "ok link notes/zet-tour.html: a notes/zet-tour.html#fno_1").size(), 1u)
        << output();
  }
  {
    SCOPED_TRACE("screenshot and the whole run");
    EXPECT_EQ(browsed().exit_status, 0) << output();
    std::string png = read_text_file(screenshot_path());
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << screenshot_path();
    EXPECT_GT(png.size(), 10000u);
    std::cout << "Screenshot: " << screenshot_path() << "\n";
  }
}

// Block contexts holding inline contexts, anchors, internal links,
// footnotes, images and links between pages, all on a few pages.
TEST_F(GeneratedSiteInBrowser, SwitchesOpenTheirPanelsAndLinkedFilesExist) {
  std::vector<std::string> unexpected;
  for (const std::string &line : lines_starting(output(), "FAIL ")) {
    if (!starts_with(line, "FAIL switch-opens-others ")) unexpected.push_back(line);
  }
  EXPECT_EQ(joined(unexpected), "");
  EXPECT_GE(lines_starting(output(), "ok switch-opens pages/s000/d000001.html#toggle-checkbox_").size(), 8u) << output();
  for (const char *target : {"#int_", "#fno_", "#hea_", ": img assets/images/sample.jpg", ": a pages/s000/d00000"}) {
    EXPECT_NE(output().find(target), std::string::npos) << target << "\n" << output();
  }
}

// A switch's panel follows it directly; a switch must not also open the
// panels of the switches after it in the same paragraph.
TEST_F(GeneratedSiteInBrowser, ASwitchOpensOnlyItsOwnPanel) {
  EXPECT_EQ(joined(failures("switch-opens-others")), "");
}

// The index page names each folder list after its folder ("wp-l-blog").
// Those ids are the author's text: no rule written for a kind of node may
// take them for its own: a folder named "blog" is no code block, one named
// "library" is not drawn as a broken link, one named "writing" is no list
// item.
TEST(IndexPageInBrowser, EveryFolderListLooksAlike) {
  if (!path_exists(kChromium) || !path_exists(kChromedriver)) GTEST_SKIP() << "needs chromium and chromium-driver";
  std::string root = make_temp_dir("folder_look") + "/site";
  ArenaMark scratch = scratch_begin();
  NewSiteResult made = new_site(scratch.arena, str_of(root));
  scratch_end(scratch);
  ASSERT_EQ(made.status, NewSiteMade);
  for (const char *folder : {"travel", "blog", "library", "writing"}) {
    write_text_file(root + "/docs/" + folder + "/page.zet", std::string("``\ntitle: A page in ") + folder +
                                                                "\noutput_path: \"" + folder + "/page.html\"\n``\nHeading\n  Text.\n");
  }
  RunResult built = run_command(build_dir() + "/zetbuild targ_p='" + root + "/docs' root_p='" + root + "'");
  ASSERT_EQ(built.exit_status, 0) << built.output;
  RunResult looked = run_command(python() + " " + script("folder_look.py") + " '" + root + "'");
  ASSERT_NE(looked.exit_status, 2) << "the browser could not be driven:\n" << looked.output;
  for (const char *folder : {"blog", "library", "writing"}) {
    EXPECT_NE(looked.output.find(std::string(" ") + folder), std::string::npos) << folder << "\n" << looked.output;
  }
  EXPECT_EQ(joined(lines_starting(looked.output, "FAIL ")), "");
  // The starter's notes, then the four folders.
  EXPECT_EQ(lines_starting(looked.output, "ok folder-look ").size(), 4u) << looked.output;
}

// ---- Through an HTML parser ----

RunResult check_html(const std::string &paths) { return run_command(python() + " " + script("check_html.py") + " " + paths); }

TEST(GeneratedPagesWellFormed, EveryPageRawViewAndIndexOfTheExample) {
  const BuiltExample &example = built_example();
  ASSERT_EQ(example.build.exit_status, 0) << example.build.output;
  for (const char *page : {"html/index.html", "html/raw_index.html", "html/notes/zet-tour.html",
                           "html/notes/raw_zet-tour.html", "html/blog/first-post.html", "html/blog/raw_first-post.html"}) {
    EXPECT_TRUE(path_exists(example.root + "/" + page)) << page;
  }
  RunResult r = check_html("'" + example.root + "/html'");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find(" 0 not well formed"), std::string::npos) << r.output;
}

TEST(GeneratedPagesWellFormed, DocumentsMixingEveryConstruct) {
  const BuiltExample &mixed = built_mixed_site();
  ASSERT_EQ(mixed.build.exit_status, 0) << mixed.build.output;
  EXPECT_EQ(mixed.build.output.find("error"), std::string::npos) << mixed.build.output;
  RunResult r = check_html("'" + mixed.root + "/html'");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("11 files checked, 0 not well formed"), std::string::npos) << r.output;
}

// An id names one element of a page: the items of a nested list among
// them, which are numbered from the page. The example's index page is left
// to the next test.
TEST(GeneratedPagesWellFormed, NoIdIsGivenTwice) {
  const BuiltExample &example = built_example();
  ASSERT_EQ(example.build.exit_status, 0) << example.build.output;
  RunResult r = check_html("--ids '" + example.root + "/html/notes' '" + example.root + "/html/blog' '" + example.root +
                           "/html/raw_index.html'");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("5 files checked, 0 not well formed"), std::string::npos) << r.output;
  const BuiltExample &mixed = built_mixed_site();
  ASSERT_EQ(mixed.build.exit_status, 0) << mixed.build.output;
  r = check_html("--ids '" + mixed.root + "/html'");
  EXPECT_EQ(r.exit_status, 0) << r.output;
}

// The example publishes a document to html/index.html, and the index page
// is built on that document's page: it adds only what the page lacks, so
// the small-screen banner ("warn-ban") stays one.
TEST(GeneratedPagesWellFormed, NoIdIsGivenTwiceOnTheIndexPageBuiltOnADocument) {
  const BuiltExample &example = built_example();
  ASSERT_EQ(example.build.exit_status, 0) << example.build.output;
  RunResult r = check_html("--ids '" + example.root + "/html/index.html'");
  EXPECT_EQ(r.exit_status, 0) << r.output;
}

// A block context is a context even after a quote: only the header is the
// document panel. A quote pops its heading, so the lines after it and the
// block land on the document's root, where a block once became a second
// panel with the switch and panel ids of the first.
TEST(GeneratedPagesWellFormed, BlockAfterAQuoteIsNoSecondDocumentPanel) {
  std::string root = make_temp_dir("quote-block");
  write_text_file(root + "/html/shared/html/default_head.html", "<head>\n<meta charset=\"utf-8\">\n</head>\n");
  write_text_file(root + "/html/shared/html/default_menu.html", "<nav><ul><li><a href=\"/\">Home</a></li></ul></nav>\n");
  write_text_file(root + "/docs/a.zet",
                  "``\ntitle: t\noutput_path: \"a.html\"\n``\nHead\n  Para one\n  > quoted words\n  After the quote\n"
                  "  ``\n  Inner heading\n    inner para\n  ``\n  Last para\n");
  RunResult build = run_command(build_dir() + "/zetbuild targ_p='" + root + "/docs' root_p='" + root + "'");
  ASSERT_EQ(build.exit_status, 0) << build.output;
  RunResult r = check_html("--ids '" + root + "/html/a.html'");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  std::string page = read_text_file(root + "/html/a.html");
  EXPECT_NE(page.find("class=\"toggle-content_"), std::string::npos);
  EXPECT_NE(page.find(" contex\"  id=\"contex_"), std::string::npos) << "the block is an ordinary context";
}

// The checker itself must tell the faults apart from what HTML allows.
TEST(GeneratedPagesWellFormed, CheckerFindsUnbalancedElements) {
  struct Case {
    const char *html;
    const char *fault;  // a piece of the reported fault, or "" when well formed
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div><p>a<br>b</p></div></body></html>", ""},
      {"<html><body><ul><li>item</li></ul><p>a paragraph left open at the end", ""},
      {"<ul><li>an item closed by its list</ul>", "</ul> while <li>"},
      {"<script type=\"text/plain\"><div></script><span>x</span>", ""},
      {"<div><span>a</div></span>", "</div> while <span> from 1:6 is open"},
      {"<div><section>text</div>", "</div> while <section>"},
      {"<div>open at the end", "<div> is never closed"},
      {"<p>a</p></p>", "</p> with no open element"},
      {"<p>a<input></input></p>", "</input> closes a void element"},
      {"<div/>text", "<div/> is not a void element"},
      {"<p>a <div>block</div></p>", "<div> inside <p>"},
      {"<p><button><div>inside a button</div></button></p>", ""},
      {"<table><tr><td>a</td><span>b</span></tr></table>", "<span> directly inside <tr>"},
      {"<table><tr>loose text<td>a</td></tr></table>", "text directly inside <tr>"},
      {"<a href=\"#x\"><a href=\"#y\">y</a></a>", "<a> inside <a>"},
      {"<p id=\"a\">x</p><br id=\"a\">", "id \"a\" given twice (first at 1:1)"},
      {"<p id=\"a\">x</p><p id=\"b\">y</p>", ""},
  };
  std::string folder = make_temp_dir("checker");
  for (const Case &c : cases) {
    write_text_file(folder + "/page.html", c.html);
    RunResult r = check_html("--ids '" + folder + "/page.html'");
    if (*c.fault == 0) {
      EXPECT_EQ(r.exit_status, 0) << c.html << "\n" << r.output;
    } else {
      EXPECT_EQ(r.exit_status, 1) << c.html << "\n" << r.output;
      EXPECT_NE(r.output.find(c.fault), std::string::npos) << c.html << "\n" << r.output;
    }
  }
}

// A browser shows the text of a script element as written: entities are not
// read there. The raw view holds the source in such an element, so the bytes
// between its tags must be the source itself (the example's source holds
// neither "</script" nor "<!--", the two sequences written otherwise).
TEST(GeneratedPagesWellFormed, RawViewHoldsTheSourceAsWritten) {
  const BuiltExample &example = built_example();
  std::string page = read_text_file(example.root + "/html/notes/raw_zet-tour.html");
  std::string source = read_text_file(example.root + "/docs/notes/zet-tour.zet");
  size_t open = page.find("<script class=\"blo\"");
  ASSERT_NE(open, std::string::npos);
  size_t start = page.find('>', open) + 1, end = page.find("</script>", start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(page.substr(start, end - start), source);
}

}  // namespace

// zetpress's HTML pages through the real program: a page it takes in is
// written back in place only when its tags read without error, with its
// values and doctype as the author wrote them. No test here reaches the
// network.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/fixture_site.h"

namespace {

struct Site {
  std::string dir;
  std::string root;  // dir + "/site/"
};

Site make_site(const char *tag) {
  FixtureSite fixture(tag, no_fixture_files());
  fixture.write("site/shared/html/default_head.html", "<head><title>Site</title><meta charset=\"utf-8\"></head>");
  return Site{fixture.root, fixture.root + "/site/"};
}

RunResult press(const std::string &dir, const std::string &arguments) {
  setenv("ZET_CONSENT_URL", "https://127.0.0.1:9/consent", 1);
  return run_command("cd '" + dir + "' && '" + build_dir() + "/zetpress' " + arguments);
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

const char kCleanPage[] = "<html><head><title>Clean</title></head><body><p>text</p></body></html>";

}  // namespace

// A page whose tags have errors may have lost part of itself in the parse:
// it stays byte for byte, a line names it and says why, and the run fails.
// The pages beside it are written back as usual.
TEST(PressIntake, PagesWithTagErrorsAreLeftAsWritten) {
  struct Case {
    const char *page;
    const char *reason;
  } cases[] = {
      {"<html><head><title>C</title></head><body><!-- draft --><ul><li>one</li><li>two</li></ul></body></html>",
       "an HTML comment is a tag error"},
      {"<html><head><title>P</title></head><body><ul><li>one<li>two</li></ul><p>kept</p></body></html>",
       "its tags have errors"},
      {"<html><head><title>T</title></head><body><p>a</p></body></html>\nstray words", "its tags have errors"},
  };
  for (const Case &c : cases) {
    Site site = make_site("press_tag_errors");
    write_text_file(site.dir + "/pages/broken.html", c.page);
    write_text_file(site.dir + "/pages/clean.html", kCleanPage);
    RunResult run = press(site.dir, "target_path=pages root_path=site");
    EXPECT_EQ(run.exit_status, 1) << c.page << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "left as written, " + std::string(c.reason) + ": pages/broken.html\n"))
        << c.page << "\n" << run.output;
    EXPECT_EQ(read_text_file(site.dir + "/pages/broken.html"), c.page);
    EXPECT_NE(read_text_file(site.dir + "/pages/clean.html"), kCleanPage) << "the clean page is written back";
    // The run still reports on every page.
    EXPECT_TRUE(contains(run.output, "pages/broken.html: \n\tlink checked: 0: \n\t")) << run.output;
  }
}

// The site index is a page zetpress takes in and writes back, too.
TEST(PressIntake, SiteIndexWithTagErrorsIsLeftAsWritten) {
  Site site = make_site("press_index_errors");
  std::string index = "<html><head><title>Index</title></head><body><!-- lists --><ul id=\"wp-l-zet\"></ul></body></html>";
  write_text_file(site.root + "website/index.html", index);
  write_text_file(site.dir + "/docs/a.zet", "``\ntitle: First\noutput_path: \"zet/a.html\"\n``\nBody\n");
  RunResult run = press(site.dir, "target_path=docs root_path=site");
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_TRUE(contains(run.output, "left as written, an HTML comment is a tag error: site/website/index.html\n"))
      << run.output;
  EXPECT_EQ(read_text_file(site.root + "website/index.html"), index);
  EXPECT_TRUE(path_exists(site.root + "html/zet/a.html")) << run.output;
}

// Values and the doctype read as a browser reads them, and are written back
// so that the page means the same.
TEST(PressIntake, WrittenBackPagesKeepTheirValues) {
  Site site = make_site("press_values");
  write_text_file(site.root + "about.html", "<p>about</p>");
  write_text_file(site.dir + "/pages/cat.jpg", "");
  write_text_file(site.dir + "/pages/v.html",
                  "<!doctype html>\n<html><head><title>V</title></head><body>"
                  "<a href=/about.html>About</a> <img src=cat.jpg alt=\"the 'cat'\" title='say \"hi\"'>"
                  "<p title=\xc3\xa9t\xc3\xa9>x</p></body></html>");
  RunResult run = press(site.dir, "target_path=pages root_path=site");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_FALSE(contains(run.output, "not found")) << run.output;
  std::string page = read_text_file(site.dir + "/pages/v.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html >", 0), 0u) << page;
  EXPECT_TRUE(contains(page, "<a href=\"/about.html\" >About</a>")) << page;
  EXPECT_TRUE(contains(page, "alt=\"the 'cat'\"")) << page;
  EXPECT_TRUE(contains(page, "title=\"say &quot;hi&quot;\"")) << page;
  EXPECT_TRUE(contains(page, "<p title=\"\xc3\xa9t\xc3\xa9\" >x</p>")) << page;
  // Written back once, the page reads back to itself.
  EXPECT_EQ(press(site.dir, "target_path=pages root_path=site").exit_status, 0);
  EXPECT_EQ(read_text_file(site.dir + "/pages/v.html"), page);
}

// zetpress's own pages start their head with the encoding declaration, the
// head template's or one for UTF-8.
TEST(PressIntake, GeneratedPagesDeclareTheirEncodingFirst) {
  for (const char *head : {"<head><title>Site</title><meta charset=\"utf-8\"></head>", "<head><title>Site</title></head>"}) {
    Site site = make_site("press_encoding");
    write_text_file(site.root + "shared/html/default_head.html", head);
    write_text_file(site.dir + "/docs/a.zet", "``\ntitle: A\noutput_path: \"zet/a.html\"\n``\nBody\n");
    RunResult run = press(site.dir, "target_path=docs root_path=site");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const char *page : {"html/zet/a.html", "html/zet/raw_a.html"}) {
      std::string html = read_text_file(site.root + page);
      EXPECT_TRUE(contains(html, "<head><meta charset=\"utf-8\" ><title>Site</title>")) << head << " " << page;
    }
  }
}

// zetpress end to end with link checks against a local HTTPS server on
// 127.0.0.1: pages wait for their checks, take metadata cut from the
// answers, and the network is left alone unless checks are asked for.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tests/support/route_server.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Gives each test a temporary folder of its own. The program runs inside it with relative paths,
// which is why the expected output can name "pages/a.html" without knowing the folder.
class PressLinks : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_ROUTE_SERVER();
    dir = make_temp_dir("press_links");
    // The head template sits under "site", the root_path that press() passes on each run.
    write_text_file(dir + "/site/shared/html/default_head.html", "<head></head>");
  }

  // The arguments are pasted into a shell command as they are, so spaces in them separate options.
  RunResult press(const std::string &arguments) {
    return run_command("cd '" + dir + "' && '" + build_dir() + "/zetpress' root_path=site " + arguments);
  }

  // Each link gets a paragraph to itself. Metadata goes into the link's parent, so spans for one
  // link cannot mix with those of another.
  std::string page_with_links(const std::vector<std::string> &paths) {
    std::string html = "<html><head><title>Links</title></head><body>\n";
    for (const std::string &path : paths) html += "<p><a href=\"" + https_url(path) + "\">link</a></p>\n";
    return html + "</body></html>";
  }

  // Reads the server's count of consent requests; reading it does not raise it. std::stoi throws
  // when the output does not begin with a number, so a failed request fails the test instead of
  // passing for a count of 0.
  int consents() { return std::stoi(run_command("curl -sk '" + https_url("/consent-count") + "'").output); }

  std::string dir;
};

}  // namespace

// The whole output is compared. The page is named once with its count, 3 for the three links, and
// again in the closing list of pages.
TEST_F(PressLinks, PageWaitsForItsChecksAndCountsThem) {
  write_text_file(dir + "/pages/a.html", page_with_links({"/slow/1", "/slow/2", "/meta/3"}));
  RunResult run = press("target_path=pages/a.html check_urls");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output, "[check urls]\npages/a.html: \n\tlink checked: 3: \n\tpages/a.html: \n\t");
  // The space before the closing bracket is the serialiser's, so it shows that the page was
  // written back and not merely left in place.
  EXPECT_TRUE(contains(read_text_file(dir + "/pages/a.html"), "<a href=\"" + https_url("/slow/1") + "\" >link</a>"));
}

// The first marker's searcher for "Q" finds nothing and the one for "A" gives "hello", so its span
// has the text and also the missing-metadata class. The second marker succeeds at its first
// searcher and has only the plain class.
TEST_F(PressLinks, MatchingLinksGainMetadataCutFromTheirAnswers) {
  write_text_file(dir + "/local/kn_searchs.txt",
                  "source_finders: [\n"
                  "  {\n"
                  "    urls: [\"127.0.0.1\"],\n"
                  "    data_markers: [\n"
                  "      {prefix: \"By:\", types: [\"author\"],\n"
                  "       searchers: [{start: \"Q\", end: \"B\"}, {start: \"A\", end: \"B\"}]},\n"
                  "      {prefix: \"T:\", types: [\"Title\"], searchers: [{start: \"A\", end: \"B\"}]}\n"
                  "    ]\n"
                  "  }\n"
                  "]\n");
  write_text_file(dir + "/pages/a.html", page_with_links({"/slow/m", "/empty/e"}));
  // local_path names the folder that kn_searchs.txt is read from.
  RunResult run = press("target_path=pages/a.html local_path=local check_urls");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "link checked: 2")) << run.output;
  std::string html = read_text_file(dir + "/pages/a.html");
  EXPECT_TRUE(contains(html, "<p><a href=\"" + https_url("/slow/m") +
                                 "\" >link</a><span class=\"metadata missing-metadata\" >By:hello</span>"
                                 "<span class=\"metadata\" >T:hello</span></p>"))
      << html;
  // An empty body gives no metadata.
  EXPECT_TRUE(contains(html, "<p><a href=\"" + https_url("/empty/e") + "\" >link</a></p>")) << html;
}

// The only page of the folder has a slow check. The output has its count and no "not written"
// line, so the run stayed until the answer came.
TEST_F(PressLinks, ListenWaitsForTheLastPage) {
  write_text_file(dir + "/pages/a.html", page_with_links({"/slow/listen"}));
  RunResult run = press("target_path=pages listen check_urls");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output, "[check urls]\npages/a.html: \n\tlink checked: 1: \n\tpages/a.html: \n\t");
}

// b.html has no links and is finished at once, as the last page of the folder, while a.html still
// waits. The closing list names both in folder order, a.html is then reported as not written, and
// the run still exits 0.
TEST_F(PressLinks, RunEndsAtTheLastPageAndNamesThoseNotWritten) {
  std::string waiting = page_with_links({"/slow/first"});
  write_text_file(dir + "/pages/a.html", waiting);
  write_text_file(dir + "/pages/b.html", "<html><head><title>B</title></head><body><p>b</p></body></html>");
  RunResult run = press("target_path=pages check_urls");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output,
            "[check urls]\n"
            "pages/b.html: \n\tlink checked: 0: \n\t"
            "pages/a.html: \n\tpages/b.html: \n\t"
            "not written, its link checks did not finish: pages/a.html\n");
  EXPECT_EQ(read_text_file(dir + "/pages/a.html"), waiting);
}

// The count is compared with one taken at the start, so requests made earlier to the same server
// do not matter. The page has one link, yet without check_urls it reports 0 checked.
TEST_F(PressLinks, NoNetworkWithoutCheckUrls) {
  int before = consents();
  write_text_file(dir + "/pages/a.html", page_with_links({"/slow/never"}));
  RunResult run = press("target_path=pages");
  EXPECT_EQ(run.output, "pages/a.html: \n\tlink checked: 0: \n\tpages/a.html: \n\t");
  EXPECT_EQ(consents(), before);
  // The same page with checks on raises the count by exactly one. This shows that the counter does
  // move, so the equality above means something.
  press("target_path=pages check_urls");
  EXPECT_EQ(consents(), before + 1);
}

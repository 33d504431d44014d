// Link checks against a local server on 127.0.0.1 that misbehaves: it
// resets connections, answers with bytes that are not HTTP, sends 100 MB,
// drips one byte per second, or stops in the middle of a body. Each check
// must end in a result (a broken link, or a working one when the body is
// not needed), never in a crash or a run that does not end.
#include <gtest/gtest.h>

#include "tests/support/route_server.h"
#include "tests/faults/fault_site.h"

namespace {

#define REQUIRE_FAULT_SERVER()                                                                   \
  do {                                                                                           \
    if (!route_server()) GTEST_FAIL() << "the local test server could not be started"; \
  } while (0)

std::string links_document(const std::vector<std::string> &paths) {
  std::string body;
  for (const std::string &path : paths) body += "See \"" + http_url(path) + "\" here.";
  return published_document("links.html", {body});
}

// Whether the run listed the link as broken. A failure text follows the
// address when the request took no measurable time.
bool listed_broken(const std::string &output, const std::string &path) {
  return contains(output, " " + http_url(path) + "\n") || contains(output, " " + http_url(path) + ":");
}

}  // namespace

// One document links to every misbehaving route; the run waits for all
// checks. A check that needs only the head (zetbuild reads no body) of a
// 200 answer passes, whatever follows the head.
TEST(LinkFaults, ZetbuildWaitsForEveryCheckAndListsTheBrokenOnes) {
  REQUIRE_FAULT_SERVER();
  FaultSite site("link_faults");
  struct Case {
    const char *path;
    bool broken;
  };
  const Case cases[] = {
      {"/ok", false}, {"/reset", true}, {"/garbage", true}, {"/huge", false}, {"/cut", false}, {"/drip-body", false},
  };
  std::vector<std::string> paths;
  for (const Case &c : cases) paths.push_back(c.path);
  site.doc("links.zet", links_document(paths));
  BoundedRun run = site.build("check_urls wait_urls", 60, route_server_environment(http_url("/save")));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  ASSERT_TRUE(contains(run.output, "\tBroken URI links: \n")) << run.output;
  std::string page = site.read("html/links.html");
  EXPECT_TRUE(is_whole_page(page));
  for (const Case &c : cases) {
    EXPECT_EQ(listed_broken(run.output, c.path), c.broken) << c.path << "\n" << run.output;
    EXPECT_EQ(contains(page, "<a href=\"" + http_url(c.path) + "\""), !c.broken) << c.path;
  }
  EXPECT_TRUE(contains(run.output, build_summary(1, 1).substr(build_summary(1, 1).find("  HTML")))) << run.output;
}

// A server that drips its head one byte per second never answers. Without
// wait_urls the run goes on after its pause and says the check is still
// running; with wait_urls it must still end.
TEST(LinkFaults, ZetbuildEndsWhileAHeadDripsIn) {
  REQUIRE_FAULT_SERVER();
  FaultSite site("drip");
  site.doc("links.zet", links_document({"/drip"}));
  BoundedRun quick = site.build("check_urls", 30, route_server_environment(http_url("/save")));
  EXPECT_EQ(quick.exit_status, 0) << quick.output;
  EXPECT_TRUE(contains(quick.output, "  1 URL check(s) still running, not reported.\n")) << quick.output;
  EXPECT_TRUE(is_whole_page(site.read("html/links.html")));

  BoundedRun waited = site.build("check_urls wait_urls", 60, route_server_environment(http_url("/save")));
  EXPECT_EQ(waited.exit_status, 0) << waited.output;
  EXPECT_TRUE(contains(waited.output, "\tlinks.zet:5:7 ")) << waited.output;
  EXPECT_TRUE(listed_broken(waited.output, "/drip")) << waited.output;
}

// zetpress reads the bodies of links that match a known-searches rule; a
// 100 MB body, a body cut short and one that drips in must all end the
// page's wait, and the page is written.
TEST(LinkFaults, ZetpressWritesThePageWhateverTheBodies) {
  REQUIRE_FAULT_SERVER();
  std::string dir = make_temp_dir("press_faults");
  write_text_file(dir + "/site/shared/html/default_head.html", "<head></head>");
  write_text_file(dir + "/local/kn_searchs.txt",
                  "source_finders: [{urls: [\"127.0.0.1\"], data_markers: [{prefix: \"P:\", types: [\"Title\"], "
                  "searchers: [{start: \"<p>\", end: \"a\"}]}]}]\n");
  std::string html = "<html><head><title>Links</title></head><body>\n";
  for (const char *path : {"/ok", "/reset", "/garbage", "/huge", "/cut", "/drip-body", "/drip"}) {
    html += "<p><a href=\"" + http_url(path) + "\">link</a></p>\n";
  }
  write_text_file(dir + "/pages/a.html", html + "</body></html>");
  BoundedRun run = run_bounded("cd '" + dir + "' && " + route_server_environment(http_url("/save")) + build_dir() +
                                   "/zetpress root_path=site local_path=local target_path=pages check_urls",
                               90);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "pages/a.html: \n\tlink checked: 7: \n\t")) << run.output;
  EXPECT_NE(read_text_file(dir + "/pages/a.html"), html + "</body></html>");
}

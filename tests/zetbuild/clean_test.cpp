// `clean`: pages that a run no longer produces are removed, through the
// manifest of what the run before produced; nothing else is ever removed.
#include <gtest/gtest.h>

#include "tests/support/fixture_site.h"

namespace {

std::string page(const std::string &output, const std::string &status = "") {
  return "``\ntitle: T\noutput_path: \"" + output + "\"\n" + (status.empty() ? "" : "status: " + status + "\n") +
         "``\nHeading\n  Text.\n";
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A site of two pages built once with clean, and a page of the author's own.
struct CleanSite : FixtureSite {
  explicit CleanSite(const char *tag) : FixtureSite(tag) {
    doc("a.zet", page(root + "/html/notes/a.html"));
    doc("b.zet", page(root + "/html/b.html"));
    write("html/notes/mine.html", "<p>by hand</p>");
    RunResult first = build("clean");
    EXPECT_EQ(first.exit_status, 0) << first.output;
    EXPECT_TRUE(contains(first.output, "  clean: no manifest from an earlier run, nothing removed.\n")) << first.output;
  }
};

TEST(Clean, PagesNoLongerProducedAreRemovedAndNamed) {
  struct Case {
    const char *what;
    void (*change)(const CleanSite &);
    std::vector<std::string> gone, kept;
  };
  const Case cases[] = {
      {"deleted document", [](const CleanSite &s) { s.doc("a.zet", ""); },
       {"html/notes/a.html", "html/notes/raw_a.html"}, {"html/b.html", "html/notes/mine.html"}},
      {"drafted document", [](const CleanSite &s) { s.doc("b.zet", page(s.root + "/html/b.html", "draft")); },
       {"html/b.html", "html/raw_b.html"}, {"html/notes/a.html", "html/notes/mine.html"}},
      {"renamed output path", [](const CleanSite &s) { s.doc("b.zet", page(s.root + "/html/c.html")); },
       {"html/b.html", "html/raw_b.html"}, {"html/c.html", "html/raw_c.html", "html/notes/a.html"}},
  };
  for (const Case &c : cases) {
    CleanSite site("clean_removes");
    c.change(site);
    RunResult run = site.build("clean");
    EXPECT_EQ(run.exit_status, 0) << c.what << "\n" << run.output;
    for (const std::string &file : c.gone) {
      EXPECT_FALSE(site.has(file)) << c.what << ": " << file;
      EXPECT_TRUE(contains(run.output, "  removed " + site.root + "/" + file + "\n")) << c.what << run.output;
    }
    for (const std::string &file : c.kept) EXPECT_TRUE(site.has(file)) << c.what << ": " << file;
    EXPECT_TRUE(contains(run.output, "  clean: 2 stale file(s) removed.\n")) << c.what << run.output;
  }
}

// A manifest that is missing, not ours, or lists a path leading out of
// html/ removes nothing; the run writes a sound one for next time.
TEST(Clean, AManifestThatCannotBeTrustedRemovesNothing) {
  const char *manifests[] = {"", "pages\nnotes/a.html\n", "zetbuild manifest 1\n../docs/a.zet\n",
                             "zetbuild manifest 1\n/etc/hostname\n", "zetbuild manifest 1\nnotes/mine.html"};
  for (const char *manifest : manifests) {
    CleanSite site("clean_damaged");
    site.doc("a.zet", "");
    if (*manifest) site.write("html/.zetbuild-manifest", manifest);
    else run_command("rm '" + site.root + "/html/.zetbuild-manifest'");
    RunResult run = site.build("clean");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(site.has("html/notes/a.html")) << manifest;
    EXPECT_TRUE(site.has("html/notes/mine.html")) << manifest;
    EXPECT_FALSE(contains(run.output, "  removed ")) << run.output;
    EXPECT_TRUE(contains(run.output, "nothing removed.\n")) << run.output;
    EXPECT_EQ(site.read("html/.zetbuild-manifest"), "zetbuild manifest 1\nb.html\nraw_b.html\nindex.html\n");
  }
}

// Runs without clean neither read nor write the manifest; a run on one
// document keeps it and removes nothing.
TEST(Clean, OnlyWholeRunsWithCleanTouchTheManifest) {
  CleanSite site("clean_only_when_asked");
  std::string manifest = site.read("html/.zetbuild-manifest");
  site.doc("a.zet", "");
  RunResult plain = site.build();
  EXPECT_FALSE(contains(plain.output, "clean")) << plain.output;
  EXPECT_TRUE(site.has("html/notes/a.html"));
  EXPECT_EQ(site.read("html/.zetbuild-manifest"), manifest);

  RunResult one = site.build("clean", "", site.root + "/docs/b.zet");
  EXPECT_TRUE(contains(one.output, "  clean: a run on one document removes nothing and keeps the manifest.\n"))
      << one.output;
  EXPECT_TRUE(site.has("html/notes/a.html"));
  EXPECT_EQ(site.read("html/.zetbuild-manifest"), manifest);
}

// With the site's address, the feeds and the sitemap are files of the run
// like its pages: a feed whose last entry went is removed, the others stay.
TEST(Clean, FeedsNoLongerWrittenAreRemoved) {
  FixtureSite site("clean_feeds");
  auto dated = [&](const std::string &output, const std::string &status) {
    return "``\ntitle: T\noutput_path: \"" + site.root + "/html/" + output + "\"\ncreation_date: 2024-01-05\n" +
           (status.empty() ? "" : "status: " + status + "\n") + "``\nHeading\n  Text.\n";
  };
  site.doc("a.zet", dated("notes/a.html", ""));
  site.doc("b.zet", dated("b.html", ""));
  std::string address = "site_url=https://example.org/ clean";
  RunResult first = site.build(address);
  ASSERT_EQ(first.exit_status, 0) << first.output;
  ASSERT_TRUE(site.has("html/notes/feed.xml") && site.has("html/feed.xml") && site.has("html/sitemap.xml"));

  site.doc("a.zet", dated("notes/a.html", "draft"));
  RunResult second = site.build(address);
  EXPECT_EQ(second.exit_status, 0) << second.output;
  EXPECT_FALSE(site.has("html/notes/feed.xml"));
  EXPECT_TRUE(contains(second.output, "  removed " + site.root + "/html/notes/feed.xml\n")) << second.output;
  EXPECT_TRUE(site.has("html/feed.xml") && site.has("html/sitemap.xml"));
  EXPECT_FALSE(contains(site.read("html/feed.xml"), "notes/a.html"));
}

}  // namespace

// zetbuild watch end to end: the program runs on a fixture site in the
// background while the test edits the site as editors do, and waits for its
// rebuild lines. Every case ends in the pages a fresh run of the program
// writes for the same site, and in one rebuild per save: after each save
// the test waits out several quiet periods before it counts.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/threads.h"
#include "tests/support/fixture_site.h"

namespace {

// A quiet period long enough that a busy machine never splits one save
// of a test in two.
const int kQuietMs = 200;

std::string doc_text(const std::string &title, const std::string &output, const std::string &paragraph,
                     const std::string &status = "") {
  std::string header = "``\ntitle: " + title + "\noutput_path: \"" + output + "\"\n";
  if (!status.empty()) header += "status: " + status + "\n";
  return header + "``\nHeading\n  " + paragraph + "\n";
}

// A document with a creation date: an entry of the feeds.
std::string dated_doc_text(const std::string &title, const std::string &output, const std::string &date,
                           const std::string &status = "") {
  std::string header = "``\ntitle: " + title + "\noutput_path: \"" + output + "\"\ncreation_date: " + date + "\n";
  if (!status.empty()) header += "status: " + status + "\n";
  return header + "``\nHeading\n  text of " + title + "\n";
}

int count_lines_starting(const std::string &text, const std::string &prefix) {
  int count = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size(), prefix) == 0) ++count;
    at = end + 1;
  }
  return count;
}

// zetbuild with watch in the background, with a quiet period of kQuietMs
// unless the default periods are asked for.
class WatchProcess : public BackgroundRun {
 public:
  WatchProcess(const FixtureSite &site, const std::string &options, bool default_periods = false)
      : BackgroundRun(site, options, default_periods ? "" : "ZET_WATCH_QUIET_MS=" + std::to_string(kQuietMs)) {}
  int rebuilds() const { return count_lines_starting(output(), "  rebuilt "); }
  // Until the count of rebuild lines reaches n, then ten quiet periods more,
  // so that a rebuild too many would show.
  int rebuilds_after_settling(int n) const {
    for (int tries = 0; tries < 6000 && rebuilds() < n; ++tries) sleep_ms(10);
    sleep_ms(5 * kQuietMs);
    return rebuilds();
  }
};

FixtureFiles watch_fixture_files() {
  return FixtureFiles{"<head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/extra.css\"></head>\n",
                      "<nav><ul><li><a href=\"/\">Home</a></li></ul></nav>\n", "body{color:#111;}"};
}

// A fresh site holding the watched site's documents, templates as they were
// first written and stylesheets, built by one run of the program: what the
// watched site's html/ must hold.
std::string differs_from_fresh_run(const FixtureSite &watched, const FixtureFiles &templates,
                                   const std::string &options = "") {
  FixtureSite fresh("watch-fresh", templates);
  std::filesystem::copy(watched.root + "/docs", fresh.root + "/docs",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  if (watched.has("html/shared/css")) {
    std::filesystem::copy(watched.root + "/html/shared/css", fresh.root + "/html/shared/css",
                          std::filesystem::copy_options::recursive);
  }
  RunResult run = fresh.build(options);
  if (run.exit_status != 0) return "the fresh run failed: " + run.output;
  // The fresh run's own output file of the watch is not there: leave it out.
  std::map<std::string, std::string> got = tree_texts(watched.root, "html");
  return first_difference(got, tree_texts(fresh.root, "html"));
}

void replace_by_rename(const FixtureSite &site, const std::string &relative, const std::string &text) {
  site.write(relative + ".swp", text);
  std::filesystem::rename(site.root + "/" + relative + ".swp", site.root + "/" + relative);
}

}  // namespace

// Each way editors save ends in one rebuild and the page of the last save;
// saving the same bytes again rebuilds nothing; the run's own rewrite of
// the templates at the start is no change either.
TEST(Watch, EverySavingStyleEndsInOneRebuild) {
  FixtureSite site("watch-saves", watch_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "first"));
  site.doc("b.zet", doc_text("B", "b.html", "other"));
  WatchProcess watch(site, "watch");
  ASSERT_TRUE(watch.started()) << watch.output();
  EXPECT_EQ(watch.rebuilds_after_settling(0), 0) << watch.output();

  struct Save {
    const char *style;
    void (*save)(const FixtureSite &, const std::string &);
  };
  static const Save kSaves[] = {
      {"in place", [](const FixtureSite &s, const std::string &t) { s.doc("a.zet", t); }},
      {"temporary file renamed", [](const FixtureSite &s, const std::string &t) { replace_by_rename(s, "docs/a.zet", t); }},
      {"deleted and made again",
       [](const FixtureSite &s, const std::string &t) {
         std::filesystem::remove(s.root + "/docs/a.zet");
         s.doc("a.zet", t);
       }},
      {"a burst of saves",
       [](const FixtureSite &s, const std::string &t) {
         for (int i = 0; i < 10; ++i) s.doc("a.zet", doc_text("A", "a.html", "draft " + std::to_string(i)));
         s.doc("a.zet", t);
       }},
  };
  int expected = 0;
  for (const Save &save : kSaves) {
    std::string paragraph = std::string("saved as ") + save.style;
    save.save(site, doc_text("A", "a.html", paragraph));
    expected += 1;
    EXPECT_EQ(watch.rebuilds_after_settling(expected), expected) << save.style << "\n" << watch.output();
    EXPECT_NE(site.read("html/a.html").find(paragraph), std::string::npos) << save.style;
  }
  site.doc("a.zet", doc_text("A", "a.html", "saved as a burst of saves"));  // the same bytes
  site.doc("b.zet", doc_text("B", "b.html", "changed"));
  EXPECT_EQ(watch.rebuilds_after_settling(expected + 1), expected + 1) << watch.output();
  std::string output = watch.output();
  EXPECT_NE(output.find("  rebuilt docs/b.zet (1 page written) in "), std::string::npos) << output;
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(output.find("the index page"), std::string::npos) << "no title or path changed:\n" << output;
  EXPECT_EQ(differs_from_fresh_run(site, watch_fixture_files()), "");
}

// With the program's own periods: a document replaced whole (a temporary
// file renamed over it) is rebuilt once, soon, and so is a new one.
TEST(Watch, WholeSavesWithTheDefaultPeriods) {
  FixtureSite site("watch-default", watch_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "first"));
  WatchProcess watch(site, "watch", true);
  ASSERT_TRUE(watch.started()) << watch.output();
  replace_by_rename(site, "docs/a.zet", doc_text("A", "a.html", "second"));
  EXPECT_EQ(watch.rebuilds_after_settling(1), 1) << watch.output();
  EXPECT_NE(site.read("html/a.html").find("second"), std::string::npos);
  replace_by_rename(site, "docs/b.zet", doc_text("B", "b.html", "new"));
  EXPECT_EQ(watch.rebuilds_after_settling(2), 2) << watch.output();
  EXPECT_TRUE(site.has("html/b.html"));
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(differs_from_fresh_run(site, watch_fixture_files()), "");
}

// New documents (also in a new folder), drafts and deleted documents, a
// changed output path and a page two documents write: the pages on disk
// and the index page end as a fresh run leaves them, and files the process
// did not write stay.
TEST(Watch, DocumentsComeGoAndMove) {
  FixtureSite site("watch-documents", watch_fixture_files());
  site.doc("home.zet", doc_text("Home", "index.html", "welcome"));
  site.doc("blog/one.zet", doc_text("One", "blog/one.html", "first post"));
  site.doc("blog/two.zet", doc_text("Two", "blog/two.html", "second post"));
  site.write("html/blog/by-hand.html", "<p>not ours</p>");
  WatchProcess watch(site, "watch");
  ASSERT_TRUE(watch.started()) << watch.output();
  int expected = 0;
  auto step = [&](const char *what) {
    expected += 1;
    EXPECT_EQ(watch.rebuilds_after_settling(expected), expected) << what << "\n" << watch.output();
  };

  site.doc("blog/three.zet", doc_text("Three", "blog/three.html", "a new post"));
  step("new document");
  EXPECT_NE(site.read("html/index.html").find("Three"), std::string::npos);

  site.doc("notes/deep/note.zet", doc_text("Note", "notes/note.html", "in a new folder"));
  step("new folder");
  EXPECT_TRUE(site.has("html/notes/note.html"));

  site.doc("blog/two.zet", doc_text("Two", "blog/two.html", "second post", "draft"));
  step("drafted");
  EXPECT_FALSE(site.has("html/blog/two.html"));
  EXPECT_FALSE(site.has("html/blog/raw_two.html"));
  EXPECT_EQ(site.read("html/index.html").find(">Two<"), std::string::npos);

  site.doc("blog/one.zet", doc_text("One", "blog/first.html", "first post, moved"));
  step("output path changed");
  EXPECT_FALSE(site.has("html/blog/one.html"));
  EXPECT_FALSE(site.has("html/blog/raw_one.html"));
  EXPECT_TRUE(site.has("html/blog/first.html"));

  // Two documents write one page: the later one in the walk wins, and when
  // it goes, the earlier one's page is written, not removed.
  site.doc("notes/deep/zz.zet", doc_text("Later", "notes/note.html", "the later writer"));
  step("a second writer");
  EXPECT_NE(site.read("html/notes/note.html").find("the later writer"), std::string::npos);
  std::filesystem::remove(site.root + "/docs/notes/deep/zz.zet");
  step("the later writer deleted");
  EXPECT_NE(site.read("html/notes/note.html").find("in a new folder"), std::string::npos);

  std::filesystem::remove(site.root + "/docs/blog/three.zet");
  step("deleted");
  EXPECT_FALSE(site.has("html/blog/three.html"));
  EXPECT_EQ(site.read("html/blog/by-hand.html"), "<p>not ours</p>");

  site.doc("home.zet", doc_text("Home again", "index.html", "welcome back"));
  step("the index page's base");
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  EXPECT_NE(watch.output().find("  stopped.\n"), std::string::npos);
  std::filesystem::remove(site.root + "/html/blog/by-hand.html");
  EXPECT_EQ(differs_from_fresh_run(site, watch_fixture_files()), "");
}

// A changed template or stylesheet rebuilds every page, once; the rewritten
// templates the rebuild writes are no change of their own.
TEST(Watch, TemplatesAndStylesheetsRebuildEverything) {
  FixtureSite site("watch-templates", watch_fixture_files());
  site.write("html/shared/css/site.css", "a{background:url('/assets/x.png')}");
  site.doc("a.zet", doc_text("A", "a.html", "one"));
  site.doc("sub/b.zet", doc_text("B", "sub/b.html", "two"));
  WatchProcess watch(site, "watch deploy");
  ASSERT_TRUE(watch.started()) << watch.output();
  FixtureFiles changed = watch_fixture_files();
  changed.menu_template = "<nav><ul><li><a href=\"/\">Home</a></li><li><a href=\"/sub/b.html\">B</a></li></ul></nav>\n";
  site.write("html/shared/html/default_menu.html", changed.menu_template);
  EXPECT_EQ(watch.rebuilds_after_settling(1), 1) << watch.output();
  EXPECT_NE(watch.output().find("  rebuilt everything (templates or stylesheets changed)"), std::string::npos);
  EXPECT_NE(site.read("html/a.html").find("/sub/b.html"), std::string::npos);

  site.write("shared/css/zet/css_zet.css", "body{color:#222;}");
  EXPECT_EQ(watch.rebuilds_after_settling(2), 2) << watch.output();
  site.write("html/shared/css/more.css", "p{background:url('/assets/y.png')}");
  EXPECT_EQ(watch.rebuilds_after_settling(3), 3) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  FixtureFiles expected = changed;
  expected.site_css = "body{color:#222;}";
  EXPECT_EQ(differs_from_fresh_run(site, expected, "deploy"), "");
}

// A rebuild of everything shares the documents out among threads: the
// console reads as one thread's (each document's diagnostics in the walk's
// order, as the first run printed them), and a page two documents write is
// the later one's, on every rebuild.
TEST(Watch, EverythingRebuiltOnThreadsReadsAsARun) {
  FixtureSite site("watch-threads", watch_fixture_files());
  for (int i = 0; i < 60; ++i) {
    std::string name = std::to_string(100 + i);
    std::string paragraph = i % 20 == 7 ? "text [ stray " + name : "text " + name;
    site.doc("f" + std::to_string(i % 3) + "/d" + name + ".zet", doc_text("D" + name, "p/" + name + ".html", paragraph));
  }
  site.doc("x.zet", doc_text("X", "shared.html", "the first writer"));
  site.doc("y.zet", doc_text("Y", "shared.html", "the second writer"));
  WatchProcess watch(site, "watch");
  ASSERT_TRUE(watch.started()) << watch.output();
  std::string first = watch.output();
  std::string diagnostics = first.substr(first.find("error: "), first.find("  ZET (parsing)") - first.find("error: "));
  ASSERT_EQ(count_lines_starting(diagnostics, "error: "), 3) << first;
  for (int round = 1; round <= 3; ++round) {
    size_t before = watch.output().size();
    site.write("shared/css/zet/css_zet.css", "body{color:#" + std::to_string(100 + round) + ";}");
    EXPECT_EQ(watch.rebuilds_after_settling(round), round) << watch.output();
    std::string rebuilt = watch.output().substr(before);
    EXPECT_EQ(rebuilt.substr(0, diagnostics.size()), diagnostics) << rebuilt;
    EXPECT_NE(rebuilt.find("  rebuilt everything (templates or stylesheets changed): 62 documents and the index page "
                           "(63 pages written) in "),
              std::string::npos)
        << rebuilt;
    EXPECT_NE(site.read("html/shared.html").find("the second writer"), std::string::npos) << round;
  }
  EXPECT_EQ(watch.stop(), 0);
  std::filesystem::remove(site.root + "/docs/x.zet");
  FixtureFiles expected = watch_fixture_files();
  expected.site_css = "body{color:#103;}";
  // The page the first writer left is the fresh run's too.
  EXPECT_EQ(differs_from_fresh_run(site, expected), "");
}

// A document that cannot be read while watched (here a link that leads
// nowhere) is named; its pages stay, and so does the index page, until it
// can be read again.
TEST(Watch, AnUnreadableDocumentKeepsItsPagesAndTheIndexPage) {
  FixtureSite site("watch-unreadable", watch_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "first"));
  site.doc("b.zet", doc_text("B", "b.html", "other"));
  WatchProcess watch(site, "watch");
  ASSERT_TRUE(watch.started()) << watch.output();
  std::string index = site.read("html/index.html"), page = site.read("html/a.html");
  std::string document = site.root + "/docs/a.zet";
  std::filesystem::rename(document, site.root + "/a.zet.away");
  std::filesystem::create_symlink("nowhere.zet", document);
  site.doc("b.zet", doc_text("B, retitled", "b.html", "changed"));
  for (int i = 0; i < 300 && watch.output().find("could not read") == std::string::npos; ++i) sleep_ms(10);
  watch.rebuilds_after_settling(1);
  std::string output = watch.output();
  EXPECT_NE(output.find("  could not read " + document + " (No such file or directory)\n"), std::string::npos) << output;
  EXPECT_NE(output.find("  index page left as it was: " + site.root + "/html/index.html\n"), std::string::npos)
      << output;
  EXPECT_EQ(site.read("html/a.html"), page);
  EXPECT_EQ(site.read("html/index.html"), index);
  EXPECT_NE(site.read("html/b.html").find("changed"), std::string::npos);

  std::filesystem::remove(document);
  std::filesystem::rename(site.root + "/a.zet.away", document);
  site.doc("a.zet", doc_text("A", "a.html", "readable again"));
  for (int i = 0; i < 500 && site.read("html/index.html").find("B, retitled") == std::string::npos; ++i) sleep_ms(10);
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(differs_from_fresh_run(site, watch_fixture_files()), "");
}

// With highlight, the session keeps the run's highlighter: a saved
// document's code and every page rebuilt for a changed template are
// highlighted as a fresh run highlights them.
TEST(Watch, RebuildsHighlightAsTheRunDoes) {
  FixtureSite site("watch-highlight", watch_fixture_files());
  auto code_doc = [](const std::string &code) {
    return "``\ntitle: Code\noutput_path: \"code.html\"\n``\nCode\n  ```cpp\n  " + code + "\n  ```\n";
  };
  site.doc("code.zet", code_doc("int first = 1;"));
  site.doc("other.zet", doc_text("Other", "other.html", "no code"));
  WatchProcess watch(site, "watch highlight");
  ASSERT_TRUE(watch.started()) << watch.output();
  EXPECT_NE(site.read("html/code.html").find("<span class=\"hl-type\" >int</span> first"), std::string::npos);
  site.doc("code.zet", code_doc("return second;"));
  EXPECT_EQ(watch.rebuilds_after_settling(1), 1) << watch.output();
  EXPECT_NE(site.read("html/code.html").find("<span class=\"hl-key\" >return</span> second"), std::string::npos);
  FixtureFiles changed = watch_fixture_files();
  changed.menu_template = "<nav><ul><li><a href=\"/\">Home</a></li><li><a href=\"/code.html\">Code</a></li></ul></nav>\n";
  site.write("html/shared/html/default_menu.html", changed.menu_template);
  EXPECT_EQ(watch.rebuilds_after_settling(2), 2) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(differs_from_fresh_run(site, changed, "highlight"), "");
}

// With the site's address, the feeds, the sitemap and every page's feed
// links end as a fresh run writes them, step by step: feeds that appear
// (the site's first dated page, a folder's first), entries that change,
// feeds that go (a draft, a deleted document). When the feeds themselves
// come or go, every page is rebuilt for its head links.
TEST(Watch, FeedsAndSitemapFollowTheDocuments) {
  const std::string kSiteUrl = "site_url=https://example.org/";
  FixtureSite site("watch-feeds", watch_fixture_files());
  site.doc("about.zet", doc_text("About", "about.html", "undated"));
  site.doc("notes/old.zet", doc_text("Old note", "notes/old.html", "undated"));
  WatchProcess watch(site, "watch " + kSiteUrl);
  ASSERT_TRUE(watch.started()) << watch.output();
  ASSERT_FALSE(site.has("html/feed.xml"));
  ASSERT_TRUE(site.has("html/sitemap.xml"));

  struct Step {
    const char *what;
    const char *path;  // under docs/
    std::string text;  // empty: the document is deleted
    bool feeds_change;  // every page rebuilt
  };
  const Step kSteps[] = {
      {"the first dated page, in a new folder", "blog/one.zet", dated_doc_text("One", "blog/one.html", "2024-01-05"),
       true},
      {"a folder's first dated page", "notes/new.zet", dated_doc_text("New", "notes/new.html", "2024-02-01"), true},
      {"a title changed", "blog/one.zet", dated_doc_text("One, retitled", "blog/one.html", "2024-01-05"), false},
      {"a creation date changed", "notes/new.zet", dated_doc_text("New", "notes/new.html", "2024-03-09"), false},
      {"the folder's only dated page drafted", "notes/new.zet",
       dated_doc_text("New", "notes/new.html", "2024-03-09", "draft"), true},
      {"the last dated page deleted", "blog/one.zet", "", true},
  };
  int expected = 0;
  int everything = 0;
  for (const Step &step : kSteps) {
    if (step.text.empty()) {
      std::filesystem::remove(site.root + "/docs/" + step.path);
    } else {
      site.doc(step.path, step.text);
    }
    expected += 1;
    EXPECT_EQ(watch.rebuilds_after_settling(expected), expected) << step.what << "\n" << watch.output();
    everything += step.feeds_change;
    EXPECT_EQ(count_lines_starting(watch.output(), "  rebuilt everything (the site's feeds changed)"), everything)
        << step.what << "\n" << watch.output();
    EXPECT_EQ(differs_from_fresh_run(site, watch_fixture_files(), kSiteUrl), "") << step.what;
  }
  EXPECT_FALSE(site.has("html/feed.xml"));
  EXPECT_FALSE(site.has("html/notes/feed.xml"));
  EXPECT_EQ(watch.stop(), 0);
}

// Link checks are refused, and so are a bad port, a bind address that is
// no numeric address and an allowed host that is no host name; nothing is
// built.
TEST(Watch, RefusedOptions) {
  FixtureSite site("watch-refused", watch_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "one"));
  struct Case {
    const char *options;
    const char *line;
  };
  static const Case kCases[] = {
      {"watch check_urls", "  watch checks no links: leave out file_p_check and check_urls\n"},
      {"serve file_p_check", "  serve checks no links: leave out file_p_check and check_urls\n"},
      {"serve port=http", "  port must be a number from 0 to 65535, was: http\n"},
      {"serve port=70000", "  port must be a number from 0 to 65535, was: 70000\n"},
      {"serve bind=localhost", "  bind must be a numeric IPv4 or IPv6 address, was: localhost\n"},
      {"serve allowed_hosts=my-site.test,a/b", "  allowed_hosts must be host names separated by commas, was: a/b\n"},
  };
  for (const Case &c : kCases) {
    RunResult run = site.build(c.options);
    EXPECT_EQ(run.exit_status, 0) << c.options;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << c.options << "\n" << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - 9), "  aborted") << c.options << "\n" << run.output;
    EXPECT_FALSE(site.has("html/a.html")) << c.options;
  }
}

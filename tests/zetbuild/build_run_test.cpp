// The whole build run of the real program on small sites made in temporary
// folders: console lines, written pages, raw views, templates and index.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/support/fixture_site.h"
#include "tests/support/route_server.h"

namespace {

const char *kHeadTemplate =
    "<head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/extra.css\"><meta name=\"author\" "
    "content=\"someone\"></head>\n";
const char *kMenuTemplate =
    "<nav style=\"color:red;\"><ul><li><a href=\"/\">Home</a></li><li><a href=\"blog/index.html\">Blog</a></li>"
    "</ul></nav>\n";

FixtureFiles build_files(bool with_templates) {
  FixtureFiles files = {kHeadTemplate, kMenuTemplate, "body{color:#111;}"};
  if (!with_templates) files.head_template = files.menu_template = "";
  return files;
}

// The fixture site with this file's templates (or none).
struct Site : FixtureSite {
  explicit Site(const char *tag, bool with_templates = true) : FixtureSite(tag, build_files(with_templates)) {}
};

// A document with a metadata header.
std::string document(const std::string &header, const std::string &body = "Heading\n  A paragraph.\n") {
  return "``\n" + header + "``\n" + body;
}

std::string summary(int parsed, int produced) {
  return "  ZET (parsing):    " + std::to_string(parsed) + " files processed.\n  HTML (production)  " +
         std::to_string(produced) + " HTML files produced.\n  All done. program terminated.";
}

int count_of(const std::string &text, const std::string &piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// The ids given more than once in a page, each with its count.
std::string repeated_ids(const std::string &page) {
  std::map<std::string, int> counts;
  const std::string marker = " id=\"";
  for (size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + 1)) {
    size_t start = at + marker.size();
    counts[page.substr(start, page.find('"', start) - start)] += 1;
  }
  std::string repeated;
  for (const auto &[id, count] : counts) {
    if (count > 1) repeated += id + " x" + std::to_string(count) + " ";
  }
  return repeated;
}

std::string head_of(const std::string &page) {
  size_t start = page.find("<head>"), end = page.find("</head>");
  return start == std::string::npos || end == std::string::npos ? "" : page.substr(start, end - start);
}

}  // namespace

// ---- Console lines and counts ----

TEST(BuildRun, EmptyTargetFolderStillWritesTheIndexPage) {
  Site site("empty");
  RunResult r = site.build();
  EXPECT_EQ(r.output, "  mode: local\n" + summary(0, 0));
  EXPECT_EQ(r.exit_status, 0);
  std::string index = site.read("html/index.html");
  EXPECT_NE(index.find("<title>Veltara | Home</title>"), std::string::npos);
  EXPECT_NE(index.find("<h2>Webpage List</h2>"), std::string::npos);
}

TEST(BuildRun, DraftsAndOutputExtensionsInTheCounts) {
  Site site("counts");
  site.doc("a.zet", document("title: Two outputs\noutput_path: \"one/a.html\"\noutput_path: \"two/a.html\"\n"));
  site.doc("sub/draft.zet", document("status: Draft\noutput_path: \"d/draft.html\"\n"));
  site.doc("c.zet", document("output_path: \"c/c.htm\"\noutput_path: \"c/c.HTML\"\n"));
  site.doc("page.ZET", document("output_path: \"z/page.html\"\n"));
  site.doc("notes.txt", "output_path: \"t/notes.html\"\n");
  RunResult r = site.build();
  EXPECT_EQ(r.output, "  mode: local\n" + summary(3, 2));
  for (const char *written : {"html/one/a.html", "html/one/raw_a.html", "html/two/a.html", "html/two/raw_a.html"}) {
    EXPECT_TRUE(site.has(written)) << written;
  }
  for (const char *skipped : {"html/d", "html/c", "html/z", "html/t"}) EXPECT_FALSE(site.has(skipped)) << skipped;
}

// A broken local link is drawn as a span titled with its address as
// written, only with slashes for backslashes.
TEST(BuildRun, BrokenLocalLinkTitleIsItsAddress) {
  Site site("broken_local");
  site.doc("w.zet", document("output_path: \"w.html\"\n",
                             "Links\n  A \"/missing/page.html\" and \"/gone\\\\old//file.txt\" here.\n"));
  site.build("file_p_check");
  std::string page = site.read("html/w.html");
  EXPECT_NE(page.find("<span title=\"/missing/page.html\""), std::string::npos) << page;
  EXPECT_NE(page.find("<span title=\"/gone//old//file.txt\""), std::string::npos) << page;
}

TEST(BuildRun, WrongFilePathsAreListedBeforeTheSummary) {
  Site site("wrong_paths");
  site.write("html/here.html", "x");
  site.doc("w.zet", document("output_path: \"w.html\"\n", "Links\n  A \"/missing/page.html\" and a \"/here.html\".\n"));
  RunResult r = site.build("file_p_check");
  std::string expected = "  mode: local\n  check mode:[file]\n"
                         "------------------------------------------------------------\n"
                         "  Wrong file path(s):\n"
                         "  w.zet:5:5\n\t " + site.root + "/html/missing/page.html\n" + summary(1, 1);
  EXPECT_EQ(r.output, expected);
}

// Documents are shared out among threads; the console, the wrong paths and
// the index page must read as when one processor builds them in file order,
// and a link to another document's page exists whichever is built first.
TEST(BuildRun, ManyDocumentsReadAsIfBuiltOneAfterAnother) {
  Site site("order");
  for (int i = 0; i < 60; ++i) {
    std::string n = std::to_string(i);
    site.doc("s" + std::to_string(i % 3) + "/d" + n + ".zet",
             document("title: Page " + n + "\noutput_path: \"c" + std::to_string(i % 4) + "/d" + n + ".html\"\n",
                      "Links\n  A \"/missing/" + n + ".html\" ] here.\n  And \"/c" + std::to_string((i + 7) % 4) +
                          "/d" + std::to_string((i + 7) % 60) + ".html\" the page of another one.\n"));
  }
  RunResult threaded = site.build("file_p_check");
  std::string threaded_index = site.read("html/index.html");
  RunResult single = site.build("file_p_check", "taskset -c 0 ");
  ASSERT_EQ(single.exit_status, threaded.exit_status) << single.output;
  EXPECT_EQ(threaded.output, single.output);
  EXPECT_EQ(threaded_index, site.read("html/index.html"));
  EXPECT_EQ(count_of(single.output, "/missing/"), 60) << single.output;
  EXPECT_EQ(count_of(single.output, ".zet:6:"), 120) << single.output;
  EXPECT_EQ(count_of(threaded_index, "Page "), 60);
  EXPECT_NE(single.output.find(summary(60, 60)), std::string::npos) << single.output;
}

TEST(BuildRun, TargetPathsFollowTheFileSystemFirst) {
  Site site("targets");
  site.doc("my.site/a.zet", document("output_path: \"a.html\"\n"));
  // An existing folder whose name holds a dot is walked.
  EXPECT_EQ(site.build("", "", site.root + "/docs/my.site").output, "  mode: local\n" + summary(1, 1));
  // An existing file without a dot is one file; it is loaded, not parsed.
  site.write("docs/plain", "text");
  std::string left = "  index page left as it was: " + site.root + "/html/index.html\n";
  std::string one = summary(0, 0);
  EXPECT_EQ(site.build("", "", site.root + "/docs/plain").output,
            "  mode: local\n" + one.substr(0, one.rfind("  All done")) + left + "  All done. program terminated.");
}

// A target that does not exist is named; nothing is read, counted or
// written, not even the templates or the index page, and the run fails.
TEST(BuildRun, MissingTargetsAreNamedAndWriteNothing) {
  for (const char *missing : {"/docs/none.zet", "/docs/none", "/nowhere/at/all/"}) {
    Site site("missing_target");
    site.doc("a.zet", document("output_path: \"a.html\"\n"));
    RunResult r = site.build("file_p_check", "", site.root + missing);
    EXPECT_EQ(r.output, "  mode: local\n  check mode:[file]\n  target not found: " + site.root + missing + "\n" +
                            summary(0, 0)) << missing;
    EXPECT_EQ(r.exit_status, 1) << missing;
    EXPECT_EQ(site.read("html/shared/html/default_head.html"), kHeadTemplate) << missing;
    EXPECT_FALSE(site.has("html/index.html")) << missing;
    EXPECT_FALSE(site.has("html/a.html")) << missing;
  }
}

// A run of one document cannot know the rest of the site: it writes the
// document's pages but leaves the index page as the last full run left it,
// also when the document is the one published there (its raw view is
// written), and says so.
TEST(BuildRun, OneDocumentRunsLeaveTheIndexPageAsItWas) {
  struct Case {
    const char *document;
    const char *changed_page;  // written anew by the run of the document alone
    int produced;
  };
  const Case cases[] = {
      {"post.zet", "html/blog/post.html", 1},
      {"home.zet", "html/raw_index.html", 0},
  };
  for (const Case &c : cases) {
    Site site("one_document");
    site.doc("home.zet", document("title: Home page\noutput_path: \"index.html\"\n"));
    site.doc("post.zet", document("title: A post\noutput_path: \"blog/post.html\"\n"));
    ASSERT_EQ(site.build().exit_status, 0);
    std::string index = site.read("html/index.html");
    ASSERT_NE(index.find(">A post</a>"), std::string::npos);
    site.doc("home.zet", document("title: Home changed\noutput_path: \"index.html\"\n"));
    site.doc("post.zet", document("title: Post changed\noutput_path: \"blog/post.html\"\n"));
    RunResult r = site.build("", "", site.root + "/docs/" + c.document);
    EXPECT_EQ(r.output, "  mode: local\n  ZET (parsing):    1 files processed.\n  HTML (production)  " +
                            std::to_string(c.produced) + " HTML files produced.\n  index page left as it was: " +
                            site.root + "/html/index.html\n  All done. program terminated.") << c.document;
    EXPECT_EQ(r.exit_status, 0) << c.document;
    EXPECT_EQ(site.read("html/index.html"), index) << c.document;
    EXPECT_NE(site.read(c.changed_page).find("changed"), std::string::npos) << c.document;
  }
}

// Two documents that write the same page: a line names both and the path,
// the later one's page is the one left, and the run fails. Many pairs on
// several threads, and on one processor, give the same lines and pages.
TEST(BuildRun, DocumentsWritingTheSamePageAreNamedAndTheLaterOneStands) {
  Site site("same_page");
  // Neighbours in file order share a page, so that threads build them at
  // the same time.
  const int pairs = 20;
  auto name = [](int i) { return std::string(i < 10 ? "d0" : "d") + std::to_string(i) + ".zet"; };
  for (int i = 0; i < 2 * pairs; ++i) {
    site.doc("a/" + name(i), document("title: Version " + std::to_string(i) + "\noutput_path: \"shared/p" +
                                      std::to_string(i / 2) + ".html\"\n"));
  }
  site.doc("c/own.zet", document("output_path: \"own.html\"\noutput_path: \"own.html\"\n"));
  for (const char *prefix : {"", "taskset -c 0 "}) {
    RunResult r = site.build("", prefix);
    EXPECT_EQ(r.exit_status, 1) << prefix;
    std::string lines;
    for (int i = 0; i < pairs; ++i) {
      std::string path = site.root + "/html/shared/p" + std::to_string(i) + ".html";
      lines += "  warning: " + site.root + "/docs/a/" + name(2 * i) + " and " + site.root + "/docs/a/" +
               name(2 * i + 1) + " write the same output path: " + path + "\n";
      std::string page = site.read("html/shared/p" + std::to_string(i) + ".html");
      EXPECT_NE(page.find("<title>Version " + std::to_string(2 * i + 1) + "</title>"), std::string::npos) << prefix << i;
      std::string raw = site.read("html/shared/raw_p" + std::to_string(i) + ".html");
      EXPECT_NE(raw.find("Version " + std::to_string(2 * i + 1)), std::string::npos) << prefix << i;
    }
    EXPECT_EQ(r.output, "  mode: local\n  ZET (parsing):    41 files processed.\n" + lines +
                            "  HTML (production)  42 HTML files produced.\n  All done. program terminated.")
        << prefix;
  }
}

// A local link to a file the run writes (a page of a later document, a raw
// view, the index page) exists however far the run has got, on any number
// of processors and in every run from the first; a draft's page, an output
// that is not a page and a missing file do not. With URL checks the kept
// documents give the same answer.
TEST(BuildRun, LinksToFilesTheRunWritesExist) {
  struct Case {
    const char *link;
    bool broken;
  };
  const Case cases[] = {
      {"/z/last.html", false},    {"/z/raw_last.html", false}, {"/index.html", false},
      {"/d/draft.html", true},    {"/c/c.htm", true},          {"/missing.html", true},
  };
  Site site("written_links");
  std::string body = "Links\n";
  for (const Case &c : cases) body += "  See \"" + std::string(c.link) + "\" here.\n";
  site.doc("a/first.zet", document("output_path: \"a/first.html\"\n", body));
  site.doc("b/draft.zet", document("status: draft\noutput_path: \"d/draft.html\"\n"));
  site.doc("b/c.zet", document("output_path: \"c/c.htm\"\n"));
  for (int i = 0; i < 30; ++i) site.doc("m/" + std::to_string(i) + ".zet", document("output_path: \"m/" + std::to_string(i) + ".html\"\n"));
  site.doc("z/last.zet", document("output_path: \"z/last.html\"\n", "Back\n  See \"/a/first.html\" again.\n"));
  std::string expected = "  mode: local\n  check mode:[file]\n"
                         "------------------------------------------------------------\n  Wrong file path(s):\n";
  int line = 5;
  for (const Case &c : cases) {
    if (c.broken) expected += "  first.zet:" + std::to_string(line) + ":7\n\t " + site.root + "/html" + c.link + "\n";
    line += 1;
  }
  expected += summary(34, 32);
  for (const char *prefix : {"", "taskset -c 0 ", ""}) {
    RunResult r = site.build("file_p_check", prefix);
    EXPECT_EQ(r.output, expected) << prefix;
  }
  std::string page = site.read("html/a/first.html");
  EXPECT_EQ(count_of(page.substr(page.find("<body")), "icon-Unlink"), 3);
  run_command("rm -rf '" + site.root + "/html/z' '" + site.root + "/html/a' '" + site.root + "/html/index.html'");
  RunResult checked = site.build("file_p_check check_urls", "ZET_CONSENT_URL=https://127.0.0.1:1/ ");
  EXPECT_EQ(checked.output, expected.substr(0, expected.find("  check mode")) + "  check mode:[file][http]\n"
                            "  unable to connect, check your network connection.\n" +
                            expected.substr(expected.find("----")));
}

// ---- Pages, raw views, categories and the index page ----

TEST(BuildRun, PagesAndRawViewsCarryTheirTitlesAndLinks) {
  Site site("pages");
  site.doc("posts/a.zet", document("output_path: \"blog/a.html\"\n"));
  site.build();
  std::string page = site.read("html/blog/a.html");
  std::string raw = site.read("html/blog/raw_a.html");
  EXPECT_NE(page.find("<title>a</title>"), std::string::npos);
  EXPECT_NE(raw.find("<title>raw_a</title>"), std::string::npos);
  EXPECT_NE(page.find("href=\"file://" + site.root + "/html/blog/raw_a.html\""), std::string::npos);
  EXPECT_NE(raw.find("href=\"file://" + site.root + "/html/blog/a.html\""), std::string::npos);
  EXPECT_EQ(raw.find("id=\"menu\""), std::string::npos);
  EXPECT_NE(page.find("id=\"menu\""), std::string::npos);
  EXPECT_TRUE(page.rfind("<!DOCTYPE html >", 0) == 0);
}

TEST(BuildRun, PageFoldersAndTheIndexList) {
  Site site("folders");
  site.doc("1.zet", document("title: First\noutput_path: \"blog/a.html\"\n"));
  site.doc("2.zet", document("title: Second\noutput_path: \"Blog/b.html\"\n"));
  site.doc("3.zet", document("title: Third\noutput_path: \"c.html\"\n"));
  site.doc("4.zet", document("title: Fourth\noutput_path: \"HTML/d.html\"\n"));
  site.doc("5.zet", document("title: Fifth\noutput_path: \"notes/e.html\"\n"));
  EXPECT_EQ(site.build().output, "  mode: local\n" + summary(5, 5));
  std::string index = site.read("html/index.html");
  size_t blog = index.find("<div id=\"wp-l-blog\" >"), notes = index.find("<div id=\"wp-l-notes\" >");
  ASSERT_NE(blog, std::string::npos);
  ASSERT_NE(notes, std::string::npos);
  EXPECT_LT(blog, notes);
  EXPECT_EQ(count_of(index, "wp-l-"), 2);
  std::string blog_list = index.substr(blog, notes - blog);
  EXPECT_NE(blog_list.find(">First</a>"), std::string::npos);
  EXPECT_NE(blog_list.find(">Second</a>"), std::string::npos);
  EXPECT_NE(blog_list.find("href=\"file://" + site.root + "/html/Blog/b.html\""), std::string::npos);
  EXPECT_EQ(index.find(">Third</a>"), std::string::npos);
  EXPECT_EQ(index.find(">Fourth</a>"), std::string::npos);
}

// The index page is built on the page of a document published to its path
// and adds only the list: the page keeps its one title, and what the
// skeleton generates (viewport, internal style, script, banner) stays once.
TEST(BuildRun, DocumentPublishedToTheIndexPathGetsTheList) {
  Site site("own_index");
  site.doc("home.zet", document("title: Home page\noutput_path: \"index.html\"\n"));
  site.doc("post.zet", document("title: A post\noutput_path: \"blog/post.html\"\n"));
  for (const char *options : {"", "js"}) {
    SCOPED_TRACE(options);
    EXPECT_EQ(site.build(options).output, std::string("  mode: local\n") + (*options ? "  js: [prod]\n" : "") + summary(2, 2));
    std::string index = site.read("html/index.html");
    EXPECT_NE(index.find("<title>Home page</title>"), std::string::npos);
    EXPECT_EQ(count_of(index, "<title>"), 1);
    EXPECT_NE(index.find(">A post</a>"), std::string::npos);
    EXPECT_EQ(repeated_ids(index), "");
    for (const char *once : {"id=\"left\"", "id=\"warn-ban\"", "<meta name=\"viewport\"", "<style class=\"internal\" ></style>"}) {
      EXPECT_EQ(count_of(index, once), 1) << once;
    }
    EXPECT_EQ(count_of(index, "website_shared.min.js"), *options ? 2 : 0);  // the preload link and the script
  }
}

// Lists are numbered from the levels of the lists around them, and the
// lists of a footnote from 0 again; no two lists of a page share an id.
TEST(BuildRun, NoIdIsGivenTwiceOnAPageWithManyLists) {
  Site site("list_ids");
  site.doc("a.zet", document("output_path: \"a.html\"\n",
                             "Head\n  Para\n  1. one\n    1. nested\n  2. two\n  Steps 1. a 2. b. done[*1]\n"
                             "Other\n  Para two\n  1. again\n    1. nested again\n  2. more\n[*1] note 1. x 2. y. end\n"));
  site.build();
  std::string page = site.read("html/a.html");
  EXPECT_EQ(repeated_ids(page), "");
  EXPECT_EQ(count_of(page, " id=\"lin_"), 6);
}

// The index page lists page titles as text, written as each page's own
// title heading writes them.
TEST(BuildRun, IndexPageListsTitlesAsText) {
  Site site("index_titles");
  site.doc("a.zet", document("title: Fish & <chips>\noutput_path: \"blog/a.html\"\n"));
  site.build();
  std::string index = site.read("html/index.html");
  EXPECT_NE(index.find(">Fish & &lt;chips></a>"), std::string::npos) << index;
  EXPECT_EQ(index.find("<chips>"), std::string::npos);
  EXPECT_NE(site.read("html/blog/a.html").find(">Fish & &lt;chips></h1>"), std::string::npos);
}

// A page's raw-view link points only at raw views the run writes: those of
// outputs whose extension is exactly "html".
TEST(BuildRun, RawViewLinkPointsAtAWrittenRawView) {
  Site site("raw_links");
  site.doc("a.zet", document("output_path: \"a/p.html\"\noutput_path: \"a/p.HTML\"\noutput_path: \"a/p.html.bak\"\n"));
  site.build();
  std::string page = site.read("html/a/p.html");
  EXPECT_TRUE(site.has("html/a/raw_p.html"));
  EXPECT_FALSE(site.has("html/a/raw_p.HTML"));
  EXPECT_EQ(count_of(page, "class=\"icon icon-Pencil\""), 1);
  EXPECT_NE(page.find("href=\"file://" + site.root + "/html/a/raw_p.html\"  target=\"_blank\""), std::string::npos) << page;
  EXPECT_EQ(page.find("raw_p.HTML"), std::string::npos);
  EXPECT_EQ(page.find("raw_p.html.bak"), std::string::npos);
}

TEST(BuildRun, LocalAndDeployAddresses) {
  Site site("addresses");
  site.doc("a.zet", document("output_path: \"blog/a.html\"\n"));
  site.build();
  std::string local_root = "file://" + site.root + "/html/";
  std::string menu = site.read("html/shared/html/default_menu.html");
  EXPECT_EQ(menu, "<nav id=\"menu\" ><ul><li><a href=\"" + local_root + "index.html\" >Home</a></li><li><a href=\"" +
                      local_root + "blog/index.html\" >Blog</a></li></ul></nav>");
  std::string head = site.read("html/shared/html/default_head.html");
  EXPECT_TRUE(head.rfind("<head><link class=\"internal\"  href=\"" + local_root + "assets/images/favicon-32x32.png\"", 0) == 0)
      << head.substr(0, 200);
  EXPECT_NE(head.find("href=\"" + local_root + "css/extra.css\""), std::string::npos);

  site.build("deploy");
  menu = site.read("html/shared/html/default_menu.html");
  EXPECT_EQ(menu, "<nav id=\"menu\" ><ul><li><a href=\"/index.html\" >Home</a></li><li><a href=\"/blog/index.html\" "
                  ">Blog</a></li></ul></nav>");
  head = site.read("html/shared/html/default_head.html");
  EXPECT_NE(head.find("<link class=\"internal\"  crossorigin=\"anonymous\"  href=\"/shared/fonts/Figtree_variable.woff2\""),
            std::string::npos);
  EXPECT_NE(head.find("href=\"/css/extra.css\""), std::string::npos);
  EXPECT_NE(site.read("html/blog/a.html").find("href=\"/blog/raw_a.html\""), std::string::npos);
  EXPECT_NE(site.read("html/blog/raw_a.html").find("href=\"/blog/a.html\""), std::string::npos);
}

TEST(BuildRun, TheHeadTemplateIsTheSameAfterEveryRun) {
  for (const char *options : {"", "js", "deploy dev_js"}) {
    Site site("head_twice");
    site.doc("a.zet", document("output_path: \"a.html\"\n"));
    site.build(options);
    std::string first = site.read("html/shared/html/default_head.html");
    std::string first_page = head_of(site.read("html/a.html"));
    site.build(options);
    EXPECT_EQ(site.read("html/shared/html/default_head.html"), first) << options;
    EXPECT_EQ(head_of(site.read("html/a.html")), first_page) << options;
    // The author's elements keep their order, after the generated links.
    size_t charset = first.find("<meta charset=\"utf-8\" >"), extra = first.find("css/extra.css"),
           author = first.find("<meta name=\"author\""), generated = first.find("Figtree_variable.woff2");
    EXPECT_LT(generated, charset) << options;
    EXPECT_LT(charset, extra) << options;
    EXPECT_LT(extra, author) << options;
    EXPECT_EQ(count_of(first, "<style class=\"internal\" >"), 1) << options;
  }
}

TEST(BuildRun, SharedStylesheetAddressesFollowTheMode) {
  Site site("css_urls");
  std::string css = "a{b:url('/shared/fonts/a.woff2')}c{d:url(\"../fonts/b.woff2\")}e{f:url(none)}";
  site.write("html/shared/css/site.css", css);
  site.write("html/shared/css/plain.css", "g{h:i}");
  site.write("html/shared/css/inner/deep.css", css);
  site.build();
  std::string local_root = "file://" + site.root + "/html/";
  EXPECT_EQ(site.read("html/shared/css/site.css"), "a{b:url('" + local_root + "shared/fonts/a.woff2')}c{d:url(\"" +
                                                       local_root + "fonts/b.woff2\")}e{f:url(none)}");
  EXPECT_EQ(site.read("html/shared/css/plain.css"), "g{h:i}");
  EXPECT_EQ(site.read("html/shared/css/inner/deep.css"), css);
  site.build("deploy");
  EXPECT_EQ(site.read("html/shared/css/site.css"),
            "a{b:url('/shared/fonts/a.woff2')}c{d:url(\"/fonts/b.woff2\")}e{f:url(none)}");
}

// ---- Files that cannot be written, or must not be ----

TEST(BuildRun, UnwritablePagesAreNamedAndFailTheRun) {
  Site site("unwritable");
  site.write("html/blocked", "a file where a folder should be");
  site.doc("a.zet", document("output_path: \"blocked/a.html\"\n"));
  site.doc("b.zet", document("output_path: \"fine/b.html\"\n"));
  RunResult r = site.build();
  EXPECT_EQ(r.output, "  mode: local\n  ZET (parsing):    2 files processed.\n"
                      "  could not write " + site.root + "/html/blocked/raw_a.html (Not a directory)\n"
                      "  could not write " + site.root + "/html/blocked/a.html (Not a directory)\n"
                      "  HTML (production)  1 HTML files produced.\n  All done. program terminated.");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(site.has("html/fine/b.html"));
}

TEST(BuildRun, UnwritableIndexPageFailsTheRun) {
  Site site("unwritable_index");
  site.write("html/index.html/inside", "the index path is a folder");
  RunResult r = site.build();
  EXPECT_EQ(r.output, "  mode: local\n" + std::string("  ZET (parsing):    0 files processed.\n") +
                          "  HTML (production)  0 HTML files produced.\n  could not write " + site.root +
                          "/html/index.html (Is a directory)\n  All done. program terminated.");
  EXPECT_EQ(r.exit_status, 1);
}

// Files marked immutable cannot be replaced, even by root; the mark is
// taken off again at the end of the test.
struct Immutable {
  std::vector<std::string> paths;
  bool marked = true;
  explicit Immutable(std::vector<std::string> files) : paths(std::move(files)) {
    for (const std::string &path : paths) marked = marked && run_command("chattr +i '" + path + "'").exit_status == 0;
  }
  ~Immutable() {
    for (const std::string &path : paths) run_command("chattr -i '" + path + "'");
  }
};

TEST(BuildRun, UnwritableTemplatesAndStylesheetsFailTheRun) {
  Site site("immutable");
  site.write("html/shared/css/site.css", "a{b:url('/x.png')}");
  Immutable guard({site.root + "/html/shared/html/default_head.html", site.root + "/html/shared/html/default_menu.html",
                   site.root + "/html/shared/css/site.css"});
  if (!guard.marked) GTEST_SKIP() << "the file system cannot mark files immutable here";
  RunResult r = site.build();
  EXPECT_EQ(r.output, "  mode: local\n  could not write " + site.root +
                          "/html/shared/html/default_head.html (Operation not permitted)\n"
                          "  could not write " + site.root + "/html/shared/html/default_menu.html (Operation not permitted)\n"
                          "  could not write " + site.root + "/html/shared/css/site.css (Operation not permitted)\n" +
                          summary(0, 0));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(site.read("html/shared/html/default_head.html"), kHeadTemplate);
  // The pages still get the rewritten head.
  EXPECT_NE(site.read("html/index.html").find("Figtree_variable.woff2"), std::string::npos);
}

TEST(BuildRun, MissingTemplatesAreNamedAndFailTheRun) {
  Site site("no_templates", false);
  site.write("html/shared/html/default_menu.html", "");
  site.doc("a.zet", document("output_path: \"a.html\"\n"));
  RunResult r = site.build();
  EXPECT_EQ(r.output, "  mode: local\n  missing or empty template: " + site.root +
                          "/html/shared/html/default_head.html\n  missing or empty template: " + site.root +
                          "/html/shared/html/default_menu.html\n" + summary(1, 1));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(site.has("html/shared/html/default_head.html"));
  // The pages still get the generated head and the default menu.
  std::string page = site.read("html/a.html");
  EXPECT_NE(page.find("<style class=\"internal\" >"), std::string::npos);
  EXPECT_NE(page.find("<nav id=\"menu\" ><a href=\"/\" >Home</a></nav>"), std::string::npos);
}

TEST(BuildRun, OutputPathsOutsideTheSiteRootAreRefused) {
  Site site("escape");
  site.doc("e.zet", document("output_path: \"../../escaped.html\"\noutput_path: \"inside.html\"\n"));
  RunResult r = site.build();
  std::string refused = site.root + "/html/../../escaped.html";
  EXPECT_EQ(r.output, "  mode: local\n  ZET (parsing):    1 files processed.\n  warning: " + site.root +
                          "/docs/e.zet: output path outside the site root refused: " + refused + "\n" +
                          "  HTML (production)  1 HTML files produced.\n  All done. program terminated.");
  EXPECT_EQ(r.exit_status, 0);
  std::string parent = site.root.substr(0, site.root.rfind('/'));
  EXPECT_FALSE(path_exists(parent + "/escaped.html"));
  EXPECT_FALSE(path_exists(parent + "/raw_escaped.html"));
  EXPECT_TRUE(site.has("html/inside.html"));
}

// ---- URL checks ----

#define REQUIRE_LATE_SERVER()                                              \
  do {                                                                     \
    if (!route_server()) GTEST_FAIL() << "test server did not start";     \
  } while (0)

TEST(BuildRun, TheNetworkIsUsedOnlyForUrlChecks) {
  REQUIRE_LATE_SERVER();
  Site site("network");
  site.doc("a.zet", document("output_path: \"a.html\"\n"));
  site.build("", route_server_environment(https_url("/consent-without-checks")));
  site.build("check_urls", route_server_environment(https_url("/consent-with-checks")));
  std::string requests = requests_seen();
  EXPECT_EQ(requests.find("/consent-without-checks"), std::string::npos);
  EXPECT_NE(requests.find("/consent-with-checks"), std::string::npos);
}

TEST(BuildRun, UnreachableNetworkSwitchesUrlChecksOff) {
  Site site("offline");
  RunResult r = site.build("check_urls", "ZET_CONSENT_URL=https://127.0.0.1:1/ ");
  EXPECT_EQ(r.output, "  mode: local\n  check mode:[http]\n  unable to connect, check your network connection.\n" +
                          summary(0, 0));
}

// libcurl is loaded only when links are checked; a libcurl that cannot be
// loaded is an unreachable network, and the pages are still written.
TEST(BuildRun, UrlChecksWithoutAUsableLibcurl) {
  REQUIRE_LATE_SERVER();
  Site site("no_libcurl");
  site.doc("a.zet", document("output_path: \"a.html\"\n"));
  std::string libraries = site.root + "/lib";
  RunResult made = run_command("mkdir -p '" + libraries + "' && cc -shared -o '" + libraries +
                               "/libcurl.so.4' -x c /dev/null");
  ASSERT_EQ(made.exit_status, 0) << made.output;
  RunResult r = site.build("check_urls", route_server_environment(https_url("/save")) + "LD_LIBRARY_PATH='" + libraries + "' ");
  EXPECT_EQ(r.output, "  mode: local\n  check mode:[http]\n  unable to connect, check your network connection.\n" +
                          summary(1, 1));
  EXPECT_TRUE(site.has("html/a.html"));
}

// A broken link is drawn as a span with the broken-link icon instead of a
// link, also when it opens its line; a working one stays a link.
TEST(BuildRun, BrokenLinksAreListedAndMarked) {
  REQUIRE_LATE_SERVER();
  Site site("broken");
  std::string url = https_url("/missing"), opening = https_url("/opens-the-line");
  site.doc("a.zet", document("output_path: \"a.html\"\n", "Links\n  See \"" + url + "\" and \"" + https_url("/ok") +
                                                         "\".\n\n  \"" + opening + "\" opens the line.\n"));
  RunResult r = site.build("check_urls wait_urls", route_server_environment(https_url("/save")));
  EXPECT_EQ(r.output, "  mode: local\n  check mode:[http]\n  ZET (parsing):    1 files processed.\n"
                      "\tBroken URI links: \n\ta.zet:5:7 " + url + "\n\ta.zet:7:3 " + opening + "\n"
                      "  HTML (production)  1 HTML files produced.\n  All done. program terminated.");
  // Each broken link is drawn as a span titled with its address, as
  // written, with the broken-link icon, instead of a link.
  std::string page = site.read("html/a.html");
  EXPECT_EQ(count_of(page.substr(page.find("<body")), "icon-Unlink"), 2);
  for (const std::string &broken : {url, opening}) {
    EXPECT_NE(page.find("<span title=\"" + broken + "\""), std::string::npos) << broken;
    EXPECT_EQ(page.find("<a href=\"" + broken + "\""), std::string::npos) << broken;
  }
  EXPECT_NE(page.find("<a href=\"" + https_url("/ok") + "\""), std::string::npos);
}

// The pages are written after the report from a second reading of each
// document: every document's broken link is marked, the home document's
// too, whose page the index page is built on after the others.
TEST(BuildRun, BrokenLinksAreMarkedInEveryDocumentAndOnTheIndexPage) {
  REQUIRE_LATE_SERVER();
  Site site("broken_index");
  std::string url = https_url("/missing");
  std::string body = "Links\n  See \"" + url + "\" and \"" + https_url("/ok") + "\".\n";
  site.doc("a.zet", document("title: First\noutput_path: \"notes/a.html\"\n", body));
  site.doc("home.zet", document("title: Home\noutput_path: \"index.html\"\n", body));
  site.doc("z.zet", document("title: Last\noutput_path: \"blog/z.html\"\n", body));
  RunResult r = site.build("check_urls wait_urls", route_server_environment(https_url("/save")));
  EXPECT_NE(r.output.find("ZET (parsing):    3 files processed."), std::string::npos) << r.output;
  for (const char *name : {"a.zet", "home.zet", "z.zet"}) {
    EXPECT_NE(r.output.find(std::string("\t") + name + ":6:7 " + url + "\n"), std::string::npos) << name;
  }
  for (const char *page : {"html/notes/a.html", "html/index.html", "html/blog/z.html"}) {
    std::string text = site.read(page);
    EXPECT_EQ(count_of(text.substr(text.find("<body")), "icon-Unlink"), 1) << page;
    EXPECT_NE(text.find("<a href=\"" + https_url("/ok") + "\""), std::string::npos) << page;
  }
  std::string index = site.read("html/index.html");
  EXPECT_NE(index.find(">First</a>"), std::string::npos);
  EXPECT_NE(index.find(">Last</a>"), std::string::npos);
}

TEST(BuildRun, SlowChecksAreCountedOrAwaited) {
  REQUIRE_LATE_SERVER();
  Site site("slow");
  std::string url = https_url("/late");
  site.doc("a.zet", document("output_path: \"a.html\"\n", "Links\n  See \"" + url + "\" now.\n"));
  RunResult quick = site.build("check_urls", route_server_environment(https_url("/save")));
  EXPECT_EQ(quick.output, "  mode: local\n  check mode:[http]\n  ZET (parsing):    1 files processed.\n"
                          "  1 URL check(s) still running, not reported.\n"
                          "  HTML (production)  1 HTML files produced.\n  All done. program terminated.");
  RunResult waited = site.build("check_urls wait_urls", route_server_environment(https_url("/save")));
  EXPECT_EQ(waited.output, "  mode: local\n  check mode:[http]\n  ZET (parsing):    1 files processed.\n"
                           "\tBroken URI links: \n\ta.zet:5:7 " + url + "\n"
                           "  HTML (production)  1 HTML files produced.\n  All done. program terminated.");
  EXPECT_NE(site.read("html/a.html").find("icon-Unlink"), std::string::npos);
}

// ---- Feeds and sitemap of a site with an address ----

namespace {

// Dated, undated, drafted and categorised documents in two folders, and a
// home page.
Site &feed_site(Site &site) {
  site.doc("home.zet", document("title: Home\noutput_path: \"index.html\"\n"));
  site.doc("blog/a.zet", document("title: First post\ncreation_date: 2024-01-05\nlast_modification_date: 2024/03/10\n"
                                  "author: Ann\nsummary: What the first post says.\ncategory: \"news;zet\"\n"
                                  "output_path: \"blog/a.html\"\n",
                                  "Links\n  The \"/feed.xml\" and the \"/notes/feed.xml\" and \"/sitemap.xml\".\n"));
  site.doc("blog/b.zet", document("title: Second post\ncreation_date: 2024-03-01\nexcerpt: Only an excerpt\n"
                                  "output_path: \"blog/b.html\"\n"));
  site.doc("blog/draft.zet", document("title: Draft\ncreation_date: 2024-06-01\nstatus: draft\n"
                                      "output_path: \"blog/draft.html\"\n"));
  site.doc("notes/d.zet", document("title: Fish & <chips> à la française\ncreation_date: 2024.1.5\ncategory: \"food\"\n"
                                   "output_path: \"notes/d.html\"\n"));
  site.doc("notes/e.zet", document("title: Undated note\noutput_path: \"notes/e.html\"\n"));
  return site;
}

const char *kSiteUrl = "site_url=https://example.org/~me site_title=Notes site_author=Ann";

// The head links of a page: the alternate links, in order.
std::string feed_links_of(const std::string &page) {
  std::string head = head_of(page), links;
  for (size_t at = head.find("<link rel=\"alternate\""); at != std::string::npos;
       at = head.find("<link rel=\"alternate\"", at + 1)) {
    links += head.substr(at, head.find('>', at) + 1 - at) + "\n";
  }
  return links;
}

std::string all_files(const std::string &root) {
  return run_command("cd '" + root + "/html' && find . -type f | sort | xargs sha1sum").output;
}

}  // namespace

// Atom feeds for the site and for each folder holding a dated page, and a
// sitemap of every page: the entries newest first with their fields, as a
// feed reader takes them; the head of each page links to the feeds that
// exist, right after the charset; raw views link to none. Two runs give the
// same bytes.
TEST(BuildRun, FeedsAndSitemapOfASiteWithAnAddress) {
  Site site("feeds");
  feed_site(site);
  RunResult r = site.build(std::string(kSiteUrl) + " file_p_check");
  EXPECT_EQ(r.output, "  mode: local\n  check mode:[file]\n" + summary(6, 5));
  EXPECT_EQ(r.exit_status, 0);
  for (const char *file : {"html/feed.xml", "html/blog/feed.xml", "html/notes/feed.xml", "html/sitemap.xml"}) {
    EXPECT_TRUE(site.has(file)) << file;
  }
  EXPECT_FALSE(site.has("html/blog/draft.html"));
  std::string feeds = " '" + site.root + "/html/feed.xml' '" + site.root + "/html/blog/feed.xml' '" + site.root +
                      "/html/notes/feed.xml'";
  if (run_command("/usr/bin/python3 -c 'import feedparser'").exit_status == 0) {
    RunResult read = run_command("/usr/bin/python3 '" + source_dir() + "/tests/site/read_feeds.py'" + feeds);
    EXPECT_EQ(read.exit_status, 0) << read.output;
    EXPECT_EQ(read.output,
              "feed Notes by Ann https://example.org/~me/feed.xml updated 2024-03-10T00:00:00Z\n"
              "  Second post | https://example.org/~me/blog/b.html | 2024-03-01T00:00:00Z 2024-03-01T00:00:00Z |  | "
              "Only an excerpt | \n"
              "  First post | https://example.org/~me/blog/a.html | 2024-01-05T00:00:00Z 2024-03-10T00:00:00Z | Ann | "
              "What the first post says. | news,zet\n"
              "  Fish & <chips> à la française | https://example.org/~me/notes/d.html | 2024-01-05T00:00:00Z "
              "2024-01-05T00:00:00Z |  |  | food\n"
              "feed Notes - blog by Ann https://example.org/~me/blog/feed.xml updated 2024-03-10T00:00:00Z\n"
              "  Second post | https://example.org/~me/blog/b.html | 2024-03-01T00:00:00Z 2024-03-01T00:00:00Z |  | "
              "Only an excerpt | \n"
              "  First post | https://example.org/~me/blog/a.html | 2024-01-05T00:00:00Z 2024-03-10T00:00:00Z | Ann | "
              "What the first post says. | news,zet\n"
              "feed Notes - notes by Ann https://example.org/~me/notes/feed.xml updated 2024-01-05T00:00:00Z\n"
              "  Fish & <chips> à la française | https://example.org/~me/notes/d.html | 2024-01-05T00:00:00Z "
              "2024-01-05T00:00:00Z |  |  | food\n");
  }
  std::string sitemap = site.read("html/sitemap.xml");
  std::string locations;
  for (size_t at = sitemap.find("<loc>"); at != std::string::npos; at = sitemap.find("<loc>", at + 1)) {
    locations += sitemap.substr(at + 5, sitemap.find("</loc>", at) - at - 5) + "\n";
  }
  EXPECT_EQ(locations, "https://example.org/~me/index.html\nhttps://example.org/~me/blog/a.html\n"
                       "https://example.org/~me/blog/b.html\nhttps://example.org/~me/notes/d.html\n"
                       "https://example.org/~me/notes/e.html\n");
  if (path_exists("/usr/bin/xmllint")) {
    RunResult lint = run_command("/usr/bin/xmllint --noout '" + site.root + "/html/sitemap.xml'" + feeds);
    EXPECT_EQ(lint.exit_status, 0) << lint.output;
  }

  std::string site_link = "<link rel=\"alternate\"  type=\"application/atom+xml\"  title=\"Notes\"  "
                          "href=\"https://example.org/~me/feed.xml\" >\n";
  auto folder_link = [](const std::string &folder) {
    return "<link rel=\"alternate\"  type=\"application/atom+xml\"  title=\"Notes - " + folder +
           "\"  href=\"https://example.org/~me/" + folder + "/feed.xml\" >\n";
  };
  EXPECT_EQ(feed_links_of(site.read("html/blog/a.html")), site_link + folder_link("blog"));
  EXPECT_EQ(feed_links_of(site.read("html/notes/e.html")), site_link + folder_link("notes"));
  EXPECT_EQ(feed_links_of(site.read("html/index.html")), site_link);
  EXPECT_EQ(feed_links_of(site.read("html/blog/raw_a.html")), "");
  std::string head = head_of(site.read("html/blog/a.html"));
  EXPECT_EQ(head.find(site_link.substr(0, site_link.size() - 1)),
            head.find("<meta charset=\"utf-8\" >") + std::string("<meta charset=\"utf-8\" >").size());

  std::string first = all_files(site.root);
  site.build(std::string(kSiteUrl) + " file_p_check");
  EXPECT_EQ(all_files(site.root), first);
}

// Without an address nothing of the feeds appears; a run of one document
// neither writes nor replaces them, and its page links to the feeds on
// disk.
TEST(BuildRun, FeedsOnlyWithAnAddressAndNotFromOneDocument) {
  Site plain("no_feeds");
  feed_site(plain);
  EXPECT_EQ(plain.build().output, "  mode: local\n" + summary(6, 5));
  EXPECT_FALSE(plain.has("html/feed.xml"));
  EXPECT_FALSE(plain.has("html/sitemap.xml"));
  EXPECT_EQ(feed_links_of(plain.read("html/blog/a.html")), "");

  Site site("feeds_one");
  feed_site(site);
  ASSERT_EQ(site.build(kSiteUrl).exit_status, 0);
  std::string page = site.read("html/blog/b.html");
  site.doc("blog/b.zet", document("title: Second post renamed\ncreation_date: 2024-09-01\n"
                                  "output_path: \"blog/b.html\"\n"));
  RunResult one = site.build(kSiteUrl, "", site.root + "/docs/blog/b.zet");
  EXPECT_EQ(one.exit_status, 0) << one.output;
  EXPECT_NE(site.read("html/feed.xml").find("Second post<"), std::string::npos);
  EXPECT_EQ(site.read("html/feed.xml").find("renamed"), std::string::npos);
  EXPECT_EQ(feed_links_of(site.read("html/blog/b.html")), feed_links_of(page));
}

// The site's settings file, through the real program: site.toml gives the
// options a run inside the site leaves out; the command line wins key by
// key; mistakes in the file stop the run before anything is written.
#include <gtest/gtest.h>

#include "site/new_site.h"
#include "tests/support/fixture_site.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

// zetbuild run in a folder with the given arguments.
RunResult run_in(const std::string &folder, const std::string &arguments = "") {
  return run_command("cd '" + folder + "' && " + build_dir() + "/zetbuild " + arguments);
}

const char *k_document = "``\ntitle: A note\nauthor: Me\ncreation_date: 2024-06-01\noutput_path: \"notes/a.html\"\n``\nText\n  words\n";

FixtureSite site_with_note(const char *tag) {
  FixtureSite site(tag);
  site.doc("notes/a.zet", k_document);
  return site;
}

}  // namespace

// The same options from the file and from the command line build the same
// site and print the same lines, but for the line naming the file.
TEST(SiteSettings, TheFileBuildsWhatTheSameCommandLineBuilds) {
  FixtureSite by_file = site_with_note("settings_file");
  FixtureSite by_line = site_with_note("settings_line");
  by_file.write("site.toml",
                "targ_p = \"docs\"\ndeploy = true\nstrict = true\nclean = true\n"
                "site_url = \"https://example.org/\"\nsite_title = \"Notes\"\nsite_author = \"Me\"\n");
  RunResult file_run = run_in(by_file.root);
  RunResult line_run = by_line.build("deploy strict clean site_url=https://example.org/ site_title=Notes site_author=Me");
  std::string named = "  site file: " + by_file.root + "/site.toml\n";
  ASSERT_EQ(file_run.output.rfind(named, 0), 0u) << file_run.output;
  EXPECT_EQ(file_run.exit_status, line_run.exit_status);
  EXPECT_EQ(replaced(file_run.output.substr(named.size()), by_file.root, "@ROOT@"),
            replaced(line_run.output, by_line.root, "@ROOT@"));
  EXPECT_EQ(first_difference(tree_texts(by_file.root, "html"), tree_texts(by_line.root, "html")), "");
  EXPECT_TRUE(by_file.has("html/feed.xml"));
}

// From a folder deep inside the site the file is found; a value and a flag
// of the file are overridden on the command line; a title with blanks,
// which no command line can give, reaches the feed.
TEST(SiteSettings, FoundFromBelowAndOverriddenKeyByKey) {
  FixtureSite site = site_with_note("settings_below");
  site.write("site.toml", "deploy = true\nclean = true\nsite_url = \"https://example.org/\"\nsite_title = \"My Notes\"\n");
  RunResult run = run_in(site.root + "/docs/notes");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "  site file: " + site.root + "/site.toml\n")) << run.output;
  EXPECT_TRUE(contains(site.read("html/feed.xml"), "<title>My Notes</title>")) << site.read("html/feed.xml");
  EXPECT_TRUE(site.has("html/.zetbuild-manifest"));
  EXPECT_FALSE(contains(site.read("html/notes/a.html"), "file://"));

  site.doc("notes/b.zet", "``\ntitle: B\noutput_path: \"notes/b.html\"\n``\nText\n");
  RunResult overridden = run_in(site.root, "site_title=Other clean=0 deploy=0");
  EXPECT_EQ(overridden.exit_status, 0) << overridden.output;
  EXPECT_TRUE(contains(overridden.output, "  mode: local\n")) << overridden.output;
  EXPECT_TRUE(contains(site.read("html/feed.xml"), "<title>Other</title>"));
  EXPECT_TRUE(contains(site.read("html/notes/a.html"), "file://"));
  // Without clean the manifest stays as the last clean run left it.
  EXPECT_FALSE(contains(site.read("html/.zetbuild-manifest"), "notes/b.html"));
}

// Each mistake is named at its place in the file; the run stops before
// writing anything, with exit status 1.
TEST(SiteSettings, MistakesInTheFileStopTheRun) {
  struct Case {
    const char *what;
    const char *text;
    const char *line;  // what follows the level line
  };
  const Case cases[] = {
      {"syntax", "deploy = true\nsite_title = \"unclosed\n", "token: Not valid TOML: "},
      {"unknown key", "deploy = true\nclena = true\n", "token: Unknown key \"clena\", did you mean clean?\n@FILE:2:1\n"},
      {"wrong type", "clean = \"yes\"\n", "token: clean must be true or false.\n@FILE:1:9\n"},
      {"a number written as text", "port = \"80\"\n", "token: port must be a whole number.\n@FILE:1:8\n"},
      {"a list written as text", "allowed_hosts = \"a.test\"\n", "token: allowed_hosts must be an array of strings.\n@FILE:1:17\n"},
      {"targ_p outside the site", "\n targ_p = \"../other\"\n", "token: targ_p \"../other\" lies outside the site folder @ROOT@/.\n@FILE:2:11\n"},
      {"an action", "serve = true\n", "token: serve is given on the command line, not in site.toml.\n@FILE:1:1\n"},
      {"the root", "root_p = \"/\"\n", "token: root_p is not a key: the site root is the folder that holds site.toml.\n@FILE:1:1\n"},
  };
  for (const Case &c : cases) {
    FixtureSite site = site_with_note("settings_mistake");
    site.write("site.toml", c.text);
    RunResult run = run_in(site.root + "/docs");
    std::string expected = replaced(replaced(c.line, "@FILE", site.root + "/site.toml"), "@ROOT@", site.root);
    EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "error: \n" + expected)) << c.what << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "  aborted")) << c.what;
    EXPECT_FALSE(site.has("html/index.html")) << c.what;
    EXPECT_FALSE(site.has("html/notes/a.html")) << c.what;
  }
}

// A run given root_p reads no file, and a run outside any site is as it
// always was.
TEST(SiteSettings, RootOnTheCommandLineOrNoSiteReadsNoFile) {
  FixtureSite site = site_with_note("settings_ignored");
  site.write("site.toml", "not toml at all = = =\n");
  RunResult run = run_in(site.root, "targ_p=docs root_p=.");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_FALSE(contains(run.output, "site file"));
  RunResult outside = run_in("/");
  EXPECT_FALSE(contains(outside.output, "site file")) << outside.output;
  EXPECT_TRUE(contains(outside.output, "No root path provided")) << outside.output;
}

// A new site cleans from its first build: a document deleted after it takes
// its page and raw view along on the next build, and the home page no
// longer lists it.
TEST(SiteSettings, ANewSiteRemovesThePageOfADeletedDocument) {
  std::string root = make_temp_dir("settings_new_site") + "/site";
  ArenaMark scratch = scratch_begin();
  NewSiteResult made = new_site(scratch.arena, str_of(root));
  scratch_end(scratch);
  ASSERT_EQ(made.status, NewSiteMade);
  RunResult first = run_in(root);
  ASSERT_EQ(first.exit_status, 0) << first.output;
  ASSERT_TRUE(path_exists(root + "/html/notes/first-note.html"));
  run_command("rm '" + root + "/docs/notes/first-note.zet'");
  RunResult second = run_in(root);
  EXPECT_EQ(second.exit_status, 0) << second.output;
  EXPECT_FALSE(path_exists(root + "/html/notes/first-note.html")) << second.output;
  EXPECT_FALSE(path_exists(root + "/html/notes/raw_first-note.html"));
  // The menu template still links it (the author's own file); the list of
  // pages does not.
  EXPECT_FALSE(contains(read_text_file(root + "/html/index.html"), ">A first note<"));
}

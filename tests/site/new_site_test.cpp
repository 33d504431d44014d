// The site kit carried in the program, and new_site: a site made in a fresh
// folder, built by the real program in both modes; folders that are not
// empty, and paths that lead through a file, left as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "site/new_site.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every file under a folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> files_under(const std::string &folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = read_text_file(entry.path());
  }
  return files;
}

std::map<std::string, std::string> table_files(EmbeddedFiles files, const std::string &under = "") {
  std::map<std::string, std::string> table;
  for (u64 i = 0; i < files.count; ++i) {
    table[under + std_of(string_from_literal(files.rows[i].path))] = std_of(embedded_bytes(files.rows[i]));
  }
  return table;
}

struct Made {
  NewSiteResult result;
  std::string lines;
};

Made make_site(const std::string &path, const std::string &program = "zetbuild") {
  ArenaMark scratch = scratch_begin();
  Made made;
  made.result = new_site(scratch.arena, str_of(path));
  StringList lines = new_site_lines(scratch.arena, made.result, str_of(program));
  made.lines = std_of(string_join(scratch.arena, &lines, 0));
  // The texts of the result live in the scratch arena.
  made.result.folder = String{};
  made.result.blocker = String{};
  scratch_end(scratch);
  return made;
}

// The lines with the commands of a made site, without their indentation.
std::vector<std::string> commands_in(const std::string &lines) {
  std::vector<std::string> commands;
  for (size_t at = lines.find("\n    "); at != std::string::npos; at = lines.find("\n    ", at + 1)) {
    size_t start = at + 5;
    commands.push_back(lines.substr(start, lines.find('\n', start) - start));
  }
  return commands;
}

}  // namespace

// The build turns site/kit/ into the table, and the example site holds the
// same files under its html/ folder.
TEST(SiteKit, TableHoldsTheKitFolderAndTheExampleSiteHoldsTheKit) {
  std::map<std::string, std::string> kit = table_files(kit_files());
  std::map<std::string, std::string> folder = files_under(source_dir() + "/site/kit");
  ASSERT_EQ(kit.size(), folder.size());
  for (const auto &[path, bytes] : folder) EXPECT_TRUE(kit.count(path) && kit[path] == bytes) << path;
  for (const char *path : {"shared/fonts/Figtree_variable.woff2", "shared/fonts/Figtree_italic_variable.woff2",
                           "shared/fonts/FiraCode_variable.woff2", "shared/fonts/IconFont.woff2",
                           "shared/css/fonts.css", "shared/css/icons.css", "assets/images/favicon-32x32.png",
                           "shared/fonts/LICENSE-Figtree.txt", "shared/fonts/LICENSE-FiraCode.txt",
                           "shared/fonts/LICENSE-IconFont.txt"}) {
    EXPECT_NE(kit_file(str_of(path)), nullptr) << path;
  }
  for (const auto &[path, bytes] : kit) {
    EXPECT_TRUE(read_text_file(source_dir() + "/examples/site/html/" + path) == bytes) << path;
  }
}

TEST(NewSite, MakesTheStarterSiteAndTheKitInAMissingFolder) {
  std::string folder = make_temp_dir("new_site") + "/deeper/my-site";
  Made made = make_site(folder + "/", "build/zetbuild");
  ASSERT_EQ(made.result.status, NewSiteMade) << made.lines;
  std::map<std::string, std::string> expected = table_files(starter_files());
  for (const auto &[path, bytes] : table_files(kit_files(), "html/")) expected[path] = bytes;
  std::map<std::string, std::string> written = files_under(folder);
  ASSERT_EQ(written.size(), expected.size());
  for (const auto &[path, bytes] : expected) EXPECT_TRUE(written.count(path) && written[path] == bytes) << path;
  EXPECT_EQ(made.result.files_written, expected.size());
  EXPECT_EQ(new_site_exit_status(made.result), 0);
  for (const char *path : {"html/shared/html/default_head.html", "html/shared/html/default_menu.html",
                           "shared/css/zet/css_zet.css", "kn_searchs.txt", "docs/home.zet"}) {
    EXPECT_TRUE(expected.count(path)) << path;
  }
  // The program is named so that it runs from the site's folder.
  std::string run = "cd " + folder + " && " + fs::current_path().string() + "/build/zetbuild";
  EXPECT_EQ(made.lines, "  new site: " + folder + " (" + std::to_string(expected.size()) +
                            " files)\n"
                            "  preview it (pages rebuilt as you save):\n"
                            "    " + run + " serve\n"
                            "  build it, then open " + folder + "/html/index.html in a browser:\n"
                            "    " + run + "\n"
                            "  build it for a web server whose root is " + folder + "/html:\n"
                            "    " + run + " deploy\n"
                            "  its settings are in " + folder + "/site.toml\n");
}

TEST(NewSite, AnEmptyFolderIsUsedAndAPathTheShellWouldSplitIsQuoted) {
  std::string folder = make_temp_dir("new_site") + "/my$site";
  fs::create_directory(folder);
  Made made = make_site(folder, "zetbuild");
  ASSERT_EQ(made.result.status, NewSiteMade) << made.lines;
  EXPECT_TRUE(path_exists(folder + "/html/shared/fonts/IconFont.woff2"));
  std::vector<std::string> commands = commands_in(made.lines);
  ASSERT_EQ(commands.size(), 3u) << made.lines;
  EXPECT_EQ(commands[1], "cd '" + folder + "' && zetbuild");
}

// Nothing is written, and what was there stays as it was.
TEST(NewSite, RefusesAFolderThatIsNotEmptyAndAPathThroughAFile) {
  std::string base = make_temp_dir("new_site");
  write_text_file(base + "/full/notes.txt", "mine");
  write_text_file(base + "/hidden/.keep", "");
  write_text_file(base + "/file.txt", "a file");
  struct Case {
    std::string path;
    NewSiteStatus status;
    std::string line;
  };
  const Case cases[] = {
      {base + "/full", NewSiteNotEmpty, "  new_site: " + base + "/full is not empty; nothing was written.\n"},
      {base + "/hidden/", NewSiteNotEmpty, "  new_site: " + base + "/hidden is not empty; nothing was written.\n"},
      {base + "/file.txt", NewSiteNotAFolder,
       "  new_site: cannot make a site in " + base + "/file.txt: " + base +
           "/file.txt is a file, not a folder; nothing was written.\n"},
      {base + "/file.txt/site", NewSiteNotAFolder,
       "  new_site: cannot make a site in " + base + "/file.txt/site: " + base +
           "/file.txt is a file, not a folder; nothing was written.\n"},
      {base + "/file.txt/a/b", NewSiteNotAFolder,
       "  new_site: cannot make a site in " + base + "/file.txt/a/b: " + base +
           "/file.txt is a file, not a folder; nothing was written.\n"},
      {"  ", NewSiteNoPath, "  new_site: no folder given, use new_site=PATH\n"},
  };
  std::map<std::string, std::string> before = files_under(base);
  for (const Case &c : cases) {
    Made made = make_site(c.path);
    EXPECT_EQ(made.result.status, c.status) << c.path;
    EXPECT_EQ(made.lines, c.line) << c.path;
    EXPECT_EQ(made.result.files_written, 0u) << c.path;
    EXPECT_EQ(new_site_exit_status(made.result), 1) << c.path;
  }
  EXPECT_EQ(files_under(base), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 3);
}

// A folder the system will not make (root makes anything elsewhere).
TEST(NewSite, AFileThatCannotBeWrittenIsNamed) {
  Made made = make_site("/proc/zet-new-site");
  EXPECT_EQ(made.result.status, NewSiteNotWritten);
  EXPECT_EQ(made.lines.rfind("  new_site: could not write /proc/zet-new-site/", 0), 0u) << made.lines;
  EXPECT_NE(made.lines.find(" (No such file or directory); the 0 files written before it stay.\n"), std::string::npos)
      << made.lines;
  EXPECT_EQ(new_site_exit_status(made.result), 1);
}

// The printed commands, run as printed from any folder: both modes build
// the starter site with its settings file without a single diagnostic, the
// home page lands on index.html, the draft gets no page and the first
// note's code is highlighted. A second local build after the deploy build
// gives the local pages again.
TEST(NewSite, ThePrintedCommandsBuildTheSiteInBothModesWithoutDiagnostics) {
  std::string folder = make_temp_dir("new_site") + "/site";
  Made made = make_site(folder, build_dir() + "/zetbuild");
  ASSERT_EQ(made.result.status, NewSiteMade) << made.lines;
  std::vector<std::string> commands = commands_in(made.lines);
  ASSERT_EQ(commands.size(), 3u) << made.lines;
  const std::string named = "  site file: " + folder + "/site.toml\n";
  // The starter's settings clean every build: the first finds no record
  // of an earlier one.
  const std::string summary =
      "  ZET (parsing):    3 files processed.\n  HTML (production)  2 HTML files produced.\n"
      "  clean: 0 stale file(s) removed.\n  All done. program terminated.";
  RunResult local = run_command("cd / && " + commands[1]);
  EXPECT_EQ(local.exit_status, 0);
  EXPECT_EQ(local.output, named + "  mode: local\n  ZET (parsing):    3 files processed.\n  HTML (production)  2 HTML files produced.\n"
                                  "  clean: no manifest from an earlier run, nothing removed.\n  All done. program terminated.");
  std::string local_page = read_text_file(folder + "/html/notes/first-note.html");
  EXPECT_NE(local_page.find("href=\"file://" + folder + "/html/index.html\""), std::string::npos);
  for (const char *token : {"<span class=\"hl-type\" >int</span>", "<span class=\"hl-key\" >def</span>",
                            "<span class=\"hl-comment\" ># one line of Python</span>", "<span class=\"hl-function\" >A heading</span>"}) {
    EXPECT_NE(local_page.find(token), std::string::npos) << token;
  }

  RunResult deploy = run_command("cd / && " + commands[2]);
  EXPECT_EQ(deploy.exit_status, 0);
  EXPECT_EQ(deploy.output, named + summary);
  std::string home = read_text_file(folder + "/html/index.html");
  EXPECT_NE(home.find("<title>My site</title>"), std::string::npos);
  EXPECT_NE(home.find("href=\"/notes/first-note.html\""), std::string::npos);
  EXPECT_FALSE(path_exists(folder + "/html/notes/next-note.html"));
  EXPECT_EQ(home.find("file://"), std::string::npos);

  RunResult again = run_command("cd / && " + commands[1]);
  EXPECT_EQ(again.output, named + "  mode: local\n" + summary);
  EXPECT_EQ(read_text_file(folder + "/html/notes/first-note.html"), local_page);
  // Their addresses are left as written, so the stylesheets of the kit stay
  // as they came.
  for (const char *path : {"shared/css/fonts.css", "shared/css/icons.css", "shared/css/code.css"}) {
    EXPECT_EQ(read_text_file(folder + "/html/" + path), std_of(embedded_bytes(*kit_file(str_of(path))))) << path;
  }
}

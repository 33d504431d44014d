// diagnostics=line, through the real programs: every line that points at a
// place or a file is one line an editor's error list reads, with the
// regular expressions editors use: "path:line:column: level: message", or
// "place: level: message" where there is no position.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "tests/support/fixture_site.h"
#include "tests/support/route_server.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// What an editor takes from a line: file, line, column, level, message.
struct Located {
  std::string file;
  int line = 0;
  int column = 0;
  std::string level;
  std::string message;
};

const std::regex k_positioned(R"(^(.+?):(\d+):(\d+): (error|warning|fatal error|note): (.+)$)");
const std::regex k_placed(R"(^(.+?): (error|warning|fatal error|note): (.+)$)");

std::vector<Located> located_lines(const std::string &output) {
  std::vector<Located> found;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, k_positioned)) {
      found.push_back(Located{m[1], std::stoi(m[2]), std::stoi(m[3]), m[4], m[5]});
    } else if (std::regex_match(line, m, k_placed)) {
      found.push_back(Located{m[1], 0, 0, m[2], m[3]});
    }
  }
  return found;
}

bool has(const std::vector<Located> &lines, const std::string &file, int line, const std::string &level,
         const std::string &message_part) {
  for (const Located &l : lines) {
    if (l.file == file && l.line == line && l.level == level && contains(l.message, message_part)) return true;
  }
  return false;
}

// Lines the three-line form would have written: none may be left.
bool has_three_line_form(const std::string &output) { return contains(output, "\ntoken: ") || output.rfind("token: ", 0) == 0; }

}  // namespace

// A document error, a template error, a wrong file path, a broken link and
// a command-line warning, each on one line an editor reads back.
TEST(DiagnosticLines, EveryKindOfZetbuildIsOneLine) {
  if (!route_server()) GTEST_FAIL() << "the local test server could not be started";
  FixtureFiles files = plain_fixture_files();
  files.head_template = "<head><meta charset=\"utf-8\"><div></head>\n";
  FixtureSite site("diagnostic_lines", files);
  site.doc("notes/a.zet", "``\ntitle: A\noutput_path: \"a.html\"\n``\nText\n  one ] two \"/missing.html\"(gone)\n  \"" +
                              http_url("/reset") + "\"(broken)\n");
  RunResult run = site.build("diagnostics=line strict file_p_check check_urls wait_urls bogus",
                             route_server_environment(http_url("/save")));
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_FALSE(has_three_line_form(run.output)) << run.output;
  std::vector<Located> lines = located_lines(run.output);
  std::string document = site.root + "/docs/notes/a.zet";
  EXPECT_TRUE(has(lines, document, 6, "error", "Unexpected \"]\" token.")) << run.output;
  EXPECT_TRUE(has(lines, document, 6, "warning", "local file not found: " + site.root + "/html/missing.html")) << run.output;
  EXPECT_TRUE(has(lines, document, 7, "warning", "broken link: " + http_url("/reset"))) << run.output;
  EXPECT_TRUE(has(lines, site.root + "/html/shared/html/default_head.html", 1, "error", "\"div\"")) << run.output;
  EXPECT_TRUE(has(lines, "command line", 0, "warning", "Unknown option \"bogus\"")) << run.output;
  for (const Located &l : lines) {
    if (l.file != "command line") EXPECT_EQ(l.file.rfind("/", 0), 0u) << "a path an editor opens from anywhere: " << l.file;
  }
}

// Without the option the three lines stay; a site's file asks for one line
// and its own mistakes follow it; zetpress takes the option too.
TEST(DiagnosticLines, TheSiteFileAndZetpressFollowTheOption) {
  FixtureSite site("diagnostic_lines_file");
  site.doc("a.zet", "``\noutput_path: \"a.html\"\n``\nText\n  one ] two\n");
  RunResult plain = site.build();
  EXPECT_TRUE(contains(plain.output, "error: \ntoken: Unexpected \"]\" token.\n" + site.root + "/docs/a.zet:5:7\n"))
      << plain.output;

  site.write("site.toml", "diagnostics = \"line\"\n");
  RunResult from_file = run_command("cd '" + site.root + "/docs' && " + build_dir() + "/zetbuild");
  EXPECT_TRUE(contains(from_file.output, site.root + "/docs/a.zet:5:7: error: Unexpected \"]\" token.\n"))
      << from_file.output;
  site.write("site.toml", "diagnostics = \"line\"\nclena = true\n");
  RunResult mistake = run_command("cd '" + site.root + "' && " + build_dir() + "/zetbuild");
  EXPECT_TRUE(contains(mistake.output, site.root + "/site.toml:2:1: error: Unknown key \"clena\", did you mean clean?\n"))
      << mistake.output;
  RunResult refused = run_command("cd '" + site.root + "' && " + build_dir() + "/zetbuild diagnostics=one");
  EXPECT_TRUE(contains(refused.output, "site.toml\nerror: \ntoken: Unknown key")) << refused.output;

  std::string pages = make_temp_dir("diagnostic_lines_press");
  write_text_file(pages + "/p.html", "<html><head><title>P</title></head><body><a href=\"gone.html\">x</a></body></html>\n");
  RunResult press = run_command(build_dir() + "/zetpress target_path='" + pages + "' root_path='" + pages +
                                "/' diagnostics=line");
  std::vector<Located> lines = located_lines(press.output);
  EXPECT_TRUE(has(lines, pages + "/p.html", 1, "error", pages + "/gone.html not found")) << press.output;
  EXPECT_FALSE(has_three_line_form(press.output)) << press.output;
}

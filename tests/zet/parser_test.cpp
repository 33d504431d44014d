// Document parser cases: every tests/zet/cases/NAME.zet beside NAME.tree,
// the dump of the tree the parser gives for it (tree_dump.h has the format).
// A .tree file starts with lines that begin with "-- ": the first says what
// the case shows, and one "-- options: NAME ..." sets parse options
// (ignore_toc_key, keep_angles_in_code, add_toc_and_footnote_lists,
// warn_mistakes). The dump follows; a line "-- diagnostics" after it starts
// the diagnostics as printed for the path "t.zet". NAME's prefix up to the
// first "." names the part of the language. ZET_CASES_WRITE=1 writes every
// .tree anew from the parser, its "-- " lines kept (for a new case, or after
// a deliberate change: review the difference before committing it).
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tree_dump.h"

namespace {

std::string cases_dir() { return source_dir() + "/tests/zet/cases/"; }

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  DIR *dir = opendir(cases_dir().c_str());
  if (!dir) return names;
  for (dirent *entry = readdir(dir); entry; entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zet") == 0) names.push_back(name.substr(0, name.size() - 4));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

const char *const kDiagnosticsLine = "-- diagnostics\n";

// A .tree file in its parts.
struct ExpectedTree {
  std::string header;  // the "-- " lines, each with its line feed
  std::string tree;
  std::string diagnostics;
  ParseOptions options = {};
  std::string unknown_option;  // a name the options line holds that no flag has
};

struct OptionName {
  const char *name;
  b32 ParseOptions::*flag;
};

constexpr OptionName kOptionNames[] = {
    {"ignore_toc_key", &ParseOptions::ignore_toc_key},
    {"keep_angles_in_code", &ParseOptions::keep_angles_in_code},
    {"add_toc_and_footnote_lists", &ParseOptions::add_toc_and_footnote_lists},
    {"warn_mistakes", &ParseOptions::warn_mistakes},
};

void read_options(const std::string &line, ExpectedTree *expected) {
  size_t at = line.find(':') + 1;
  while (at < line.size()) {
    size_t end = line.find_first_of(" \n", at);
    if (end == std::string::npos) end = line.size();
    std::string name = line.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    bool known = false;
    for (const OptionName &option : kOptionNames) {
      if (name != option.name) continue;
      expected->options.*option.flag = 1;
      known = true;
    }
    if (!known) expected->unknown_option = name;
  }
}

ExpectedTree read_expected(const std::string &text) {
  ExpectedTree expected;
  size_t at = 0;
  while (at < text.size() && text.compare(at, 3, "-- ") == 0 && text.compare(at, 15, kDiagnosticsLine) != 0) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    if (line.rfind("-- options:", 0) == 0) read_options(line, &expected);
    expected.header += line;
    at = end;
  }
  size_t diagnostics = text.find(kDiagnosticsLine, at);
  bool at_line_start = diagnostics != std::string::npos && (diagnostics == at || text[diagnostics - 1] == '\n');
  if (!at_line_start) diagnostics = text.size();
  expected.tree = text.substr(at, diagnostics - at);
  if (diagnostics < text.size()) expected.diagnostics = text.substr(diagnostics + 15);
  return expected;
}

std::string tree_file_text(const ExpectedTree &expected, const ParsedDocument &parsed) {
  std::string text = expected.header + parsed.tree;
  if (!parsed.diagnostics.empty()) text += kDiagnosticsLine + parsed.diagnostics;
  return text;
}

}  // namespace

TEST(ParserCases, EveryCaseParsesToItsTree) {
  std::vector<std::string> names = case_names();
  ASSERT_FALSE(names.empty()) << "no cases in " << cases_dir();
  bool write = getenv("ZET_CASES_WRITE") != nullptr;
  for (const std::string &name : names) {
    std::string source = read_text_file(cases_dir() + name + ".zet");
    std::string path = cases_dir() + name + ".tree";
    ASSERT_TRUE(path_exists(path)) << path << " is missing: write it with ZET_CASES_WRITE=1 and review it";
    ExpectedTree expected = read_expected(read_text_file(path));
    EXPECT_EQ(expected.unknown_option, "") << name << ": no parse option has that name";
    EXPECT_NE(expected.header, "") << name << ": the first line says what the case shows";
    ParsedDocument parsed = parse_for_test(source, &expected.options);
    if (write) {
      write_text_file(path, tree_file_text(expected, parsed));
      continue;
    }
    EXPECT_EQ(parsed.tree, expected.tree) << name << "\nsource:\n"
                                          << source << "\n"
                                          << first_difference(expected.tree, parsed.tree) << "\nwhole tree:\n"
                                          << parsed.tree;
    EXPECT_EQ(parsed.diagnostics, expected.diagnostics) << name << "\nsource:\n" << source;
  }
}

// Fixture sites for the fault tests, and program runs bounded in time: a
// run that does not end within its limit is killed and shows exit status
// 124, so a hang fails its test instead of the whole suite.
#pragma once

#include <string>
#include <vector>

#include "tests/support/fixture_site.h"

struct BoundedRun {
  int exit_status;       // 124: killed at the time limit
  std::string output;    // standard output and error; the middle of a long one is cut out
  unsigned long long output_size;
};

// Runs a shell command with a time limit in seconds and, when memory_mb is
// not 0, a cap on the resident memory of everything it starts (exit status
// 137 and a line saying so when it is passed).
BoundedRun run_bounded(const std::string &command, int seconds, int memory_mb = 0);

// The fixture site (both templates, the author's stylesheet, an empty docs
// folder) built by a bounded run.
struct FaultSite : FixtureSite {
  explicit FaultSite(const char *tag) : FixtureSite(tag) {}
  BoundedRun build(const std::string &options = "", int seconds = 60, const std::string &environment = "",
                   int memory_mb = 0) const;
};

// A document with a header that publishes it to the output path, and a
// body of one heading and the given paragraphs.
std::string published_document(const std::string &output_path, const std::vector<std::string> &paragraphs = {"Text."});
// Whether a file holds a whole page: it starts with the doctype and ends
// with the closing html tag.
bool is_whole_page(const std::string &text);
// The summary lines zetbuild ends with.
std::string build_summary(int parsed, int produced);
bool contains(const std::string &text, const std::string &part);
int count_of(const std::string &text, const std::string &part);

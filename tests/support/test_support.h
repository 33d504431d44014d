// Helpers shared by the tests: temporary folders, files, running programs.
#pragma once

#include <map>
#include <string>

#include "foundation/format.h"

// The test-side spelling of a String (tests may use std::string freely).
inline std::string std_of(String s) { return std::string((const char *)s.data, s.size); }
inline String str_of(const std::string &s) { return String{(u8 *)s.data(), s.size()}; }

// A fresh empty folder under the system's temporary folder, removed at exit
// of the test process unless ZET_KEEP_TEMP is set.
std::string make_temp_dir(const char *tag);
void write_text_file(const std::string &path, const std::string &content);
std::string read_text_file(const std::string &path);
bool path_exists(const std::string &path);

struct RunResult {
  int exit_status;
  std::string output;  // standard output and standard error together
};
// Runs a shell command line, capturing its output.
RunResult run_command(const std::string &command);
std::string build_dir();
std::string source_dir();

// The texts of the files under root/below (the whole root when below is
// empty) by their path relative to root, each with root's path replaced by
// "@ROOT@", so that two sites compare; files with the extension skipped
// (such as ".zet") are left out.
std::map<std::string, std::string> tree_texts(const std::string &root, const std::string &below,
                                              const std::string &skipped = "");
// The first file that differs between two such maps, and how; empty when
// none.
std::string first_difference(const std::map<std::string, std::string> &got,
                             const std::map<std::string, std::string> &expected);

/*
 * Gives the tests temporary folders, whole-file reads and writes, shell commands and a comparison
 * of two site trees. Folders from make_temp_dir are noted in a list that a static object deletes
 * at exit. To compare sites, tree_texts turns each one into a map with its root path masked, and
 * first_difference names the first mismatch in path order.
 */
#include "tests/support/test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
// Declared before g_cleanup and therefore destroyed after it, so the list still exists when the
// destructor walks it.
std::vector<std::string> g_temp_dirs;
struct Cleanup {
  ~Cleanup() {
    if (getenv("ZET_KEEP_TEMP")) return;
    for (const std::string &dir : g_temp_dirs) {
      std::string command = "rm -rf '" + dir + "'";
      if (system(command.c_str()) != 0) {
      }
    }
  }
} g_cleanup;
}  // namespace

std::string make_temp_dir(const char *tag) {
  const char *base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The tag "route_server" then gives
  // "/tmp/zet_route_server_XXXXXX".
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zet_" + tag + "_XXXXXX";
  // mkdtemp replaces the six X in place, so it needs a writable buffer with a closing null, added
  // below.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  char *made = mkdtemp(buffer.data());
  std::string dir = made ? made : "";
  if (!dir.empty()) g_temp_dirs.push_back(dir);
  return dir;
}

void write_text_file(const std::string &path, const std::string &content) {
  std::string folder = path.substr(0, path.find_last_of('/'));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A file that cannot be opened reads as "", the same as an empty one; use path_exists to tell them
// apart.
std::string read_text_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool path_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

RunResult run_command(const std::string &command) {
  RunResult result = {-1, ""};
  std::string full = command + " 2>&1";
  FILE *pipe = popen(full.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  // -1 stands for a command ended by a signal, as well as for a pipe that could not be opened.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string build_dir() { return ZET_BUILD_DIR; }
std::string source_dir() { return ZET_SOURCE_DIR; }

std::map<std::string, std::string> tree_texts(const std::string &root, const std::string &below,
                                              const std::string &skipped) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root + "/" + below)) {
    if (!entry.is_regular_file()) continue;
    if (!skipped.empty() && entry.path().extension() == skipped) continue;
    std::string text = read_text_file(entry.path().string());
    // The root must not be empty, since an empty text is found at every position and the loop
    // would not end.
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) text.replace(at, root.size(), "@ROOT@");
    files[std::filesystem::relative(entry.path(), root).string()] = text;
  }
  return files;
}

std::string first_difference(const std::map<std::string, std::string> &got,
                             const std::map<std::string, std::string> &expected) {
  // Missing and differing files are reported before unexpected ones, which are looked for only
  // when all expected files match.
  for (const auto &[path, text] : expected) {
    auto found = got.find(path);
    if (found == got.end()) return path + " missing";
    if (found->second == text) continue;
    size_t at = 0;
    while (at < text.size() && at < found->second.size() && text[at] == found->second[at]) ++at;
    // When one text is the start of the other, the position is the shorter length: "abc" against
    // an expected "abcd" differs at byte 3, with "" instead of "d". Quotes are cut at 80 bytes.
    return path + " differs at byte " + std::to_string(at) + ": \"" + found->second.substr(at, 80) + "\" instead of \"" +
           text.substr(at, 80) + "\"";
  }
  for (const auto &entry : got) {
    if (!expected.count(entry.first)) return entry.first + " not expected";
  }
  return "";
}

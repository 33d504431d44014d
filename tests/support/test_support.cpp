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
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zet_" + tag + "_XXXXXX";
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
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string build_dir() { return ZET_BUILD_DIR; }
std::string source_dir() { return ZET_SOURCE_DIR; }

// Replays stored inputs through a harness without libFuzzer: every file in
// the folders (or the files) named on the command line, in name order, goes
// through LLVMFuzzerTestOneInput once. A folder that does not exist holds
// no inputs. The path goes to standard error before each input, so a
// failing run names the input that failed.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

static std::vector<std::string> input_files(int argc, char **argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    fs::path path = argv[i];
    if (fs::is_directory(path, error)) {
      std::vector<std::string> inside;
      for (const fs::directory_entry &entry : fs::directory_iterator(path, error)) {
        if (entry.is_regular_file(error)) inside.push_back(entry.path().string());
      }
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else if (fs::is_regular_file(path, error)) {
      files.push_back(path.string());
    }
  }
  return files;
}

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> files = input_files(argc, argv);
  for (const std::string &file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    fprintf(stderr, "replay %s\n", file.c_str());
    // A buffer of the exact size, as libFuzzer passes it.
    uint8_t *data = (uint8_t *)malloc(bytes.size() ? bytes.size() : 1);
    if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(data, bytes.size());
    free(data);
  }
  fprintf(stderr, "%zu input(s) replayed\n", files.size());
  return 0;
}

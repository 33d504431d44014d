// Large trees and large files through the streaming service: nothing may
// need a memory mapping per stored file (the kernel allows about 65,000).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/streaming.h"
#include "tests/support/test_support.h"

namespace {

// The kernel lists one mapping per line in /proc/self/maps.
u64 mapping_count() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  u64 lines = 0;
  while (std::getline(maps, line)) ++lines;
  return lines;
}

bool write_bytes(const std::string &path, const std::string &bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure and is not continued, so a test never goes on with a truncated
  // file.
  bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
  close(fd);
  return ok;
}

// Spreads the files over folders of 1000: file 12345 is /d12/f345.zet.
std::string small_file_path(const std::string &dir, int i) {
  return dir + "/d" + std::to_string(i / 1000) + "/f" + std::to_string(i % 1000) + ".zet";
}

// Every tenth file has the same bytes as the others of its kind.
std::string small_file_content(int i) { return i % 10 == 0 ? "shared content\n" : "file " + std::to_string(i) + "\n"; }

const u64 kMappingLimit = 65000;

}  // namespace

TEST(StreamingScale, HundredThousandSmallFiles) {
  const int kFiles = 100000;
  std::string dir = make_temp_dir("scale");
  for (int i = 0; i < kFiles; ++i) {
    if (i % 1000 == 0) {
      ASSERT_EQ(mkdir((dir + "/d" + std::to_string(i / 1000)).c_str(), 0755), 0);
    }
    ASSERT_TRUE(write_bytes(small_file_path(dir, i), small_file_content(i)));
  }
  // Measured after the files are written, so the difference comes from the loads alone.
  u64 maps_before = mapping_count();
  ContentKey shared = {};
  for (int i = 0; i < kFiles; ++i) {
    FileRequestResult r = file_request(str_of(small_file_path(dir, i)), DEADLINE_NONE);
    String content = content_get(r.key);
    ASSERT_EQ(std_of(content), small_file_content(i)) << i;
    // File 0 is of the shared kind, so its key is the one the other 9,999 such files must match.
    if (i == 0) shared = r.key;
    if (i % 10 == 0) {
      ASSERT_TRUE(content_key_equal(r.key, shared)) << i;
    }
  }
  u64 maps_after = mapping_count();
  // There are 90,001 different contents, so a mapping for each would exceed this bound by far.
  EXPECT_LT(maps_after, maps_before + 200) << "mappings grew with the number of files";
  EXPECT_LT(maps_after, kMappingLimit / 10);
  // Asking again finds everything stored, unchanged.
  for (int i = 0; i < kFiles; i += 997) {
    EXPECT_EQ(std_of(content_get(file_request(str_of(small_file_path(dir, i)), DEADLINE_NONE).key)),
              small_file_content(i));
    EXPECT_EQ(file_load_count(str_of(small_file_path(dir, i))), 1u);
  }
  ASSERT_EQ(run_command("rm -rf '" + dir + "'").exit_status, 0);
}

TEST(StreamingScale, TwoHundredMegabyteFile) {
  const u64 kSize = 200ull << 20;
  std::string dir = make_temp_dir("scale");
  std::string path = dir + "/big.bin";
  std::string bytes(kSize, 0);
  // The pattern repeats every 251 bytes, which does not divide a page size, so a block stored at
  // the wrong page offset would not compare equal.
  for (u64 i = 0; i < kSize; ++i) bytes[i] = (char)(i * 31 % 251);
  ASSERT_TRUE(write_bytes(path, bytes));
  u64 maps_before = mapping_count();
  String content = content_get(file_request(str_of(path), DEADLINE_NONE).key);
  ASSERT_EQ(content.size, kSize);
  EXPECT_EQ(memcmp(content.data, bytes.data(), kSize), 0);
  // The store keeps a zero byte just past the content, not counted in its size.
  EXPECT_EQ(content.data[kSize], 0);
  EXPECT_LT(mapping_count(), maps_before + 20);
  ASSERT_EQ(run_command("rm -rf '" + dir + "'").exit_status, 0);
}

// The rebuild loop in this process, a document edited 10,000 times: the
// mappings of the process (lines of /proc/self/maps) and its resident
// memory must not grow once the first hundred rebuilds are done. Each
// rebuild parses the document, writes its page and raw view, the feeds
// and the sitemap (a new creation date each time), and every tenth rebuild
// (a new title) the index page too, so the session's records are replaced
// again and again.
//
// The file streaming service keeps every distinct content it has read for
// as long as the process runs; the edits cycle through a hundred versions,
// so that what it keeps stops growing with the first hundred and anything
// that still grows is the loop's own. The one growth the service may still
// show is a new slab of its store, taken when all its threads happened to
// load at once for the first time (bounded by its threads); that is
// allowed for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>
#include <cstdio>

#include "platform/streaming.h"
#include "platform/threads.h"
#include "tests/support/fixture_site.h"
#include "zetbuild/watch.h"

namespace {

std::vector<std::string> mappings() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> lines;
  for (std::string line; std::getline(maps, line);) lines.push_back(line);
  return lines;
}

// The mappings in now that were not in before, for the failure message.
std::string new_mappings(const std::vector<std::string> &before, const std::vector<std::string> &now) {
  std::string added;
  for (const std::string &line : now) {
    if (std::find(before.begin(), before.end(), line) == before.end()) added += line + "\n";
  }
  return added;
}

u64 resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

// "2024-MM-DD", a different day for each of the hundred versions.
std::string creation_date(int n) {
  char date[16];
  snprintf(date, sizeof date, "2024-%02d-%02d", 1 + n / 28, 1 + n % 28);
  return date;
}

std::string version(int n) {
  std::string text = "``\ntitle: Soak " + std::to_string(n / 10) + "\noutput_path: \"soak/a.html\"\n";
  text += "creation_date: " + creation_date(n) + "\n``\nHeading\n";
  text += "  The paragraph of version " + std::to_string(n) + ", with *strong* words and `code`.\n";
  text += "Second\n  - one\n  - two " + std::to_string(n) + "\n";
  return text;
}

void save(const std::string &root, const std::string &text) {
  std::string temporary = root + "/docs/.a.zet.swp";
  std::ofstream(temporary, std::ios::binary) << text;
  std::filesystem::rename(temporary, root + "/docs/a.zet");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

TEST(WatchSoak, TenThousandRebuildsKeepMappingsAndMemoryFlat) {
  FixtureSite site("watch-soak");
  site.doc("a.zet", version(0));
  site.doc("b.zet", "``\ntitle: Home\noutput_path: \"index.html\"\n``\nWelcome\n  home\n");
  BuildOptions options = {};
  std::string target = site.root + "/docs";
  std::string root = site.root + "/";
  options.target_path = str_of(target);
  options.site.site_root = str_of(root);
  options.watch = true;
  std::string site_url = "https://example.org/";
  options.site_url = str_of(site_url);
  int status = -1;
  WatchSession *session = watch_start(&options, WatchPeriods{0, 0}, &status);
  ASSERT_EQ(status, 0);
  Arena *arena = arena_create_sized(GB(1), KB(64));
  const int kRebuilds = 10000;
  std::vector<std::string> maps_after_100;
  u64 resident_after_100 = 0, slabs_after_100 = 0;
  int rebuilt = 0;
  for (int i = 1; i <= kRebuilds; ++i) {
    save(site.root, version(i % 100));
    WatchRebuild rebuild = {};
    for (int tries = 0; tries < 100 && !watch_next(session, arena, &rebuild, clock_us() + 100 * 1000); ++tries) {
    }
    rebuilt += rebuild.documents == 1;
    arena_pop_to(arena, 0);
    if (i % 1000 == 0 || i == 100) {
      std::string page = site.read("html/soak/a.html");
      ASSERT_NE(page.find("The paragraph of version " + std::to_string(i % 100) + ","), std::string::npos) << i;
      ASSERT_NE(site.read("html/soak/feed.xml").find(creation_date(i % 100) + "T00:00:00Z"), std::string::npos) << i;
    }
    if (i == 100) {
      maps_after_100 = mappings();
      resident_after_100 = resident_kb();
      slabs_after_100 = streaming_slab_count();
    }
  }
  std::vector<std::string> maps = mappings();
  u64 resident = resident_kb();
  std::cout << "mappings after 100 rebuilds: " << maps_after_100.size() << ", after " << kRebuilds << ": "
            << maps.size() << "; resident: " << resident_after_100 << " KB, then " << resident << " KB\n";
  EXPECT_EQ(rebuilt, kRebuilds);
  u64 new_slabs = streaming_slab_count() - slabs_after_100;
  // Under AddressSanitizer freed heap blocks wait in its quarantine and its
  // own bookkeeping maps memory, so the process's size says nothing of the
  // session's; the bounds hold in the other builds.
  if (!kAddressSanitizer) {
    EXPECT_LE(maps.size(), maps_after_100.size() + 2 + 3 * new_slabs) << new_mappings(maps_after_100, maps);
    EXPECT_LE(resident, resident_after_100 + 1024 + 4096 * new_slabs);
  }
  watch_end(session);
  arena_release(arena);
}

/*
 * Checks what start-up leaves behind: the main thread's context, the system figures and the named
 * service threads. Threads are counted by name from /proc, and since they name themselves late,
 * both tests first poll until the expected number has appeared. The second test then runs start-up
 * again and compares against that settled picture.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "platform/startup.h"
#include "tests/support/test_support.h"

namespace {

// Thread names as the kernel keeps them (at most 15 bytes).
std::map<std::string, int> thread_names() {
  std::map<std::string, int> names;
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks) return names;
  for (dirent *d = readdir(tasks); d; d = readdir(tasks)) {
    if (d->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + d->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    // Streamers share one name, so the map counts threads per name.
    ++names[name];
  }
  closedir(tasks);
  return names;
}

// The service's threads name themselves as they start, some time after start-up returns.
std::map<std::string, int> names_once_service_threads_started() {
  int streamers = (int)std::max(2u, g_system_info.logical_processors - 1);
  std::map<std::string, int> names = thread_names();
  // Passes once the sum reaches streamers plus one scanner: with 8 processors, 7 + 1. It gives up
  // after about 5 s, leaving the callers' checks to fail.
  for (int wait = 0; wait < 500 && names["[FS] Scanner"] + names["[FS] Streamer #"] <= streamers; ++wait) {
    usleep(10000);
    names = thread_names();
  }
  return names;
}

}  // namespace

// The tests run inside the programs' start-up.
TEST(Startup, MainThreadSystemInfoAndServiceThreads) {
  ThreadContext *context = context_current();
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(is_main_thread());
  EXPECT_EQ(std::string((const char *)context->name, context->name_size), "[Main Thread]");
  EXPECT_GT(g_system_info.page_size, 0u);
  EXPECT_GT(g_system_info.logical_processors, 0u);

  int streamers = (int)std::max(2u, g_system_info.logical_processors - 1);
  std::map<std::string, int> names = names_once_service_threads_started();
  EXPECT_EQ(names["[FS] Streamer #"], streamers);
  EXPECT_EQ(names["[FS] Scanner"], 1);
  EXPECT_EQ(names["[Main Thread]"], 1);
}

TEST(Startup, SecondStartUpChangesNothing) {
  SystemInfo before = g_system_info;
  // Taken only after the names settle, or a late one would look like a change made by the second
  // start-up.
  std::map<std::string, int> threads = names_once_service_threads_started();
  process_startup();
  EXPECT_EQ(g_system_info.page_size, before.page_size);
  EXPECT_EQ(g_system_info.logical_processors, before.logical_processors);
  EXPECT_EQ(thread_names(), threads);
}

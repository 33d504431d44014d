// Test entry: the main thread gets its context and the process-wide services
// come up before any test runs, as in the programs.
#include <gtest/gtest.h>

#include "foundation/arena.h"
#include "platform/memory.h"
#include "platform/threads.h"

#include <unistd.h>

int main(int argc, char **argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_system_info.page_size = memory_page_size();
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  g_system_info.logical_processors = processors > 0 ? (u32)processors : 1;
  thread_pools_init();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

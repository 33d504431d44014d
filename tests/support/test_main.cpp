// Test entry: the tests run inside the same start-up as the programs (main
// thread context, system information, object pools, file streaming service).
#include <gtest/gtest.h>

#include "platform/startup.h"

static int g_argc;
static char **g_argv;
static int run_tests(ArgTable *table) {
  testing::InitGoogleTest(&g_argc, g_argv);
  return RUN_ALL_TESTS();
}

int main(int argc, char **argv) {
  g_argc = argc;
  g_argv = argv;
  return run_main_thread(run_tests, argc, argv);
}

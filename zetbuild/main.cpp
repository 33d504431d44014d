#include <stdio.h>

#include "platform/startup.h"
#include "zetbuild/build_run.h"
#include "zetbuild/serve.h"

static int g_exit_status;

// watch and serve keep running after the run; every other command line is
// one run.
static void zetbuild(ArgTable *table) {
  if (keeps_running(table)) {
    g_exit_status = keep_running(table);
    return;
  }
  build_run(table);
  g_exit_status = build_exit_status();
}

int main(int argc, char **argv) {
  if (args_ask_for_usage(argc, argv)) {
    print_build_usage(string_from_cstring(argv[0]));
    fflush(stdout);
    return 0;
  }
  run_main_thread(zetbuild, argc, argv);
  fflush(stdout);
  return g_exit_status;
}

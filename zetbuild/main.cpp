#include <stdio.h>

#include "platform/startup.h"
#include "zetbuild/build_run.h"
#include "zetbuild/serve.h"
#include "zetbuild/site_settings.h"

static int g_exit_status;

// Inside a site, its settings file adds what the command line leaves out;
// watch and serve keep running after the run; every other command line is
// one run.
static void zetbuild(ArgTable *table) {
  ArenaMark scratch = scratch_begin();
  u64 count = 0;
  const OptionRow *rows = build_option_rows(&count);
  if (!take_site_settings(scratch.arena, table, rows, count)) {
    g_exit_status = 1;
  } else if (keeps_running(table)) {
    g_exit_status = keep_running(table);
  } else {
    build_run(table);
    g_exit_status = build_exit_status();
  }
  scratch_end(scratch);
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

#include <stdio.h>

#include "platform/startup.h"
#include "zetbuild/build_run.h"
#include "zetbuild/serve.h"
#include "zetbuild/site_settings.h"

// Inside a site, its settings file adds what the command line leaves out;
// watch and serve keep running after the run; every other command line is
// one run.
static int zetbuild(ArgTable *table) {
  ArenaMark scratch = scratch_begin();
  u64 count = 0;
  const OptionRow *rows = build_option_rows(&count);
  int status = 1;
  if (take_site_settings(scratch.arena, table, rows, count)) {
    status = keeps_running(table) ? keep_running(table) : build_run(table);
  }
  scratch_end(scratch);
  return status;
}

int main(int argc, char **argv) {
  if (args_ask_for_usage(argc, argv)) {
    print_build_usage(string_from_cstring(argv[0]));
    fflush(stdout);
    return 0;
  }
  int status = run_main_thread(zetbuild, argc, argv);
  fflush(stdout);
  return status;
}

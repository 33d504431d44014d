#include <stdio.h>

#include "platform/startup.h"
#include "zetbuild/build_run.h"
#include "zetbuild/serve.h"

// watch and serve keep running after the run; every other command line is
// one run.
static int zetbuild(ArgTable *table) { return keeps_running(table) ? keep_running(table) : build_run(table); }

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

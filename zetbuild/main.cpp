#include <stdio.h>

#include "platform/startup.h"
#include "zetbuild/build_run.h"

int main(int argc, char **argv) {
  if (args_ask_for_usage(argc, argv)) {
    print_build_usage(string_from_cstring(argv[0]));
    fflush(stdout);
    return 0;
  }
  run_main_thread(build_run, argc, argv);
  fflush(stdout);
  return build_exit_status();
}

/*
 * Prints the usage when asked for it, otherwise runs press_run and returns its status, flushing
 * standard output.
 */
#include <stdio.h>

#include "platform/startup.h"
#include "zetpress/press_options.h"
#include "zetpress/press_run.h"

int main(int argc, char **argv) {
  if (args_ask_for_usage(argc, argv)) {
    print_press_usage(string_from_cstring(argv[0]));
    fflush(stdout);
    return 0;
  }
  int status = run_main_thread(press_run, argc, argv);
  fflush(stdout);
  return status;
}

#include <stdio.h>

#include "platform/startup.h"
#include "zetbuild/build_run.h"

int main(int argc, char **argv) {
  run_main_thread(build_run, argc, argv);
  fflush(stdout);
  return build_exit_status();
}

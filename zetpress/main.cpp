#include <stdio.h>

#include "platform/startup.h"
#include "zetpress/press_run.h"

int main(int argc, char **argv) {
  run_main_thread(press_run, argc, argv);
  fflush(stdout);
  return press_exit_status();
}

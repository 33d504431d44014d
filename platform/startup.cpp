#include "platform/startup.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/memory.h"
#include "platform/streaming.h"
#include "platform/threads.h"

void process_startup(void) {
  if (!is_main_thread() || g_system_info.page_size != 0) return;
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  g_system_info.logical_processors = processors > 0 ? (u32)processors : 1;
  g_system_info.page_size = memory_page_size();
  thread_pools_init();
  // The clock reads CLOCK_MONOTONIC directly and sleeps are already precise
  // to the millisecond: no counter frequency or timer resolution to set.
}

int run_main_thread(ProgramEntry *entry, int argc, char **argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  thread_set_name("[Main Thread]");
  ArgTable table = read_arguments(context->scratch[0], argc, argv);
  process_startup();
  content_table_init();
  streaming_init();
  int status = entry(&table);
  context_release(context);
  return status;
}

String environment_value(const char *name) {
  const char *value = getenv(name);
  return value ? string_from_cstring(value) : String{};
}

/*
 * Installs a main-thread context, runs process startup, then makes the harness arena.
 */
#include "tests/fuzz/fuzz_support.h"

#include "platform/startup.h"

Arena *fuzz_start(void) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  process_startup();
  return arena_create_sized(GB(16), MB(1));
}

#include "zetbuild/build_run.h"

#include "foundation/format.h"
#include "zetbuild/options.h"

static int g_exit_status;

int build_exit_status(void) { return g_exit_status; }

void build_run(ArgTable *table) {
  ArenaMark scratch = scratch_begin();
  BuildOptions options = settle_build_options(scratch.arena, table);
  if (options.aborted) return;
}

// The build run: the whole of a zetbuild run after start-up, on the main
// thread, from the settled options to the summary lines.
#pragma once

#include "foundation/args.h"

void build_run(ArgTable *table);

// 0, or 1 when an output file could not be written.
int build_exit_status(void);

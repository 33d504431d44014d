// Ctrl+C (SIGINT) and SIGTERM as a request to stop, for a program that keeps
// running: once caught, either signal only sets a flag, which the program's
// loop looks at between its steps, so it ends at a point where nothing is
// half written.
#pragma once

#include "foundation/base.h"

// Installs the handlers (once; later calls change nothing).
void stop_signals_catch(void);
// True once either signal arrived after stop_signals_catch.
bool stop_requested(void);

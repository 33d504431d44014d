// Process start-up: the main thread's context, the command line, system
// information, the object pools and the file streaming service, in that
// order, then the program's entry. Worker threads get their contexts from
// run_thread (threads.h).
#pragma once

#include "foundation/args.h"

// A program's entry: its command line in, its exit status out.
typedef int ProgramEntry(ArgTable *table);

// Runs the whole program on the calling (main) thread and returns the
// entry's exit status. The ArgTable and the argument strings live in the
// main thread's first scratch arena until the process ends.
int run_main_thread(ProgramEntry *entry, int argc, char **argv);
// Fills g_system_info and creates the object pools; only on the main thread
// and only once (later calls change nothing).
void process_startup(void);
// The value of an environment setting; empty when it is not set.
String environment_value(const char *name);

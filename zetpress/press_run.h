// The run of zetpress: options, site root, file list and known searches,
// the first pass over the files, then the page loop that writes each page
// once its link checks have finished.
#pragma once

#include "foundation/args.h"

// Returns the exit status: 0, or 1 when a page, stylesheet or index file
// could not be written.
int press_run(ArgTable *table);

// Shared libraries opened while the program runs, for dependencies that
// only some runs need: loading them at start-up would make every run pay.
#pragma once

#include "foundation/strings.h"

struct SharedLibrary {
  void *handle;  // null when the library could not be opened
};

// Opens the library by its file name (searched as the system loader
// searches) or by its path; an invalid library when it cannot be loaded.
SharedLibrary library_open(const char *name);
inline bool library_valid(SharedLibrary library) { return library.handle != 0; }
// The address of a symbol of the library, or null.
void *library_symbol(SharedLibrary library, const char *name);
// Why the last library_open failed, as the system loader says it (empty
// when it says nothing); in the arena.
String library_failure(Arena *arena);

// The folder that holds the running program, ending in a slash, in the
// arena; empty when the system does not say. Libraries of the project's
// own are found from it (see site/code_highlight.h).
String program_folder(Arena *arena);

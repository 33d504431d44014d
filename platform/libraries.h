// Shared libraries opened while the program runs, for dependencies that
// only some runs need: loading them at start-up would make every run pay.
#pragma once

#include "foundation/base.h"

struct SharedLibrary {
  void *handle;  // null when the library could not be opened
};

// Opens the library by its file name (searched as the system loader
// searches); an invalid library when it cannot be loaded.
SharedLibrary library_open(const char *name);
inline bool library_valid(SharedLibrary library) { return library.handle != 0; }
// The address of a symbol of the library, or null.
void *library_symbol(SharedLibrary library, const char *name);

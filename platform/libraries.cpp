#include "platform/libraries.h"

#include <dlfcn.h>

SharedLibrary library_open(const char *name) { return SharedLibrary{dlopen(name, RTLD_NOW | RTLD_LOCAL)}; }

void *library_symbol(SharedLibrary library, const char *name) {
  return library.handle ? dlsym(library.handle, name) : 0;
}

/*
 * Wraps the system loader's calls and finds the running program's folder through /proc.
 */
#include "platform/libraries.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

SharedLibrary library_open(const char *name) { return SharedLibrary{dlopen(name, RTLD_NOW | RTLD_LOCAL)}; }

void *library_symbol(SharedLibrary library, const char *name) {
  return library.handle ? dlsym(library.handle, name) : 0;
}

String library_failure(Arena *arena) {
  // dlerror clears its message as it returns it, so a second call gives empty.
  const char *failure = dlerror();
  return failure ? string_copy(arena, string_from_cstring(failure)) : String{};
}

String program_folder(Arena *arena) {
  char path[PATH_MAX];
  ssize_t size = readlink("/proc/self/exe", path, sizeof(path));
  // readlink cuts silently, so a full buffer counts as failure.
  if (size <= 0 || size >= (ssize_t)sizeof(path)) return String{};
  String whole = {(u8 *)path, (u64)size};
  u64 slash = whole.size;
  while (slash > 0 && whole.data[slash - 1] != '/') slash -= 1;
  return string_copy(arena, String{whole.data, slash});
}

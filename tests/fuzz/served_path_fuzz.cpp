// Request paths of the preview server. Any bytes go through the mapping; a
// path it accepts must be plain names under the served folder (no "." or
// "..", no empty name, no slash, backslash or control byte inside a name,
// no name longer than the limit), and must map to itself when sent again
// fully percent-encoded.
#include "platform/preview_server.h"
#include "tests/fuzz/fuzz_support.h"

static Arena *g_arena;

static void check_names(String relative) {
  u64 start = 0;
  for (u64 i = 0; i <= relative.size; ++i) {
    if (i < relative.size && relative.data[i] != '/') {
      u8 c = relative.data[i];
      FUZZ_REQUIRE(c >= 0x20 && c != 0x7F && c != '\\');
      continue;
    }
    String name = {relative.data + start, i - start};
    FUZZ_REQUIRE(name.size > 0 && name.size <= SERVED_NAME_MAX_SIZE);
    FUZZ_REQUIRE(!string_equal(name, S(".")) && !string_equal(name, S("..")));
    start = i + 1;
  }
}

// "/" and every byte of the path as "%XX" (slashes kept).
static String encoded_target(Arena *arena, ServedPath path) {
  static const char kHex[] = "0123456789ABCDEF";
  u8 *out = PUSH_ARRAY_NO_ZERO(arena, u8, path.relative.size * 3 + 2);
  u64 size = 0;
  out[size++] = '/';
  for (u64 i = 0; i < path.relative.size; ++i) {
    u8 c = path.relative.data[i];
    if (c == '/') {
      out[size++] = c;
      continue;
    }
    out[size++] = '%';
    out[size++] = (u8)kHex[c >> 4];
    out[size++] = (u8)kHex[c & 15];
  }
  if (path.kind == ServedPathFolder && path.relative.size) out[size++] = '/';
  return String{out, size};
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  g_arena = fuzz_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ArenaMark mark = mark_begin(g_arena);
  String target = fuzz_input(data, size);
  ServedPath path = served_path_from_target(g_arena, target);
  if (path.kind == ServedPathRefused) {
    FUZZ_REQUIRE(path.relative.size == 0);
  } else {
    FUZZ_REQUIRE(path.relative.data[path.relative.size] == 0);
    FUZZ_REQUIRE(path.relative.size < size);
    if (path.relative.size) check_names(path.relative);
    String again = encoded_target(g_arena, path);
    ServedPath same = served_path_from_target(g_arena, again);
    // A path whose encoded form is too long is refused; any other maps back.
    if (again.size <= SERVED_PATH_MAX_SIZE) {
      FUZZ_REQUIRE(same.kind == path.kind);
      FUZZ_REQUIRE(string_equal(same.relative, path.relative));
    }
  }
  mark_end(mark);
  return 0;
}

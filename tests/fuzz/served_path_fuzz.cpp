// Request paths of the preview server and the request heads of its gate.
// Any bytes go through the path mapping; a path it accepts must be plain
// names under the served folder (no "." or "..", no empty name, no slash,
// backslash or control byte inside a name, no name longer than the limit),
// hidden exactly when a name begins with ".", and must map to itself when
// sent again fully percent-encoded. The same bytes as the start of a
// connection: a head found malformed or whole stays so as more bytes come;
// a request line around a target without spaces and control bytes is whole,
// one around a target that starts with either is malformed.
#include "foundation/format.h"
#include "platform/preview_server.h"
#include "platform/request_gate.h"
#include "tests/fuzz/fuzz_support.h"

static Arena *g_arena;

static void check_names(String relative, bool hidden) {
  bool dotted = false;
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
    dotted |= name.data[0] == '.';
    start = i + 1;
  }
  FUZZ_REQUIRE(dotted == hidden);
}

static void check_heads(String bytes) {
  RequestHeadState whole = request_head_state(bytes);
  RequestHeadState half = request_head_state(string_prefix(bytes, bytes.size / 2));
  if (half == RequestHeadMalformed) FUZZ_REQUIRE(whole == RequestHeadMalformed);
  if (half == RequestHeadWhole) FUZZ_REQUIRE(whole == RequestHeadWhole);
  if (whole == RequestHeadPartial) FUZZ_REQUIRE(half == RequestHeadPartial);

  ArenaMark mark = mark_begin(g_arena);
  String head = string_format(g_arena, "GET %S HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", bytes);
  bool plain_target = bytes.size > 0;
  for (u64 i = 0; i < bytes.size; ++i) plain_target &= bytes.data[i] > 0x20 && bytes.data[i] != 0x7F;
  RequestHeadState state = request_head_state(head);
  if (plain_target) FUZZ_REQUIRE(state == RequestHeadWhole);
  if (bytes.size == 0 || bytes.data[0] <= 0x20 || bytes.data[0] == 0x7F) FUZZ_REQUIRE(state == RequestHeadMalformed);
  mark_end(mark);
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
    if (path.relative.size) check_names(path.relative, path.kind == ServedPathHidden);
    FUZZ_REQUIRE(path.relative.size || path.kind == ServedPathFolder);
    String again = encoded_target(g_arena, path);
    ServedPath same = served_path_from_target(g_arena, again);
    // A path whose encoded form is too long is refused; any other maps back.
    if (again.size <= SERVED_PATH_MAX_SIZE) {
      FUZZ_REQUIRE(same.kind == path.kind);
      FUZZ_REQUIRE(string_equal(same.relative, path.relative));
    }
  }
  mark_end(mark);
  check_heads(target);
  return 0;
}

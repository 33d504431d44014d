// URLs and response heads. The text before the first line feed and the
// text after it are two URLs, split, tested for remoteness and compared;
// the whole input is a response head. Every piece must view into the text
// it came from, and a URL must be its own target.
#include "foundation/url.h"
#include "tests/fuzz/fuzz_support.h"

static void check_parts(UrlParts parts, String url) {
  FUZZ_REQUIRE(fuzz_view_inside(parts.scheme, url));
  FUZZ_REQUIRE(fuzz_view_inside(parts.host, url));
  FUZZ_REQUIRE(fuzz_view_inside(parts.port_text, url));
  FUZZ_REQUIRE(fuzz_view_inside(parts.path, url));
  FUZZ_REQUIRE(url_same_target(parts, parts));
  if (url_is_remote(parts)) FUZZ_REQUIRE(parts.scheme.size && parts.host.size);
}

static void check_status_line(String head) {
  StatusLine line = parse_status_line(head);
  FUZZ_REQUIRE(fuzz_view_inside(line.version, head));
  FUZZ_REQUIRE(fuzz_view_inside(line.rest, head));
  u32 status = status_class(line.status_code);
  FUZZ_REQUIRE(status <= 5);
  FUZZ_REQUIRE((status == 0) == (line.status_code < 100 || line.status_code > 599));
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  String input = fuzz_input(data, size);
  u64 line_feed = string_find(input, S("\n"), 0, 0);
  String first = string_prefix(input, line_feed);
  String second = line_feed < input.size ? string_skip(input, line_feed + 1) : String{};
  UrlParts a = url_parts(first), b = url_parts(second);
  check_parts(a, first);
  check_parts(b, second);
  FUZZ_REQUIRE(url_same_target(a, b) == url_same_target(b, a));
  check_status_line(input);
  return 0;
}

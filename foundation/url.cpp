/*
 * Cuts URLs and the first line of an HTTP response into pieces that point into the given text,
 * without allocating. url_parts yields the pieces that url_is_remote and url_same_target then
 * judge. Searches that find nothing give the text's size, so a missing delimiter simply extends a
 * piece to the end.
 */
#include "foundation/url.h"

// The value of the digits at the start of the text, 0 when there are none or
// when they exceed u32.
static u32 leading_decimal(String s) {
  u64 value = 0;
  for (u64 i = 0; i < s.size && char_is_digit(s.data[i]); ++i) {
    value = value * 10 + (s.data[i] - '0');
    // Testing after each digit keeps value far below the u64 limit, however many digits follow.
    if (value > 0xFFFFFFFFull) return 0;
  }
  return (u32)value;
}

// Callers looking for a single byte pass it twice.
static u64 find_byte_from(String s, u64 start, u8 a, u8 b) {
  for (u64 i = start; i < s.size; ++i) {
    if (s.data[i] == a || s.data[i] == b) return i;
  }
  return s.size;
}

UrlParts url_parts(String url) {
  UrlParts parts = {};
  // "h:80/p/" loses its last slash here, then gives host "h", port text "80", path "/p" and an
  // empty scheme.
  if (url.size && char_is_slash(url.data[url.size - 1])) url.size -= 1;
  u64 separator = string_find(url, S("://"), 0, 0);
  u64 host_start = 0;
  if (separator < url.size) {
    parts.scheme = string_prefix(url, separator + 3);
    host_start = separator + 3;
  }
  u64 host_end = find_byte_from(url, host_start, ':', '/');
  parts.host = substring(url, IndexRange{host_start, host_end});
  if (host_end < url.size && url.data[host_end] == ':') {
    u64 port_end = find_byte_from(url, host_end + 1, '/', '/');
    parts.port_text = substring(url, IndexRange{host_end + 1, port_end});
  }
  u64 path_start = find_byte_from(url, host_start, '/', '/');
  parts.path = string_skip(url, path_start);
  return parts;
}

bool url_is_remote(UrlParts parts) {
  return parts.scheme.size && parts.host.size && string_find(parts.host, S("."), 0, 0) < parts.host.size;
}

static String host_without_www(String host) {
  u64 www = string_find(host, S("www."), 0, 0);
  return www < host.size ? string_skip(host, www + 4) : host;
}

// Ports compare as text, so a URL that spells out its scheme's default port differs from one that
// omits it.
bool url_same_target(UrlParts a, UrlParts b) {
  return string_equal(a.port_text, b.port_text) && string_equal(host_without_www(a.host), host_without_www(b.host)) &&
         string_equal(a.scheme, b.scheme) && string_equal(a.path, b.path);
}

StatusLine parse_status_line(String head) {
  StatusLine line = {};
  head = trim_leading(head);
  if (head.size == 0) return line;
  u64 line_end = string_find(head, S("\r\n"), 0, 0);
  String first = string_prefix(head, line_end);
  if (line_end < head.size) line.rest = string_skip(head, line_end + 2);
  u64 first_space = string_find(first, S(" "), 0, 0);
  u64 http = string_find(first, S("HTTP/"), 0, 0);
  // "HTTP/" counts only before the first space, which also keeps the range in order: "HTTP/1.1 200
  // OK" gives "1.1".
  if (http < first_space) line.version = substring(first, IndexRange{http + 5, first_space});
  if (first_space < first.size) {
    // With no text after the code, the piece runs to the end of the line.
    u64 second_space = string_find(first, S(" "), first_space + 1, 0);
    String code = substring(first, IndexRange{first_space + 1, second_space});
    line.status_code = leading_decimal(code);
  }
  return line;
}

u32 status_class(u32 status_code) {
  if (status_code < 100 || status_code > 599) return 0;
  return status_code / 100;
}

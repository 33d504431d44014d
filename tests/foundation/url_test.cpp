/*
 * Checks how a URL is cut into scheme, host, port and path, and how the resulting UrlParts decide
 * whether a link is remote or two links share a target. It also checks the reading of an HTTP
 * status line and the grouping of status codes. Most tests run a table of cases and print the
 * input on failure, so a new rule usually needs just a new row.
 */
#include <gtest/gtest.h>

#include "foundation/url.h"
#include "tests/support/test_support.h"

namespace {

// The expected scheme keeps its "://", while the port is bare text without the colon.
struct PartsCase {
  const char *url;
  const char *scheme;
  const char *host;
  const char *port;
  const char *path;
};

const PartsCase kPartsCases[] = {
    {"https://www.site.test/a/b/", "https://", "www.site.test", "", "/a/b"},
    {"https://site.test:8443/a", "https://", "site.test", "8443", "/a"},
    {"https://site.test/w:x", "https://", "site.test", "", "/w:x"},
    {"site.test/x", "", "site.test", "", "/x"},
    {"https://site.test", "https://", "site.test", "", ""},
    {"https://site.test:99", "https://", "site.test", "99", ""},
    {"https://", "", "https", "", "/"},
    {"https:///x", "https://", "", "", "/x"},
    {"", "", "", "", ""},
    {"/", "", "", "", ""},
    {"https://h.test\\", "https://", "h.test", "", ""},
};

TEST(UrlParts, SplitsIntoSchemeHostPortAndPath) {
  for (const PartsCase &c : kPartsCases) {
    UrlParts parts = url_parts(string_from_cstring(c.url));
    EXPECT_EQ(std_of(parts.scheme), c.scheme) << c.url;
    EXPECT_EQ(std_of(parts.host), c.host) << c.url;
    EXPECT_EQ(std_of(parts.port_text), c.port) << c.url;
    EXPECT_EQ(std_of(parts.path), c.path) << c.url;
  }
}

TEST(UrlParts, RemoteNeedsSchemeAndDottedHost) {
  struct Case {
    const char *url;
    bool remote;
  } cases[] = {
      {"https://site.test/x", true},  {"site.test/x", false},   {"https://localhost/x", false},
      {"http://127.0.0.1:80/", true}, {"file:///C:/x", false}, {"https://", false},
  };
  for (const Case &c : cases) EXPECT_EQ(url_is_remote(url_parts(string_from_cstring(c.url))), c.remote) << c.url;
}

TEST(UrlParts, SameTargetIgnoresWwwAndTrailingSlashOnly) {
  // Scheme, path case and port text all count: an explicit 443 differs from no port, even under
  // https.
  struct Case {
    const char *a;
    const char *b;
    bool same;
  } cases[] = {
      {"https://site.test/a", "https://www.site.test/a/", true},
      {"https://site.test/a/", "https://www.site.test/a", true},
      {"https://site.test/a", "http://site.test/a", false},
      {"https://site.test/a", "https://site.test/A", false},
      {"https://site.test/a", "https://site.test:443/a", false},
      {"https://127.0.0.1:5/a", "https://127.0.0.2:5/a", false},
      {"", "", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(url_same_target(url_parts(string_from_cstring(c.a)), url_parts(string_from_cstring(c.b))), c.same)
        << c.a << " vs " << c.b;
  }
}

TEST(StatusLine, ReadsCodeVersionAndRest) {
  // The rest begins after the status line's own line break and keeps the breaks of the header
  // lines.
  StatusLine line = parse_status_line(S("HTTP/1.1 404 Not Found\r\nServer: x\r\n"));
  EXPECT_EQ(line.status_code, 404u);
  EXPECT_EQ(std_of(line.version), "1.1");
  EXPECT_EQ(std_of(line.rest), "Server: x\r\n");

  // Leading blanks and line breaks are skipped, and a code may end the input. A code that is
  // absent, not numeric or too large gives 0.
  struct Case {
    const char *head;
    u32 code;
  } cases[] = {
      {"", 0},
      {"  \r\n HTTP/2 200 \r\n", 200},
      {"HTTP/1.1 200", 200},
      {"HTTP/1.1", 0},
      {"HTTP/1.1 abc OK", 0},
      {"HTTP/1.1 99999999999999999999 OK", 0},
      {"garbage", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(parse_status_line(string_from_cstring(c.head)).status_code, c.code) << c.head;
}

TEST(StatusLine, ClassesByHundreds) {
  // The class is the code divided by 100 for 100 to 599, and 0 outside that range.
  struct Case {
    u32 code;
    u32 klass;
  } cases[] = {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {301, 3}, {404, 4}, {599, 5}, {600, 0}};
  for (const Case &c : cases) EXPECT_EQ(status_class(c.code), c.klass) << c.code;
}

TEST(UrlParts, OddInputNeverBreaks) {
  std::string long_url = "https://" + std::string(10240, 'a') + ".test:" + std::string(50, '9') + "/x";
  // The array holds a zero byte, so the string is built with an explicit length; sizeof less 1
  // leaves out only the closing terminator.
  const char raw[] = "https://a\x01\x7f\x00 b.test/\r\n x";
  std::string control(raw, sizeof raw - 1);
  for (const std::string &url : {long_url, control, std::string(":::"), std::string("://"), std::string("\\")}) {
    UrlParts parts = url_parts(str_of(url));
    // The parts do not overlap, so their sizes together cannot exceed the input.
    EXPECT_LE(parts.host.size + parts.scheme.size + parts.path.size, url.size());
    parse_status_line(str_of(url));
  }
}

}  // namespace

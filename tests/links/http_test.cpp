// Requests against the local test server (loopback only) and the service's
// workers end to end. The unresolvable name fails in the resolver.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "links/consent.h"
#include "links/http_client.h"
#include "links/link_report.h"
#include "links/url_checks.h"
#include "platform/threads.h"
#include "tests/support/route_server.h"
#include "tests/support/test_support.h"

namespace {

// GTEST_FAIL returns from the enclosing function, so this belongs directly in a test body; inside
// a helper it would end only the helper. The loop wrapper makes it one statement that takes a
// semicolon.
#define REQUIRE_SERVER()                                                  \
  do {                                                                    \
    if (!route_server()) GTEST_FAIL() << "test server did not start"; \
  } while (0)

// The scheme is https whatever the port speaks. The failure tests rely on this to send a TLS
// request to the plain HTTP port.
std::string port_url(int port, const std::string &path) {
  return "https://127.0.0.1:" + std::to_string(port) + path;
}

// Holds its own copies of the text, so a test can read them after the request's arena has been
// released.
struct Response {
  RequestResult result;
  RequestOptions options;
  std::string head, body, final_url;
  u32 code;
};

// Works on its own copy of the options. http_request gets a pointer to it and fills in defaults
// there, which is why the copy is handed back in the response.
Response request(const std::string &url, RequestOptions options = {}, const std::string &body = "") {
  ArenaMark scratch = scratch_begin();
  Response r = {};
  r.result = http_request(scratch.arena, str_of(url), str_of(body), &options);
  r.options = options;
  r.head = std_of(r.result.head);
  r.body = std_of(r.result.body);
  r.final_url = std_of(r.result.final_url);
  r.code = parse_status_line(r.result.head).status_code;
  scratch_end(scratch);
  // These strings pointed into the arena that has just ended, so they are blanked and only the
  // copies can be used. The failure and elapsed fields are plain values and stay valid.
  r.result.head = r.result.body = r.result.final_url = String{};
  return r;
}

RequestOptions reading_body() {
  RequestOptions options = {};
  options.read_body = 1;
  return options;
}

// Splits at newlines only; a carriage return stays on its line. The loop also runs when start
// equals the size, so text ending in a newline gives a last empty line and empty text gives one
// empty line. The result therefore has at least one element, and taking the first is fine.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Compares whole lines, so a header with extra characters after the expected value does not match.
bool has_line(const std::string &text, const std::string &line) {
  for (const std::string &l : lines_of(text)) {
    if (l == line) return true;
  }
  return false;
}

//------------------------------------------------------------------------------
// Single requests

TEST(HttpRequest, AnswerHeadBodyAndFinalUrl) {
  REQUIRE_SERVER();
  Response r = request(https_url("/ok"), reading_body());
  EXPECT_EQ(r.result.failure, 0u);
  EXPECT_EQ(r.code, 200u);
  EXPECT_EQ(r.head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.head;
  EXPECT_NE(r.head.find("\r\nX-Test: 1\r\n"), std::string::npos) << r.head;
  // The head is handed over without the blank line that separates it from the body.
  EXPECT_NE(r.head.substr(r.head.size() - 4), "\r\n\r\n");
  EXPECT_EQ(r.body, "ok body");
  EXPECT_EQ(r.final_url, https_url("/ok"));

  // Without read_body the request still succeeds with its status, but the body stays empty.
  Response unread = request(https_url("/ok"));
  EXPECT_EQ(unread.code, 200u);
  EXPECT_EQ(unread.result.failure, 0u);
  EXPECT_EQ(unread.body, "");
}

TEST(HttpRequest, DefaultsAndHeaderBlock) {
  REQUIRE_SERVER();
  RequestOptions options = {};
  options.method = MethodPost;
  // The block mixes three cases: a Host line that must be dropped, an empty line that must not cut
  // off the headers after it, and a last line without a line break.
  options.extra_headers = S("Host: not.sent\r\nX-One: 1\r\n\r\nX-Two: 2");
  Response r = request(https_url("/record/defaults"), options, "a=b");
  EXPECT_EQ(std_of(r.options.user_agent), HTTP_DEFAULT_USER_AGENT);
  EXPECT_EQ(std_of(r.options.accept), "*/*");
  std::string seen = recorded_request("defaults");
  EXPECT_TRUE(has_line(seen, "User-Agent: " HTTP_DEFAULT_USER_AGENT)) << seen;
  EXPECT_TRUE(has_line(seen, "Accept: */*")) << seen;
  EXPECT_TRUE(has_line(seen, "X-One: 1")) << seen;
  EXPECT_TRUE(has_line(seen, "X-Two: 2")) << seen;
  EXPECT_EQ(seen.find("not.sent"), std::string::npos) << seen;
  // A body alone does not bring a Content-Type; it is sent when the options name one, as the
  // second request shows.
  EXPECT_EQ(seen.find("Content-Type"), std::string::npos) << seen;
  EXPECT_LT(seen.find("X-One"), seen.find("X-Two"));
  // The recording ends with the request body, so its last three bytes are the form text.
  EXPECT_EQ(seen.substr(seen.size() - 3), "a=b");

  RequestOptions typed = {};
  typed.method = MethodPut;
  typed.content_type = S("text/plain");
  typed.user_agent = S("probe/1");
  request(https_url("/record/typed"), typed, "x");
  std::string put = recorded_request("typed");
  EXPECT_TRUE(has_line(put, "Content-Type: text/plain")) << put;
  EXPECT_TRUE(has_line(put, "User-Agent: probe/1")) << put;
}

TEST(HttpRequest, EveryMethodSendsItsVerb) {
  REQUIRE_SERVER();
  const char *verbs[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};
  // Methods 0 to 8 index the verb table, so the order of the table must match the method values.
  // The tenth pass sends 99, a value outside the table, and expects GET; the checks on 9 also keep
  // the table from being read past its end.
  for (u32 method = 0; method < 10; ++method) {
    // Each pass records under its own name, so it cannot read the request of an earlier pass.
    std::string name = "method" + std::to_string(method);
    RequestOptions options = {};
    options.method = method == 9 ? 99 : method;
    Response r = request(https_url("/record/" + name), options);
    std::string expected = std::string(method == 9 ? "GET" : verbs[method]) + " /record/" + name + " HTTP/1.1";
    EXPECT_EQ(lines_of(recorded_request(name))[0], expected);
    EXPECT_EQ(r.code, 200u) << expected;
  }
}

TEST(HttpRequest, RedirectPolicy) {
  REQUIRE_SERVER();
  RequestOptions exact = {};
  // With exact set, the first answer is returned as it is: status 301 and the address that was
  // asked for. The same address without it leads on to another host and that host's 503.
  exact.exact = 1;
  Response held = request(https_url("/moved-away"), exact);
  EXPECT_EQ(held.code, 301u);
  EXPECT_EQ(held.final_url, https_url("/moved-away"));

  Response followed = request(https_url("/moved-away"));
  EXPECT_EQ(followed.code, 503u);
  EXPECT_EQ(followed.final_url, "https://127.0.0.2:" + std::to_string(route_server()->https_port) + "/unavailable");

  Response relative = request(https_url("/hop"));
  EXPECT_EQ(relative.code, 200u);
  EXPECT_EQ(relative.final_url, https_url("/ok"));

  // The address is requested as written, trailing slash included.
  EXPECT_EQ(request(https_url("/trail/")).code, 200u);

  // A redirect to a server that does not answer leaves no head behind.
  Response lost = request(https_url("/to-refused"));
  EXPECT_EQ(lost.result.failure, (u32)FailureProtocol);
  EXPECT_EQ(lost.head, "");
  // The final address is the one that failed to answer, not the one first requested.
  EXPECT_EQ(lost.final_url, port_url(route_server()->refused_port, "/"));

  // Never from https down to http.
  Response downgrade = request(https_url("/to-http"));
  EXPECT_EQ(downgrade.code, 301u);
  // The refused step leaves the redirect itself as the answer, so the head and status are still
  // there although exact is not set.
  EXPECT_EQ(downgrade.final_url, https_url("/to-http"));

  // A plain http address is requested over plain HTTP.
  Response plain = request(http_url("/ok"));
  EXPECT_EQ(plain.code, 200u);
  EXPECT_EQ(plain.result.failure, 0u);
}

TEST(HttpRequest, FailureKinds) {
  REQUIRE_SERVER();
  const RouteServer *server = route_server();
  struct Case {
    std::string url;
    // Any listed kind is accepted. Speaking TLS to a plain HTTP port may be reported as either of
    // two failures.
    std::vector<u32> kinds;
  } cases[] = {
      {"https://nonexistent.invalid/x", {FailureResolve}},
      {port_url(server->refused_port, "/"), {FailureProtocol}},
      {port_url(server->http_port, "/ok"), {FailureSecure, FailureProtocol}},
      {https_url("/never"), {FailureTimeout}},
      {port_url(server->hold_port, "/"), {FailureTimeout}},
  };
  for (const Case &c : cases) {
    Response r = request(c.url);
    EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), r.result.failure), c.kinds.end())
        << c.url << " gave " << r.result.failure;
    EXPECT_EQ(r.head, "") << c.url;
    // The status is parsed from the head, so an empty head gives 0.
    EXPECT_EQ(r.code, 0u);
  }
  EXPECT_EQ(std_of(failure_text(FailureNone)), "");
  EXPECT_EQ(std_of(failure_text(FailureSecure)), "couldn't connect (HTTPS protocol)");
  // A resolver failure has no text, just like no failure and an unknown value, so an empty text
  // does not mean that the request succeeded.
  EXPECT_EQ(std_of(failure_text(FailureResolve)), "");
  EXPECT_EQ(std_of(failure_text(FailureProtocol)), "wrong protocol used");
  EXPECT_EQ(std_of(failure_text(FailureTimeout)), "timed out");
  EXPECT_EQ(std_of(failure_text(77)), "");
}

TEST(HttpRequest, MalformedUrlsFailWithoutBreaking) {
  REQUIRE_SERVER();
  std::string long_host = "https://" + std::string(10240, 'h') + ".invalid/";
  // The last entry passes its length of 17 because it contains a zero byte; built without it, the
  // string would end after the first letter of the host.
  const std::string never_sent[] = {
      "https:///x", "", "https://127.0.0.1:abc/", "https://127.0.0.1:99999/",
      std::string("https://a b.test/"), std::string("https://a\x01.test/"), std::string("https://a\0b.test/", 17),
  };
  for (const std::string &url : never_sent) {
    Response r = request(url);
    EXPECT_EQ(r.code, 0u) << url;
    // An elapsed time of zero shows that these addresses are turned down before any exchange is
    // timed.
    EXPECT_EQ(r.result.elapsed, 0u) << url;
  }
  // Kept out of the list above because only the missing status is checked here, not the elapsed
  // time.
  EXPECT_EQ(request(long_host).code, 0u);
  // Odd bytes in a path are escaped and reach the server.
  EXPECT_EQ(request(https_url("/a b\x01\xc3\xa9")).code, 404u);
  EXPECT_EQ(request(https_url("/" + std::string(10240, 'p'))).code, 404u);
}

//------------------------------------------------------------------------------
// The service: consent flow, cookies, worker checks

const RouteServer *started_service() {
  // The static initializer runs once per process, on first use, so the service is started a single
  // time however many tests ask for it. If the server did not come up, the null result is kept and
  // the service is not started.
  static const RouteServer *server = [] {
    const RouteServer *s = route_server();
    if (s) {
      // Has to be set before the start call to have a say in the number of workers.
      g_system_info.logical_processors = 4;  // three workers
      url_checks_start();
    }
    return s;
  }();
  return server;
}

#define REQUIRE_SERVICE()                                                 \
  do {                                                                    \
    if (!started_service()) GTEST_FAIL() << "test server did not start"; \
  } while (0)

TEST(Consent, PostsTheFormWithItsHeadersInOrder) {
  REQUIRE_SERVICE();
  // Reachability follows from the consent request being answered; the recording read below comes
  // from that same request.
  EXPECT_TRUE(url_checks_network_reachable());
  std::string origin = "https://127.0.0.1:" + std::to_string(started_service()->https_port);
  std::vector<std::string> lines = lines_of(recorded_request("consent"));
  std::vector<std::string> headers;
  std::string host;
  // Starts after the request line. The loop stops on the empty line that ends the headers, so i
  // marks that line afterwards and the form is at i + 1.
  size_t i = 1;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    // Host is set aside and checked by itself, and Content-Length is skipped, so the position of
    // these two does not affect the ordered comparison.
    if (lines[i].rfind("Host: ", 0) == 0) host = lines[i];
    else if (lines[i].rfind("Content-Length: ", 0) != 0) headers.push_back(lines[i]);
  }
  EXPECT_EQ(lines[0], "POST /save HTTP/1.1");
  EXPECT_EQ(host, "Host: 127.0.0.1:" + std::to_string(started_service()->https_port));
  std::vector<std::string> expected = {
      "User-Agent: Mozilla/5.0 (Windows NT 10.0; rv:109.0) Gecko/20100101 Firefox/115.0",
      "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8",
      "Accept-Language: en-US,en;q=0.5",
      "Accept-Encoding: identity",
      "Referer: " + origin + "/",
      "Content-Type: application/x-www-form-urlencoded",
      "Origin: " + origin,
      "DNT: 1",
      "Sec-GPC: 1",
      "Connection: keep-alive",
      "Upgrade-Insecure-Requests: 1",
      "Sec-Fetch-Dest: document",
      "Sec-Fetch-Mode: navigate",
      "Sec-Fetch-Site: none",
      "Sec-Fetch-User: ?1",
      "Priority: u=0, i",
      "Pragma: no-cache",
      "Cache-Control: no-cache",
      "TE: trailers",
  };
  // Compares the full list, so an added, missing or moved header fails the test.
  EXPECT_EQ(headers, expected);
  ASSERT_LT(i + 1, lines.size());
  EXPECT_EQ(lines[i + 1],
            "gl=FR&m=0&app=0&pc=yt&continue=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DjNQXAC9IVRw%26cbrd%3D1%26cbrd%3D1"
            "&x=6&bl=boq_identityfrontenduiserver_20240910.08_p1&hl=en&src=1&cm=2&set_eom=true");
}

TEST(Consent, AnswerCookieGoesWithLaterRequests) {
  REQUIRE_SERVICE();
  // Nothing here sets a cookie: it comes from the answer to the consent request, so the service
  // must have started first. It shows that cookies are shared between the service and direct
  // requests.
  request(https_url("/record/cookie"));
  EXPECT_TRUE(has_line(recorded_request("cookie"), "Cookie: CONSENT=YES+test")) << recorded_request("cookie");
}

TEST(Consent, HeaderBlockNamesTheEndpoint) {
  ArenaMark scratch = scratch_begin();
  String block = consent_header_block(scratch.arena, S("https://consent.site.test/save"));
  std::vector<std::string> lines;
  for (const std::string &line : lines_of(std_of(block))) lines.push_back(line);
  // A line break after the last header would make lines_of return a nineteenth, empty line. The
  // last header accordingly has no carriage return, while the earlier ones checked here do.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "Host: consent.site.test\r");
  EXPECT_EQ(lines[3], "Referer: https://consent.site.test/\r");
  EXPECT_EQ(lines[5], "Origin: https://consent.site.test\r");
  EXPECT_EQ(lines[17], "TE: trailers");
  // Letters, digits, hyphen, underscore, dot and tilde pass through; the other bytes become a
  // percent sign and two uppercase hex digits, so a space turns into %20.
  EXPECT_EQ(std_of(percent_encode(scratch.arena, S("a-z_0.9~ /?=&%"))), "a-z_0.9~%20%2F%3F%3D%26%25");
  scratch_end(scratch);
}

// A report entry copied out of the arena. The path inside location is blank, since the map key
// carries it.
struct ReportedLine {
  u32 kind;
  u32 failure;
  u64 elapsed;
  std::string url;
  LinkLocation location;
};

// The report's entries by the path of their location.
std::map<std::string, ReportedLine> report_by_location() {
  std::map<std::string, ReportedLine> found;
  ArenaMark scratch = scratch_begin();
  // Walks a snapshot instead of the report that the workers write to.
  LinkReport copy = link_report_snapshot(scratch.arena, url_checks_report());
  for (LinkReportEntry *entry = copy.first; entry; entry = entry->next) {
    ReportedLine line = {entry->kind, entry->failure, entry->elapsed, std_of(entry->url), entry->location};
    // The path would point into the arena released below, so it is cleared and kept only as the
    // key.
    line.location.path = String{};
    // A later entry with the same path replaces the earlier one, so submissions that are to be
    // looked up need paths of their own.
    found[std_of(entry->location.path)] = line;
  }
  scratch_end(scratch);
  return found;
}

// Stand-ins for a program's document and link records.
int g_document, g_node;

// Column 2 and offset 3 are fixed values for the tests to find again in the report. Callers may
// pass temporary strings, as the path "again" does, so the service has to hold its own copy by the
// time this returns.
bool submit(const std::string &url, const std::string &path, u64 line = 1) {
  LinkLocation location = {str_of(path), line, 2, 3, &g_document, &g_node};
  return url_check_submit(UrlCheck{str_of(url), location, 0}, DEADLINE_NONE);
}

TEST(HttpService, WorkersClassifyAndReportBrokenLinks) {
  REQUIRE_SERVICE();
  const RouteServer *server = started_service();
  struct Case {
    std::string path;
    std::string url;
    u32 kind;  // 0: no entry
    std::vector<u32> failures;  // any of these
    bool timed;  // a measurable time is reported
  } cases[] = {
      {"ok", https_url("/ok"), 0, {}, false},
      {"plain", http_url("/ok"), 0, {}, false},
      {"missing", https_url("/missing"), 3, {FailureNone}, true},
      {"away", https_url("/moved-away"), 2, {FailureNone}, true},
      {"down", https_url("/to-http"), 4, {FailureNone}, true},
      {"busy", https_url("/unavailable"), 4, {FailureNone}, true},
      {"never", https_url("/never"), 3, {FailureTimeout}, false},
      {"refused", port_url(server->refused_port, "/"), 3, {FailureProtocol}, false},
      {"notls", port_url(server->http_port, "/"), 3, {FailureProtocol, FailureSecure}, false},
      {"noname", "https://nonexistent.invalid/x", 3, {FailureResolve, FailureNone}, false},
  };
  // Everything is queued before the wait, so the workers handle the rows side by side and in no
  // fixed order. The line number is the row index plus one, which ties each entry to its row.
  for (u64 i = 0; i < sizeof cases / sizeof cases[0]; ++i) ASSERT_TRUE(submit(cases[i].url, cases[i].path, i + 1));
  // The deadline is a point in time, not a duration: now plus 30,000,000 microseconds, or 30
  // seconds. It must leave room for the row that runs into the request timeout. The report is read
  // only after this, when no entry is still to come.
  ASSERT_TRUE(url_checks_wait(clock_us() + 30 * 1000000ull));
  EXPECT_EQ(url_checks_in_flight(), 0u);
  std::map<std::string, ReportedLine> report = report_by_location();
  for (u64 i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case &c = cases[i];
    auto found = report.find(c.path);
    // Working links leave no entry, so for these rows absence is the result to check.
    if (c.kind == 0) {
      EXPECT_EQ(found, report.end()) << c.path << ": " << found->second.url;
      continue;
    }
    ASSERT_NE(found, report.end()) << c.path;
    const ReportedLine &line = found->second;
    EXPECT_EQ(line.kind, c.kind) << c.path;
    // The submitted address is reported, also for the redirect row, where a followed request would
    // end on another host.
    EXPECT_EQ(line.url, c.url) << c.path;
    // The location comes back as it was submitted, the program's own
    // records included.
    EXPECT_EQ(line.location.line, i + 1) << c.path;
    EXPECT_EQ(line.location.column, 2u);
    EXPECT_EQ(line.location.offset, 3u);
    EXPECT_EQ(line.location.document, &g_document);
    EXPECT_EQ(line.location.node, &g_node);
    EXPECT_NE(std::find(c.failures.begin(), c.failures.end(), line.failure), c.failures.end())
        << c.path << ": failure " << line.failure;
    // Rows that got an answer must show a time above zero; for the others the value is left open.
    if (c.timed) EXPECT_GT(line.elapsed, 0u) << c.path;
  }
}

// The answer is two numbers: how many requests the busy path of that name has received, and the
// most that were open at once.
std::string server_stats(const std::string &name) {
  return request(https_url("/stats/" + name), reading_body()).body;
}

TEST(HttpService, OneWorkerPerUrlAndRequestedAgainLater) {
  REQUIRE_SERVICE();
  std::string url = https_url("/busy/same");
  // Several workers are free to take these, so a peak of 1 shows that requests for one address do
  // not overlap.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(submit(url, "same" + std::to_string(i)));
  ASSERT_TRUE(url_checks_wait(clock_us() + 30 * 1000000ull));
  int total = 0, peak = 0;
  ASSERT_EQ(sscanf(server_stats("same").c_str(), "%d %d", &total, &peak), 2);
  EXPECT_EQ(peak, 1);
  // How many requests three quick submissions turn into is left open, so only a lower bound is
  // checked.
  EXPECT_GE(total, 1);

  // Nothing is in flight after the wait, so this submission must cause exactly one more request: a
  // total of 1 would become 2.
  ASSERT_TRUE(submit(url, "again", 7));
  ASSERT_TRUE(url_checks_wait(clock_us() + 30 * 1000000ull));
  int total_after = 0;
  ASSERT_EQ(sscanf(server_stats("same").c_str(), "%d %d", &total_after, &peak), 2);
  EXPECT_EQ(total_after, total + 1);
  EXPECT_EQ(peak, 1);

  // Each finished request of the URL is reported with its own location.
  std::map<std::string, ReportedLine> report = report_by_location();
  EXPECT_EQ(report.count("again"), 1u);
  ArenaMark scratch = scratch_begin();
  UrlLookup entry = url_lookup(url_checks_table(), scratch.arena, str_of(url));
  EXPECT_TRUE(entry.found);
  EXPECT_EQ(entry.finished, (u64)total_after);
  EXPECT_EQ(entry.status_code, 500u);
  EXPECT_EQ(std_of(entry.location.path), "again");
  EXPECT_EQ(entry.location.line, 7u);
  scratch_end(scratch);
}

}  // namespace

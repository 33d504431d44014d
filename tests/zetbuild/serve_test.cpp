// zetbuild serve end to end: the program runs on a fixture site in the
// background and the test is its clients, as a browser and as anything else
// on the machine that can reach the port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/preview_server.h"
#include "platform/threads.h"
#include "tests/support/fixture_site.h"
#include "tests/support/http_client.h"

namespace {

const char kQuiet[] = "ZET_WATCH_QUIET_MS=200";

std::string doc_text(const std::string &title, const std::string &output, const std::string &paragraph) {
  return "``\ntitle: " + title + "\noutput_path: \"" + output + "\"\n``\nHeading\n  " + paragraph + "\n";
}

FixtureFiles serve_fixture_files() {
  return FixtureFiles{"<head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/extra.css\"></head>\n",
                      "<nav><ul><li><a href=\"/\">Home</a></li></ul></nav>\n", "body{color:#111;}"};
}

HttpReply get_with_host(u16 port, const std::string &target, const std::string &host) {
  return http_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
}

// Milliseconds until the server closes the connection, reading whatever
// comes; the bytes in *got.
u64 ms_until_closed(int fd, std::string *got) {
  u64 start = clock_us();
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) got->append(buffer, (size_t)n);
  return (clock_us() - start) / 1000;
}

// An IPv4 address of this machine that is not a loopback one; empty when it
// has none.
std::string own_outside_address() {
  ifaddrs *first = 0;
  std::string found;
  if (getifaddrs(&first) != 0) return found;
  for (ifaddrs *entry = first; entry && found.empty(); entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    in_addr address = ((sockaddr_in *)entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    found = inet_ntop(AF_INET, &address, text, sizeof text);
  }
  freeifaddrs(first);
  return found;
}

// Markers of files that must never reach a client.
const char *const kSecrets[] = {"OUTSIDE-SECRET", "DOT-SECRET"};

// A site with pages, a 404 page, files beside html/ and hidden files in it,
// and links that lead out of it.
struct HostileSite {
  FixtureSite site{"serve-hostile", serve_fixture_files()};
  HostileSite() {
    site.doc("a.zet", doc_text("A", "blog/a.html", "first"));
    site.doc("note.zet", doc_text("Note", "notes/first-note.html", "a note"));
    site.doc("missing.zet", doc_text("Not here", "404.html", "NOT-HERE-PAGE"));
    site.write("secret.txt", "OUTSIDE-SECRET beside html/");
    site.write("html/.zetbuild-manifest", "zetbuild manifest 1\nDOT-SECRET manifest\n");
    site.write("html/.index.html.zet-tmp", "DOT-SECRET temporary");
    site.write("html/.git/config", "[remote] DOT-SECRET git");
    site.write("html/.hidden", "DOT-SECRET hidden");
    site.write("html/.well-known/security.txt", "DOT-SECRET well-known");
    site.write("html/blog/.draft.html", "DOT-SECRET draft");
    symlink("../secret.txt", (site.root + "/html/out-link.txt").c_str());
    symlink("..", (site.root + "/html/up").c_str());
  }
};

bool holds_a_secret(const std::string &bytes) {
  for (const char *secret : kSecrets) {
    if (bytes.find(secret) != std::string::npos) return true;
  }
  return false;
}

// Raises this process's limit of open descriptors as far as it goes; the
// limit now.
u64 raise_own_descriptor_limit() {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

}  // namespace

// serve: a deploy-mode run served with the live-reload script, an event
// stream that names the pages a rebuild wrote and then the errors of a
// rebuild that had some (kept for streams that open later) until a clean
// one; Ctrl+C stops it with exit status 0.
TEST(Serve, ServesTheSiteAndAnnouncesRebuilds) {
  FixtureSite site("serve", serve_fixture_files());
  site.doc("a.zet", doc_text("A", "blog/a.html", "first"));
  BackgroundRun serve(site, "serve port=0", kQuiet);
  ASSERT_TRUE(serve.started()) << serve.output();
  u16 port = serve.port();
  ASSERT_NE(port, 0) << serve.output();
  EXPECT_EQ(serve.output().find("mode: local"), std::string::npos) << "deploy mode:\n" << serve.output();

  HttpReply page = http_exchange(port, http_request("GET", "/blog/a.html"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("first"), std::string::npos);
  EXPECT_NE(page.body.find(PREVIEW_EVENTS_PATH), std::string::npos) << "the live-reload script";
  EXPECT_EQ(site.read("html/blog/a.html").find(PREVIEW_EVENTS_PATH), std::string::npos);
  EXPECT_NE(site.read("html/blog/a.html").find("href=\"/blog/raw_a.html\""), std::string::npos) << "server paths";

  EventStreamClient events(port);
  site.doc("a.zet", doc_text("A", "blog/a.html", "second"));
  EXPECT_TRUE(events.wait_for("event: reload\ndata: /blog/a.html\ndata: /blog/raw_a.html\n\nevent: clean\n"))
      << events.received;
  site.doc("a.zet", doc_text("A", "blog/a.html", "an ] error"));
  EXPECT_TRUE(events.wait_for("event: errors\ndata: " + site.root + "/docs/a.zet:6:6: Unexpected \"]\" token.\n"))
      << events.received;
  EventStreamClient later(port);
  EXPECT_TRUE(later.wait_for("event: errors\n")) << later.received;
  site.doc("a.zet", doc_text("A", "blog/a.html", "fixed"));
  EXPECT_TRUE(later.wait_for("event: clean\n")) << later.received;

  EXPECT_EQ(serve.stop(SIGINT), 0);
  EXPECT_EQ(http_connect(port), -1) << "the server is gone";
}

// The start-up run's last line gives way to the "watching" or "serving"
// line, and is printed once, last, when Ctrl+C ends the program.
TEST(Serve, ClosingLines) {
  FixtureSite site("serve-lines", serve_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "first"));
  const std::string produced = "  HTML (production)  1 HTML files produced.\n";
  {
    SCOPED_TRACE("watch");
    BackgroundRun watch(site, "watch", kQuiet);
    ASSERT_TRUE(watch.started()) << watch.output();
    std::string output = watch.output();
    EXPECT_NE(output.find(produced + "  watching " + site.root + "/docs for changes (Ctrl+C stops)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("All done"), std::string::npos) << output;
    EXPECT_EQ(watch.stop(SIGINT), 0);
    output = watch.output();
    EXPECT_EQ(output.substr(output.rfind("\n  stopped.")), "\n  stopped.\n  All done. program terminated.");
    EXPECT_EQ(output.find("All done"), output.rfind("All done"));
  }
  {
    SCOPED_TRACE("serve");
    BackgroundRun serve(site, "serve port=0", kQuiet);
    ASSERT_TRUE(serve.started()) << serve.output();
    std::string output = serve.output();
    std::string serving = "  serving http://127.0.0.1:" + std::to_string(serve.port()) + "/ (Ctrl+C stops)\n";
    EXPECT_NE(output.find(produced + serving), std::string::npos) << output;
    EXPECT_EQ(output.find("All done"), std::string::npos) << output;
    EXPECT_EQ(serve.stop(SIGTERM), 0);
    output = serve.output();
    EXPECT_EQ(output.substr(output.rfind("\n  stopped")),
              "\n  stopped: " + site.root + "/html/ holds the deploy-mode site.\n  All done. program terminated.");
    EXPECT_EQ(output.find("All done"), output.rfind("All done"));
  }
}

// Requests as anything on the machine may send them: each gets its status,
// and no answer ever holds a byte of a file outside html/ or of a hidden
// file; the server goes on serving.
TEST(Serve, HostileRequestsGetTheirStatusAndNothingHidden) {
  HostileSite hostile;
  BackgroundRun serve(hostile.site, "serve port=0", kQuiet);
  ASSERT_TRUE(serve.started()) << serve.output();
  u16 port = serve.port();
  const std::string host = "Host: 127.0.0.1\r\n";
  struct Case {
    std::string raw;
    int status;
  };
  auto get = [&](const std::string &target) { return "GET " + target + " HTTP/1.1\r\n" + host + "\r\n"; };
  const Case cases[] = {
      {get("/.zetbuild-manifest"), 404},
      {get("/.index.html.zet-tmp"), 404},
      {get("/.git/config"), 404},
      {get("/.git/"), 404},
      {get("/.hidden"), 404},
      {get("/.well-known/security.txt"), 404},
      {get("/blog/.draft.html"), 404},
      {get("/%2egit/config"), 404},
      {get("/%2Ehidden"), 404},
      {get("/../secret.txt"), 400},
      {get("/%2e%2e/secret.txt"), 400},
      {get("/blog/..%2f..%2fsecret.txt"), 400},
      {get("/out-link.txt"), 404},
      {get("/up/secret.txt"), 404},
      {get("/up/html/.hidden"), 404},
      {"GET /.git/config HTTP/1.1\r\nHost: evil.example.com\r\n\r\n", 403},
      {"GET /blog/a.html HTTP/1.1\r\nHost: evil.example.com\r\n\r\n", 403},
      {"GARBAGE\r\n\r\n", 400},
      {"GET /blog/a page.html HTTP/1.1\r\n" + host + "\r\n", 400},
      {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 400},
      {std::string("\0\1\2\3\xff\xfe", 6), 400},
      {"GET /blog/a.html HTTP/1.1\r\n\r\n", 400},
      {"POST /blog/a.html HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc", 405},
      {get("/blog/a.html"), 200},
  };
  for (const Case &c : cases) {
    HttpReply reply = http_exchange(port, c.raw);
    EXPECT_EQ(reply.status, c.status) << c.raw.substr(0, 60);
    EXPECT_FALSE(holds_a_secret(reply.raw)) << c.raw.substr(0, 60) << "\n" << reply.raw;
    if (c.status == 404) {
      EXPECT_NE(reply.body.find("NOT-HERE-PAGE"), std::string::npos) << "the site's 404 page for " << c.raw;
    }
  }
  {
    SCOPED_TRACE("a connection that sends nothing, or not a whole head, is closed within 2 s");
    int silent = http_connect(port);
    int partial = http_connect(port);
    http_send_all(partial, "GET /blog/a.html HTTP/1.1\r\nHost: 127.0");
    std::string got;
    u64 ms = ms_until_closed(silent, &got);
    EXPECT_GE(ms, 1000u);
    EXPECT_LT(ms, 4000u);
    EXPECT_LT(ms_until_closed(partial, &got), 2500u);
    EXPECT_EQ(got, "") << "closed unanswered";
    close(silent);
    close(partial);
  }
  {
    SCOPED_TRACE("a thousand idle connections keep no one waiting");
    u64 limit = raise_own_descriptor_limit();
    std::vector<int> idle;
    for (u64 i = 0; i < 1000 && i + 100 < limit; ++i) idle.push_back(http_connect(port));
    u64 start = clock_us();
    HttpReply reply = http_exchange(port, get("/blog/a.html"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_LT(clock_us() - start, 1000u * 1000) << idle.size() << " idle connections";
    for (int fd : idle) close(fd);
  }
  std::string output = serve.output();
  EXPECT_NE(output.find("  warning: refused GET /.git/config for Host evil.example.com (403): the preview answers "
                        "only to this machine's names; allowed_hosts=NAME adds one\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("  warning: refused", output.find("  warning: refused") + 1), std::string::npos)
      << "only the first refused request is warned of";
  EXPECT_EQ(serve.stop(SIGINT), 0);
}

// Which Host headers are answered: this machine's names with and without a
// port, the names of allowed_hosts in any letter case, an HTTP/1.0 request
// without Host; any other name gets 403 (an HTTP/1.1 request without Host
// is malformed).
TEST(Serve, OnlyThisMachinesNamesAndTheAllowedOnesAreAnswered) {
  FixtureSite site("serve-hosts", serve_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "first"));
  BackgroundRun serve(site, "serve port=0 allowed_hosts=my-site.test,Preview.Local", kQuiet);
  ASSERT_TRUE(serve.started()) << serve.output();
  u16 port = serve.port();
  const std::string p = ":" + std::to_string(port);
  struct Case {
    std::string host;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1" + p, 200},
      {"127.0.0.1", 200},
      {"localhost" + p, 200},
      {"LocalHost", 200},
      {"localhost.", 200},
      {"[::1]" + p, 200},
      {"[::1]", 200},
      {"my-site.test" + p, 200},
      {"MY-SITE.test", 200},
      {"preview.local" + p, 200},
      {"evil.example.com", 403},
      {"evil.example.com" + p, 403},
      {"localhost.evil.example.com" + p, 403},
      {"127.0.0.1.nip.io" + p, 403},
      {"my-site.test.evil.example.com", 403},
      {"127.0.0.2" + p, 403},
      {"[::2]" + p, 403},
      {"", 403},
      {"localhost:http", 403},
      {"localhost" + p + "@evil.example.com", 403},
  };
  for (const Case &c : cases) {
    HttpReply reply = get_with_host(port, "/a.html", c.host);
    EXPECT_EQ(reply.status, c.status) << "Host: " << c.host;
    if (c.status == 403) {
      EXPECT_EQ(reply.body.find("first"), std::string::npos);
      EXPECT_EQ(reply.headers["content-type"], "text/plain; charset=utf-8");
    }
  }
  EXPECT_EQ(http_exchange(port, "GET /a.html HTTP/1.0\r\n\r\n").status, 200) << "HTTP/1.0 without Host";
  EXPECT_EQ(http_exchange(port, "GET /a.html HTTP/1.1\r\nConnection: close\r\n\r\n").status, 400)
      << "HTTP/1.1 without Host";
  EXPECT_TRUE(serve.wait_for("  warning: refused GET /a.html for Host evil.example.com (403)"))
      << "the first refused request: " << serve.output();
  EXPECT_EQ(serve.stop(SIGINT), 0);
}

// A bind address other than loopback is warned about, and the machine's
// own addresses are then answered to as well.
TEST(Serve, WarnsWhenServingBeyondThisMachine) {
  FixtureSite site("serve-any", serve_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "first"));
  std::string outside = own_outside_address();
  {
    BackgroundRun serve(site, "serve port=0 bind=0.0.0.0", kQuiet);
    ASSERT_TRUE(serve.started()) << serve.output();
    EXPECT_NE(serve.output().find("  warning: serving on 0.0.0.0, not only to this machine: anyone who can reach "
                                  "it can read the site\n  serving http://0.0.0.0:"),
              std::string::npos)
        << serve.output();
    size_t at = serve.output().find("http://0.0.0.0:");
    u16 port = (u16)atoi(serve.output().c_str() + at + 15);
    if (!outside.empty()) EXPECT_EQ(get_with_host(port, "/a.html", outside).status, 200) << outside;
    EXPECT_EQ(get_with_host(port, "/a.html", "0.0.0.0").status, 200);
    EXPECT_EQ(get_with_host(port, "/a.html", "evil.example.com").status, 403);
    EXPECT_EQ(serve.stop(SIGTERM), 0);
  }
  if (!outside.empty()) {
    BackgroundRun serve(site, "serve port=0", kQuiet);
    ASSERT_TRUE(serve.started()) << serve.output();
    EXPECT_EQ(get_with_host(serve.port(), "/a.html", outside).status, 403) << "bound to loopback: " << outside;
    EXPECT_EQ(serve.stop(SIGTERM), 0);
  }
}

// A port in use is known before the run: the program says so and stops
// with exit status 1, html/ as it was.
TEST(Serve, TakenPortStopsBeforeTheRun) {
  FixtureSite site("serve-taken", serve_fixture_files());
  site.doc("a.zet", doc_text("A", "a.html", "first"));
  int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, (sockaddr *)&address, sizeof address), 0);
  ASSERT_EQ(listen(taken, 4), 0);
  socklen_t size = sizeof address;
  getsockname(taken, (sockaddr *)&address, &size);
  std::string port = std::to_string(ntohs(address.sin_port));

  auto before = tree_texts(site.root, "html");
  RunResult run = site.build("serve port=" + port);
  close(taken);
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_EQ(run.output, "  could not serve on 127.0.0.1 port " + port +
                            ": Address already in use; choose another port with port=N (port=0: any free one)\n"
                            "  aborted");
  EXPECT_EQ(first_difference(tree_texts(site.root, "html"), before), "");
  EXPECT_FALSE(site.has("html/a.html"));
}

// A missing page is answered 404 with the site's 404.html (the live-reload
// script in it) while the site has one, else with the server's own page; an
// address without an extension serves the page of that name.
TEST(Serve, MissingPagesAndPagesWithoutExtension) {
  FixtureSite site("serve-404", serve_fixture_files());
  site.doc("note.zet", doc_text("Note", "notes/first-note.html", "a note"));
  site.doc("missing.zet", doc_text("Not here", "404.html", "NOT-HERE-PAGE"));
  site.doc("blog.zet", doc_text("Blog", "blog/index.html", "the blog"));
  BackgroundRun serve(site, "serve port=0", kQuiet);
  ASSERT_TRUE(serve.started()) << serve.output();
  u16 port = serve.port();
  struct Case {
    const char *target;
    int status;
    const char *text;  // in the body
  };
  const Case cases[] = {
      {"/notes/first-note", 200, "a note"},
      {"/notes/first-note.html", 200, "a note"},
      {"/notes/first-note?x=1", 200, "a note"},
      {"/notes/first-note/", 404, "NOT-HERE-PAGE"},
      {"/notes/first-note.htm", 404, "NOT-HERE-PAGE"},
      {"/notes/missing", 404, "NOT-HERE-PAGE"},
      {"/blog/", 200, "the blog"},
      {"/blog/index", 200, "the blog"},
      {"/notes/", 404, "NOT-HERE-PAGE"},
      {"/missing.html", 404, PREVIEW_EVENTS_PATH},
  };
  for (const Case &c : cases) {
    HttpReply reply = http_exchange(port, http_request("GET", c.target));
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_NE(reply.body.find(c.text), std::string::npos) << c.target << "\n" << reply.body;
    if (c.status == 404) EXPECT_EQ(reply.headers["content-type"], "text/html; charset=utf-8") << c.target;
  }
  EXPECT_EQ(http_exchange(port, http_request("GET", "/blog")).headers["location"], "/blog/");
  HttpReply head = http_exchange(port, http_request("HEAD", "/missing"));
  EXPECT_EQ(head.status, 404);
  EXPECT_EQ(head.body, "");

  remove((site.root + "/docs/missing.zet").c_str());
  ASSERT_TRUE(serve.wait_for("  rebuilt ")) << serve.output();
  ASSERT_FALSE(site.has("html/404.html"));
  HttpReply plain = http_exchange(port, http_request("GET", "/missing"));
  EXPECT_EQ(plain.status, 404);
  EXPECT_NE(plain.body.find("Not found"), std::string::npos) << plain.body;
  EXPECT_EQ(serve.stop(SIGINT), 0);
}

// The preview server against real clients on 127.0.0.1: a small site with
// a secret beside it and links that lead out, requests as browsers and as
// attackers send them, many clients at once, and event streams.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/preview_server.h"
#include "platform/threads.h"
#include "tests/support/http_client.h"
#include "tests/support/test_support.h"

namespace {

// Ties a scratch arena to a block: the mark is taken when the object is made and given back when
// it goes out of scope, also when a failed ASSERT leaves the test early. Results placed in arena()
// must not be used after that.
struct ScratchScope {
  ArenaMark mark = scratch_begin();
  ~ScratchScope() { scratch_end(mark); }
  Arena *arena() const { return mark.arena; }
};

// Extra headers go into the request as they are, so callers pass whole lines, each with its own
// "\r\n". A reply with status 0 means that no answer came, which the connection limit and stop
// tests rely on.
HttpReply get(u16 port, const std::string &target, const std::string &headers = "") {
  return http_exchange(port, http_request("GET", target, headers));
}

// The cast to unsigned char matters: tolower() is undefined for negative values, and a char such
// as 0xc3 can be negative. The length never changes, so an offset found in the result also holds
// in the original text, as served() needs.
std::string lower(std::string text) {
  for (char &c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// Computes the expected tag independently of the server: the 128-bit XXH3 of the bytes, high half
// first, as 32 zero-padded hex digits in double quotes. That is 34 characters and a NUL, which fit
// the 40-byte buffer. Callers pass the bytes as served, so for HTML the inserted script counts
// too.
std::string etag_of(const std::string &bytes) {
  XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  char text[40];
  snprintf(text, sizeof text, "\"%016llx%016llx\"", (unsigned long long)hash.high64, (unsigned long long)hash.low64);
  return text;
}

// Counts the threads of this process through /proc, where Linux keeps one entry per thread.
// Skipping names that begin with "." leaves out the "." and ".." entries.
u64 thread_count() {
  u64 count = 0;
  DIR *tasks = opendir("/proc/self/task");
  for (dirent *d = readdir(tasks); d; d = readdir(tasks)) count += d->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// The count includes the descriptor that opendir() itself holds during the loop. It is in every
// result alike, so two counts can be compared, but a single one is not the exact number of files
// otherwise open.
u64 open_file_count() {
  u64 count = 0;
  DIR *fds = opendir("/proc/self/fd");
  for (dirent *d = readdir(fds); d; d = readdir(fds)) count += d->d_name[0] != '.';
  closedir(fds);
  return count;
}

// ---- The site ----

const char kInserted[] = "<script>/*live*/</script>";
// The marker that tests search for in whole raw replies; finding it means that bytes from outside
// the root were sent.
const char kSecret[] = "SECRET-BESIDE-THE-ROOT";

// A site folder (dir/html) with one file of each kind, a secret file
// beside it, and links that lead out of it.
struct Site {
  std::string dir;
  // The root is one level below dir, so a single ".." that got through would land right beside
  // secret.txt.
  std::string root;
  // served() looks its bytes up here, so a test that writes another file and wants to compare it
  // through served() must add it to this map as well, as the test with many clients does for
  // large.html.
  std::map<std::string, std::string> files;  // path under root -> bytes

  Site() {
    dir = make_temp_dir("preview");
    root = dir + "/html";
    // Contents with NUL bytes are built with an explicit length, since a plain literal would end
    // at the first NUL: "wOF2\0\1\2" is 7 bytes, not 4. The blog index has an upper-case body end
    // and a later </body> inside a comment, to pin down which one the script goes before.
    files = {
        {"index.html", "<!DOCTYPE html>\n<html><body><p>Home</p></body></html>\n"},
        {"blog/index.html", "<html><BODY><p>Blog</p></BODY>\n<!-- </body> in a comment --></html>"},
        {"blog/a.html", "<p>A page without a body end"},
        {"blog/raw_a.html", "<html><body><pre>raw</pre></body></html>"},
        {"shared/css/site.css", "body { color: #222; }\n"},
        {"shared/app.js", "console.log('zet');\n"},
        {"shared/fonts/a.woff2", std::string("wOF2\0\1\2", 7)},
        {"images/p.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"images/p.jpg", "\xff\xd8\xff jpg"},
        {"images/p.JPEG", "\xff\xd8\xff jpeg"},
        {"images/i.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"favicon.ico", std::string("\0\0\1\0", 4)},
        {"notes.txt", "plain notes\n"},
        {"data.bin", std::string("\0\1\2\3\xff", 5)},
        {"a name with spaces.txt", "spaces\n"},
        {"caf\xc3\xa9.txt", "utf-8 name\n"},
        {"empty/.keep", ""},
    };
    // The files come before the links because this also creates the root folder, in which the
    // links and the fifo are then placed.
    for (const auto &[path, bytes] : files) write_text_file(root + "/" + path, bytes);
    write_text_file(dir + "/secret.txt", kSecret);
    // The outside folder has an index of its own, so a 404 for /outside-folder/ shows that the
    // link was refused and not that an index was lacking.
    write_text_file(dir + "/outside/index.html", kSecret);
    // A relative link is resolved from the folder that holds it, so this one leads to
    // dir/secret.txt. The next one reaches the same file by its absolute path.
    symlink("../secret.txt", (root + "/relative-link.txt").c_str());
    symlink((dir + "/secret.txt").c_str(), (root + "/absolute-link.txt").c_str());
    // Leads to dir, which makes /up/html/index.html a path that leaves the root and comes back
    // into it. The two ways of opening files differ on exactly that case.
    symlink("..", (root + "/up").c_str());
    symlink("../outside", (root + "/outside-folder").c_str());
    // The counterexample: a link whose target stays under the root, which must still be followed.
    symlink("notes.txt", (root + "/inside-link.txt").c_str());
    symlink("/etc/passwd", (root + "/passwd").c_str());
    // Opening a fifo for reading normally blocks until a writer comes. A server that opened it
    // like a plain file would hang on the request instead of answering 404.
    mkfifo((root + "/fifo").c_str(), 0600);
  }

  // What a GET of the file sends: HTML with the inserted script.
  std::string served(const std::string &path) const {
    // at() throws for a path that is not in the map, so a misspelt name fails the test instead of
    // comparing with an empty body.
    std::string bytes = files.at(path);
    // The size test comes first because size() - 5 would wrap around for a shorter path. The
    // extension is compared in lower case only.
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".html") != 0) return bytes;
    // The search runs on a lower-case copy and the cut is made in the original, so </BODY> is
    // found and keeps its letters. rfind() takes the last match; without one the script goes at
    // the very end, as for blog/a.html.
    size_t at = lower(bytes).rfind("</body>");
    if (at == std::string::npos) at = bytes.size();
    return bytes.substr(0, at) + kInserted + bytes.substr(at);
  }
};

class PreviewServerTest : public testing::Test {
 protected:
  Site site;
  // Servers of a test are started with this arena, so it has to outlive them; TearDown() releases
  // it last.
  Arena *arena = arena_create_sized(MB(1), KB(64));
  // Stays 0 until a server is started, and is set back to 0 by tests that stop it themselves,
  // which tells TearDown() that nothing is left to stop.
  PreviewServer *server = 0;
  u16 port = 0;

  // Starts a server on the site and fills in server and port, which the requests of a test need.
  // It can be called again in one test, but only after the earlier server was stopped. A failed
  // ASSERT in here returns from start() alone and not from the calling test.
  void start(bool without_openat2 = false, u32 max_connections = 0) {
    PreviewServerOptions options = {};
    options.root = str_of(site.root);
    options.inserted_html = S(kInserted);
    options.without_openat2 = without_openat2;
    options.max_connections = max_connections;
    server = preview_server_start(arena, &options);
    ASSERT_EQ(preview_server_status(server), PreviewServerRunning) << preview_server_system_error(server);
    // No port was asked for, so the one actually bound is read back. Tests that run side by side
    // therefore don't compete for a fixed number.
    port = preview_server_port(server);
    ASSERT_NE(port, 0);
  }

  // Runs after failed tests too. The server is stopped before the arena is released, since its
  // threads run until the stop.
  void TearDown() override {
    if (server) preview_server_stop(server);
    arena_release(arena);
  }
};

}  // namespace

// ---- Request paths ----

TEST(PreviewServerPaths, MapsPlainPathsAndRefusesTheRest) {
  ScratchScope scratch;
  struct Case {
    const char *target;
    ServedPathKind kind;
    // The decoded path without its leading or trailing slash; empty for the root folder and for
    // refused targets.
    const char *relative;
  };
  // The mapping works on text alone: "/blog/" is a folder and "/blog" a file because of the final
  // slash, whatever is on disk. The query is cut off before the path is judged, so "?x=1/../../y"
  // does no harm to blog/a.html. Dots inside or at the end of a name are plain, a name of three
  // dots is hidden, and "." or ".." as a whole name is refused, however it is encoded.
  const Case cases[] = {
      {"/", ServedPathFolder, ""},
      {"/index.html", ServedPathFile, "index.html"},
      {"/blog/", ServedPathFolder, "blog"},
      {"/blog", ServedPathFile, "blog"},
      {"/blog/a.html?x=1/../../y", ServedPathFile, "blog/a.html"},
      {"/a%20name%20with%20spaces.txt", ServedPathFile, "a name with spaces.txt"},
      {"/caf%C3%A9.txt", ServedPathFile, "caf\xc3\xa9.txt"},
      {"/caf\xc3\xa9.txt", ServedPathFile, "caf\xc3\xa9.txt"},
      {"/a..b/c.", ServedPathFile, "a..b/c."},
      {"/%41", ServedPathFile, "A"},
      // Hidden: a name that begins with ".", as sent or decoded.
      {"/.well-known/x", ServedPathHidden, ".well-known/x"},
      {"/.git/config", ServedPathHidden, ".git/config"},
      {"/blog/.index.html.zet-tmp", ServedPathHidden, "blog/.index.html.zet-tmp"},
      {"/.zetbuild-manifest", ServedPathHidden, ".zetbuild-manifest"},
      {"/.git/", ServedPathHidden, ".git"},
      {"/...", ServedPathHidden, "..."},
      {"/%2e%2e%2e", ServedPathHidden, "..."},
      {"/%2Egit/config", ServedPathHidden, ".git/config"},
      // Refused: not a plain path of names.
      {"", ServedPathRefused, ""},
      {"index.html", ServedPathRefused, ""},
      {"*", ServedPathRefused, ""},
      {"http://127.0.0.1/index.html", ServedPathRefused, ""},
      {"/..", ServedPathRefused, ""},
      {"/../secret.txt", ServedPathRefused, ""},
      {"/blog/../../secret.txt", ServedPathRefused, ""},
      {"/blog/..", ServedPathRefused, ""},
      {"/./index.html", ServedPathRefused, ""},
      {"/%2e%2e/secret.txt", ServedPathRefused, ""},
      {"/%2E%2E/secret.txt", ServedPathRefused, ""},
      {"/.%2e/secret.txt", ServedPathRefused, ""},
      {"/%2e/index.html", ServedPathRefused, ""},
      {"/..%2fsecret.txt", ServedPathRefused, ""},
      {"/..%2Fsecret.txt", ServedPathRefused, ""},
      {"/blog%2f..%2f..%2fsecret.txt", ServedPathRefused, ""},
      {"/..%5csecret.txt", ServedPathRefused, ""},
      {"/..\\secret.txt", ServedPathRefused, ""},
      {"/blog\\a.html", ServedPathRefused, ""},
      {"/index.html%00.txt", ServedPathRefused, ""},
      {"/%0d%0aSet-Cookie:x", ServedPathRefused, ""},
      {"/a b", ServedPathRefused, ""},
      {"/a\tb", ServedPathRefused, ""},
      {"//etc/passwd", ServedPathRefused, ""},
      {"/blog//a.html", ServedPathRefused, ""},
      {"/%", ServedPathRefused, ""},
      {"/%4", ServedPathRefused, ""},
      {"/%zz", ServedPathRefused, ""},
      {"/%%32%65%32%65/secret.txt", ServedPathRefused, ""},
      {PREVIEW_EVENTS_PATH, ServedPathRefused, ""},
  };
  // The kind and the relative path are both checked, so a refused target must also give back no
  // path that a caller could go on to open.
  for (const Case &c : cases) {
    ServedPath path = served_path_from_target(scratch.arena(), string_from_cstring(c.target));
    EXPECT_EQ(path.kind, c.kind) << "target: " << c.target;
    EXPECT_EQ(std_of(path.relative), c.relative) << "target: " << c.target;
  }
  {
    SCOPED_TRACE("a NUL byte as sent, and lengths");
    // The length is given by hand because string_from_cstring() would end at the NUL and test only
    // "/index.html". The 13 bytes are the 11 of that path, the NUL and the "x".
    ServedPath nul = served_path_from_target(scratch.arena(), String{(u8 *)"/index.html\0x", 13});
    EXPECT_EQ(nul.kind, ServedPathRefused);
    // The limit is inclusive: a name of exactly SERVED_NAME_MAX_SIZE bytes passes and one more
    // byte is refused. The slash is not part of the name.
    std::string longest_name = "/" + std::string(SERVED_NAME_MAX_SIZE, 'n');
    EXPECT_EQ(served_path_from_target(scratch.arena(), str_of(longest_name)).kind, ServedPathFile);
    EXPECT_EQ(served_path_from_target(scratch.arena(), str_of(longest_name + "n")).kind, ServedPathRefused);
    // "%41" decodes to one byte, which makes the name one byte too long. It checks that encoded
    // characters count towards the limit as well.
    std::string encoded_name = "/" + std::string(SERVED_NAME_MAX_SIZE, 'n') + "%41";
    EXPECT_EQ(served_path_from_target(scratch.arena(), str_of(encoded_name)).kind, ServedPathRefused);
    // Builds a path of exactly the greatest size from names of at most 99 bytes, so that the path
    // limit decides and not the name limit. The loop adds 100 bytes at a time and the next line
    // fills the rest: were the limit 4096, that would be 40 names and then a slash with 95 times
    // "q". The rest must hold at least a slash and one letter.
    std::string longest_path;
    while (longest_path.size() + 100 <= SERVED_PATH_MAX_SIZE) longest_path += "/" + std::string(99, 'p');
    longest_path += "/" + std::string(SERVED_PATH_MAX_SIZE - longest_path.size() - 1, 'q');
    ASSERT_EQ(longest_path.size(), (size_t)SERVED_PATH_MAX_SIZE);
    EXPECT_EQ(served_path_from_target(scratch.arena(), str_of(longest_path)).kind, ServedPathFile);
    EXPECT_EQ(served_path_from_target(scratch.arena(), str_of(longest_path + "q")).kind, ServedPathRefused);
  }
}

TEST(PreviewServerPaths, LoopbackAddresses) {
  for (const char *address : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(bind_address_is_loopback(string_from_cstring(address))) << address;
  }
  // The wildcard addresses take connections from every interface, so they are not loopback.
  // "localhost" is a name and not an address, and the trailing space shows that the whole text has
  // to parse.
  for (const char *address : {"0.0.0.0", "::", "192.168.1.2", "10.0.0.1", "localhost", "", "127.0.0.1 ", "::ffff:10.0.0.1"}) {
    EXPECT_FALSE(bind_address_is_loopback(string_from_cstring(address))) << address;
  }
}

TEST(PreviewServerPaths, HostNamesAsCompared) {
  ScratchScope scratch;
  struct Case {
    const char *host;
    const char *name;  // empty: names no host
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.0.0.1:8080", "127.0.0.1"},
      {"localhost:8080", "localhost"},
      {"LocalHost.", "localhost"},
      {"[::1]:8080", "::1"},
      {"[::1]", "::1"},
      {"[0:0:0:0:0:0:0:1]:80", "::1"},
      {"::1", "::1"},
      {"[::FFFF:127.0.0.1]", "::ffff:127.0.0.1"},
      {"My-Site.test:", "my-site.test"},
      {"evil.example.com", "evil.example.com"},
      {"", ""},
      {":8080", ""},
      {".", ""},
      {"localhost:http", ""},
      {"localhost:8080:1", ""},
      {"[::1]x", ""},
      {"[::1", ""},
      {"[localhost]", ""},
      {"[127.0.0.1]", ""},
      {"local host", ""},
      {"localhost/x", ""},
      {"user@localhost", ""},
      {"localhost\r\n", ""},
      {"127.0.0.1%00", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(std_of(host_name_of(scratch.arena(), string_from_cstring(c.host))), c.name) << "Host: " << c.host;
  }
}

// ---- Serving ----

TEST_F(PreviewServerTest, ServesFilesWithTheirTypesAndTags) {
  start();
  // The type follows from the extension, in any letter case, as p.JPEG shows; the contents are
  // mere stubs. An extension such as .bin falls back to application/octet-stream.
  const std::map<std::string, std::string> types = {
      {"index.html", "text/html; charset=utf-8"},
      {"blog/index.html", "text/html; charset=utf-8"},
      {"blog/a.html", "text/html; charset=utf-8"},
      {"blog/raw_a.html", "text/html; charset=utf-8"},
      {"shared/css/site.css", "text/css; charset=utf-8"},
      {"shared/app.js", "text/javascript; charset=utf-8"},
      {"shared/fonts/a.woff2", "font/woff2"},
      {"images/p.png", "image/png"},
      {"images/p.jpg", "image/jpeg"},
      {"images/p.JPEG", "image/jpeg"},
      {"images/i.svg", "image/svg+xml"},
      {"favicon.ico", "image/vnd.microsoft.icon"},
      {"notes.txt", "text/plain; charset=utf-8"},
      {"data.bin", "application/octet-stream"},
  };
  for (const auto &[path, type] : types) {
    SCOPED_TRACE(path);
    std::string expected = site.served(path);
    HttpReply reply = get(port, "/" + path);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, expected);
    EXPECT_EQ(reply.headers["content-type"], type);
    // The length is that of the body with the script in it. The size of the file on disk would
    // make clients cut HTML pages short.
    EXPECT_EQ(reply.headers["content-length"], std::to_string(expected.size()));
    EXPECT_EQ(reply.headers["etag"], etag_of(expected));
    // With no-cache a browser may store the page but has to ask again before each use, so an
    // edited file shows up at once and the tag saves sending an unchanged one.
    EXPECT_EQ(reply.headers["cache-control"], "no-cache");

    // HEAD must announce the same length and tag as GET, although no body follows.
    HttpReply head = http_exchange(port, http_request("HEAD", "/" + path));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.headers["content-length"], std::to_string(expected.size()));
    EXPECT_EQ(head.headers["etag"], etag_of(expected));

    // The header holds a list whose first tag does not match, so the server has to look past it to
    // find the right one. The single wrong tag further down must bring the full answer.
    HttpReply unchanged = get(port, "/" + path, "If-None-Match: W/\"0\", " + etag_of(expected) + "\r\n");
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_EQ(unchanged.body, "");
    EXPECT_EQ(unchanged.headers["etag"], etag_of(expected));
    EXPECT_EQ(get(port, "/" + path, "If-None-Match: \"0\"\r\n").status, 200);
  }
  {
    SCOPED_TRACE("the script goes before the last </body>, in any letter case");
    EXPECT_EQ(get(port, "/blog/").body,
              "<html><BODY><p>Blog</p></BODY>\n<!-- " + std::string(kInserted) + "</body> in a comment --></html>");
    EXPECT_EQ(get(port, "/blog/a.html").body, "<p>A page without a body end" + std::string(kInserted));
    EXPECT_EQ(read_text_file(site.root + "/index.html"), site.files["index.html"]) << "the file on disk is unchanged";
  }
  {
    SCOPED_TRACE("names as browsers send them");
    EXPECT_EQ(get(port, "/a%20name%20with%20spaces.txt").body, "spaces\n");
    EXPECT_EQ(get(port, "/caf%C3%A9.txt").body, "utf-8 name\n");
    EXPECT_EQ(get(port, "/notes.txt?v=2").body, "plain notes\n");
    EXPECT_EQ(get(port, "/inside-link.txt").body, "plain notes\n") << "a link inside the folder is followed";
  }
}

TEST_F(PreviewServerTest, FoldersServeTheirIndexAndNothingElse) {
  start();
  HttpReply home = get(port, "/");
  EXPECT_EQ(home.status, 200);
  EXPECT_EQ(home.body, site.served("index.html"));
  EXPECT_EQ(get(port, "/blog/").body, site.served("blog/index.html"));

  // Without the final slash a browser would resolve a link to "a.html" on this page as /a.html and
  // not /blog/a.html, hence a redirect rather than the index itself.
  HttpReply redirect = get(port, "/blog");
  EXPECT_EQ(redirect.status, 301);
  EXPECT_EQ(redirect.headers["location"], "/blog/");
  EXPECT_EQ(get(port, "/shared/css").headers["location"], "/shared/css/");

  // Each target lacks a servable file for its own reason: a folder without an index, a name that
  // doesn't exist, a file asked for as a folder, something that is no regular file, and a hidden
  // name.
  for (const char *target : {"/empty/", "/shared/", "/shared/css/", "/missing.html", "/blog/missing/",
                             "/index.html/", "/fifo", "/empty/.keep/"}) {
    SCOPED_TRACE(target);
    HttpReply reply = get(port, target);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.headers["content-type"], "text/html; charset=utf-8");
    EXPECT_NE(reply.body.find("Not found"), std::string::npos);
    EXPECT_NE(reply.body.find(kInserted), std::string::npos) << "a missing page reloads once it is written";
    EXPECT_EQ(reply.body.find(".keep"), std::string::npos) << "no listing";
  }
}

// A file too large to hold in memory per request is hashed in pieces and
// sent from the file itself.
TEST_F(PreviewServerTest, LargeFilesAreSentWhole) {
  // The extra 123 bytes make the size uneven, so the last piece is a partial one.
  std::string big(MB(17) + 123, '\0');
  // Bits 24 to 31 of the product become the byte, which gives 0x9e for i = 1 and 0x3c for i = 2.
  // Neighbouring stretches thus differ, and a piece that is lost, repeated or out of place changes
  // the comparison and the hash.
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 2654435761u >> 24);
  write_text_file(site.root + "/video.bin", big);
  start();
  HttpReply reply = get(port, "/video.bin");
  EXPECT_EQ(reply.status, 200);
  // Compared inside EXPECT_TRUE so that a failure prints the size; EXPECT_EQ would print both
  // strings of 17 MB.
  EXPECT_TRUE(reply.body == big) << reply.body.size() << " bytes";
  EXPECT_EQ(reply.headers["etag"], etag_of(big));
  EXPECT_EQ(get(port, "/video.bin", "If-None-Match: " + etag_of(big) + "\r\n").status, 304);
  {
    SCOPED_TRACE("clients that leave in the middle");
    for (int i = 0; i < 8; ++i) {
      int fd = http_connect(port);
      http_send_all(fd, http_request("GET", "/video.bin"));
      char some[1000];
      // MSG_WAITALL holds the client until 1000 bytes are in, so the transfer is under way when
      // the connection is closed.
      recv(fd, some, sizeof some, MSG_WAITALL);
      // Lingering switched on with a time of zero makes close() reset the connection, so that the
      // server meets a failing write as well.
      linger reset = {1, 0};
      if (i % 2) setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);  // every other one resets
      close(fd);
    }
    EXPECT_EQ(get(port, "/video.bin").body.size(), big.size());
  }
}

// Connections that send no request head are held by the gate, not by the
// library: far more of them than the library's limit keep no one waiting.
// The library holds at most its limit of connections (here event streams,
// which stay open): one more is closed at once, unanswered, and served
// again once one ends (a stream whose client left ends at the next event).
TEST_F(PreviewServerTest, IdleConnectionsKeepNoOneWaitingAndTheLibraryIsBounded) {
  // The options are filled in here because start() has no parameter for the number of threads.
  // Both limits are small, so 300 idle connections exceed them many times over.
  PreviewServerOptions options = {};
  options.root = str_of(site.root);
  options.max_connections = 4;
  options.threads = 2;
  server = preview_server_start(arena, &options);
  ASSERT_EQ(preview_server_status(server), PreviewServerRunning);
  port = preview_server_port(server);
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) idle.push_back(http_connect(port));
  u64 start_us = clock_us();
  EXPECT_EQ(get(port, "/notes.txt").body, "plain notes\n");
  EXPECT_LT(clock_us() - start_us, 1000000u) << "answered while 300 connections idle";
  for (int fd : idle) close(fd);

  std::vector<std::unique_ptr<EventStreamClient>> streams;
  // Waiting for the greeting of each stream before opening the next makes sure that all four
  // places are really taken when the request below is made.
  for (int i = 0; i < 4; ++i) {
    streams.push_back(std::make_unique<EventStreamClient>(port));
    ASSERT_TRUE(streams.back()->wait_for("retry: 1000\n\n"));
  }
  EXPECT_EQ(get(port, "/notes.txt").status, 0) << "beyond the limit";
  // Dropping the client does not free its place by itself. The event that follows makes the server
  // write to the stream and notice that no one is there.
  streams.pop_back();
  preview_server_send_event(server, S("clean"), S("ok"), 0);
  HttpReply reply;
  // The stream ends on a thread of the server at some later moment, so the request is repeated
  // every 10 ms, for about 5 seconds at most.
  for (int i = 0; i < 500 && reply.status != 200; ++i) {
    sleep_ms(10);
    reply = get(port, "/notes.txt");
  }
  EXPECT_EQ(reply.body, "plain notes\n");
}

// Every path that leads out of the folder, as sent and through links, with
// openat2 and with the real-path check of kernels without it: refused, and
// the secret beside the folder never sent.
TEST_F(PreviewServerTest, NothingOutsideTheFolderIsRead) {
  struct Case {
    const char *target;
    int status;  // 0: 404, or (without openat2) the file the link comes back to
  };
  // A 400 means that the text of the target was refused; a 404 means that the text was fine but a
  // link on the way led out. /up/html/index.html passes through the parent and ends inside the
  // root: openat2 refuses it for the way it takes, while the real-path check sees only where it
  // ends and serves it.
  const Case cases[] = {
      {"/../secret.txt", 400},
      {"/blog/../../secret.txt", 400},
      {"/%2e%2e/secret.txt", 400},
      {"/%2E%2E/%2E%2E/secret.txt", 400},
      {"/..%2fsecret.txt", 400},
      {"/..%5csecret.txt", 400},
      {"/..\\secret.txt", 400},
      {"/index.html%00", 400},
      {"//secret.txt", 400},
      {"/%2Fetc%2Fpasswd", 400},
      {"/relative-link.txt", 404},
      {"/absolute-link.txt", 404},
      {"/passwd", 404},
      {"/up/secret.txt", 404},
      {"/up/html/index.html", 0},
      {"/up/", 404},
      {"/up", 404},
      {"/outside-folder/", 404},
      {"/outside-folder/index.html", 404},
  };
  for (bool without_openat2 : {false, true}) {
    SCOPED_TRACE(without_openat2 ? "real-path check" : "openat2");
    start(without_openat2);
    for (const Case &c : cases) {
      HttpReply reply = get(port, c.target);
      if (c.status) {
        EXPECT_EQ(reply.status, c.status) << c.target;
      } else {
        EXPECT_EQ(reply.status, without_openat2 ? 200 : 404) << c.target;
      }
      // The whole raw reply is searched, so the secret may not appear in a header or an error page
      // either.
      EXPECT_EQ(reply.raw.find(kSecret), std::string::npos) << c.target;
    }
    // With its slash this is one byte over the path limit, so it is refused like the other
    // malformed targets. The plain request after it shows that the server still works.
    std::string overlong = "/" + std::string(SERVED_PATH_MAX_SIZE, 'a');
    EXPECT_EQ(get(port, overlong).status, 400);
    EXPECT_EQ(get(port, "/notes.txt").body, "plain notes\n");
    preview_server_stop(server);
    // Cleared so that the next round can start a fresh server, and so that TearDown() doesn't stop
    // this one again.
    server = 0;
  }
}

// Requests no browser sends: each gets an error answer, and the server goes
// on serving. A NUL byte or a space in the target makes the request line
// malformed.
TEST_F(PreviewServerTest, MalformedRequestsGetErrorsAndServingGoesOn) {
  start();
  struct Case {
    std::string raw;
    std::vector<int> statuses;  // any of these
  };
  const std::string big(40000, 'a');
  // Tests many headers as opposed to one huge header: the 3000 short lines make a request of about
  // 32 kB, less than the 40000 bytes in big.
  std::string many_headers = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (int i = 0; i < 3000; ++i) many_headers += "X-" + std::to_string(i) + ": y\r\n";
  many_headers += "\r\n";
  const std::string host = "Host: 127.0.0.1\r\n";
  // Where several statuses are listed, more than one answer is acceptable. Some odd input must
  // still work: blank lines before the request and lines that end in a bare "\n". The PUT
  // announces 1000000 bytes and sends two, so the 405 has to come without waiting for the rest.
  // Requests with NUL bytes carry explicit lengths, or they would be cut at the first one.
  const Case cases[] = {
      {"GARBAGE\r\n\r\n", {400}},
      {"GET\r\n\r\n", {400}},
      {"GET /\r\n\r\n", {400}},
      {"GET /a b HTTP/1.1\r\n" + host + "\r\n", {400}},
      {"GET  / HTTP/1.1\r\n" + host + "\r\n", {400}},
      {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), {400}},  // a TLS greeting
      {std::string("\0\1\2\xff\r\n\r\n", 8), {400}},
      {"\r\n\r\nGET /notes.txt HTTP/1.1\r\n" + host + "\r\n", {200}},
      {"GET /notes.txt HTTP/1.1\n" + host.substr(0, host.size() - 2) + "\n\n", {200}},
      {"GET / HTTP/1.1\r\n\r\n", {400}},  // no Host
      {"GET / HTTP/9.9\r\n" + host + "\r\n", {400, 505}},
      {"GET / HTTX/1.1\r\n" + host + "\r\n", {400}},
      {"GET / HTTP/1.1\r\n" + host + "NoColonHere\r\n\r\n", {400}},
      {"GET / HTTP/1.1\r\n" + host + " bad folding\r\n\r\n", {400}},
      {std::string("GET /notes.txt\0/../../secret.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 62), {400}},
      {"GET /" + big + " HTTP/1.1\r\n" + host + "\r\n", {414, 431}},
      {"GET / HTTP/1.1\r\n" + host + "X-Big: " + big + "\r\n\r\n", {431}},
      {many_headers, {431}},
      {"POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", {405}},
      {"PUT /new.html HTTP/1.1\r\n" + host + "Content-Length: 1000000\r\n\r\nxx", {405}},
      {"DELETE /index.html HTTP/1.1\r\n" + host + "\r\n", {405}},
      {"OPTIONS * HTTP/1.1\r\n" + host + "\r\n", {405}},
      {"BREW /pot HTTP/1.1\r\n" + host + "\r\n", {405}},
      {"GET http://127.0.0.1/index.html HTTP/1.1\r\n" + host + "\r\n", {400}},
      {"GET /index.html HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999\r\n\r\n", {400, 413}},
      {"GET /index.html HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", {200, 400}},
  };
  for (const Case &c : cases) {
    HttpReply reply = http_exchange(port, c.raw);
    bool expected = false;
    for (int status : c.statuses) expected |= reply.status == status;
    EXPECT_TRUE(expected) << "status " << reply.status << " for: " << c.raw.substr(0, 80);
    if (reply.status == 405) {
      EXPECT_EQ(reply.headers["allow"], "GET, HEAD");
    }
    EXPECT_EQ(reply.raw.find(kSecret), std::string::npos);
  }
  {
    SCOPED_TRACE("a request cut off, a connection that sends nothing, then a good request");
    int cut = http_connect(port);
    http_send_all(cut, "GET /index.ht");
    close(cut);
    // Kept open and silent while the next request is answered, and closed only afterwards.
    int silent = http_connect(port);
    HttpReply reply = get(port, "/index.html");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, site.served("index.html"));
    close(silent);
  }
}

// 200 clients at once, each fetching pages and assets on connections of
// its own: every answer whole and equal to the file (plus the script for
// HTML).
TEST_F(PreviewServerTest, ManyClientsAtOnceGetWholeAnswers) {
  start();
  const std::vector<std::string> paths = {"index.html", "blog/index.html", "blog/a.html", "shared/css/site.css",
                                          "shared/app.js", "images/p.png", "favicon.ico", "notes.txt"};
  // One larger page, so that answers take more than one write.
  std::string large = "<html><body>";
  for (int i = 0; large.size() < 300000; ++i) large += "<p>paragraph " + std::to_string(i) + "</p>\n";
  large += "</body></html>\n";
  // The map is changed before any client thread exists. From then on the threads only read it
  // through the const served(), so no lock is needed.
  site.files["large.html"] = large;
  write_text_file(site.root + "/large.html", large);
  std::vector<std::string> all = paths;
  all.push_back("large.html");

  const int kClients = 200;
  std::atomic<int> ready{0};
  // One string for each client: every thread writes to its own element, so this needs no lock
  // either. They are read after all threads are joined.
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client) {
    // The client number is captured by value because the loop goes on changing it. Everything else
    // is taken by reference, which holds since the threads are joined before these locals go away.
    clients.emplace_back([&, client] {
      // A starting gate: each thread reports itself and spins until all 200 are there, so that the
      // requests really overlap and don't follow the order in which the threads were made.
      ++ready;
      while (ready.load() < kClients) std::this_thread::yield();
      for (size_t i = 0; i < all.size(); ++i) {
        // Each client starts at a different place in the list of nine files: client 0 with
        // index.html, client 10 with blog/index.html. Different files, small and large, are
        // therefore in flight at the same moment.
        const std::string &path = all[(client + i) % all.size()];
        HttpReply reply = get(port, "/" + path);
        if (reply.status != 200 || reply.body != site.served(path)) {
          failures[client] += path + ": status " + std::to_string(reply.status) + ", " +
                              std::to_string(reply.body.size()) + " bytes; ";
        }
      }
    });
  }
  for (std::thread &thread : clients) thread.join();
  std::string all_failures;
  for (const std::string &failure : failures) all_failures += failure;
  EXPECT_EQ(all_failures, "");
}

// ---- Event streams ----


TEST_F(PreviewServerTest, EventsReachEveryStream) {
  start();
  EventStreamClient first(port), second(port);
  // The greeting shows that the stream is open. Sending the event before both have it could miss
  // one of them.
  ASSERT_TRUE(first.wait_for("retry: 1000\n\n")) << first.received;
  ASSERT_TRUE(second.wait_for("retry: 1000\n\n")) << second.received;
  HttpReply head = http_parse_reply(first.received);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers["content-type"], "text/event-stream");
  EXPECT_EQ(preview_server_event_streams(server), 2u);

  // An event's data field can't hold a line break, so each line of the text gets a "data:" line of
  // its own, and the blank line after them ends the event.
  preview_server_send_event(server, S("reload"), S("/blog/a.html\n/index.html"), 0);
  const char kReload[] = "event: reload\ndata: /blog/a.html\ndata: /index.html\n\n";
  EXPECT_TRUE(first.wait_for(kReload)) << first.received;
  EXPECT_TRUE(second.wait_for(kReload)) << second.received;

  {
    SCOPED_TRACE("line breaks of every kind split data lines; none survive in the name");
    // "\r\n" counts as one break and a lone "\r" as one too. The final "\n" leaves an empty last
    // line, hence the "data: " with nothing after it. In the name the breaks are dropped, which
    // turns "err\r\nors" into "errors"; left in, they would start a new field.
    preview_server_send_event(server, S("err\r\nors"), S("a.zet:1:2: one\r\nb.zet:3:4: two\rc\n"), 0);
    EXPECT_TRUE(first.wait_for("event: errors\ndata: a.zet:1:2: one\ndata: b.zet:3:4: two\ndata: c\ndata: \n\n"))
        << first.received;
  }
  {
    SCOPED_TRACE("a kept event reaches streams opened later, until the next event");
    preview_server_send_event(server, S("errors"), S("a.zet:1:1: kept"), PreviewEventKeep);
    EventStreamClient late(port);
    EXPECT_TRUE(late.wait_for("retry: 1000\n\nevent: errors\ndata: a.zet:1:1: kept\n\n")) << late.received;
    // This event is sent without the keep flag, and it also ends the keeping of the one before:
    // the stream opened next must not get that one.
    preview_server_send_event(server, S("clean"), S("ok"), 0);
    EXPECT_TRUE(late.wait_for("event: clean\ndata: ok\n\n")) << late.received;
    EventStreamClient later(port);
    EXPECT_TRUE(later.wait_for("retry: 1000\n\n"));
    // Serves as an end mark. Once it has arrived, a kept event would have arrived before it, so
    // the search for "kept" below can't pass merely by being too early.
    preview_server_send_event(server, S("reload"), S("*"), 0);
    EXPECT_TRUE(later.wait_for("event: reload\ndata: *\n\n")) << later.received;
    EXPECT_EQ(later.received.find("kept"), std::string::npos) << later.received;
  }
  {
    SCOPED_TRACE("pages are served while streams are open");
    EXPECT_EQ(get(port, "/index.html").body, site.served("index.html"));
  }
}

// A browser that goes away leaves its stream suspended, unwatched: each new
// stream wakes the others, and those whose client left end.
TEST_F(PreviewServerTest, StreamsOfClientsThatLeftAreClosed) {
  start();
  EventStreamClient staying(port);
  ASSERT_TRUE(staying.wait_for("retry: 1000\n\n"));
  // Each client goes away at the end of its round, which leaves the server up to 50 streams to
  // clear.
  for (int i = 0; i < 50; ++i) {
    EventStreamClient reloaded(port);  // a page that reloads, once per round
    ASSERT_TRUE(reloaded.wait_for("retry: 1000\n\n"));
  }
  EventStreamClient last(port);
  ASSERT_TRUE(last.wait_for("retry: 1000\n\n"));
  // The streams end on the server's threads: wait for it (bounded).
  for (int i = 0; i < 500 && preview_server_event_streams(server) > 2; ++i) sleep_ms(10);
  EXPECT_EQ(preview_server_event_streams(server), 2u);
  preview_server_send_event(server, S("clean"), S("ok"), 0);
  // Clearing the others must not have ended the stream of the client that stayed.
  EXPECT_TRUE(staying.wait_for("event: clean\ndata: ok\n\n"));
}

TEST_F(PreviewServerTest, StopEndsStreamsConnectionsAndThreads) {
  // Both counts are taken before the server starts, so whatever it opens shows up as a difference
  // at the end.
  u64 threads_before = thread_count();
  u64 files_before = open_file_count();
  start();
  EXPECT_GT(thread_count(), threads_before);
  {
    // The block closes both clients before the descriptors are counted again; their own sockets
    // would otherwise look like a leak of the server.
    EventStreamClient a(port), b(port);
    ASSERT_TRUE(a.wait_for("retry: 1000\n\n"));
    ASSERT_TRUE(b.wait_for("retry: 1000\n\n"));
    int idle = http_connect(port);  // keeps a connection open, sends nothing
    preview_server_stop(server);
    EXPECT_TRUE(a.ends()) << a.received;
    EXPECT_TRUE(b.ends()) << b.received;
    char byte;
    // Blocks until the server's side is gone. An orderly close gives 0 and a reset gives
    // ECONNRESET; both count as closed.
    ssize_t got = recv(idle, &byte, 1, 0);
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "the idle connection is closed";
    close(idle);
  }
  // Checked with no waiting, so preview_server_stop() must not return before its threads have
  // ended.
  EXPECT_EQ(thread_count(), threads_before);
  EXPECT_EQ(open_file_count(), files_before) << "the listening socket is closed";
  EXPECT_EQ(http_exchange(port, http_request("GET", "/")).status, 0) << "nothing listens any more";
  preview_server_stop(server);  // a second stop does nothing
  server = 0;
}

TEST_F(PreviewServerTest, StartFailuresAreReported) {
  PreviewServerOptions options = {};
  options.root = str_of(site.root);
  options.bind_address = S("not-an-address");
  // A failed start still returns a server object, which carries the reason as its status. The
  // cases below reuse the options and change one thing at a time.
  EXPECT_EQ(preview_server_status(preview_server_start(arena, &options)), PreviewServerBadAddress);
  options.bind_address = S("127.0.0.1");
  std::string missing = site.dir + "/missing", file = site.root + "/notes.txt";
  options.root = str_of(missing);
  EXPECT_EQ(preview_server_status(preview_server_start(arena, &options)), PreviewServerNoFolder);
  // A root that exists but is a plain file gets the same status as one that is missing.
  options.root = str_of(file);
  EXPECT_EQ(preview_server_status(preview_server_start(arena, &options)), PreviewServerNoFolder);

  start();
  options.root = str_of(site.root);
  // Asks for the port on which the fixture's server is listening at this moment, so the bind must
  // fail and the system error must be passed on.
  options.port = port;
  PreviewServer *second = preview_server_start(arena, &options);
  EXPECT_EQ(preview_server_status(second), PreviewServerCannotListen);
  EXPECT_EQ(preview_server_system_error(second), EADDRINUSE);
  preview_server_stop(second);  // does nothing

  options.bind_address = S("::1");
  // Back to any free port; the one set above is there to cause the clash.
  options.port = 0;
  PreviewServer *v6 = preview_server_start(arena, &options);
  if (preview_server_status(v6) == PreviewServerRunning) {
    // http_connect() takes just a port and no address, so the IPv6 connection is made by hand.
    int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(preview_server_port(v6));
    address.sin6_addr = in6addr_loopback;
    ASSERT_EQ(connect(fd, (sockaddr *)&address, sizeof address), 0);
    http_send_all(fd, http_request("GET", "/notes.txt"));
    EXPECT_EQ(http_parse_reply(http_read_to_end(fd)).body, "plain notes\n");
    close(fd);
    preview_server_stop(v6);
  } else {
    // A machine without IPv6 can't run this part. The failure must then be reported as one of
    // listening and not as a bad address, since "::1" itself is well formed.
    EXPECT_EQ(preview_server_status(v6), PreviewServerCannotListen) << "no IPv6 loopback on this machine";
  }
}

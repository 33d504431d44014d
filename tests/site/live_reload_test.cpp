// The events a rebuild sends to the open pages, and the script's ties to
// the server. What the script does in a browser: tests/browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/live_reload.h"
#include "tests/support/http_client.h"
#include "tests/support/test_support.h"

namespace {

// Checks live reload from the event values up to a running server. The first tests turn page paths
// and diagnostics into events and compare them as "name|data"; the next ties the script's text to
// the server's constants; the last announces rebuilds to event stream clients. ScratchScope holds
// the scratch memory these tests build their lists in and ends it in its destructor, so a failed
// ASSERT, which returns early, still releases it.
struct ScratchScope {
  ArenaMark mark = scratch_begin();
  ~ScratchScope() { scratch_end(mark); }
  Arena *arena() const { return mark.arena; }
};

StringList list_of(Arena *arena, const std::vector<std::string> &items) {
  StringList list = {};
  // Each text is copied into the arena, so the list stays valid once the vector of temporaries
  // passed in is gone.
  for (const std::string &item : items) list_push(arena, &list, string_copy(arena, str_of(item)));
  return list;
}

std::string event_text(LiveReloadEvent event) { return std_of(event.name) + "|" + std_of(event.data); }

}  // namespace

TEST(LiveReload, PagesBecomeServerPaths) {
  ScratchScope scratch;
  struct Case {
    const char *folder;
    std::vector<std::string> paths;
    bool every_page;
    const char *event;
  };
  // Paths lose the folder and get forward slashes, with or without a slash at the folder's end.
  // "/site/html-old/a.html" only shares the first letters of "/site/html" and is left out; when no
  // path remains, the event is "clean". With every_page set, "*" replaces the list of paths.
  const Case cases[] = {
      {"/site/html", {"/site/html/index.html", "/site/html/blog/a.html"}, false, "reload|/index.html\n/blog/a.html"},
      {"/site/html/", {"/site/html/blog/raw_a.html"}, false, "reload|/blog/raw_a.html"},
      {"site/html", {"site\\html\\notes\\b.html"}, false, "reload|/notes/b.html"},
      {"/site/html", {"/site/html-old/a.html", "/site/htmlx.html", "/site/html", "/other/a.html"}, false, "clean|ok"},
      {"/site/html", {"/site/html/caf\xc3\xa9 page.html"}, false, "reload|/caf\xc3\xa9 page.html"},
      {"/site/html", {}, false, "clean|ok"},
      {"/site/html", {"/site/html/a.html"}, true, "reload|*"},
  };
  for (const Case &c : cases) {
    StringList paths = list_of(scratch.arena(), c.paths);
    LiveReloadEvent event = live_reload_event_from_pages(scratch.arena(), string_from_cstring(c.folder), &paths,
                                                         c.every_page);
    EXPECT_EQ(event_text(event), c.event) << c.folder;
  }
}

TEST(LiveReload, DiagnosticsBecomeOneLineEach) {
  ScratchScope scratch;
  // A line feed or CR LF inside one diagnostic starts a new line, and empty lines are dropped:
  // four entries give three lines.
  StringList diagnostics = list_of(scratch.arena(), {"docs/a.zet:3:7: unclosed code span\n",
                                                     "docs/b.zet:1:1: first\r\ndocs/b.zet:9:2: <b>second</b>",
                                                     "", "\n"});
  EXPECT_EQ(event_text(live_reload_event_from_diagnostics(scratch.arena(), &diagnostics)),
            "errors|docs/a.zet:3:7: unclosed code span\ndocs/b.zet:1:1: first\ndocs/b.zet:9:2: <b>second</b>");
  StringList none = {};
  EXPECT_EQ(event_text(live_reload_event_from_diagnostics(scratch.arena(), &none)), "clean|ok");
}

TEST(LiveReload, TheScriptListensWhereTheServerSends) {
  std::string script = std_of(live_reload_script());
  // A search backwards from position 0 can match only there, so this tests how the script begins.
  EXPECT_EQ(script.rfind("<script style=\"display:none\">", 0), 0u);
  EXPECT_NE(script.find("new EventSource(streamPath)"), std::string::npos);
  // The path constant is joined into the expected text at compile time, so script and server
  // cannot drift apart unnoticed.
  EXPECT_NE(script.find("const streamPath = \"" PREVIEW_EVENTS_PATH "\";"), std::string::npos);
  for (const char *event : {LIVE_RELOAD_EVENT_RELOAD, LIVE_RELOAD_EVENT_ERRORS, LIVE_RELOAD_EVENT_CLEAN}) {
    EXPECT_NE(script.find("addEventListener(\"" + std::string(event) + "\""), std::string::npos) << event;
  }
  // The script is inserted into pages as it is: it must not end the page's
  // body or hold the text the server looks for.
  EXPECT_EQ(script.find("</body>"), std::string::npos);
  // The first closing tag must also be the one that ends the script, followed by a single line
  // feed.
  EXPECT_EQ(script.find("</script>"), script.size() - std::string("</script>\n").size());
}

// A rebuild's announcement on a real server: the pages, then the errors,
// which also reach a page that opens later, until a clean rebuild.
TEST(LiveReload, AnnouncementsReachOpenAndLaterPages) {
  ScratchScope scratch;
  std::string root = make_temp_dir("live_reload") + "/html";
  write_text_file(root + "/index.html", "<html><body></body></html>");
  Arena *arena = arena_create_sized(MB(1), KB(64));
  PreviewServerOptions options = {};
  options.root = str_of(root);
  options.inserted_html = live_reload_script();
  PreviewServer *server = preview_server_start(arena, &options);
  ASSERT_EQ(preview_server_status(server), PreviewServerRunning);
  u16 port = preview_server_port(server);

  HttpReply page = http_exchange(port, http_request("GET", "/"));
  EXPECT_EQ(page.body, "<html><body>" + std_of(live_reload_script()) + "</body></html>");

  EventStreamClient open_page(port);
  // The retry line shows that the stream is open; an announcement made before that could miss this
  // client.
  ASSERT_TRUE(open_page.wait_for("retry: 1000\n\n"));
  StringList written = list_of(scratch.arena(), {root + "/index.html", root + "/blog/a.html"});
  StringList diagnostics = list_of(scratch.arena(), {"docs/a.zet:2:5: unknown construct"});
  live_reload_announce(server, scratch.arena(), str_of(root), &written, false, &diagnostics);
  EXPECT_TRUE(open_page.wait_for("event: reload\ndata: /index.html\ndata: /blog/a.html\n\n"
                                 "event: errors\ndata: docs/a.zet:2:5: unknown construct\n\n"))
      << open_page.received;
  {
    EventStreamClient later_page(port);
    // A page opened after the rebuild gets the kept errors straight after the retry line, without
    // the earlier reload.
    EXPECT_TRUE(later_page.wait_for("retry: 1000\n\nevent: errors\ndata: docs/a.zet:2:5: unknown construct\n\n"))
        << later_page.received;
  }
  StringList none = {};
  live_reload_announce(server, scratch.arena(), str_of(root), &none, false, &none);
  EXPECT_TRUE(open_page.wait_for("event: clean\ndata: ok\n\n")) << open_page.received;
  // Searching from the errors event onwards skips the reload of the first announcement.
  EXPECT_EQ(open_page.received.find("event: reload", open_page.received.find("event: errors")), std::string::npos)
      << "no reload when no page was written";
  {
    EventStreamClient later_page(port);
    ASSERT_TRUE(later_page.wait_for("retry: 1000\n\n"));
    live_reload_announce(server, scratch.arena(), str_of(root), &none, true, &none);
    EXPECT_TRUE(later_page.wait_for("event: reload\ndata: *\n\n")) << later_page.received;
    // Kept errors would have arrived before the reload just waited for, so their absence shows
    // that the clean rebuild cleared them.
    EXPECT_EQ(later_page.received.find("errors"), std::string::npos) << later_page.received;
  }
  // The server was started with this arena, so it is stopped before the arena is released.
  preview_server_stop(server);
  arena_release(arena);
}

/*
 * Checks how the results of link requests are kept. A URL is claimed in the table, which shuts out
 * other claims until the release stores the outcome and location for later lookups. Separately, a
 * finished request is classified, and one that did not end well becomes an entry in the report.
 * Two tests run real threads against the table and the report, to show that claims exclude each
 * other and that a reader sees whole entries while writers append.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "links/link_report.h"
#include "platform/threads.h"
#include "tests/support/test_support.h"

namespace {

// A fresh fixture is built for each test, so tests share no arena. Releasing it in the destructor
// also covers tests that an ASSERT ends early.
struct ReportFixture : testing::Test {
  Arena *arena = arena_create_sized(MB(16), KB(4));
  ~ReportFixture() override { arena_release(arena); }
};

using UrlTableTest = ReportFixture;
using LinkReportTest = ReportFixture;

TEST_F(UrlTableTest, OneHolderAtATimeAndResultsKeptAfterRelease) {
  UrlTable *table = url_table_create(arena, 3);
  UrlEntry *first = url_claim(table, S("https://a.test/x"), 1);
  ASSERT_NE(first, nullptr);
  // The URL is still held, so a second claim gets null instead of waiting. A different URL is not
  // affected.
  EXPECT_EQ(url_claim(table, S("https://a.test/x"), 0), nullptr);
  EXPECT_NE(url_claim(table, S("https://a.test/y"), 0), nullptr);

  UrlLookup busy = url_lookup(table, arena, S("https://a.test/x"));
  EXPECT_TRUE(busy.found && busy.busy);
  EXPECT_EQ(busy.finished, 0u);

  // Only the address matters: the table hands the pointer back as it was given.
  int document = 0;
  url_release(table, first, CheckOutcome{404, 12, S("body")}, LinkLocation{S("doc.zet"), 1, 2, 3, &document, 0});
  UrlLookup done = url_lookup(table, arena, S("https://a.test/x"));
  EXPECT_FALSE(done.busy);
  EXPECT_EQ(done.finished, 1u);
  EXPECT_EQ(done.status_code, 404u);
  EXPECT_EQ(done.elapsed, 12u);
  EXPECT_EQ(std_of(done.location.path), "doc.zet");
  EXPECT_EQ(done.location.line, 1u);
  EXPECT_EQ(done.location.column, 2u);
  EXPECT_EQ(done.location.offset, 3u);
  EXPECT_EQ(done.location.document, &document);
  EXPECT_EQ(std_of(done.body), "body");

  // Claimed again after the release: the entry is reused, read body kept.
  UrlEntry *again = url_claim(table, S("https://a.test/x"), 0);
  EXPECT_EQ(again, first);
  // This claim asked for no body, but the earlier request for one stays in force.
  EXPECT_EQ(again->read_body, 1u);
  EXPECT_FALSE(url_lookup(table, arena, S("https://a.test/none")).found);
}

TEST_F(UrlTableTest, ConcurrentClaimsNeverOverlap) {
  UrlTable *table = url_table_create(arena, 2);
  const char *urls[] = {"https://a.test/1", "https://a.test/2", "https://b.test/1"};
  std::atomic<int> holders[3] = {};
  std::atomic<int> overlaps{0}, claims{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        int u = i % 3;
        UrlEntry *entry = url_claim(table, string_from_cstring(urls[u]), 0);
        // Another thread holds this URL. The round is skipped, so the number of claims differs
        // from run to run and is counted instead of assumed.
        if (!entry) continue;
        claims++;
        // fetch_add returns the value before the addition, so anything but 0 means that another
        // thread was inside at the same time.
        if (holders[u].fetch_add(1) != 0) overlaps++;
        // Must come before the release. Afterwards another thread could claim the URL and find the
        // count still at 1, which would look like an overlap.
        holders[u].fetch_sub(1);
        url_release(table, entry, CheckOutcome{200, 0, {}}, LinkLocation{S("l")});
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(claims.load(), 0);
  u64 finished = 0;
  for (const char *url : urls) finished += url_lookup(table, arena, string_from_cstring(url)).finished;
  // Each claim is released once, so the finished counts of the three URLs add up to the claims.
  EXPECT_EQ(finished, (u64)claims.load());
}

struct ClassifyCase {
  const char *head;
  const char *final_url;
  u32 failure;
  u64 elapsed;
  int kind;  // 0: no entry
};

const char *const kUrl = "https://site.test/a/";

const ClassifyCase kClassifyCases[] = {
    {"HTTP/1.1 200 OK\r\n", "https://site.test/a/", 0, 5, 0},
    {"HTTP/1.1 204 No Content\r\n", "https://elsewhere.test/", 0, 5, 0},
    {"HTTP/1.1 404 Not Found\r\n", "https://site.test/a/", 0, 87, LinkFailed},
    {"HTTP/1.1 404 Not Found\r\n", "https://other.test/", 0, 87, LinkFailed},
    {"HTTP/1.1 503 Busy\r\n", "https://other.test/b", 0, 3, LinkMoved},
    {"HTTP/1.1 503 Busy\r\n", "https://www.site.test/a", 0, 3, LinkOther},
    {"HTTP/1.1 301 Moved\r\nLocation: http://site.test/a/\r\n", "https://site.test/a/", 0, 1, LinkOther},
    {"HTTP/1.1 101 Switching\r\n", "https://site.test/a", 0, 0, LinkOther},
    {"HTTP/1.1 600 Odd\r\n", "https://site.test/a", 0, 0, LinkFailed},
    {"", "https://site.test/a/", FailureTimeout, 2001, LinkFailed},
    {"", "", FailureResolve, 0, LinkFailed},
    {"", "https://site.test/a/", FailureProtocol, 0, LinkFailed},
    {"", "https://site.test/a/", FailureSecure, 9, LinkFailed},
};

TEST_F(LinkReportTest, ClassifiesFinishedRequestsAndKeepsTheirFacts) {
  int document = 0, node = 0;
  for (const ClassifyCase &c : kClassifyCases) {
    // A new report for each case keeps the expected count at 0 or 1.
    LinkReport *report = link_report_create(arena);
    UrlCheck check = {string_from_cstring(kUrl), LinkLocation{S("docs/p.zet"), 12, 5, 340, &document, &node}, 1};
    // Each case carries the body "page", so the last check can tell a dropped body from one that
    // was never there.
    RequestResult result = {string_from_cstring(c.head), S("page"), c.failure, string_from_cstring(c.final_url),
                            c.elapsed};
    CheckOutcome outcome = classify_and_report(report, check, result);
    // The expected status is read from the same head, which spares the table a column.
    u32 status_code = parse_status_line(result.head).status_code;
    EXPECT_EQ(outcome.status_code, status_code) << c.head;
    EXPECT_EQ(outcome.elapsed, c.elapsed);
    if (c.kind == 0) {
      EXPECT_EQ(report->count, 0u) << c.head;
      continue;
    }
    ASSERT_EQ(report->count, 1u) << c.head << c.final_url;
    const LinkReportEntry *entry = report->first;
    EXPECT_EQ((int)entry->kind, c.kind) << c.head << c.final_url;
    EXPECT_EQ(std_of(entry->url), kUrl);
    EXPECT_EQ(std_of(entry->location.path), "docs/p.zet");
    EXPECT_EQ(entry->location.line, 12u);
    EXPECT_EQ(entry->location.column, 5u);
    EXPECT_EQ(entry->location.offset, 340u);
    EXPECT_EQ(entry->location.document, &document);
    EXPECT_EQ(entry->location.node, &node);
    EXPECT_EQ(entry->status_code, status_code);
    EXPECT_EQ(entry->elapsed, c.elapsed);
    EXPECT_EQ(entry->failure, c.failure);
    EXPECT_EQ(std_of(entry->final_url), c.final_url);
    // The report keeps its own copies of the texts.
    EXPECT_NE(entry->url.data, check.url.data);
    // A failed link keeps no body; the others keep what was read.
    EXPECT_EQ(std_of(outcome.body), c.kind == LinkFailed ? "" : "page") << c.head;
  }
}

TEST_F(LinkReportTest, SnapshotWhileWorkersAppend) {
  LinkReport *report = link_report_create(arena);
  const int writers = 3, per_writer = 3000;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < per_writer; ++i) {
        std::string url = std::to_string(w) + ":" + std::to_string(i);
        LinkReportEntry entry = {};
        entry.kind = LinkFailed;
        // The text lives only until the end of this round, so the report has to copy it while
        // appending.
        entry.url = str_of(url);
        link_report_append(report, &entry);
      }
    });
  }
  // The reader needs an arena of its own, because the writers' entries go to the report's arena at
  // the same time. Each snapshot is dropped at the mark, so repeated copies do not pile up.
  Arena *reader = arena_create_sized(GB(1), KB(64));
  u64 seen = 0;
  // Ends once a snapshot holds all 9000 entries, so the loop also waits for the writers.
  while (seen < (u64)(writers * per_writer)) {
    ArenaMark mark = mark_begin(reader);
    LinkReport copy = link_report_snapshot(reader, report);
    u64 walked = 0;
    for (LinkReportEntry *entry = copy.first; entry; entry = entry->next) {
      walked++;
      // Each URL has the form "writer:number"; an entry linked in before its text was written
      // would lack the colon.
      ASSERT_NE(std_of(entry->url).find(':'), std::string::npos);
    }
    ASSERT_EQ(walked, copy.count);
    // Entries are only added, so a later snapshot cannot be shorter than an earlier one.
    ASSERT_GE(copy.count, seen);
    seen = copy.count;
    mark_end(mark);
  }
  for (std::thread &thread : threads) thread.join();
  arena_release(reader);
  EXPECT_EQ(report->count, (u64)(writers * per_writer));
}

}  // namespace

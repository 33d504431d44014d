// The link report of broken remote links, and the classification of a
// finished request that decides what goes into it. An entry holds the facts
// of the check; each program words its own lines from them.
//
// The report is guarded by one mutex that also serialises its arena; readers
// take a snapshot under the same mutex.
#pragma once

#include "links/http_client.h"
#include "links/url_queue.h"
#include "links/url_table.h"

struct Mutex;

enum LinkKind : u32 {
  LinkMoved = 2,   // answered from another target
  LinkFailed = 3,  // no answer, or a 4xx status
  LinkOther = 4,   // a 1xx, 3xx or 5xx status from the same target
};

struct LinkReportEntry {
  LinkReportEntry *next;
  u32 kind;  // LinkKind
  String url;  // as the check gave it
  LinkLocation location;
  u32 status_code;   // of the last answer; 0: none
  u64 elapsed;       // milliseconds, rounded down; 0 when nothing was sent
  u32 failure;       // RequestFailure
  String final_url;  // after the redirects followed
};

struct LinkReport {
  LinkReportEntry *first;
  LinkReportEntry *last;
  u64 count;
  Mutex *lock;
  Arena *arena;
};

LinkReport *link_report_create(Arena *arena);
// A copy of the entry goes into the report, its texts in the report's arena.
void link_report_append(LinkReport *report, const LinkReportEntry *entry);
// A copy of the list as it stands, its entries in the given arena (texts
// shared); safe while workers append.
LinkReport link_report_snapshot(Arena *arena, LinkReport *report);

// Adds an entry when the link is broken (final status outside 200 to 299)
// and gives what to store in the URL entry.
CheckOutcome classify_and_report(LinkReport *report, UrlCheck check, RequestResult result);

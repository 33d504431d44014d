// Link check bookkeeping: the URL table (one worker per URL at a time, the
// latest result per URL), the classification of a finished request, and the
// link report of broken remote links.
//
// The table has 256 buckets spread over up to 256 lock stripes; each stripe
// owns an arena used only under its exclusive lock. An entry's busy flag is
// set by compare-and-exchange (claim) and cleared under the stripe's
// exclusive lock (release). The report is guarded by one mutex that also
// serialises its arena; readers take a snapshot under the same mutex.
#pragma once

#include "links/http.h"

struct RwLock;

struct UrlEntry {
  UrlEntry *next;
  String url;       // NUL-terminated copy
  u64 busy;         // 1 while a worker handles this URL; atomic
  u32 read_body;    // from the check that created the entry
  u32 status_code;  // latest finished request; 0: none yet or no answer
  u64 elapsed;
  u64 finished;     // requests finished for this URL
  String location;  // of the latest finished check
  String body;      // of the latest finished request, when read and not failed
};

struct UrlBucket {
  UrlEntry *first;
  UrlEntry *last;
};

struct UrlStripe {
  Arena *arena;
  RwLock *lock;
};

#define URL_TABLE_BUCKETS 256
#define URL_TABLE_MAX_STRIPES 256

struct UrlTable {
  UrlBucket *buckets;
  UrlStripe *stripes;
  u64 stripe_count;
  u64 in_flight;  // checks taken and not finished; atomic
};

// What a reader sees of one entry, copied out under the stripe's lock.
struct UrlLookup {
  bool found;
  bool busy;
  u64 finished;
  u32 status_code;
  u64 elapsed;
  String location;
  String body;
};

enum LinkKind : u32 {
  LinkMoved = 2,   // answered from another target
  LinkFailed = 3,  // no answer, or a 4xx status
  LinkOther = 4,   // a 1xx, 3xx or 5xx status from the same target
};

struct LinkReportEntry {
  LinkReportEntry *next;
  u32 kind;
  String text;
};

struct LinkReport {
  LinkReportEntry *first;
  LinkReportEntry *last;
  u64 count;
  u64 total_size;
  Mutex *lock;
  Arena *arena;
};

// What a finished check stores in its URL entry.
struct CheckOutcome {
  u32 status_code;
  u64 elapsed;
  String body;
};

// Where a link stands: "path:line:column:offset" (offset in bytes from the
// start of the document text).
String link_location(Arena *arena, String path, s64 line, s64 column, u64 offset);

UrlTable *url_table_create(Arena *arena, u32 processors);
// The claimed entry, or null when another worker holds the URL.
UrlEntry *url_claim(UrlTable *table, String url, u32 read_body);
void url_release(UrlTable *table, UrlEntry *entry, CheckOutcome outcome, String location);
UrlLookup url_lookup(UrlTable *table, Arena *arena, String url);

LinkReport *link_report_create(Arena *arena);
// The text is copied into the report's arena.
void link_report_append(LinkReport *report, u32 kind, String text);
// A copy of the list as it stands, its entries in the given arena (texts
// shared); safe while workers append.
LinkReport link_report_snapshot(Arena *arena, LinkReport *report);

// Adds an entry when the link is broken (final status outside 200 to 299)
// and gives what to store in the URL entry.
CheckOutcome classify_and_report(LinkReport *report, UrlCheck check, RequestResult result);

// The text of a report entry. zetbuild's form is the default; zetpress sets
// its own before the HTTP service starts.
typedef String ReportLineFunction(Arena *arena, UrlCheck check, RequestResult result, u32 kind);
void link_report_set_line_builder(ReportLineFunction *builder);

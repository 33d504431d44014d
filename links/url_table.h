// The URL table of the link checks: one worker per URL at a time, and the
// latest result per URL.
//
// The table has 256 buckets spread over up to 256 lock stripes; each stripe
// owns an arena used only under its exclusive lock. An entry's busy flag is
// set by compare-and-exchange (claim) and cleared under the stripe's
// exclusive lock (release).
#pragma once

#include "links/url_queue.h"

struct RwLock;

struct UrlEntry {
  UrlEntry *next;
  String url;       // NUL-terminated copy
  u64 busy;         // 1 while a worker handles this URL; atomic
  u32 read_body;    // from the check that created the entry
  u32 status_code;  // latest finished request; 0: none yet or no answer
  u64 elapsed;
  u64 finished;     // requests finished for this URL
  LinkLocation location;  // of the latest finished check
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
  LinkLocation location;
  String body;
};

// What a finished check stores in its URL entry.
struct CheckOutcome {
  u32 status_code;
  u64 elapsed;
  String body;
};

UrlTable *url_table_create(Arena *arena, u32 processors);
// The claimed entry, or null when another worker holds the URL.
UrlEntry *url_claim(UrlTable *table, String url, u32 read_body);
void url_release(UrlTable *table, UrlEntry *entry, CheckOutcome outcome, LinkLocation location);
UrlLookup url_lookup(UrlTable *table, Arena *arena, String url);

#include "links/link_report.h"

#include "foundation/format.h"
#include "platform/threads.h"

String link_location(Arena *arena, String path, s64 line, s64 column, u64 offset) {
  return string_format(arena, "%S:%lld:%lld:%llu", path, (long long)line, (long long)column, (unsigned long long)offset);
}

//------------------------------------------------------------------------------
// URL table

UrlTable *url_table_create(Arena *arena, u32 processors) {
  UrlTable *table = PUSH_STRUCT(arena, UrlTable);
  table->buckets = PUSH_ARRAY(arena, UrlBucket, URL_TABLE_BUCKETS);
  table->stripe_count = CLAMP_TOP(MAX(processors, 1u), (u32)URL_TABLE_MAX_STRIPES);
  table->stripes = PUSH_ARRAY(arena, UrlStripe, table->stripe_count);
  for (u64 i = 0; i < table->stripe_count; ++i) {
    table->stripes[i].arena = arena_create_sized(KB(64), KB(4));
    table->stripes[i].lock = rwlock_create();
  }
  return table;
}

struct UrlSlot {
  UrlBucket *bucket;
  UrlStripe *stripe;
};

static UrlSlot url_slot(UrlTable *table, String url) {
  u64 bucket = string_hash(url) % URL_TABLE_BUCKETS;
  return UrlSlot{&table->buckets[bucket], &table->stripes[bucket % table->stripe_count]};
}

static UrlEntry *bucket_find(UrlBucket *bucket, String url) {
  for (UrlEntry *entry = bucket->first; entry; entry = entry->next) {
    if (string_equal(entry->url, url)) return entry;
  }
  return 0;
}

static bool try_set_busy(UrlEntry *entry) {
  u64 expected = 0;
  return __atomic_compare_exchange_n(&entry->busy, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

UrlEntry *url_claim(UrlTable *table, String url, u32 read_body) {
  UrlSlot slot = url_slot(table, url);
  rwlock_lock_shared(slot.stripe->lock);
  UrlEntry *found = bucket_find(slot.bucket, url);
  bool claimed = found && try_set_busy(found);
  rwlock_unlock_shared(slot.stripe->lock);
  if (found) return claimed ? found : 0;

  rwlock_lock_exclusive(slot.stripe->lock);
  UrlEntry *entry = 0;
  if (!bucket_find(slot.bucket, url)) {
    entry = PUSH_STRUCT(slot.stripe->arena, UrlEntry);
    entry->url = string_copy(slot.stripe->arena, url);
    entry->busy = 1;
    entry->read_body = read_body;
    SLL_QUEUE_PUSH(slot.bucket->first, slot.bucket->last, entry);
  }
  rwlock_unlock_exclusive(slot.stripe->lock);
  return entry;
}

void url_release(UrlTable *table, UrlEntry *entry, CheckOutcome outcome, String location) {
  UrlSlot slot = url_slot(table, entry->url);
  rwlock_lock_exclusive(slot.stripe->lock);
  entry->status_code = outcome.status_code;
  entry->elapsed = outcome.elapsed;
  entry->location = string_copy(slot.stripe->arena, location);
  entry->body = string_copy(slot.stripe->arena, outcome.body);
  entry->finished += 1;
  __atomic_store_n(&entry->busy, 0, __ATOMIC_RELEASE);
  rwlock_unlock_exclusive(slot.stripe->lock);
}

UrlLookup url_lookup(UrlTable *table, Arena *arena, String url) {
  UrlLookup lookup = {};
  UrlSlot slot = url_slot(table, url);
  rwlock_lock_shared(slot.stripe->lock);
  if (UrlEntry *entry = bucket_find(slot.bucket, url)) {
    lookup.found = true;
    lookup.busy = __atomic_load_n(&entry->busy, __ATOMIC_ACQUIRE) != 0;
    lookup.finished = entry->finished;
    lookup.status_code = entry->status_code;
    lookup.elapsed = entry->elapsed;
    lookup.location = string_copy(arena, entry->location);
    lookup.body = string_copy(arena, entry->body);
  }
  rwlock_unlock_shared(slot.stripe->lock);
  return lookup;
}

//------------------------------------------------------------------------------
// Link report

LinkReport *link_report_create(Arena *arena) {
  LinkReport *report = PUSH_STRUCT(arena, LinkReport);
  report->lock = mutex_create();
  report->arena = arena;
  return report;
}

void link_report_append(LinkReport *report, u32 kind, String text) {
  mutex_lock(report->lock);
  LinkReportEntry *entry = PUSH_STRUCT(report->arena, LinkReportEntry);
  entry->kind = kind;
  entry->text = string_copy(report->arena, text);
  SLL_QUEUE_PUSH(report->first, report->last, entry);
  report->count += 1;
  report->total_size += text.size;
  mutex_unlock(report->lock);
}

LinkReport link_report_snapshot(Arena *arena, LinkReport *report) {
  LinkReport copy = {};
  mutex_lock(report->lock);
  for (LinkReportEntry *entry = report->first; entry; entry = entry->next) {
    LinkReportEntry *node = PUSH_STRUCT(arena, LinkReportEntry);
    node->kind = entry->kind;
    node->text = entry->text;
    SLL_QUEUE_PUSH(copy.first, copy.last, node);
    copy.count += 1;
    copy.total_size += entry->text.size;
  }
  mutex_unlock(report->lock);
  return copy;
}

//------------------------------------------------------------------------------
// Classification

static u32 link_kind(UrlCheck check, RequestResult result, u32 status_class_of_result) {
  if (status_class_of_result == 0 || status_class_of_result == 4) return LinkFailed;
  if (!url_same_target(url_parts(check.url), url_parts(result.final_url))) return LinkMoved;
  return LinkOther;
}

// "location:url[:time: Nms][:failure text]"
static String report_line(Arena *arena, UrlCheck check, RequestResult result, u32 kind) {
  StringList items = {};
  list_push(arena, &items, check.location);
  list_push(arena, &items, check.url);
  if (result.elapsed) list_push_format(arena, &items, "time: %llums", (unsigned long long)result.elapsed);
  String failure = failure_text(result.failure);
  if (failure.size) list_push(arena, &items, failure);
  JoinParts parts = {S(""), S(":"), S("")};
  return string_join(arena, &items, &parts);
}

static ReportLineFunction *g_report_line = report_line;

void link_report_set_line_builder(ReportLineFunction *builder) { g_report_line = builder ? builder : report_line; }

CheckOutcome classify_and_report(LinkReport *report, UrlCheck check, RequestResult result) {
  StatusLine status = parse_status_line(result.head);
  u32 klass = status_class(status.status_code);
  CheckOutcome outcome = {status.status_code, result.elapsed, result.body};
  if (klass == 2) return outcome;
  u32 kind = link_kind(check, result, klass);
  if (kind == LinkFailed) outcome.body = String{};
  ArenaMark scratch = scratch_begin();
  String line = g_report_line(scratch.arena, check, result, kind);
  if (line.size) link_report_append(report, kind, line);
  scratch_end(scratch);
  return outcome;
}

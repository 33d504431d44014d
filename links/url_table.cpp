/*
 * Keeps one entry per distinct URL and lets one worker at a time hold it. A worker gets the entry
 * from url_claim, makes its request with no table lock held, and must then call url_release, as
 * other claims on that URL give null until it does. Entries are not removed, so a claimed pointer
 * stays good between the two calls.
 */
#include "links/url_table.h"

#include "platform/threads.h"

UrlTable *url_table_create(Arena *arena, u32 processors) {
  UrlTable *table = PUSH_STRUCT(arena, UrlTable);
  table->buckets = PUSH_ARRAY(arena, UrlBucket, URL_TABLE_BUCKETS);
  // Zero processors still give one stripe, and 300 give 256, since stripes beyond the bucket count
  // would go unused.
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
  // The stripe follows from the bucket, so one lock covers a whole chain: with 8 stripes, bucket
  // 21 uses stripe 5.
  return UrlSlot{&table->buckets[bucket], &table->stripes[bucket % table->stripe_count]};
}

static UrlEntry *bucket_find(UrlBucket *bucket, String url) {
  for (UrlEntry *entry = bucket->first; entry; entry = entry->next) {
    if (string_equal(entry->url, url)) return entry;
  }
  return 0;
}

// Several workers may try this under the shared lock; the exchange lets just one turn 0 into 1.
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
  // Another worker may have added the URL between the two locks, so it is searched for again; if
  // it is there, this claim gives up.
  if (!bucket_find(slot.bucket, url)) {
    entry = PUSH_STRUCT(slot.stripe->arena, UrlEntry);
    entry->url = string_copy(slot.stripe->arena, url);
    // Set before the entry is linked, so no other worker can find it unclaimed.
    entry->busy = 1;
    entry->read_body = read_body;
    SLL_QUEUE_PUSH(slot.bucket->first, slot.bucket->last, entry);
  }
  rwlock_unlock_exclusive(slot.stripe->lock);
  return entry;
}

void url_release(UrlTable *table, UrlEntry *entry, CheckOutcome outcome, LinkLocation location) {
  UrlSlot slot = url_slot(table, entry->url);
  rwlock_lock_exclusive(slot.stripe->lock);
  entry->status_code = outcome.status_code;
  entry->elapsed = outcome.elapsed;
  entry->location = location;
  // The path and body may lie in the worker's scratch, so the entry takes its own copies.
  entry->location.path = string_copy(slot.stripe->arena, location.path);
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
    // While a URL is being checked again, busy is true and the other fields still hold the
    // previous result.
    lookup.busy = __atomic_load_n(&entry->busy, __ATOMIC_ACQUIRE) != 0;
    lookup.finished = entry->finished;
    lookup.status_code = entry->status_code;
    lookup.elapsed = entry->elapsed;
    lookup.location = entry->location;
    lookup.location.path = string_copy(arena, entry->location.path);
    lookup.body = string_copy(arena, entry->body);
  }
  rwlock_unlock_shared(slot.stripe->lock);
  return lookup;
}

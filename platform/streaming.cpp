// File streaming service.
//
// Three shared structures, each with its own locks:
// - the request queue: a 64 KiB byte ring of paths (a u64 size, then the
//   bytes, each entry starting at a multiple of 8) under one mutex;
// - the path table: buckets of path entries in 64 stripes, each stripe with
//   a reader-writer lock and a condition variable that every finished load
//   signals; the entries themselves come from one arena under a mutex;
// - the content table: buckets of content entries keyed by the XXH3-128 of
//   the bytes, in 128 stripes with a mutex each.
// Both have 65536 buckets, so that a site of 100,000 files keeps its chains
// short (every new file walks a whole chain of each table).
//
// Who reads. A caller that waits without limit reads a new file itself
// rather than sleeping while a streamer does the same work: handing each
// file to another thread and back would cost more than reading it. Loads
// queued by callers with a deadline and every reload the scanner asks for
// are read by the streamers; a waiting caller also takes over a queued load
// that no streamer has started yet.
//
// The queue also carries work that nobody waits for, so that a streamer with
// nothing to load takes it off a waiting caller: ranges of memory to fault in
// ahead of whoever fills them, slabs and the path entries' arena (see
// page_to_fault_ahead), and batches of read files to close (close_later).
//
// Where the bytes live. Files are read into slab arenas (64 GiB of address
// space reserved each, committed in 64 MiB steps), kept in a pool: a loader
// takes a slab for one load and gives it back, so there are only as many
// slabs as loads ever ran at once. A thread takes the slab it used last
// when that one is free, with one atomic step and no lock. When the bytes turn out to be stored
// already (same key) the read is rolled back: it was the slab's last push,
// and nobody else pushes there during the load. A new content's entry is
// pushed right after its bytes, into the same slab. A stored content
// therefore costs its bytes, one zero byte and its entry, never a mapping of
// its own: the whole store uses a handful of mappings however many files it
// holds, far from the kernel's per-process limit. Stored bytes are never
// written again; they are not page-protected, since a page can hold the tail
// of one file and the head of the next.
//
// Slabs and the path entries' arena are filled densely and never given back,
// so they live in huge pages from their first byte: first touching a small
// page costs a fault per 4 KiB, which would cost more than reading the small
// files it holds. The two tables (1 MiB of buckets each, touched all over by
// even a small site) take one huge page each for the same reason. The most
// a slab holds without using is the rest of the huge page it is filling and
// the one faulted in ahead of it.
//
// A path entry moves through these states (bits of one atomic word, changed
// only while its stripe is held, shared or exclusive):
//   Queued      a load is in the request queue;
//   Loading     a streamer or a waiting caller is reading it;
//   ReloadAfter a change was seen while it was loading: read it once more;
//   Loaded      a load has finished at least once.
// A request returns once the entry is Loaded and not Loading, or once a load
// has finished since the request began. A path is only queued by whoever
// moves it into Queued, so a file asked for by many threads at once is read
// once, and a change seen during a load is never lost.
//
// Lock order: nobody waits for queue room, takes a content mutex or the
// watch's mutex while holding a path stripe. Requesters and the scanner
// queue a path after releasing its stripe, so a full queue can never stall
// the streamers that would drain it. The path entries' mutex and the slab
// pool's mutex come last: each is held for one push or one pop.
//
// The scanner sleeps in the kernel's file-change notification (inotify, see
// file_watch.h) and queues a reload for every requested path that changed.
//
// The change journal is a byte ring of notes under one mutex, written by
// loaders (a reload whose key differs from the one it replaces) and by the
// scanner (a changed name of a listed folder that has no path entry), read
// by callers with cursors: absolute byte counts, so a cursor the writers
// have lapped is known for one. A note is written after its loader let go
// of the path stripe, so a caller that reads a note and asks for the path
// gets the noted content or a later one.
#include "platform/streaming.h"

#include <sys/mman.h>
#include <xxhash.h>
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>

#include <atomic>

#include "foundation/format.h"
#include "platform/file_watch.h"
#include "platform/files.h"
#include "platform/huge_pages.h"
#include "platform/threads.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and the loader faults the pages itself
#endif

static const u64 kQueueSize = 65536;
static const u64 kQueueFaultAhead = 1ull << 63;  // in an entry's size word: a MemoryRange, not a path
static const u64 kQueueCloseFiles = 1ull << 62;  // in an entry's size word: a FileBatch, not a path
static const u64 kQueueKinds = kQueueFaultAhead | kQueueCloseFiles;
static const u64 kCloseBatchSize = 32;
static const u64 kMostFilesClosing = 256;  // far below the usual limit of 1024 open files
static const u64 kMaxQueuedPath = kQueueSize - 8;
static const u64 kPathBuckets = 65536;
static const u64 kPathStripes = 64;
static const u64 kContentBuckets = 65536;
static const u64 kContentStripes = 128;
static const u64 kSlabReserve = GB(64);
static const u64 kCommitStep = MB(64);  // slabs and path entries; commits take the whole address space's lock: seldom
static const u64 kPathRecordsReserve = GB(64);
static const u64 kScanTimeoutMs = 100;
static const u64 kJournalSize = MB(1);
static const u64 kListedBuckets = 1024;

// ---------------------------------------------------------------------------
// Records

struct ContentEntry {
  ContentEntry *next;
  ContentEntry *previous;
  ContentKey key;
  String content;
};

struct ContentBucket {
  ContentEntry *first;
  ContentEntry *last;
};

struct ContentStripe {
  Mutex *mutex;
};

struct ContentTable {
  Arena *arena;
  ContentBucket buckets[kContentBuckets];
  ContentStripe stripes[kContentStripes];
};

enum PathState : u32 {
  PathQueued = 1,
  PathLoading = 2,
  PathLoaded = 4,
  PathReloadAfter = 8,
};

struct PathEntry {
  PathEntry *next;
  String path;
  ContentKey key;
  u64 last_write_time;
  u64 load_count;
  u32 bucket;
  u32 state;    // PathState bits, atomic
  b32 watched;  // touched only by whoever holds Loading
  WatchRequest watch_request;
};

struct PathBucket {
  PathEntry *first;
  PathEntry *last;
};

struct PathStripe {
  RwLock *lock;
  CondVar *loaded;
  u32 waiting;  // requests about to wait or waiting on loaded; atomic
};

struct RequestQueue {
  u8 *ring;
  u64 write_count;
  u64 read_count;
  Mutex *mutex;
  CondVar *changed;
};

struct SlabNode {
  SlabNode *next;  // every slab, in the order made
  u32 in_use;      // atomic; the holder alone touches the rest
  Arena *slab;
  Arena *advised_block;
  u64 faulted_ahead_to;  // address up to which a fault-ahead was queued
};

struct MemoryRange {
  u8 *start;
  u64 size;
};

struct FileBatch {
  u64 count;
  FileHandle files[kCloseBatchSize];
};

// What a streamer takes from the queue: a path to load, memory to fault in
// or files to close.
struct QueueItem {
  String path;
  MemoryRange fault_ahead;
  FileBatch *close;
};

struct SlabPool {
  Mutex *mutex;  // for making a slab and for looking through them all
  SlabNode *first;
  SlabNode *last;
};

// A note in the journal: this header, then the path's bytes, the whole
// padded to a multiple of 8.
struct JournalNote {
  u64 size;  // of the whole note
  ContentKey key;
  u32 kind;  // FileChangeKind
  u32 path_size;
};

struct ChangeJournal {
  u8 *ring;
  u64 write_count;   // bytes ever written
  u64 oldest;        // where the oldest note still in the ring starts
  Mutex *mutex;
  CondVar *changed;
};

// A folder watched with folder_watch, spelt with its trailing slash.
struct ListedFolder {
  ListedFolder *next;
  String spelling;
};

struct PathTable {
  Arena *arena;
  Arena *entries;  // every PathEntry and its path, under entries_mutex
  Mutex *entries_mutex;
  u64 entries_faulted_ahead_to;  // under entries_mutex
  SlabPool slabs;
  PathBucket buckets[kPathBuckets];
  PathStripe stripes[kPathStripes];
  RequestQueue queue;
  Mutex *closing_mutex;
  FileBatch closing;   // under closing_mutex
  u64 files_closing;   // handed over and not closed yet; atomic
  FileWatch *watch;
  ChangeJournal journal;
  Mutex *listed_mutex;
  ListedFolder *listed[kListedBuckets];
};

static ContentTable *g_content;
static PathTable *g_paths;

static u32 state_of(PathEntry *entry) { return std::atomic_ref<u32>(entry->state).load(); }

static bool state_change(PathEntry *entry, u32 expected, u32 desired) {
  return std::atomic_ref<u32>(entry->state).compare_exchange_strong(expected, desired);
}

// A loaded entry answers a request unless a read of it is under way; then
// the request waits for that read, or for any load that finished since the
// request began (a file that keeps changing cannot hold a request forever).
static bool state_answers(u32 state, bool loaded_since_request) {
  return (state & PathLoaded) && (!(state & PathLoading) || loaded_since_request);
}

static u64 path_bucket_of(String path) { return string_hash(path) % kPathBuckets; }
static PathStripe *path_stripe_of(u64 bucket) { return &g_paths->stripes[bucket % kPathStripes]; }

// Caller holds the bucket's stripe, shared or exclusive.
static PathEntry *path_find(u64 bucket, String path) {
  PathEntry *entry = g_paths->buckets[bucket].first;
  while (entry && !string_equal(entry->path, path)) entry = entry->next;
  return entry;
}

// ---------------------------------------------------------------------------
// Content table

void content_table_init(void) {
  if (!is_main_thread() || g_content) return;
  Arena *arena = arena_create_in_huge_pages(MB(16), kHugePage);
  ContentTable *table = PUSH_STRUCT(arena, ContentTable);
  table->arena = arena;
  for (ContentStripe &stripe : table->stripes) stripe.mutex = mutex_create();
  g_content = table;
}

// The dispatching entry point uses the widest vector unit the processor has
// (the plain one is built for the baseline and runs at a third of the speed);
// the hash is the same either way.
static ContentKey content_key_of(String content) {
  XXH128_hash_t hash = XXH3_128bits_dispatch(content.size ? (const void *)content.data : "", content.size);
  return ContentKey{{hash.low64, hash.high64}};
}

ContentKey content_key_from_bytes(String bytes) { return content_key_of(bytes); }

// Keeps the content, its entry pushed after the bytes in the same slab,
// unless an equal key is stored already; then the new bytes, the slab's last
// push, are rolled back to the mark.
static void content_store(ContentKey key, String content, ArenaMark slab_mark) {
  u64 bucket_index = key.half[1] % kContentBuckets;
  ContentBucket *bucket = &g_content->buckets[bucket_index];
  ContentStripe *stripe = &g_content->stripes[bucket_index % kContentStripes];
  mutex_lock(stripe->mutex);
  ContentEntry *entry = bucket->first;
  while (entry && !content_key_equal(entry->key, key)) entry = entry->next;
  bool duplicate = entry != 0;
  if (!duplicate) {
    entry = PUSH_STRUCT(slab_mark.arena, ContentEntry);
    entry->key = key;
    entry->content = content;
    entry->previous = bucket->last;
    if (bucket->last) bucket->last->next = entry;
    else bucket->first = entry;
    bucket->last = entry;
  }
  mutex_unlock(stripe->mutex);
  if (duplicate) mark_end(slab_mark);
}

String content_get(ContentKey key) {
  if (!g_content) return String{};
  u64 bucket_index = key.half[1] % kContentBuckets;
  ContentStripe *stripe = &g_content->stripes[bucket_index % kContentStripes];
  String content = {};
  mutex_lock(stripe->mutex);
  for (ContentEntry *entry = g_content->buckets[bucket_index].first; entry; entry = entry->next) {
    if (content_key_equal(entry->key, key)) {
      content = entry->content;
      break;
    }
  }
  mutex_unlock(stripe->mutex);
  return content;
}

String file_content(String path) { return content_get(file_request(path, DEADLINE_NONE).key); }

// The huge page after the one the arena is filling, once per page, to be
// faulted in by a streamer: whoever fills the arena then finds it ready
// instead of zeroing it while a caller waits (on a virtual machine a fresh
// huge page can cost milliseconds). Only that one page ahead, so the store
// never holds more than a page per arena that it has not used yet, and only
// within what the arena has committed: faulting in holds the address space's
// lock shared, and a commit (which needs it alone) would wait for it. These
// arenas commit in large steps for that reason; the first page of each step
// is faulted in by whoever fills it. Empty when nothing is new; the caller
// serialises calls for one arena.
static MemoryRange page_to_fault_ahead(Arena *arena, u64 *faulted_ahead_to) {
  Arena *block = arena->current;
  u64 next = ALIGN_UP_POW2((u64)block + block->position, kHugePage);
  u64 end = next + kHugePage;
  if (end <= *faulted_ahead_to || end > (u64)block + block->committed) return MemoryRange{};
  u64 start = MAX(next, *faulted_ahead_to);
  *faulted_ahead_to = end;
  return MemoryRange{(u8 *)start, end - start};
}

// ---------------------------------------------------------------------------
// Request queue

static u64 queue_entry_size(u64 path_size) { return ALIGN_UP_POW2(8 + path_size, 8); }

// Never called with a path stripe held. False when the deadline passed
// before there was room.
static bool queue_put_entry(u64 size_word, const void *bytes, u64 size, u64 deadline) {
  RequestQueue *queue = &g_paths->queue;
  u64 needed = queue_entry_size(size);
  if (needed > kQueueSize) return false;
  mutex_lock(queue->mutex);
  while (kQueueSize + queue->read_count - queue->write_count < needed) {
    if (clock_us() >= deadline) {
      mutex_unlock(queue->mutex);
      return false;
    }
    cond_wait_mutex(queue->changed, queue->mutex, deadline);
  }
  ring_write(queue->ring, kQueueSize, queue->write_count, &size_word, 8);
  ring_write(queue->ring, kQueueSize, queue->write_count + 8, bytes, size);
  queue->write_count += needed;
  mutex_unlock(queue->mutex);
  cond_wake_all(queue->changed);
  return true;
}

static bool queue_put(String path, u64 deadline) { return queue_put_entry(path.size, path.data, path.size, deadline); }

// Never waits: with the queue full the pages are faulted in by whoever
// fills them.
static void queue_put_fault_ahead(MemoryRange range) {
  if (range.size) queue_put_entry(kQueueFaultAhead | sizeof(range), &range, sizeof(range), 0);
}

static QueueItem queue_take(Arena *arena) {
  RequestQueue *queue = &g_paths->queue;
  mutex_lock(queue->mutex);
  while (queue->write_count - queue->read_count < 8) {
    cond_wait_mutex(queue->changed, queue->mutex, DEADLINE_NONE);
  }
  u64 size_word = 0;
  ring_read(queue->ring, kQueueSize, queue->read_count, &size_word, 8);
  u64 size = size_word & ~kQueueKinds;
  QueueItem item = {};
  if (size_word & kQueueFaultAhead) {
    ring_read(queue->ring, kQueueSize, queue->read_count + 8, &item.fault_ahead, sizeof(item.fault_ahead));
  } else if (size_word & kQueueCloseFiles) {
    item.close = PUSH_STRUCT(arena, FileBatch);
    ring_read(queue->ring, kQueueSize, queue->read_count + 8, item.close, sizeof(FileBatch));
  } else {
    u8 *bytes = PUSH_ARRAY_NO_ZERO(arena, u8, size + 1);
    ring_read(queue->ring, kQueueSize, queue->read_count + 8, bytes, size);
    bytes[size] = 0;
    item.path = String{bytes, size};
  }
  queue->read_count += queue_entry_size(size);
  mutex_unlock(queue->mutex);
  cond_wake_all(queue->changed);
  return item;
}

// ---------------------------------------------------------------------------
// Change journal

static u64 note_size(u64 path_size) { return ALIGN_UP_POW2(sizeof(JournalNote) + path_size, 8); }

// Never called with a path stripe held. A note longer than the ring is
// dropped; the oldest notes make room for a new one.
static void journal_note(String path, FileChangeKind kind, ContentKey key) {
  ChangeJournal *journal = &g_paths->journal;
  u64 size = note_size(path.size);
  if (size > kJournalSize) return;
  JournalNote note = {size, key, (u32)kind, (u32)path.size};
  mutex_lock(journal->mutex);
  while (journal->write_count + size - journal->oldest > kJournalSize) {
    JournalNote first;
    ring_read(journal->ring, kJournalSize, journal->oldest, &first, sizeof first);
    journal->oldest += first.size;
  }
  ring_write(journal->ring, kJournalSize, journal->write_count, &note, sizeof note);
  ring_write(journal->ring, kJournalSize, journal->write_count + sizeof note, path.data, path.size);
  journal->write_count += size;
  mutex_unlock(journal->mutex);
  cond_wake_all(journal->changed);
}

u64 file_changes_cursor(void) {
  if (!g_paths) return 0;
  mutex_lock(g_paths->journal.mutex);
  u64 cursor = g_paths->journal.write_count;
  mutex_unlock(g_paths->journal.mutex);
  return cursor;
}

FileChangeList file_changes_wait(Arena *arena, u64 *cursor, u64 deadline) {
  FileChangeList list = {};
  if (!g_paths) return list;
  ChangeJournal *journal = &g_paths->journal;
  mutex_lock(journal->mutex);
  while (journal->write_count == *cursor && clock_us() < deadline) {
    cond_wait_mutex(journal->changed, journal->mutex, deadline);
  }
  u64 at = *cursor;
  if (at < journal->oldest || at > journal->write_count) {
    list.missed = 1;
    at = journal->oldest;
  }
  while (at < journal->write_count) {
    JournalNote note;
    ring_read(journal->ring, kJournalSize, at, &note, sizeof note);
    FileChange *change = PUSH_STRUCT(arena, FileChange);
    u8 *path = PUSH_ARRAY_NO_ZERO(arena, u8, note.path_size + 1);
    ring_read(journal->ring, kJournalSize, at + sizeof note, path, note.path_size);
    path[note.path_size] = 0;
    change->path = String{path, note.path_size};
    change->key = note.key;
    change->kind = (FileChangeKind)note.kind;
    SLL_QUEUE_PUSH(list.first, list.last, change);
    list.count += 1;
    at += note.size;
  }
  *cursor = at;
  mutex_unlock(journal->mutex);
  return list;
}

static u64 listed_bucket_of(String spelling) { return string_hash(spelling) % kListedBuckets; }

// Under listed_mutex.
static bool folder_is_listed_locked(String spelling) {
  for (ListedFolder *folder = g_paths->listed[listed_bucket_of(spelling)]; folder; folder = folder->next) {
    if (string_equal(folder->spelling, spelling)) return true;
  }
  return false;
}

void folder_watch(String folder) {
  if (!g_paths) return;
  ArenaMark scratch = scratch_begin();
  String spelling = folder;
  if (spelling.size && spelling.data[spelling.size - 1] != '/') {
    spelling = string_format(scratch.arena, "%S/", folder);
  }
  mutex_lock(g_paths->listed_mutex);
  bool known = folder_is_listed_locked(spelling);
  if (!known) {
    mutex_lock(g_paths->entries_mutex);
    ListedFolder *listed = PUSH_STRUCT(g_paths->entries, ListedFolder);
    listed->spelling = string_copy(g_paths->entries, spelling);
    mutex_unlock(g_paths->entries_mutex);
    u64 bucket = listed_bucket_of(spelling);
    listed->next = g_paths->listed[bucket];
    g_paths->listed[bucket] = listed;
  }
  mutex_unlock(g_paths->listed_mutex);
  // Watched before this returns: a name made after it is reported.
  if (!known) file_watch_add_folder(g_paths->watch, spelling);
  scratch_end(scratch);
}

// The folder of a path, as file_watch spells it: up to its last slash.
static bool folder_of_path_is_listed(String path) {
  u64 slash = path.size;
  while (slash > 0 && path.data[slash - 1] != '/') --slash;
  mutex_lock(g_paths->listed_mutex);
  bool listed = folder_is_listed_locked(string_prefix(path, slash));
  mutex_unlock(g_paths->listed_mutex);
  return listed;
}

// ---------------------------------------------------------------------------
// Requests

static FileRequestResult load_entry(PathEntry *entry, bool by_streamer);

// A caller that will wait without limit takes a new or queued entry over
// and reads it itself; false when someone is loading it already.
static bool claim_for_caller(PathEntry *entry) {
  for (;;) {
    u32 state = state_of(entry);
    bool waiting = state == 0 || (state & PathQueued);
    if (!waiting || (state & PathLoading)) return false;
    if (state_change(entry, state, (state & ~(u32)PathQueued) | PathLoading)) return true;
  }
}

// Called with no lock held. The new entry starts in the given state; null
// when another thread added the path meanwhile.
static PathEntry *path_add(u64 bucket, String path, u32 state) {
  PathStripe *stripe = path_stripe_of(bucket);
  rwlock_lock_exclusive(stripe->lock);
  PathEntry *entry = 0;
  MemoryRange ahead = {};
  if (!path_find(bucket, path)) {
    mutex_lock(g_paths->entries_mutex);
    entry = PUSH_STRUCT(g_paths->entries, PathEntry);
    entry->path = string_copy(g_paths->entries, path);
    ahead = page_to_fault_ahead(g_paths->entries, &g_paths->entries_faulted_ahead_to);
    mutex_unlock(g_paths->entries_mutex);
    entry->bucket = (u32)bucket;
    entry->state = state;
    SLL_QUEUE_PUSH(g_paths->buckets[bucket].first, g_paths->buckets[bucket].last, entry);
  }
  rwlock_unlock_exclusive(stripe->lock);
  queue_put_fault_ahead(ahead);
  return entry;
}

// Called with the stripe held shared; returns with it held shared again.
static void wait_for_load(PathStripe *stripe, u64 deadline) {
  std::atomic_ref<u32>(stripe->waiting).fetch_add(1);
  cond_wait_shared(stripe->loaded, stripe->lock, deadline);
  std::atomic_ref<u32>(stripe->waiting).fetch_sub(1);
}

FileRequestResult file_request(String path, u64 deadline) {
  FileRequestResult result = {};
  if (!g_paths || path.size > kMaxQueuedPath) return result;
  u64 bucket = path_bucket_of(path);
  PathStripe *stripe = path_stripe_of(bucket);
  rwlock_lock_shared(stripe->lock);
  PathEntry *entry = path_find(bucket, path);
  if (!entry) {
    // A caller that waits without limit makes a new path's entry already
    // claimed and reads the file itself; its read answers the request.
    rwlock_unlock_shared(stripe->lock);
    u32 state = deadline == DEADLINE_NONE ? (u32)PathLoading : 0u;
    PathEntry *added = path_add(bucket, path, state);
    if (added && state == PathLoading) return load_entry(added, false);
    rwlock_lock_shared(stripe->lock);
  }
  bool asked = false;
  u64 loads_seen = U64_MAX;
  for (;;) {
    entry = path_find(bucket, path);
    if (entry && loads_seen == U64_MAX) loads_seen = entry->load_count;
    if (entry && state_answers(state_of(entry), entry->load_count > loads_seen)) {
      result.key = entry->key;
      result.last_write_time = entry->last_write_time;
      break;
    }
    if (!asked) {
      asked = true;
      if (deadline == DEADLINE_NONE && claim_for_caller(entry)) {
        rwlock_unlock_shared(stripe->lock);
        return load_entry(entry, false);
      }
      // Only the one who moves a new entry into Queued queues it.
      if (state_change(entry, 0, PathQueued)) {
        rwlock_unlock_shared(stripe->lock);
        bool queued = queue_put(entry->path, deadline);
        rwlock_lock_shared(stripe->lock);
        if (!queued) state_change(entry, PathQueued, 0);  // the next request queues it
        if (clock_us() >= deadline) break;
        continue;
      }
    }
    // Each time the stripe was let go, look again before waiting: the load
    // may have finished meanwhile, and its wake-up would be missed.
    if (clock_us() >= deadline) break;
    wait_for_load(stripe, deadline);
  }
  rwlock_unlock_shared(stripe->lock);
  return result;
}

// A path seen but not held: entry state 0, as for a path never loaded, so
// that a later request loads it. Whoever first finds the entry unwatched
// adds the watch, before the read.
String file_content_once(Arena *arena, String path) {
  if (!g_paths || path.size > kMaxQueuedPath) return file_read_all(arena, path);
  u64 bucket = path_bucket_of(path);
  PathStripe *stripe = path_stripe_of(bucket);
  rwlock_lock_shared(stripe->lock);
  PathEntry *entry = path_find(bucket, path);
  bool held = entry && state_of(entry) != 0;
  rwlock_unlock_shared(stripe->lock);
  if (held) return file_content(path);
  if (!entry) path_add(bucket, path, 0);
  rwlock_lock_exclusive(stripe->lock);
  entry = path_find(bucket, path);
  bool watch = state_of(entry) == 0 && !entry->watched;
  if (watch) entry->watched = 1;
  rwlock_unlock_exclusive(stripe->lock);
  if (watch) {
    entry->watch_request.path = entry->path;
    file_watch_add(g_paths->watch, &entry->watch_request);
  }
  FileProperties properties;
  FileHandle file = file_open_with_properties(FileOpenRead | FileOpenShareRead, path, &properties);
  String text = file_read(arena, file, IndexRange{0, properties.size});
  file_close(file);
  ContentKey key = content_key_of(text);
  rwlock_lock_exclusive(stripe->lock);
  if (state_of(entry) == 0) {
    entry->key = key;
    entry->last_write_time = properties.last_write_time;
    entry->load_count += 1;
  }
  rwlock_unlock_exclusive(stripe->lock);
  return text;
}

FileRequestResult file_key(String path) {
  FileRequestResult result = {};
  if (!g_paths || path.size > kMaxQueuedPath) return file_request(path, DEADLINE_NONE);
  u64 bucket = path_bucket_of(path);
  PathStripe *stripe = path_stripe_of(bucket);
  rwlock_lock_shared(stripe->lock);
  PathEntry *entry = path_find(bucket, path);
  u32 state = entry ? state_of(entry) : 0;
  bool known = entry && entry->load_count > 0 && !(state & (PathQueued | PathLoading));
  if (known) result = FileRequestResult{entry->key, entry->last_write_time};
  rwlock_unlock_shared(stripe->lock);
  if (known) return result;
  if (state & (PathQueued | PathLoading)) return file_request(path, DEADLINE_NONE);
  ArenaMark scratch = scratch_begin();
  String text = file_content_once(scratch.arena, path);
  result.key = content_key_of(text);
  scratch_end(scratch);
  rwlock_lock_shared(stripe->lock);
  entry = path_find(bucket, path);
  if (entry && content_key_equal(entry->key, result.key)) result.last_write_time = entry->last_write_time;
  rwlock_unlock_shared(stripe->lock);
  return result;
}

u64 file_load_count(String path) {
  if (!g_paths) return 0;
  u64 bucket = path_bucket_of(path);
  PathStripe *stripe = path_stripe_of(bucket);
  rwlock_lock_shared(stripe->lock);
  PathEntry *entry = path_find(bucket, path);
  u64 count = entry ? entry->load_count : 0;
  rwlock_unlock_shared(stripe->lock);
  return count;
}

// ---------------------------------------------------------------------------
// Streamers

// Moves a queued entry to Loading. A queued path whose entry is no longer
// Queued was taken over by a waiting caller: nothing to do. An entry that is
// loading already (not expected: a path is queued only when it is not) gets
// ReloadAfter instead.
static PathEntry *claim_for_loading(String path) {
  u64 bucket = path_bucket_of(path);
  PathStripe *stripe = path_stripe_of(bucket);
  rwlock_lock_shared(stripe->lock);
  PathEntry *entry = path_find(bucket, path);
  PathEntry *claimed = 0;
  while (entry) {
    u32 state = state_of(entry);
    if (!(state & PathQueued)) break;
    u32 next = (state & ~(u32)PathQueued) | ((state & PathLoading) ? PathReloadAfter : PathLoading);
    if (state_change(entry, state, next)) {
      if (!(state & PathLoading)) claimed = entry;
      break;
    }
  }
  rwlock_unlock_shared(stripe->lock);
  return claimed;
}

struct LoadedFile {
  String content;
  u64 last_write_time;
};

// A slab is made in huge pages; a further block, chained only once its 64
// GiB are used up, is advised when the first load lands in it.
static void slab_advise(SlabNode *node) {
  Arena *block = node->slab->current;
  if (node->advised_block == block) return;
  node->advised_block = block;
  huge_pages_advise_block(block);
}

static void close_all(FileBatch *batch) {
  for (u64 i = 0; i < batch->count; ++i) file_close(batch->files[i]);
  std::atomic_ref<u64>(g_paths->files_closing).fetch_sub(batch->count);
}

// Closing a file costs a loader about a fifth of what reading it does (the
// kernel's work for the last reference) and nobody waits for it, so a
// caller's loads hand their files to the streamers to close, a batch at a
// time; the scanner closes a part batch at each of its rounds, so a file
// stays open for a tenth of a second at most. With many files handed over
// already, or the queue full, the caller closes them itself.
static void close_later(FileHandle file) {
  if (std::atomic_ref<u64>(g_paths->files_closing).fetch_add(1) >= kMostFilesClosing) {
    std::atomic_ref<u64>(g_paths->files_closing).fetch_sub(1);
    file_close(file);
    return;
  }
  FileBatch full;
  full.count = 0;
  mutex_lock(g_paths->closing_mutex);
  FileBatch *batch = &g_paths->closing;
  batch->files[batch->count++] = file;
  if (batch->count == kCloseBatchSize) {
    full = *batch;
    batch->count = 0;
  }
  mutex_unlock(g_paths->closing_mutex);
  if (full.count && !queue_put_entry(kQueueCloseFiles | sizeof(full), &full, sizeof(full), 0)) close_all(&full);
}

static void close_part_batch(void) {
  mutex_lock(g_paths->closing_mutex);
  FileBatch part = g_paths->closing;
  g_paths->closing.count = 0;
  mutex_unlock(g_paths->closing_mutex);
  close_all(&part);
}

// A file that cannot be opened, or is empty, gives empty content and uses
// no slab memory; its time is the one read (zero when it did not open).
static LoadedFile load_file(SlabNode *node, String path, bool by_streamer) {
  LoadedFile loaded = {};
  FileProperties properties;
  FileHandle file = file_open_with_properties(FileOpenRead | FileOpenShareRead, path, &properties);
  if (!file_valid(file)) return loaded;
  loaded.last_write_time = properties.last_write_time;
  if (properties.size) {
    ArenaMark mark = mark_begin(node->slab);
    u8 *buffer = (u8 *)arena_push(node->slab, properties.size + 1, 16);
    slab_advise(node);
    u64 size = file_read_into(file, IndexRange{0, properties.size}, buffer);
    buffer[size] = 0;
    loaded.content = String{buffer, size};
    if (size == 0) {
      mark_end(mark);
      loaded.content = String{};
    }
  }
  if (by_streamer) file_close(file);
  else close_later(file);
  return loaded;
}

// What follows a finished load. A change seen during the load means one more
// read: a streamer does it at once (it must never wait for queue room, being
// what drains the queue); a caller hands it to the streamers.
enum LoadNext {
  LoadDone,
  LoadAgain,
  LoadQueueAgain,
};

// Writes the result and wakes the waiters: each finished load answers the
// requests made before it, even when another read of the file follows.
static LoadNext finish_load(PathEntry *entry, ContentKey key, u64 last_write_time, bool by_streamer) {
  PathStripe *stripe = path_stripe_of(entry->bucket);
  rwlock_lock_exclusive(stripe->lock);
  bool changed = entry->load_count > 0 && !content_key_equal(entry->key, key);
  entry->key = key;
  entry->last_write_time = last_write_time;
  entry->load_count += 1;
  u32 state = state_of(entry);
  LoadNext next = LoadDone;
  u32 after = (state & ~(u32)(PathLoading | PathReloadAfter)) | PathLoaded;
  if ((state & PathReloadAfter) && by_streamer) {
    next = LoadAgain;
    after |= PathLoading;
  } else if (state & PathReloadAfter) {
    next = LoadQueueAgain;
    after |= PathQueued;
  }
  state_change(entry, state, after);
  rwlock_unlock_exclusive(stripe->lock);
  // A request that saw the entry unanswered counted itself while it held the
  // stripe, before this load took it alone; one that comes later sees the
  // result. Most loads have nobody to wake.
  if (std::atomic_ref<u32>(stripe->waiting).load() != 0) cond_wake_all(stripe->loaded);
  if (changed) journal_note(entry->path, FileChangeContent, key);
  return next;
}

// The streamer's side. The range lies past the slab's position, where its
// loader has written nothing yet; faulting it in changes nothing the loader
// could see, and a page the loader faulted in first is left as it is.
static void fault_in(MemoryRange range) { madvise(range.start, range.size, MADV_POPULATE_WRITE); }

static bool slab_claim(SlabNode *node) {
  u32 free = 0;
  return node && std::atomic_ref<u32>(node->in_use).compare_exchange_strong(free, 1, std::memory_order_acquire);
}

static thread_local SlabNode *t_last_slab;

static SlabNode *slab_take(void) {
  SlabNode *node = t_last_slab;
  if (slab_claim(node)) return node;
  SlabPool *pool = &g_paths->slabs;
  mutex_lock(pool->mutex);
  node = pool->first;
  while (node && !slab_claim(node)) node = node->next;
  if (!node) {
    node = PUSH_STRUCT(g_paths->arena, SlabNode);
    node->in_use = 1;
    node->slab = arena_create_in_huge_pages(kSlabReserve, kCommitStep);
    node->advised_block = node->slab;
    SLL_QUEUE_PUSH(pool->first, pool->last, node);
  }
  mutex_unlock(pool->mutex);
  t_last_slab = node;
  return node;
}

u64 streaming_slab_count(void) {
  if (!g_paths) return 0;
  mutex_lock(g_paths->slabs.mutex);
  u64 count = 0;
  for (SlabNode *node = g_paths->slabs.first; node; node = node->next) count += 1;
  mutex_unlock(g_paths->slabs.mutex);
  return count;
}

static void slab_give_back(SlabNode *node) { std::atomic_ref<u32>(node->in_use).store(0, std::memory_order_release); }

// The caller has moved the entry to Loading and holds no lock. Gives what
// the last read found.
static FileRequestResult load_entry(PathEntry *entry, bool by_streamer) {
  if (!entry->watched) {
    // Watched before the first read: a change after it is always seen.
    entry->watch_request.path = entry->path;
    file_watch_add(g_paths->watch, &entry->watch_request);
    entry->watched = 1;
  }
  SlabNode *node = slab_take();
  FileRequestResult result = {};
  LoadNext next = LoadAgain;
  while (next == LoadAgain) {
    ArenaMark slab_mark = mark_begin(node->slab);
    LoadedFile loaded = load_file(node, entry->path, by_streamer);
    result.key = content_key_of(loaded.content);
    result.last_write_time = loaded.last_write_time;
    content_store(result.key, loaded.content, slab_mark);
    next = finish_load(entry, result.key, loaded.last_write_time, by_streamer);
  }
  queue_put_fault_ahead(page_to_fault_ahead(node->slab, &node->faulted_ahead_to));
  slab_give_back(node);
  if (next == LoadQueueAgain) queue_put(entry->path, DEADLINE_NONE);
  return result;
}

static void streamer_main(u64 number) {
  thread_set_name("[FS] Streamer #%llu", (unsigned long long)number);
  for (;;) {
    ArenaMark scratch = scratch_begin();
    QueueItem item = queue_take(scratch.arena);
    if (item.fault_ahead.size) {
      fault_in(item.fault_ahead);
    } else if (item.close) {
      close_all(item.close);
    } else if (PathEntry *entry = claim_for_loading(item.path)) {
      load_entry(entry, true);
    }
    scratch_end(scratch);
  }
}

// ---------------------------------------------------------------------------
// Scanner

// Queues the path once more: nothing to do when a load is queued already; a
// load under way is told to read again when it ends. False when the path
// was never asked for.
static bool request_reload(String path) {
  u64 bucket = path_bucket_of(path);
  PathStripe *stripe = path_stripe_of(bucket);
  rwlock_lock_shared(stripe->lock);
  PathEntry *entry = path_find(bucket, path);
  bool must_queue = false;
  while (entry) {
    u32 state = state_of(entry);
    if (state & PathQueued) break;
    bool loading = state & PathLoading;
    if (state_change(entry, state, state | (loading ? PathReloadAfter : PathQueued))) {
      must_queue = !loading;
      break;
    }
  }
  rwlock_unlock_shared(stripe->lock);
  if (must_queue) queue_put(entry->path, DEADLINE_NONE);
  return entry != 0;
}

static void scanner_main(u64 argument) {
  thread_set_name("[FS] Scanner");
  for (;;) {
    ArenaMark scratch = scratch_begin();
    StringList changed = file_watch_wait(g_paths->watch, scratch.arena, kScanTimeoutMs);
    for (StringNode *node = changed.first; node; node = node->next) {
      bool requested = request_reload(node->string);
      if (!requested && folder_of_path_is_listed(node->string)) {
        journal_note(node->string, FileChangeName, ContentKey{});
      }
    }
    close_part_batch();
    scratch_end(scratch);
  }
}

// ---------------------------------------------------------------------------
// Start

void streaming_init(void) {
  if (!is_main_thread() || g_paths) return;
  if (!g_content) content_table_init();
  Arena *arena = arena_create_in_huge_pages(GB(8), kHugePage);
  PathTable *table = PUSH_STRUCT(arena, PathTable);
  table->arena = arena;
  for (PathStripe &stripe : table->stripes) {
    stripe.lock = rwlock_create();
    stripe.loaded = cond_create();
  }
  table->entries = arena_create_in_huge_pages(kPathRecordsReserve, kCommitStep);
  table->entries_mutex = mutex_create();
  table->queue.ring = PUSH_ARRAY(arena, u8, kQueueSize);
  table->queue.mutex = mutex_create();
  table->queue.changed = cond_create();
  table->slabs.mutex = mutex_create();
  table->closing_mutex = mutex_create();
  table->watch = file_watch_create();
  table->journal.ring = PUSH_ARRAY(arena, u8, kJournalSize);
  table->journal.mutex = mutex_create();
  table->journal.changed = cond_create();
  table->listed_mutex = mutex_create();
  g_paths = table;

  u64 processors = g_system_info.logical_processors ? g_system_info.logical_processors : 1;
  u64 streamers = MAX((u64)2, processors - 1);
  for (u64 n = 0; n < streamers; ++n) thread_start(n, streamer_main);
  thread_start(0, scanner_main);
}

#include "platform/file_watch.h"

#include <errno.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "foundation/format.h"
#include "platform/files.h"
#include "platform/huge_pages.h"
#include "platform/threads.h"

// Everything that can change what a later read of a file in the folder gives,
// and the folder itself going away.
static const u32 kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
static const u64 kFolderBuckets = 4096;
static const u64 kPollIntervalUs = 100 * 1000;
static const u64 kRetryIntervalUs = 1000 * 1000;

struct WatchedName {
  WatchedName *next;
  String name;          // the end of the request's path
  u64 last_write_time;  // kept while the folder is polled
};

struct WatchedFolder {
  WatchedFolder *spelling_next;
  WatchedFolder *wd_next;
  WatchedFolder *all_next;
  String spelling;  // up to and including the last "/"; empty for the current folder
  s64 wd;           // -1 while polled
  b32 missing;      // polled and found missing: its files count as gone
  u64 next_retry_us;
  WatchedName *first_name;
  WatchedName *last_name;
};

struct FileWatch {
  Mutex *mutex;
  Arena *arena;
  WatchRequest *pending;  // added without the mutex, not filed yet; atomic
  u64 generation;         // counts lost folder watches; atomic, changed under the mutex
  int fd;
  u64 polled_count;
  u64 last_poll_us;
  WatchedFolder *first_folder;
  WatchedFolder *last_folder;
  WatchedFolder *by_spelling[kFolderBuckets];
  WatchedFolder *by_wd[kFolderBuckets];  // several spellings may share one wd
};

// ---------------------------------------------------------------------------
// Folder records (all under the watch's mutex)

static const char *folder_system_name(Arena *arena, String spelling) {
  return spelling.size ? (const char *)string_copy(arena, spelling).data : ".";
}

static u64 time_of(Arena *scratch_arena, WatchedFolder *folder, WatchedName *name) {
  ArenaMark mark = mark_begin(scratch_arena);
  u64 time = path_properties(string_format(scratch_arena, "%S%S", folder->spelling, name->name)).last_write_time;
  mark_end(mark);
  return time;
}

static void report(Arena *arena, StringList *changed, WatchedFolder *folder, WatchedName *name) {
  list_push(arena, changed, string_format(arena, "%S%S", folder->spelling, name->name));
}

static bool folder_exists(WatchedFolder *folder, Arena *scratch_arena) {
  if (folder->spelling.size == 0) return true;
  return path_properties(folder->spelling).is_folder;
}

static void folder_went_missing(WatchedFolder *folder, Arena *arena, StringList *changed) {
  folder->missing = 1;
  for (WatchedName *name = folder->first_name; name; name = name->next) {
    if (name->last_write_time == 0) continue;
    name->last_write_time = 0;
    report(arena, changed, folder, name);
  }
}

static bool folder_try_watch(FileWatch *watch, WatchedFolder *folder, Arena *scratch_arena) {
  if (watch->fd < 0) return false;
  ArenaMark mark = mark_begin(scratch_arena);
  int wd = inotify_add_watch(watch->fd, folder_system_name(scratch_arena, folder->spelling), kFolderEvents);
  mark_end(mark);
  if (wd < 0) return false;
  folder->wd = wd;
  WatchedFolder **bucket = &watch->by_wd[(u64)wd % kFolderBuckets];
  folder->wd_next = *bucket;
  *bucket = folder;
  return true;
}

static void folder_unlink_wd(FileWatch *watch, WatchedFolder *folder) {
  for (WatchedFolder **at = &watch->by_wd[(u64)folder->wd % kFolderBuckets]; *at; at = &(*at)->wd_next) {
    if (*at == folder) {
      *at = folder->wd_next;
      break;
    }
  }
  folder->wd_next = 0;
  folder->wd = -1;
}

// The folder went away or moved: everything in it may have changed, and from
// now on it is polled until it can be watched again.
static void folder_lose_watch(FileWatch *watch, WatchedFolder *folder, Arena *arena, StringList *changed,
                              Arena *scratch_arena) {
  folder_unlink_wd(watch, folder);
  std::atomic_ref<u64>(watch->generation).fetch_add(1);
  ++watch->polled_count;
  folder->next_retry_us = clock_us() + kRetryIntervalUs;
  for (WatchedName *name = folder->first_name; name; name = name->next) {
    name->last_write_time = time_of(scratch_arena, folder, name);
    report(arena, changed, folder, name);
  }
}

static WatchedFolder *folder_find(FileWatch *watch, String spelling) {
  WatchedFolder *folder = watch->by_spelling[string_hash(spelling) % kFolderBuckets];
  while (folder && !string_equal(folder->spelling, spelling)) folder = folder->spelling_next;
  return folder;
}

static WatchedFolder *folder_add(FileWatch *watch, String spelling, Arena *scratch_arena) {
  WatchedFolder *folder = PUSH_STRUCT(watch->arena, WatchedFolder);
  folder->spelling = string_copy(watch->arena, spelling);
  folder->wd = -1;
  WatchedFolder **bucket = &watch->by_spelling[string_hash(spelling) % kFolderBuckets];
  folder->spelling_next = *bucket;
  *bucket = folder;
  if (watch->last_folder) watch->last_folder->all_next = folder;
  else watch->first_folder = folder;
  watch->last_folder = folder;
  if (!folder_try_watch(watch, folder, scratch_arena)) {
    ++watch->polled_count;
    folder->next_retry_us = clock_us() + kRetryIntervalUs;
  }
  return folder;
}

// ---------------------------------------------------------------------------
// Interface

FileWatch *file_watch_create(void) {
  Arena *arena = arena_create_in_huge_pages(GB(1), kHugePage);
  FileWatch *watch = PUSH_STRUCT(arena, FileWatch);
  watch->arena = arena;
  watch->mutex = mutex_create();
  watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return watch;
}

static String folder_spelling_of(String path) {
  u64 slash = path.size;
  while (slash > 0 && path.data[slash - 1] != '/') --slash;
  return string_prefix(path, slash);
}

// Under the mutex. A polled folder's files have their times taken now, before
// the caller reads them, so that the first poll compares against them.
static WatchedName *name_add(FileWatch *watch, WatchedFolder *folder, String path, Arena *scratch_arena) {
  WatchedName *record = PUSH_STRUCT(watch->arena, WatchedName);
  record->name = string_skip(path, folder->spelling.size);
  if (folder->wd < 0) record->last_write_time = time_of(scratch_arena, folder, record);
  SLL_QUEUE_PUSH(folder->first_name, folder->last_name, record);
  return record;
}

static WatchedFolder *folder_find_or_add(FileWatch *watch, String spelling, Arena *scratch_arena) {
  WatchedFolder *folder = folder_find(watch, spelling);
  return folder ? folder : folder_add(watch, spelling, scratch_arena);
}

// The folder this thread last found watched, and the count of lost watches
// then: while no folder has lost its watch since, it still is watched.
struct KnownFolder {
  FileWatch *watch;
  WatchedFolder *folder;
  u64 generation;
};

static thread_local KnownFolder t_known_folder;

static u64 generation_of(FileWatch *watch) { return std::atomic_ref<u64>(watch->generation).load(); }

static bool folder_known_watched(FileWatch *watch, String spelling) {
  KnownFolder known = t_known_folder;
  return known.watch == watch && known.generation == generation_of(watch) &&
         string_equal(known.folder->spelling, spelling);
}

static void pending_push(FileWatch *watch, WatchRequest *request) {
  std::atomic_ref<WatchRequest *> head(watch->pending);
  WatchRequest *first = head.load(std::memory_order_relaxed);
  do {
    request->next = first;
  } while (!head.compare_exchange_weak(first, request, std::memory_order_release, std::memory_order_relaxed));
}

// A build asks for file after file of one folder: after the first, each add
// is one comparison and one atomic push, and the scanner files the request.
// The folder is watched before this returns either way.
void file_watch_add(FileWatch *watch, WatchRequest *request) {
  String spelling = folder_spelling_of(request->path);
  if (folder_known_watched(watch, spelling)) {
    pending_push(watch, request);
    return;
  }
  ArenaMark scratch = scratch_begin();
  mutex_lock(watch->mutex);
  WatchedFolder *folder = folder_find_or_add(watch, spelling, scratch.arena);
  name_add(watch, folder, request->path, scratch.arena);
  if (folder->wd >= 0) t_known_folder = KnownFolder{watch, folder, generation_of(watch)};
  mutex_unlock(watch->mutex);
  scratch_end(scratch);
}

void file_watch_add_folder(FileWatch *watch, String spelling) {
  ArenaMark scratch = scratch_begin();
  mutex_lock(watch->mutex);
  folder_find_or_add(watch, spelling, scratch.arena);
  mutex_unlock(watch->mutex);
  scratch_end(scratch);
}

// Files the requests added without the mutex. One whose folder has lost its
// watch since, or that was added while the kernel dropped events, may have
// changed unseen: it is reported (a needless reload at worst).
static void file_pending(FileWatch *watch, Arena *arena, StringList *changed, bool events_dropped,
                         Arena *scratch_arena) {
  WatchRequest *request = std::atomic_ref<WatchRequest *>(watch->pending).exchange(0, std::memory_order_acquire);
  if (!request) return;
  mutex_lock(watch->mutex);
  for (; request; request = request->next) {
    WatchedFolder *folder = folder_find_or_add(watch, folder_spelling_of(request->path), scratch_arena);
    WatchedName *name = name_add(watch, folder, request->path, scratch_arena);
    if (folder->wd < 0 || events_dropped) report(arena, changed, folder, name);
  }
  mutex_unlock(watch->mutex);
}

// True when the kernel dropped events.
static bool handle_event(FileWatch *watch, const inotify_event *event, Arena *arena, StringList *changed,
                         Arena *scratch_arena) {
  if (event->mask & IN_Q_OVERFLOW) {
    for (WatchedFolder *folder = watch->first_folder; folder; folder = folder->all_next) {
      for (WatchedName *name = folder->first_name; name; name = name->next) report(arena, changed, folder, name);
    }
    return true;
  }
  if (event->mask & (IN_IGNORED | IN_MOVE_SELF)) {
    bool moved = event->mask & IN_MOVE_SELF;
    WatchedFolder *folder = watch->by_wd[(u64)event->wd % kFolderBuckets];
    while (folder) {
      WatchedFolder *next = folder->wd_next;
      if (folder->wd == event->wd) folder_lose_watch(watch, folder, arena, changed, scratch_arena);
      folder = next;
    }
    // A moved folder's watch would follow it to its new name; drop it.
    if (moved) inotify_rm_watch(watch->fd, event->wd);
    return false;
  }
  if (event->len == 0) return false;
  String name = string_from_cstring(event->name);
  for (WatchedFolder *folder = watch->by_wd[(u64)event->wd % kFolderBuckets]; folder; folder = folder->wd_next) {
    if (folder->wd != event->wd) continue;
    list_push(arena, changed, string_format(arena, "%S%S", folder->spelling, name));
  }
  return false;
}

// True when the kernel dropped events.
static bool read_events(FileWatch *watch, Arena *arena, StringList *changed, Arena *scratch_arena) {
  alignas(inotify_event) u8 buffer[64 * 1024];
  bool dropped = false;
  for (;;) {
    ssize_t got = read(watch->fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return dropped;
    mutex_lock(watch->mutex);
    for (ssize_t at = 0; at < got;) {
      const inotify_event *event = (const inotify_event *)(buffer + at);
      dropped |= handle_event(watch, event, arena, changed, scratch_arena);
      at += (ssize_t)sizeof(inotify_event) + event->len;
    }
    mutex_unlock(watch->mutex);
  }
}

// Polled folders. A missing folder costs one check per cycle: its files are
// reported gone once, and it is watched again as soon as it reappears. A
// folder that exists but cannot be watched has its files' times compared
// every cycle and the watch retried now and then.
static void poll_folders(FileWatch *watch, Arena *arena, StringList *changed, Arena *scratch_arena) {
  u64 now = clock_us();
  if (now - watch->last_poll_us < kPollIntervalUs) return;
  watch->last_poll_us = now;
  mutex_lock(watch->mutex);
  for (WatchedFolder *folder = watch->first_folder; folder && watch->polled_count; folder = folder->all_next) {
    if (folder->wd >= 0) continue;
    if (!folder_exists(folder, scratch_arena)) {
      if (!folder->missing) folder_went_missing(folder, arena, changed);
      continue;
    }
    bool reappeared = folder->missing;
    folder->missing = 0;
    if (reappeared || now >= folder->next_retry_us) {
      if (folder_try_watch(watch, folder, scratch_arena)) --watch->polled_count;
      else folder->next_retry_us = now + kRetryIntervalUs;
    }
    // Also right after a watch was set up: catches what changed before it.
    for (WatchedName *name = folder->first_name; name; name = name->next) {
      u64 time = time_of(scratch_arena, folder, name);
      if (time == name->last_write_time) continue;
      name->last_write_time = time;
      report(arena, changed, folder, name);
    }
  }
  mutex_unlock(watch->mutex);
}

StringList file_watch_wait(FileWatch *watch, Arena *arena, u64 timeout_ms) {
  StringList changed = {};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  bool dropped = false;
  if (watch->fd >= 0) {
    pollfd waiting = {watch->fd, POLLIN, 0};
    if (poll(&waiting, 1, (int)MIN(timeout_ms, (u64)0x7FFFFFFF)) > 0) {
      dropped = read_events(watch, arena, &changed, scratch.arena);
    }
  } else {
    sleep_ms(timeout_ms);
  }
  // After the events: a request added before an event was read is filed in
  // this cycle at the latest, so every file the event concerns is covered.
  file_pending(watch, arena, &changed, dropped, scratch.arena);
  poll_folders(watch, arena, &changed, scratch.arena);
  scratch_end(scratch);
  return changed;
}

u64 file_watch_polled_folders(FileWatch *watch) {
  mutex_lock(watch->mutex);
  u64 count = watch->polled_count;
  mutex_unlock(watch->mutex);
  return count;
}

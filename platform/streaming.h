// File streaming service: every file the build reads comes through here.
// A caller asks for a path and waits; streamer threads read files and store
// each distinct content once, keyed by a 128-bit hash of its bytes; a
// scanner thread watches every path asked for so far and reloads a file when
// it changes. Contents stay until the process ends, so asking again for an
// unchanged file costs a table lookup; a file read once (file_content_once)
// lives in the caller's memory instead, and the service keeps its key.
//
// A program that keeps running (zetbuild's watch) learns what changed from
// the change journal: every reload that found new content, and every name
// that changed in a folder watched with folder_watch (a file or folder made,
// written, renamed or removed there without its path having been asked
// for), is noted in it, and the caller reads the notes after a cursor of
// its own.
//
// Callers use the two calls together: file_request by path, then
// content_get by the returned key. Nothing is printed; a missing or
// unreadable file gives empty content.
#pragma once

#include "foundation/strings.h"

// XXH3-128 of the content bytes; half[1] selects the bucket.
struct ContentKey {
  u64 half[2];
};

struct FileRequestResult {
  ContentKey key;
  u64 last_write_time;
};

// Both on the main thread, once, content table first (process start-up).
void content_table_init(void);
void streaming_init(void);

// Waits until the path is loaded or the deadline (on clock_us) passes; a
// passed deadline gives a zero result. DEADLINE_NONE waits without limit.
FileRequestResult file_request(String path, u64 deadline);
// The stored content of a key, or an empty String. The bytes stay valid and
// unchanged until the process ends; they are followed by one zero byte.
String content_get(ContentKey key);

// The two calls together, waiting without limit: the file's stored text,
// empty when the file is missing or unreadable.
String file_content(String path);
// The text of a file that the caller reads once and nobody asks for again,
// so that the service need not hold it: a file the service holds already
// gives the stored text; any other is read into the arena (followed by one
// zero byte) and the service keeps only its key and time. The path is
// watched from then on like every requested path, and a later request or a
// change reads the file again.
String file_content_once(Arena *arena, String path);

// The key and time of the path's content as the service last read it (a
// file read once included), without storing the content: a path it has
// not read yet is read once for them, as file_content_once reads it. For a
// program that keeps the keys of many files it will seldom read again.
FileRequestResult file_key(String path);

inline bool content_key_equal(ContentKey a, ContentKey b) {
  return a.half[0] == b.half[0] && a.half[1] == b.half[1];
}

// How many times the path has been read from disk so far (tests, benchmarks).
u64 file_load_count(String path);

// How many slabs the store has made (tests): a load takes a new one only
// while every other is in use by a load, so there are at most as many as
// threads that ever loaded at once. Each is three mappings and holds a
// huge page or two before it is used much.
u64 streaming_slab_count(void);

// The key of these bytes, as the service computes it for stored contents.
ContentKey content_key_from_bytes(String bytes);

// ---- The change journal ----

enum FileChangeKind : u32 {
  // A requested file's content changed: its new content (empty for a file
  // that is gone) is stored under key, and a request for the path gives it
  // or a later one. A reload that finds the same bytes is no change.
  FileChangeContent,
  // A name in a folder watched with folder_watch, never asked for, was
  // made, written, renamed or removed: a new file, a new folder, a file
  // that came and went. Nothing is read.
  FileChangeName,
};

struct FileChange {
  FileChange *next;
  String path;     // spelt as it was asked for, or as the folder plus the name
  ContentKey key;  // FileChangeContent only
  FileChangeKind kind;
};

struct FileChangeList {
  FileChange *first;
  FileChange *last;
  u64 count;
  // The journal holds the last notes only (about a megabyte of them); a
  // cursor left so far behind that notes it had not read were dropped
  // gets this instead of them: anything may have changed.
  b32 missed;
};

// The journal's position now: a cursor taken here sees every change noted
// after this call.
u64 file_changes_cursor(void);
// The changes noted after the cursor, oldest first, copied into the arena,
// and the cursor moved past them. Waits until there is one or the deadline
// (on clock_us) passes; an empty list then. A path may be listed more than
// once.
FileChangeList file_changes_wait(Arena *arena, u64 *cursor, u64 deadline);
// Watches the folder (with or without a trailing slash) for names that
// change in it, as FileChangeName notes, without asking for any file of
// it. A folder that cannot be watched (missing, or the kernel's limit
// reached) is looked at now and then for the files asked for in it, and
// names new to it are not seen until it can be.
void folder_watch(String folder);

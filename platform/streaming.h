// File streaming service: every file the build reads comes through here.
// A caller asks for a path and waits; streamer threads read files and store
// each distinct content once, keyed by a 128-bit hash of its bytes; a
// scanner thread watches every path asked for so far and reloads a file when
// it changes. Contents stay until the process ends, so asking again for an
// unchanged file costs a table lookup; a file read once (file_content_once)
// lives in the caller's memory instead, and the service keeps its key.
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

inline bool content_key_equal(ContentKey a, ContentKey b) {
  return a.half[0] == b.half[0] && a.half[1] == b.half[1];
}

// How many times the path has been read from disk so far (tests, benchmarks).
u64 file_load_count(String path);

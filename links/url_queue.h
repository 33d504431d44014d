// The queue of URL checks: a fixed byte ring guarded by one mutex, with one
// condition variable for both directions (space freed, record available).
//
// Record layout (integers little-endian; positions count every byte ever
// written, the ring index is the position modulo the capacity, so a field
// may wrap around the ring's end):
//   u64 url length, url bytes, padding to a multiple of 8,
//   u64 location length, location bytes, padding to a multiple of 8,
//   u32 reserved, u32 read body.
// Every record starts and ends on a multiple of 8 and takes at least 24 bytes.
#pragma once

#include "foundation/strings.h"

struct Mutex;
struct CondVar;

// One check as the parser submits it.
struct UrlCheck {
  String url;       // as written in the document
  String location;  // "path:line:column:offset" of the link
  u32 reserved;     // carried through the queue, never read
  u32 read_body;    // 1: read the response body
};

struct UrlQueue {
  u8 *ring;
  u64 capacity;  // a multiple of 8
  u64 written;   // bytes ever written
  u64 read;      // bytes ever read
  u64 records_written;
  u64 records_read;
  Mutex *lock;
  CondVar *changed;
};

#define URL_QUEUE_CAPACITY KB(512)
#define URL_RECORD_MIN_SIZE 24ull

UrlQueue *url_queue_create(Arena *arena, u64 capacity);
u64 url_record_size(UrlCheck check);
// Copies the check into the ring. False when the deadline passed first or
// when the record could never fit.
bool url_queue_submit(UrlQueue *queue, UrlCheck check, u64 deadline);
// Removes the oldest record, its strings copied into the arena. False when
// the deadline passed with the queue empty.
bool url_queue_take(UrlQueue *queue, Arena *arena, u64 deadline, UrlCheck *out);
// Records submitted and not yet taken.
u64 url_queue_pending(UrlQueue *queue);

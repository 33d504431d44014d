// The queue of URL checks: a fixed byte ring guarded by one mutex, with one
// condition variable for both directions (space freed, record available).
//
// Record layout (integers little-endian; positions count every byte ever
// written, the ring index is the position modulo the capacity, so a field
// may wrap around the ring's end):
//   u64 url length, url bytes, padding to a multiple of 8,
//   u64 path length, path bytes, padding to a multiple of 8,
//   u64 line, u64 column, u64 offset, u64 document, u64 node,
//   u32 read body, u32 zero.
// Every record starts and ends on a multiple of 8 and takes at least 64 bytes.
#pragma once

#include "foundation/strings.h"

struct Mutex;
struct CondVar;

// Where a link stands in its document. The document and the node are the
// submitting program's own records, carried through the checks untouched,
// so that a report entry leads straight back to the link.
struct LinkLocation {
  String path;     // the document's path
  u64 line;        // counted from 1
  u64 column;      // counted from 1
  u64 offset;      // bytes from the start of the document's text
  void *document;
  void *node;
};

// One check as a program submits it.
struct UrlCheck {
  String url;  // as written in the document
  LinkLocation location;
  u32 read_body;  // 1: read the response body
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

// Hands one check on (to the URL checks' queue, or a test's list); false
// when it was not taken.
typedef bool UrlSubmitFunction(UrlCheck check, u64 deadline);

#define URL_QUEUE_CAPACITY KB(512)
#define URL_RECORD_MIN_SIZE 64ull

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

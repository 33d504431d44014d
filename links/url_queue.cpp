/*
 * Passes URL checks between threads as byte records in a fixed ring. Submitting copies a check's
 * strings in and taking copies them out into the taker's arena, so the two sides share no string
 * memory. The positions written and read only grow, and their difference is the number of bytes in
 * use. The record helpers take no lock themselves: url_queue_submit and url_queue_take hold it
 * around them, and both sides must handle the fields in the same order.
 */
#include "links/url_queue.h"

#include "platform/threads.h"

UrlQueue *url_queue_create(Arena *arena, u64 capacity) {
  // A multiple of 8 keeps padded positions aligned in the ring after a wrap too, and anything
  // below the minimum could not hold even a check with empty strings.
  ASSERT(capacity % 8 == 0 && capacity >= URL_RECORD_MIN_SIZE);
  UrlQueue *queue = PUSH_STRUCT(arena, UrlQueue);
  queue->ring = PUSH_ARRAY_NO_ZERO(arena, u8, capacity);
  queue->capacity = capacity;
  queue->lock = mutex_create();
  queue->changed = cond_create();
  return queue;
}

// The fixed part is two 8-byte lengths and 48 bytes of fields. A 21-byte URL with an 8-byte path
// needs 64 + 24 + 8 = 96. This must match what write_record uses, or the space test would let it
// overwrite unread records.
u64 url_record_size(UrlCheck check) {
  return URL_RECORD_MIN_SIZE + ALIGN_UP_POW2(check.url.size, 8) + ALIGN_UP_POW2(check.location.path.size, 8);
}

// Integers go into the ring little-endian, whatever the host's order.
static void put_u64(u8 *bytes, u64 value) {
  for (u32 i = 0; i < 8; ++i) bytes[i] = (u8)(value >> (8 * i));
}

static void put_u32(u8 *bytes, u32 value) {
  for (u32 i = 0; i < 4; ++i) bytes[i] = (u8)(value >> (8 * i));
}

static u64 get_u64(const u8 *bytes) {
  u64 value = 0;
  // The cast comes before the shift because a byte would otherwise be shifted as an int, too
  // narrow for the upper four bytes.
  for (u32 i = 0; i < 8; ++i) value |= (u64)bytes[i] << (8 * i);
  return value;
}

static u32 get_u32(const u8 *bytes) {
  u32 value = 0;
  for (u32 i = 0; i < 4; ++i) value |= (u32)bytes[i] << (8 * i);
  return value;
}

static void write_string_field(UrlQueue *queue, String s) {
  u8 length[8];
  put_u64(length, s.size);
  queue->written += ring_write(queue->ring, queue->capacity, queue->written, length, 8);
  queue->written += ring_write(queue->ring, queue->capacity, queue->written, s.data, s.size);
  // Padding is skipped, not written: from position 0, a 13-byte string ends at 21 and the next
  // field starts at 24.
  queue->written = ALIGN_UP_POW2(queue->written, 8);
}

static void write_record(UrlQueue *queue, UrlCheck check) {
  write_string_field(queue, check.url);
  write_string_field(queue, check.location.path);
  u8 fields[48];
  put_u64(fields, check.location.line);
  put_u64(fields + 8, check.location.column);
  put_u64(fields + 16, check.location.offset);
  put_u64(fields + 24, (u64)check.location.document);
  put_u64(fields + 32, (u64)check.location.node);
  put_u32(fields + 40, check.read_body);
  put_u32(fields + 44, 0);
  queue->written += ring_write(queue->ring, queue->capacity, queue->written, fields, sizeof fields);
  queue->records_written += 1;
}

static String read_string_field(UrlQueue *queue, Arena *arena) {
  u8 length_bytes[8];
  queue->read += ring_read(queue->ring, queue->capacity, queue->read, length_bytes, 8);
  u64 length = get_u64(length_bytes);
  // A length is only ever written by write_record; a larger one means a
  // corrupted ring, which only a caller error could cause.
  ASSERT(length <= queue->written - queue->read);
  // The extra byte holds a terminating NUL that the string's size does not count.
  u8 *data = PUSH_ARRAY_NO_ZERO(arena, u8, length + 1);
  queue->read += ring_read(queue->ring, queue->capacity, queue->read, data, length);
  data[length] = 0;
  queue->read = ALIGN_UP_POW2(queue->read, 8);
  return String{data, length};
}

static UrlCheck read_record(UrlQueue *queue, Arena *arena) {
  UrlCheck check = {};
  check.url = read_string_field(queue, arena);
  check.location.path = read_string_field(queue, arena);
  u8 fields[48];
  queue->read += ring_read(queue->ring, queue->capacity, queue->read, fields, sizeof fields);
  check.location.line = get_u64(fields);
  check.location.column = get_u64(fields + 8);
  check.location.offset = get_u64(fields + 16);
  check.location.document = (void *)get_u64(fields + 24);
  check.location.node = (void *)get_u64(fields + 32);
  check.read_body = get_u32(fields + 40);
  queue->records_read += 1;
  return check;
}

bool url_queue_submit(UrlQueue *queue, UrlCheck check, u64 deadline) {
  u64 needed = url_record_size(check);
  bool queued = false;
  mutex_lock(queue->lock);
  for (;;) {
    u64 free_space = queue->capacity - (queue->written - queue->read);
    // An oversized record leaves before any wait, since no amount of taking would make room for
    // it.
    if (needed > queue->capacity) break;
    if (free_space >= needed) {
      write_record(queue, check);
      queued = true;
      break;
    }
    // Space is tried before the clock, so a deadline already past still allows one attempt.
    if (clock_us() >= deadline) break;
    cond_wait_mutex(queue->changed, queue->lock, deadline);
  }
  mutex_unlock(queue->lock);
  // Submitters and takers wait on the same condition variable, so waking just one could pick a
  // thread that still cannot go on.
  cond_wake_all(queue->changed);
  return queued;
}

bool url_queue_take(UrlQueue *queue, Arena *arena, u64 deadline, UrlCheck *out) {
  bool taken = false;
  mutex_lock(queue->lock);
  for (;;) {
    // A record is written whole under the lock, so this many unread bytes mean at least one
    // complete record.
    if (queue->written - queue->read >= URL_RECORD_MIN_SIZE) {
      *out = read_record(queue, arena);
      taken = true;
      break;
    }
    if (clock_us() >= deadline) break;
    cond_wait_mutex(queue->changed, queue->lock, deadline);
  }
  mutex_unlock(queue->lock);
  cond_wake_all(queue->changed);
  return taken;
}

// Counts records, not bytes.
u64 url_queue_pending(UrlQueue *queue) {
  mutex_lock(queue->lock);
  u64 pending = queue->records_written - queue->records_read;
  mutex_unlock(queue->lock);
  return pending;
}

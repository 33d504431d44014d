// The formatter walks the format itself, one directive at a time. Literal
// text and %S are written directly; every other directive is handed whole to
// stb_sprintf together with the one argument it consumes, so its output is
// stb_sprintf's byte for byte.
#include "foundation/format.h"

#include <stdio.h>
#include <string.h>

#define STB_SPRINTF_IMPLEMENTATION
#define STB_SPRINTF_STATIC
#define STB_SPRINTF_NOUNALIGNED  // sanitizers reject its unaligned copies
#include <stb/stb_sprintf.h>

namespace {

// Output goes one of two ways, chosen by whether callback is set: through chunks handed to the
// callback, or straight into buffer. In the second way total counts the whole text, including
// bytes that found no room, so that a caller can learn the size it needs.
struct Sink {
  FormatCallback *callback;  // chunked output; null for a plain buffer
  void *user;
  char *chunk;
  u64 chunk_used;
  char *buffer;  // plain buffer output
  u64 capacity;
  u64 total;
  bool stopped;
};

// Hands over the bytes gathered so far. sink_put calls it when a chunk is full, format_to_callback
// once more at the end for the rest. An empty chunk is not sent, and after a null return the
// callback is not called again.
void sink_flush(Sink *sink) {
  if (!sink->callback || sink->stopped || sink->chunk_used == 0) return;
  char *next = sink->callback(sink->chunk, sink->user, (int)sink->chunk_used);
  sink->chunk_used = 0;
  if (next) {
    sink->chunk = next;
  } else {
    sink->stopped = true;
  }
}

void sink_put(Sink *sink, const char *bytes, u64 length) {
  if (length == 0) return;  // an empty String may carry a null pointer
  if (sink->callback) {
    // A text longer than the room left is split. With 500 of the 512 bytes used, 30 more bytes go
    // as 12, a flush, then 18 at the start of the next chunk.
    while (length && !sink->stopped) {
      u64 room = FORMAT_CHUNK_SIZE - sink->chunk_used;
      u64 n = MIN(room, length);
      memcpy(sink->chunk + sink->chunk_used, bytes, n);
      sink->chunk_used += n;
      sink->total += n;
      bytes += n;
      length -= n;
      if (sink->chunk_used == FORMAT_CHUNK_SIZE) sink_flush(sink);
    }
    return;
  }
  // One byte stays reserved for the terminator that format_to_buffer writes. Comparing total + 1
  // with the capacity also keeps the subtraction below from wrapping: a capacity of 0 or a buffer
  // already full copies nothing.
  if (sink->buffer && sink->total + 1 < sink->capacity) {
    u64 room = sink->capacity - 1 - sink->total;
    memcpy(sink->buffer + sink->total, bytes, MIN(room, length));
  }
  sink->total += length;
}

void sink_pad(Sink *sink, u64 count) {
  char spaces[64];
  memset(spaces, ' ', sizeof spaces);
  while (count) {
    u64 n = MIN(count, (u64)sizeof spaces);
    sink_put(sink, spaces, n);
    count -= n;
  }
}

// Takes each chunk stb_sprintf produces and puts it into the sink. It hands back stb's own buffer
// for reuse, also when the sink has stopped; sink_put then drops the bytes and format_walk ends
// after this directive.
char *forward_chunk(const char *buffer, void *user, int length) {
  Sink *sink = (Sink *)user;
  sink_put(sink, buffer, (u64)length);
  return (char *)buffer;
}

void stb_to_sink(Sink *sink, const char *format, ...) {
  char chunk[STB_SPRINTF_MIN];
  va_list args;
  va_start(args, format);
  stbsp_vsprintfcb(forward_chunk, sink, chunk, format, args);
  va_end(args);
}

// One parsed directive: its text (from '%' to the conversion, inclusive) and
// what it consumes from the argument list.
struct Directive {
  char text[64];
  u32 text_size;
  u32 star_count;
  bool left_justify;
  bool wide;  // 64-bit integer argument
  // Used for %S alone, since stb_sprintf reads the width again from text. -1 means that it comes
  // from a '*' argument.
  s64 width;
  char conversion;
};

// f points just behind the '%'; the result points just behind the conversion. For "%-8lld" text is
// the whole directive, left_justify and wide are set and width is 8. If the format ends inside the
// directive, conversion is 0 and the result stays on the terminator, which ends the walk.
const char *parse_directive(const char *f, Directive *d) {
  const char *start = f - 1;  // at '%'
  *d = Directive{};
  for (;;) {
    char c = *f;
    if (c == '-') d->left_justify = true;
    if (c == '-' || c == '+' || c == ' ' || c == '#' || c == '\'' || c == '$' || c == '_') {
      ++f;
      continue;
    }
    // A '0' ends the flags, and the digits behind it are the width: "%08x" has the width 8.
    if (c == '0') ++f;
    break;
  }
  if (*f == '*') {
    d->star_count++;
    d->width = -1;
    ++f;
  } else {
    while (*f >= '0' && *f <= '9') d->width = d->width * 10 + (*f++ - '0');
  }
  if (*f == '.') {
    ++f;
    // Precision digits are passed over, as stb_sprintf takes them from text, but a '*' must be
    // counted: its argument has to be read before the value.
    if (*f == '*') {
      d->star_count++;
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') ++f;
    }
  }
  switch (*f) {
    // A char or short argument arrives promoted to int, so wide stays false.
    case 'h':
      ++f;
      if (*f == 'h') ++f;
      break;
    case 'l':
      d->wide = sizeof(long) == 8;
      ++f;
      if (*f == 'l') {
        d->wide = true;
        ++f;
      }
      break;
    case 'j':
    case 'z':
    case 't':
      d->wide = true;
      ++f;
      break;
    case 'I':
      if (f[1] == '6' && f[2] == '4') {
        d->wide = true;
        f += 3;
      } else if (f[1] == '3' && f[2] == '2') {
        f += 3;
      } else {
        d->wide = true;
        ++f;
      }
      break;
    default:
      break;
  }
  d->conversion = *f;
  // At the end of the format there is no conversion byte to count, and the terminator must not be
  // taken for one.
  u64 size = (u64)(f - start) + (*f ? 1 : 0);
  if (size >= sizeof d->text) size = sizeof d->text - 1;
  memcpy(d->text, start, size);
  d->text[size] = 0;
  d->text_size = (u32)size;
  return *f ? f + 1 : f;
}

// T has to be the type stb_sprintf will read for the conversion, because the value passes through
// a variable argument list. The star values go before it, width first, in the order in which
// stb_sprintf asks for them.
template <typename T>
void stb_one(Sink *sink, const Directive *d, int stars[2], T value) {
  if (d->star_count == 0) stb_to_sink(sink, d->text, value);
  if (d->star_count == 1) stb_to_sink(sink, d->text, stars[0], value);
  if (d->star_count == 2) stb_to_sink(sink, d->text, stars[0], stars[1], value);
}

void stb_no_value(Sink *sink, const Directive *d, int stars[2]) {
  if (d->star_count == 0) stb_to_sink(sink, d->text);
  if (d->star_count == 1) stb_to_sink(sink, d->text, stars[0]);
  if (d->star_count == 2) stb_to_sink(sink, d->text, stars[0], stars[1]);
}

// "%d", "%u", "%i" with nothing between the '%' and the conversion but a
// length ("l", "ll", "z", "j", "t", "I64"): written here in decimal, as
// stb_sprintf writes them, without a round trip through it.
bool is_plain_integer(const Directive *d) {
  if (d->conversion != 'd' && d->conversion != 'u' && d->conversion != 'i') return false;
  const char *length = d->text + 1;
  // Takes off the '%' and the conversion, both present once the test above has passed. "%lld" has
  // four bytes and leaves "ll", which matches; "%5d" leaves "5", which doesn't and goes to
  // stb_sprintf.
  u32 size = d->text_size - 2;
  static const char *const plain[] = {"", "l", "ll", "z", "j", "t", "I64"};
  for (const char *form : plain) {
    if (strlen(form) == size && memcmp(form, length, size) == 0) return true;
  }
  return false;
}

// Digits are written from the end of the array backwards. The loop body runs at least once, so 0
// prints "0"; the largest 64-bit number has 20 digits, which leaves room for the sign.
void put_decimal(Sink *sink, bool negative, unsigned long long magnitude) {
  char digits[24];
  u32 at = sizeof digits;
  do {
    digits[--at] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) digits[--at] = '-';
  sink_put(sink, digits + at, sizeof digits - at);
}

// The most negative number's magnitude is taken in unsigned arithmetic
// (negating it as a signed number is undefined, in stb_sprintf too).
void put_plain_integer(Sink *sink, const Directive *d, va_list *args) {
  if (d->conversion == 'u') {
    unsigned long long value = d->wide ? va_arg(*args, unsigned long long) : va_arg(*args, unsigned int);
    put_decimal(sink, false, value);
    return;
  }
  if (d->wide) {
    long long value = va_arg(*args, long long);
    // For -5 the cast gives 2^64 - 5, and 0 minus that wraps round to 5.
    put_decimal(sink, value < 0, value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value);
  } else {
    int value = va_arg(*args, int);
    // Widened to 64 bits before the negation, so that -2147483648 has a positive counterpart.
    put_decimal(sink, value < 0, value < 0 ? (unsigned long long)-(long long)value : (unsigned long long)value);
  }
}

// Pads with blanks to a width counted in bytes: "%-8S" with "abc" prints the text and then five
// blanks. A longer text is written whole. A width from a '*' is the first star value, and one of
// zero or less adds no padding.
void put_string_directive(Sink *sink, const Directive *d, int stars[2], String s) {
  s64 width = d->width;
  if (width < 0) width = stars[0] > 0 ? stars[0] : 0;
  u64 pad = (u64)width > s.size ? (u64)width - s.size : 0;
  if (!d->left_justify) sink_pad(sink, pad);
  sink_put(sink, (const char *)s.data, s.size);
  if (d->left_justify) sink_pad(sink, pad);
}

void format_walk(Sink *sink, const char *format, va_list arguments) {
  va_list args;
  // The local copy is a real va_list object whose address can be passed on. A va_list parameter
  // may have decayed to a pointer on platforms where the type is an array.
  va_copy(args, arguments);
  const char *f = format;
  while (*f && !sink->stopped) {
    const char *literal = f;
    while (*f && *f != '%') ++f;
    if (f > literal) sink_put(sink, literal, (u64)(f - literal));
    if (!*f) break;
    ++f;
    if (!*f) break;  // a lone '%' at the end prints nothing
    Directive d;
    f = parse_directive(f, &d);
    int stars[2] = {0, 0};
    // Star values stand before the directive's own value in the argument list, so they are read
    // first.
    for (u32 i = 0; i < d.star_count; ++i) stars[i] = va_arg(args, int);
    switch (d.conversion) {
      case 'S':
        put_string_directive(sink, &d, stars, va_arg(args, String));
        break;
      case 'd':
      case 'i':
      case 'u':
        // Flags, a width, a precision or an 'h' make the integer not plain, and it falls through
        // to stb_sprintf.
        if (d.star_count == 0 && is_plain_integer(&d)) {
          // Passed by address, so that the argument read there is also consumed here and the next
          // directive gets the one after it.
          put_plain_integer(sink, &d, &args);
          break;
        }
        [[fallthrough]];
      case 'x':
      case 'X':
      case 'o':
      case 'b':
      case 'B':
        if (d.wide) {
          stb_one(sink, &d, stars, va_arg(args, long long));
        } else {
          stb_one(sink, &d, stars, va_arg(args, int));
        }
        break;
      case 'c':
        stb_one(sink, &d, stars, va_arg(args, int));
        break;
      case 's':
        stb_one(sink, &d, stars, va_arg(args, const char *));
        break;
      case 'p':
        stb_one(sink, &d, stars, va_arg(args, void *));
        break;
      case 'f':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        stb_one(sink, &d, stars, va_arg(args, double));
        break;
      case 'n': {
        // Stores the length of the text so far, including bytes that did not fit a plain buffer or
        // still wait in the chunk.
        int *count = va_arg(args, int *);
        if (count) *count = (int)sink->total;
        break;
      }
      case 0:
        break;
      default:  // '%%' and unknown conversions consume no value
        stb_no_value(sink, &d, stars);
        break;
    }
  }
  va_end(args);
}

}  // namespace

// buffer must hold FORMAT_CHUNK_SIZE bytes, and so must each buffer the callback returns, since
// chunks are filled to that size.
u64 format_to_callback(FormatCallback *callback, void *user, char *buffer, const char *format, va_list arguments) {
  Sink sink = {};
  sink.callback = callback;
  sink.user = user;
  sink.chunk = buffer;
  format_walk(&sink, format, arguments);
  sink_flush(&sink);
  return sink.total;
}

// Returns the length of the whole text without its terminator, even when it was cut. With a
// capacity of 8, a text of 20 bytes leaves 7 bytes and a terminator, and the result is 20. A null
// buffer measures without writing.
u64 format_to_buffer(char *buffer, u64 capacity, const char *format, va_list arguments) {
  Sink sink = {};
  sink.buffer = buffer;
  sink.capacity = capacity;
  format_walk(&sink, format, arguments);
  if (buffer && capacity) buffer[MIN(sink.total, capacity - 1)] = 0;
  return sink.total;
}

u64 format_to_buffer_v(char *buffer, u64 capacity, const char *format, ...) {
  va_list args;
  va_start(args, format);
  u64 n = format_to_buffer(buffer, capacity, format, args);
  va_end(args);
  return n;
}

// Most texts are short: formatted once into a buffer on the stack and
// copied; only a longer one is formatted a second time, into its memory.
String string_format_v(Arena *arena, const char *format, va_list arguments) {
  char first[256];
  va_list measure;
  // The first pass gets its own copy of the arguments, which leaves the originals unread for a
  // second pass.
  va_copy(measure, arguments);
  u64 size = format_to_buffer(first, sizeof first, format, measure);
  va_end(measure);
  char *data = PUSH_ARRAY_NO_ZERO(arena, char, size + 1);
  // 255 bytes and the terminator just fill the stack buffer; from 256 on the first pass has cut
  // the text.
  if (size < sizeof first) {
    memcpy(data, first, size + 1);
  } else {
    format_to_buffer(data, size + 1, format, arguments);
  }
  return String{(u8 *)data, size};
}

String string_format(Arena *arena, const char *format, ...) {
  va_list args;
  va_start(args, format);
  String s = string_format_v(arena, format, args);
  va_end(args);
  return s;
}

void list_push_format(Arena *arena, StringList *list, const char *format, ...) {
  va_list args;
  va_start(args, format);
  String s = string_format_v(arena, format, args);
  va_end(args);
  list_push(arena, list, s);
}

// An empty text stays empty, so that no folder does not turn into the root "/". A text returned
// unchanged shares the caller's bytes.
String ensure_slash(Arena *arena, String s) {
  if (s.size == 0 || char_is_slash(s.data[s.size - 1])) return s;
  return string_format(arena, "%S/", s);
}

// %S does not take a String here: to the C library it means a wide string.
int console_print(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

void console_flush(void) { fflush(stdout); }

void console_write(String text) {
  if (text.size == 0) return;
  fwrite(text.data, 1, text.size, stdout);
}

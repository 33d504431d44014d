// Formatted text. In-memory formatting has stb_sprintf's directive set and
// output, plus %S, which prints a String passed by value. Console lines use
// the C library's printf to standard output.
#pragma once

#include <stdarg.h>

#include "foundation/strings.h"

#define FORMAT_CHUNK_SIZE 512

// Called with each full chunk; returns the buffer for the next chunk, or null
// to stop the output.
typedef char *FormatCallback(const char *buffer, void *user, int length);

u64 format_to_callback(FormatCallback *callback, void *user, char *buffer, const char *format, va_list arguments);
u64 format_to_buffer(char *buffer, u64 capacity, const char *format, va_list arguments);
u64 format_to_buffer_v(char *buffer, u64 capacity, const char *format, ...);

String string_format(Arena *arena, const char *format, ...);
String string_format_v(Arena *arena, const char *format, va_list arguments);
void list_push_format(Arena *arena, StringList *list, const char *format, ...);

int console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes the bytes of a String to standard output as they are (zero bytes
// included, which "%.*s" would stop at).
void console_write(String text);
// Sends what was written so far on its way: a program that keeps running
// calls it after each report, so that a reader of its output (a pipe, a
// file) sees the report at once.
void console_flush(void);

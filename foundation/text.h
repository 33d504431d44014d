// Text conversions: UTF-8 and UTF-16, unsigned numbers, dates. All total:
// bad input gives a replacement or a wrong number, never a failure.
#pragma once

#include "foundation/strings.h"

#define CODE_POINT_INVALID 0xFFFFFFFFu

struct DecodedCodePoint {
  u32 code_point;
  u32 consumed;
};

struct DateTime {
  u16 year;
  u8 month;
  u8 day;
  u8 hour;
  u8 minute;
  u8 second;
};

DecodedCodePoint utf8_decode(const u8 *bytes, u64 available);
DecodedCodePoint utf16_decode(const u16 *units, u64 available);
u32 utf8_encode(u8 *out, u32 code_point);
u32 utf16_encode(u16 *out, u32 code_point);
String utf8_from_utf16(Arena *arena, WideString wide);
WideString utf16_from_utf8(Arena *arena, String s);

// Class of a UTF-8 byte by its top five bits: 1 to 4 lead bytes, 0 a
// continuation byte, 5 never valid.
u8 utf8_class(u8 byte);

u64 parse_unsigned(String s, u32 radix);
String string_from_unsigned(Arena *arena, u64 value, u32 radix, u32 min_digits, u8 separator);

String month_name(u32 month);
DateTime parse_date(String s);
// A date as documents write it: year, month and day in this order, as
// digits separated by one of "/", ".", "-" and ":" ("2024-01-05",
// "2024/1/5"); a four-digit year; a day that the month has in that year.
// Blanks around the whole text and after each number are allowed, nothing
// else; false for anything else, the date left zero. The time is midnight:
// documents carry no time of day.
bool real_date_from_text(String text, DateTime *date);
String string_from_date(Arena *arena, DateTime date);

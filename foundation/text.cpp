/*
 * Converts text between UTF-8 and UTF-16, reads and writes unsigned numbers in bases 2 to 16, and
 * builds its date reading on the number code. The two whole-string conversions pair one form's
 * decoder with the other form's encoder, passing a single code point per step and advancing by the
 * consumed count. Dates are read either loosely by parse_date, which takes what it finds, or
 * strictly by real_date_from_text, which checks each piece before storing it.
 */
#include "foundation/text.h"

#include "foundation/format.h"

// Each entry covers the eight bytes that share their top five bits: 0xE2 >> 3 is 28, whose entry
// is 3.
static constexpr u8 kUtf8Class[32] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x00..0x7F
    0, 0, 0, 0, 0, 0, 0, 0,                          // 0x80..0xBF continuation
    2, 2, 2, 2,                                      // 0xC0..0xDF
    3, 3,                                            // 0xE0..0xEF
    4,                                               // 0xF0..0xF7
    5,                                               // 0xF8..0xFF
};

// Indexed by (byte - 48) & 31: digits, then A-F / a-f both land on 17..22.
static constexpr u8 kDigitValue[32] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   255, 255, 255, 255, 255, 255,
    255, 10,  11,  12,  13,  14,  15,  255, 255, 255, 255, 255, 255, 255, 255, 255,
};

static constexpr StringLiteral kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

u8 utf8_class(u8 byte) { return kUtf8Class[byte >> 3]; }

// A lead byte with missing or wrong continuation bytes gives CODE_POINT_INVALID and consumes one
// byte, so a caller's loop still advances and tries again at the next byte. Empty input reports 1
// consumed too, so loops must test for the end themselves.
DecodedCodePoint utf8_decode(const u8 *b, u64 available) {
  DecodedCodePoint bad = {CODE_POINT_INVALID, 1};
  if (available == 0) return bad;
  switch (utf8_class(b[0])) {
    case 1:
      return {b[0], 1};
    case 2:
      if (available < 2 || utf8_class(b[1]) != 0) return bad;
      // The mask drops the lead byte's marker bits after the shift: for 0xC3 0xA9, 0x30C0 & 0x7FF
      // is 0xC0, and 0x29 from the second byte makes 0xE9.
      return {((u32)(b[0] << 6) & 0x7FF) | (b[1] & 0x3F), 2};
    case 3:
      if (available < 3 || utf8_class(b[1]) != 0 || utf8_class(b[2]) != 0) return bad;
      return {((u32)(b[0] << 12) & 0xFFFF) | ((u32)(b[1] << 6) & 0xFFF) | (b[2] & 0x3F), 3};
    case 4:
      if (available < 4 || utf8_class(b[1]) != 0 || utf8_class(b[2]) != 0 || utf8_class(b[3]) != 0) return bad;
      return {((u32)(b[0] << 18) & 0x1FFFFF) | ((u32)(b[1] << 12) & 0x3FFFF) | ((u32)(b[2] << 6) & 0xFFF) |
                  (b[3] & 0x3F),
              4};
    default:
      return bad;
  }
}

DecodedCodePoint utf16_decode(const u16 *units, u64 available) {
  if (available == 0) return {CODE_POINT_INVALID, 1};
  u32 first = units[0];
  // Only a high unit followed by a low one is a pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200
  // = 0x1F600. A lone surrogate falls through and keeps its own value.
  if (available >= 2 && first >= 0xD800 && first <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
    return {0x10000 + ((first - 0xD800) << 10) + (units[1] - 0xDC00u), 2};
  }
  return {first, 1};
}

u32 utf8_encode(u8 *out, u32 cp) {
  if (cp < 0x80) {
    out[0] = (u8)cp;
    return 1;
  }
  if (cp < 0x800) {
    out[0] = (u8)(0xC0 | (cp >> 6));
    out[1] = (u8)(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    out[0] = (u8)(0xE0 | (cp >> 12));
    out[1] = (u8)(0x80 | ((cp >> 6) & 0x3F));
    out[2] = (u8)(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp <= 0x10FFFF) {
    out[0] = (u8)(0xF0 | (cp >> 18));
    out[1] = (u8)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (u8)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (u8)(0x80 | (cp & 0x3F));
    return 4;
  }
  // CODE_POINT_INVALID ends up here, so input that could not be decoded shows as "?".
  out[0] = '?';
  return 1;
}

u32 utf16_encode(u16 *out, u32 cp) {
  if (cp == CODE_POINT_INVALID) {
    out[0] = '?';
    return 1;
  }
  if (cp <= 0xFFFF) {
    out[0] = (u16)cp;
    return 1;
  }
  out[0] = (u16)(0xD800 + ((cp - 0x10000) >> 10));
  out[1] = (u16)(0xDC00 + ((cp - 0x10000) & 0x3FF));
  return 2;
}

String utf8_from_utf16(Arena *arena, WideString wide) {
  // The worst case is three bytes for one unit, since a surrogate pair takes four bytes for two;
  // the extra byte is the terminator.
  u64 capacity = 3 * wide.count + 1;
  u8 *out = PUSH_ARRAY_NO_ZERO(arena, u8, capacity);
  u64 size = 0;
  for (u64 i = 0; i < wide.count;) {
    DecodedCodePoint d = utf16_decode(wide.data + i, wide.count - i);
    i += d.consumed;
    size += utf8_encode(out + size, d.code_point);
  }
  out[size] = 0;
  // Returns the unused tail, which requires out to be still the arena's latest allocation.
  arena_pop(arena, capacity - (size + 1));
  return String{out, size};
}

WideString utf16_from_utf8(Arena *arena, String s) {
  u64 capacity = 2 * s.size + 1;
  u16 *out = PUSH_ARRAY_NO_ZERO(arena, u16, capacity);
  u64 count = 0;
  for (u64 i = 0; i < s.size;) {
    DecodedCodePoint d = utf8_decode(s.data + i, s.size - i);
    i += d.consumed;
    count += utf16_encode(out + count, d.code_point);
  }
  out[count] = 0;
  // The capacity counts units but the arena is popped in bytes, hence the factor.
  arena_pop(arena, (capacity - (count + 1)) * sizeof(u16));
  return WideString{out, count};
}

// Checks nothing: a byte that is no digit adds whatever its table slot holds, a "0x" prefix is not
// skipped, and the sum wraps at 64 bits. Callers that need a real number test the digits first, as
// date_number does.
u64 parse_unsigned(String s, u32 radix) {
  ASSERT(radix >= 2 && radix <= 16);
  u64 result = 0;
  for (u64 i = 0; i < s.size; ++i) result = result * radix + kDigitValue[(u8)(s.data[i] - 48) & 31];
  return result;
}

String string_from_unsigned(Arena *arena, u64 value, u32 radix, u32 min_digits, u8 separator) {
  ASSERT(radix >= 2 && radix <= 16);
  const char *prefix = radix == 2 ? "0b" : radix == 8 ? "0o" : radix == 16 ? "0x" : "";
  u32 group = (radix == 2 || radix == 8 || radix == 16) ? 4 : 3;
  char digits[64];
  u32 count = 0;
  // Runs at least once so that 0 gives one digit; 64 places hold a full u64 in base 2.
  do {
    digits[count++] = "0123456789abcdef"[value % radix];
    value /= radix;
  } while (value);
  while (count < min_digits && count < sizeof digits) digits[count++] = '0';
  // digits holds the number least significant first; write it reversed with
  // separators between groups counted from the right.
  char text[2 + 64 * 2 + 1];
  u32 n = 0;
  for (const char *p = prefix; *p; ++p) text[n++] = *p;
  for (u32 i = count; i > 0; --i) {
    text[n++] = digits[i - 1];
    // The i - 1 digits still to come decide the grouping, and padding zeros count: 255 in base 16
    // with 8 digits and "_" gives "0x0000_00ff".
    if (separator && i - 1 > 0 && (i - 1) % group == 0) text[n++] = (char)separator;
  }
  return string_copy(arena, String{(u8 *)text, n});
}

String month_name(u32 month) {
  if (month >= 1 && month <= 12) return string_from_literal(kMonthNames[month - 1]);
  return S("Err");
}

DateTime parse_date(String s) {
  DateTime date = {};
  ArenaMark scratch = scratch_begin();
  // Empty pieces are kept so that each field keeps its place: "2024//5" gives month 0 and day 5.
  StringList pieces = string_split_by(scratch.arena, s, S("/.-:"), SplitKeepEmpty);
  u32 field = 0;
  for (StringNode *piece = pieces.first; piece && field < 3; piece = piece->next, ++field) {
    u64 value = parse_unsigned(trim_trailing(piece->string), 10);
    if (field == 0) date.year = (u16)value;
    if (field == 1) date.month = (u8)value;
    if (field == 2) date.day = (u8)value;
  }
  scratch_end(scratch);
  return date;
}

String string_from_date(Arena *arena, DateTime date) {
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  u32 hour12 = date.hour % 12;
  if (hour12 == 0) hour12 = 12;
  String month = month_name(date.month);
  return string_format(arena, "%d %S %d, %02d:%02d:%02d %s", (int)date.day, month, (int)date.year, (int)hour12,
                       (int)date.minute, (int)date.second, date.hour < 12 ? "am" : "pm");
}

// ---- Real dates ----

static bool is_leap_year(u32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table unchecked.
static u32 days_in_month(u32 year, u32 month) {
  static constexpr u8 days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return days[month - 1];
}

// The number of a piece of a date: digits, then blanks; 0 when it is not.
static u32 date_number(String piece, u64 min_digits, u64 max_digits) {
  String digits = trim_trailing(piece);
  if (digits.size < min_digits || digits.size > max_digits) return 0;
  for (u64 i = 0; i < digits.size; ++i) {
    if (!char_is_digit(digits.data[i])) return 0;
  }
  return (u32)parse_unsigned(digits, 10);
}

static bool is_date_separator(u8 c) { return c == '/' || c == '.' || c == '-' || c == ':'; }

bool real_date_from_text(String text, DateTime *date) {
  *date = DateTime{};
  String rest = trim(text);
  String pieces[3] = {};
  u64 count = 0;
  // The end of the text counts as a separator, which closes the last piece; an empty text
  // therefore gives one empty piece and fails the count.
  for (u64 start = 0, i = 0; i <= rest.size; ++i) {
    if (i < rest.size && !is_date_separator(rest.data[i])) continue;
    if (count == 3) return false;
    pieces[count++] = substring(rest, IndexRange{start, i});
    start = i + 1;
  }
  if (count != 3) return false;
  u32 year = date_number(pieces[0], 4, 4);
  u32 month = date_number(pieces[1], 1, 2);
  u32 day = date_number(pieces[2], 1, 2);
  // The month's range is tested before days_in_month uses it. A 0 from date_number means malformed
  // or zero, and both are refused; "2023-02-29" fails on the day.
  if (year == 0 || month == 0 || month > 12 || day == 0 || day > days_in_month(year, month)) return false;
  date->year = (u16)year;
  date->month = (u8)month;
  date->day = (u8)day;
  return true;
}

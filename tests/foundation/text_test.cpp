/*
 * Pins down how text is decoded, converted between UTF-8 and UTF-16, and how numbers and dates are
 * read and printed. Malformed input has expected results too: a substitute character or a defined
 * value. Tests that build strings take a scratch arena, compare through std_of and release the
 * arena at the end.
 */
#include <gtest/gtest.h>

#include "foundation/text.h"
#include "tests/support/test_support.h"

// Bad input consumes one byte, however long the sequence it seemed to start, so a decoding loop
// still moves on: after 0xC3 is refused, the next call would see 0x41 as 'A'.
TEST(Text, Utf8Decoding) {
  struct Case {
    std::string bytes;
    u32 code_point, consumed;
  } cases[] = {
      {"A", 'A', 1},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xE2\x82", CODE_POINT_INVALID, 1},
      {"\x80", CODE_POINT_INVALID, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xF0\xA0\x80\x80", 0x20000, 4},
      {"\xF8\x80", CODE_POINT_INVALID, 1},
      {"\xC3\x41", CODE_POINT_INVALID, 1},
  };
  for (const Case &c : cases) {
    DecodedCodePoint d = utf8_decode((const u8 *)c.bytes.data(), c.bytes.size());
    EXPECT_EQ(d.code_point, c.code_point) << c.bytes;
    EXPECT_EQ(d.consumed, c.consumed) << c.bytes;
  }
}

TEST(Text, Utf16PairsAndRoundTrips) {
  // 0x20000 less 0x10000 is 0x10000; its upper ten bits, 0x40, give 0xD840 and its lower ten, 0,
  // give 0xDC00.
  u16 pair[2] = {0xD840, 0xDC00};
  DecodedCodePoint d = utf16_decode(pair, 2);
  EXPECT_EQ(d.code_point, 0x20000u);
  EXPECT_EQ(d.consumed, 2u);
  u16 out[2];
  ASSERT_EQ(utf16_encode(out, 0x20000), 2u);
  EXPECT_EQ(out[0], 0xD840);
  EXPECT_EQ(out[1], 0xDC00);
  // A low surrogate without its partner is passed through as its own value.
  u16 lone = 0xDC00;
  EXPECT_EQ(utf16_decode(&lone, 1).code_point, 0xDC00u);
  u8 bytes[4];
  EXPECT_EQ(utf8_encode(bytes, CODE_POINT_INVALID), 1u);
  EXPECT_EQ(bytes[0], '?');

  ArenaMark scratch = scratch_begin();
  Arena *a = scratch.arena;
  for (const char *text : {"", "plain", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"}) {
    String s = string_from_cstring(text);
    WideString wide = utf16_from_utf8(a, s);
    EXPECT_EQ(wide.data[wide.count], 0);
    String back = utf8_from_utf16(a, wide);
    EXPECT_EQ(std_of(back), text);
    EXPECT_EQ(back.data[back.size], 0);
  }
  // A bad byte becomes "?" on the way to UTF-16.
  WideString bad = utf16_from_utf8(a, S("a\x80z"));
  ASSERT_EQ(bad.count, 3u);
  EXPECT_EQ(bad.data[1], '?');
  // The buffer is trimmed: the next push starts right after the terminator.
  String last = utf8_from_utf16(a, wide_of(pair, 2));
  // One byte at alignment 1 needs no padding, so it lands at last.data + 5: four UTF-8 bytes and
  // the terminator.
  u8 *next = (u8 *)arena_push(a, 1, 1);
  EXPECT_EQ(next, last.data + last.size + 1);
  scratch_end(scratch);
}

TEST(Text, Numbers) {
  EXPECT_EQ(parse_unsigned(S("2024"), 10), 2024u);
  EXPECT_EQ(parse_unsigned(S("ff"), 16), 255u);
  EXPECT_EQ(parse_unsigned(S("FF"), 16), 255u);
  // A digit is not held to the base: 'a' counts as ten, so 1 * 10 + 10 gives 20.
  EXPECT_EQ(parse_unsigned(S("1a"), 10), 20u);
  EXPECT_EQ(parse_unsigned(S(""), 10), 0u);
  EXPECT_EQ(parse_unsigned(S("1 "), 10), 10u + 255u);
  ArenaMark scratch = scratch_begin();
  // The minimum of four digits does not count the "0x" prefix.
  EXPECT_EQ(std_of(string_from_unsigned(scratch.arena, 255, 16, 4, 0)), "0x00ff");
  EXPECT_EQ(std_of(string_from_unsigned(scratch.arena, 1234567, 10, 0, ',')), "1,234,567");
  EXPECT_EQ(std_of(string_from_unsigned(scratch.arena, 0, 10, 0, 0)), "0");
  EXPECT_EQ(std_of(string_from_unsigned(scratch.arena, 5, 2, 0, 0)), "0b101");
  EXPECT_EQ(std_of(string_from_unsigned(scratch.arena, U64_MAX, 10, 0, 0)), "18446744073709551615");
  scratch_end(scratch);
}

TEST(Text, Dates) {
  // A missing month and day read as 0, and month 0 prints as "Err"; a date without a time prints
  // as midnight.
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"2024-03-05", "5 Mar 2024, 12:00:00 am"},
      {"2024/12/31", "31 Dec 2024, 12:00:00 am"},
      {"2024", "0 Err 2024, 12:00:00 am"},
      {"2024.1.2 ", "2 Jan 2024, 12:00:00 am"},
  };
  ArenaMark scratch = scratch_begin();
  for (const Case &c : cases) {
    EXPECT_EQ(std_of(string_from_date(scratch.arena, parse_date(string_from_cstring(c.in)))), c.out) << c.in;
  }
  DateTime evening = {2024, 7, 4, 13, 5, 9};
  EXPECT_EQ(std_of(string_from_date(scratch.arena, evening)), "4 Jul 2024, 01:05:09 pm");
  EXPECT_EQ(std_of(month_name(13)), "Err");
  scratch_end(scratch);
}

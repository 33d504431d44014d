/*
 * Runs the program's formatter and a private build of stb_sprintf on the same arguments and
 * compares their text. What needs its own rule is checked against fixed results: the %S directive
 * for sized strings, %n, the most negative numbers, cutting to a buffer, and delivery in chunks
 * through a callback.
 */
#include <gtest/gtest.h>

#include <string>

#define STB_SPRINTF_IMPLEMENTATION
#define STB_SPRINTF_STATIC
// The prefix, with static linkage, keeps this copy's functions apart from others in the program
// and gives the name reference_snprintf used below.
#define STB_SPRINTF_DECORATE(name) reference_##name
#define STB_SPRINTF_NOUNALIGNED  // as the library builds it: no unaligned copies
#include <stb/stb_sprintf.h>

#include "foundation/format.h"
#include "tests/support/test_support.h"

namespace {
// The result lies in scratch memory, so it is copied into a std::string before the scratch is
// given back.
std::string ours(const char *format, ...) {
  ArenaMark scratch = scratch_begin();
  va_list args;
  va_start(args, format);
  String s = string_format_v(scratch.arena, format, args);
  va_end(args);
  std::string out = std_of(s);
  scratch_end(scratch);
  return out;
}

// Text beyond 4095 bytes would be cut here but not in ours, so cases must stay shorter.
template <typename... Args>
std::string reference(const char *format, Args... args) {
  char buffer[4096];
  reference_snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}
}  // namespace

// Every directive of the set gives stb_sprintf's own output.
TEST(Format, MatchesStbSprintfForItsDirectives) {
// The arguments are evaluated once for each formatter, so they must have no side effects.
#define SAME(...) EXPECT_EQ(ours(__VA_ARGS__), reference(__VA_ARGS__)) << #__VA_ARGS__
  SAME("%d|%i|%u", -42, 7, 3000000000u);
  SAME("%5d|%-5d|%05d|%+d|% d", 42, 42, 42, 42, 42);
  SAME("%x|%X|%#x|%o|%#o|%b|%B|%#b", 255, 255, 255, 8, 8, 5, 5, 5);
  SAME("%hd|%hhd|%ld|%lld|%jd|%zd|%td", 70000, 300, -5L, -9000000000LL, (intmax_t)1, (size_t)2, (ptrdiff_t)-3);
  SAME("%I64d|%I64u|%I32d|%Id", (long long)-1, (unsigned long long)-1, 12, (long long)99);
  SAME("%c%c|%5c", 'a', 'b', 'z');
  SAME("%s|%.2s|%8s|%-8s|", "hello", "hello", "hi", "hi");
  SAME("%s", (const char *)nullptr);
  SAME("%p", (void *)0x1234);
  SAME("%f|%.2f|%10.3f|%e|%E|%g|%G", 3.14159, 2.005, -1.5, 12345.678, 0.00012, 0.0001, 1e20);
  SAME("%a|%A|%.3a", 1.0, -2.5, 3.0);
  SAME("%'d|%'u|%'.2f", 1234567, 4000000000u, 1234567.891);
  SAME("%$d|%$$d|%$$$d|%_$d|%$.2f", 1500, 2048, 2048, 1500, 1234567.0);
  // A star takes an int from the arguments ahead of the value: 8, 3, 2.5 means width 8 and three
  // decimals, three spaces and then 2.500.
  SAME("%*d|%-*d|%.*f|%*.*f", 6, 1, 6, 1, 2, 3.14159, 8, 3, 2.5);
  SAME("100%%|%5%|%k|%y");
  // 1.25 and 0.5 are exact in binary and lie halfway between two results, so they show how ties
  // are rounded.
  SAME("%.1f|%.1f|%.0f", 0.05, 1.25, 0.5);
  SAME("%d|%d|%d|%u|%u", 0, -2147483647, 2147483647, 0u, 4294967295u);
  SAME("%lld|%lld|%llu|%llu|%zu|%lu", -9223372036854775807LL, 9223372036854775807LL, 0ull, 18446744073709551615ull,
       (size_t)17, 99ul);
  // The most negative numbers: stb_sprintf negates them as signed numbers
  // (undefined), so they are checked against their text.
  EXPECT_EQ(ours("%d|%lld", -2147483647 - 1, -9223372036854775807LL - 1), "-2147483648|-9223372036854775808");
  SAME("%d%u%llu,%s", -1, 1u, 2ull, std::string(600, 'x').c_str());  // longer than the first formatting buffer
#undef SAME
}

// %n prints nothing; it stores the count of bytes written before it, here the three of abc.
TEST(Format, PercentN) {
  int n = -1;
  EXPECT_EQ(ours("abc%n!", &n), "abc!");
  EXPECT_EQ(n, 3);
}

// %S goes by the string's size, so a zero byte inside is kept. Width applies as usual, but a
// precision is ignored: %.2S still gives all of abcde.
TEST(Format, StringDirective) {
  EXPECT_EQ(ours("%S/", String{}), "/");
  EXPECT_EQ(ours("[%5S]", S("ab")), "[   ab]");
  EXPECT_EQ(ours("[%-5S]", S("ab")), "[ab   ]");
  EXPECT_EQ(ours("[%.2S]", S("abcde")), "[abcde]");
  EXPECT_EQ(ours("[%*S]", 4, S("ab")), "[  ab]");
  std::string with_zero("a\0b", 3);
  EXPECT_EQ(ours("%S", str_of(with_zero)), with_zero);
  EXPECT_EQ(ours("%S=%d;%S", S("x"), 5, S("yz")), "x=5;yz");
  EXPECT_EQ(ours("trailing %"), "trailing ");
}

// Four bytes hold three characters and the closing zero. The return value is the full length, 6,
// so a call with no buffer can measure first.
TEST(Format, BufferTruncatesAndMeasures) {
  char buffer[4];
  EXPECT_EQ(format_to_buffer_v(buffer, 4, "%S", S("abcdef")), 6u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(format_to_buffer_v(nullptr, 0, "%d", 12345), 5u);
}

namespace {
struct Collected {
  std::string text;
  int calls = 0;
  char buffer[FORMAT_CHUNK_SIZE];
};
// Returns the buffer for the next chunk. It is the same one each time, so the text must be copied
// out before returning.
char *collect(const char *buffer, void *user, int length) {
  Collected *c = (Collected *)user;
  c->text.append(buffer, length);
  c->calls++;
  return c->buffer;
}
u64 via_callback(Collected *c, const char *format, ...) {
  va_list args;
  va_start(args, format);
  u64 n = format_to_callback(collect, c, c->buffer, format, args);
  va_end(args);
  return n;
}
}  // namespace

// 1300 bytes and one digit make 1301, delivered as 512, 512 and 277: three calls.
TEST(Format, CallbackGetsChunksOf512) {
  std::string long_text(1300, 'q');
  Collected c;
  EXPECT_EQ(via_callback(&c, "%S%d", str_of(long_text), 7), 1301u);
  EXPECT_EQ(c.text, long_text + "7");
  EXPECT_EQ(c.calls, 3);
}

/*
 * Checks the string helpers, from slicing, searching, splitting and joining to paths, hashing and
 * line positions, and then the map keyed by strings. Functions that build new text or lists take
 * an arena, here scratch memory that lasts until the test ends. Results are turned into
 * std::string for comparing, and lists are first flattened into one bracketed text. Fast paths are
 * checked against plain definitions at the sizes where they change method.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/format.h"
#include "foundation/string_map.h"
#include "tests/support/test_support.h"

namespace {
// The destructor gives the memory back even when a failed ASSERT leaves the test early. Strings
// made from this arena must not be used after that.
struct Scratch {
  ArenaMark mark = scratch_begin();
  ~Scratch() { scratch_end(mark); }
  Arena *arena() { return mark.arena; }
};

// The brackets make empty pieces visible: an empty one followed by a reads [][a].
std::string joined(const StringList &list) {
  std::string out;
  for (StringNode *n = list.first; n; n = n->next) out += "[" + std_of(n->string) + "]";
  return out;
}
}  // namespace

TEST(Strings, SlicesAndMatching) {
  // The ends may come in either order and are held to the size: 5 and 1 become 1 to 3.
  EXPECT_EQ(std_of(substring(S("abc"), index_range(5, 1))), "bc");
  // The number is a length counted from the end. A length greater than the text gives nothing, not
  // the whole text.
  EXPECT_EQ(std_of(string_suffix(S("abc"), 5)), "");
  EXPECT_EQ(std_of(string_suffix(S("abc"), 2)), "bc");
  EXPECT_TRUE(string_match(S("Index.HTML"), S("index.html"), MatchCaseInsensitive));
  EXPECT_TRUE(string_match(S("a\\b"), S("a/b"), MatchSlashInsensitive));
  EXPECT_FALSE(string_match(S("a\\b"), S("a/b"), 0));
  EXPECT_FALSE(string_match(S("ab"), S("abc"), 0));
  // The flag works one way only: the right side may be longer, the left side may not.
  EXPECT_TRUE(string_match(S("ab"), S("abc"), MatchLongerRight));
  EXPECT_FALSE(string_match(S("abc"), S("ab"), MatchLongerRight));
  EXPECT_EQ(string_find(S("a.b.c"), S("."), 0, 0), 1u);
  EXPECT_EQ(string_find(S("a.b.c"), S("."), 0, FindLast), 3u);
  // Not found is reported as the size of the text, so a caller compares with the size, not with
  // zero or a negative number.
  EXPECT_EQ(string_find(S("abc"), S("."), 0, 0), 3u);
  EXPECT_EQ(string_find(S("abc"), S(""), 1, 0), 1u);
  EXPECT_EQ(string_find(S("aXbx"), S("x"), 0, MatchCaseInsensitive), 1u);
  EXPECT_EQ(string_find(S("a.b.c"), S("."), 2, 0), 3u);
  // Texts on both sides of the length where the search changes hands.
  for (u64 size : {0u, 1u, 31u, 32u, 33u, 200u}) {
    std::string text(size, 'a');
    EXPECT_FALSE(string_has_byte(str_of(text), '<')) << size;
    // An empty text has no last byte, and size - 1 would wrap around.
    if (size == 0) continue;
    // The byte sits at the very end, where a search in wide steps that forgot the remainder would
    // miss it.
    text[size - 1] = '<';
    EXPECT_TRUE(string_has_byte(str_of(text), '<')) << size;
  }
  // Short copies by overlapping words, every size on both sides of each way.
  for (u64 size = 0; size <= 40; ++size) {
    std::string from, to(48, '.');
    for (u64 i = 0; i < size; ++i) from += (char)('a' + i % 26);
    // The copy starts three bytes in and leaves at least five dots behind it, so a write outside
    // the range shows up on either side.
    bytes_copy((u8 *)to.data() + 3, (const u8 *)from.data(), size);
    EXPECT_EQ(to, std::string(3, '.') + from + std::string(45 - size, '.')) << size;
  }
}

TEST(Strings, FindAllCutsPatternIntoPieces) {
  Scratch s;
  // The slash cuts the pattern into aa and zz. zz does not occur, which counts as one missing
  // piece.
  RangeList ranges = string_find_all(s.arena(), S("aaa-b"), S("aa/zz"), 0);
  ASSERT_EQ(ranges.count, 2u);  // overlapping hits of "aa" at 0 and 1
  EXPECT_EQ(ranges.first->range.min, 0u);
  EXPECT_EQ(ranges.first->next->range.min, 1u);
  EXPECT_EQ(ranges.missing_pieces, 1u);
}

TEST(Strings, SplitJoinReplace) {
  Scratch s;
  Arena *a = s.arena();
  EXPECT_EQ(joined(string_split_by(a, S(",a,,b,"), S(","), 0)), "[a][b]");
  // The empty pieces before a and between the two commas are kept, but the final comma adds none
  // after b.
  EXPECT_EQ(joined(string_split_by(a, S(",a,,b,"), S(","), SplitKeepEmpty)), "[][a][][b]");
  StringList empty = {};
  JoinParts angle = {S("<"), S(", "), S(">")};
  // The outer parts are written even for an empty list.
  EXPECT_EQ(std_of(string_join(a, &empty, &angle)), "<>");
  StringList ab = {};
  list_push(a, &ab, S("a"));
  list_push(a, &ab, S("b"));
  JoinParts comma = {{}, S(", "), {}};
  String j = string_join(a, &ab, &comma);
  EXPECT_EQ(std_of(j), "a, b");
  // A zero byte follows the text without counting in its size, so the data can also be passed on
  // as a C string.
  EXPECT_EQ(j.data[j.size], 0);
  list_push_front(a, &ab, S("z"));
  EXPECT_EQ(joined(ab), "[z][a][b]");
  EXPECT_EQ(ab.total_size, 3u);
  StringList other = {};
  list_push(a, &other, S("q"));
  list_concat(&ab, &other);
  EXPECT_EQ(joined(ab), "[z][a][b][q]");
  // Concatenation moves the nodes over, so the source list ends up empty.
  EXPECT_EQ(other.count, 0u);
  EXPECT_EQ(std_of(string_replace_all(a, S("a--b--"), S("--"), S("+"))), "a+b+");
  EXPECT_EQ(std_of(string_replace_all(a, S("abc"), S("x"), S("y"))), "abc");
  String both = string_concat(a, S("icon-"), S("home"));
  EXPECT_EQ(std_of(both), "icon-home");
  EXPECT_EQ(both.data[both.size], 0);
  EXPECT_EQ(std_of(string_concat(a, String{}, String{})), "");
  // Names with numbers, against the format they replace.
  const u64 numbers[] = {0, 7, 10, 99, 12345, ~0ull};
  for (u64 n : numbers) {
    String named = string_with_number(a, S("par"), S("_"), n);
    EXPECT_EQ(std_of(named), std_of(string_format(a, "par_%llu", (unsigned long long)n)));
    EXPECT_EQ(named.data[named.size], 0);
    EXPECT_EQ(std_of(string_with_number(a, String{}, String{}, n)), std::to_string(n));
  }
}

TEST(Strings, TrimAndQuotes) {
  EXPECT_EQ(std_of(trim_leading(S("   "))), "");
  EXPECT_EQ(std_of(trim(S("\tx\n"))), "x");
  // The two quotes need not be of the same kind. In the next case a lone quote, being both first
  // and last byte, gives an empty text.
  EXPECT_EQ(std_of(strip_quotes(S("'abc\""))), "abc");
  EXPECT_EQ(std_of(strip_quotes(S("\""))), "");
}

TEST(Strings, Paths) {
  // When the part sought is absent, the whole input comes back: notes has no dot and no slash, so
  // all five results are notes. Only the last dot counts, and both kinds of slash separate
  // folders. For dir/ the name is empty, because nothing follows the slash.
  struct Case {
    const char *in, *extension, *chopped, *name, *parent, *with_slash;
  } cases[] = {
      {"notes", "notes", "notes", "notes", "notes", "notes"},
      {"a.tar.gz", "gz", "a.tar", "a.tar.gz", "a.tar.gz", "a.tar.gz"},
      {"C:\\site\\page.zet", "zet", "C:\\site\\page", "page.zet", "C:\\site", "C:\\site\\"},
      {"dir/", "dir/", "dir/", "", "dir", "dir/"},
  };
  for (const Case &c : cases) {
    String in = string_from_cstring(c.in);
    SCOPED_TRACE(c.in);
    EXPECT_EQ(std_of(file_extension(in)), c.extension);
    EXPECT_EQ(std_of(chop_extension(in)), c.chopped);
    EXPECT_EQ(std_of(file_name(in)), c.name);
    EXPECT_EQ(std_of(parent_folder(in)), c.parent);
    EXPECT_EQ(std_of(folder_with_slash(in)), c.with_slash);
  }
  EXPECT_EQ(path_kind(S("C:x")), (u32)PathDrive);
  EXPECT_EQ(path_kind(S("/srv")), (u32)PathRooted);
  EXPECT_EQ(path_kind(S("srv")), (u32)PathRelative);
  Scratch s;
  StringList parts = {};
  // The first .. removes a; the second has nothing left to remove and is dropped, as is the single
  // dot.
  for (const char *p : {"a", "..", "..", "b", ".", "c"}) list_push(s.arena(), &parts, string_from_cstring(p));
  EXPECT_EQ(joined(resolve_dots(s.arena(), &parts)), "[b][c]");
  // Empty pieces are kept here: one before the leading slash and one between the two backslashes.
  EXPECT_EQ(joined(split_path(s.arena(), S("/a\\\\b"))), "[][a][][b]");
  // Empty text gets no slash, since a lone slash would turn it into a rooted path.
  EXPECT_EQ(std_of(ensure_slash(s.arena(), S(""))), "");
  EXPECT_EQ(std_of(ensure_slash(s.arena(), S("x\\"))), "x\\");
  EXPECT_EQ(std_of(ensure_slash(s.arena(), S("x"))), "x/");
}

TEST(Strings, HashAndPositions) {
  EXPECT_EQ(string_hash(S("")), 5381u);
  // The hash starts at 5381, multiplies by 33 and adds each byte: 5381 * 33 + 97 = 177670.
  EXPECT_EQ(string_hash(S("a")), 177670u);
  // Bytes count as unsigned: a signed one would add -1 instead of 255.
  EXPECT_EQ(string_hash(S("\xff")), 5381u * 33 + 255);
  // Every length around the eight-byte steps, bytes above 127 included,
  // against the definition one byte at a time.
  u8 bytes[40];
  // The cast keeps the low eight bits: 200 first, then 297 - 256 = 41, so high and low bytes are
  // mixed.
  for (u64 i = 0; i < sizeof bytes; ++i) bytes[i] = (u8)(i * 97 + 200);
  for (u64 size = 0; size <= sizeof bytes; ++size) {
    u64 expected = 5381;
    for (u64 i = 0; i < size; ++i) expected = expected * 33 + bytes[i];
    EXPECT_EQ(string_hash(String{bytes, size}), expected) << size;
  }
  LineColumn at = line_column(S("ab\ncd"), 4);
  EXPECT_EQ(at.line, 2u);
  EXPECT_EQ(at.column, 2u);
  // An offset past the end is held to the size, 2, which is the column just behind b.
  at = line_column(S("ab"), 100);
  EXPECT_EQ(at.line, 1u);
  EXPECT_EQ(at.column, 3u);
}

// A map keeps every key through its growth; keys differing only in case or
// in a last byte stay apart, and an absent key has no value.
TEST(StringMap, KeysSurviveGrowthAndStayApart) {
  ArenaMark scratch = scratch_begin();
  // Starting from 2, the 3001 keys force the map to grow many times over.
  StringMap map = string_map_make(scratch.arena, 2);
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back("/site/html/p" + std::to_string(i) + (i % 2 ? ".html" : ".HTML"));
  keys.push_back("");
  // All keys exist before the first put, so the strings that str_of points into no longer move.
  for (size_t i = 0; i < keys.size(); ++i) {
    bool added = false;
    *string_map_put(scratch.arena, &map, str_of(keys[i]), &added) = i + 1;
    EXPECT_TRUE(added) << keys[i];
  }
  // Set to true beforehand, so the false below must come from the put itself, which finds the key
  // and keeps its value 8.
  bool added = true;
  EXPECT_EQ(*string_map_put(scratch.arena, &map, str_of(keys[7]), &added), 8u);
  EXPECT_FALSE(added);
  EXPECT_EQ(map.count, keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const u64 *value = string_map_get(&map, str_of(keys[i]));
    ASSERT_TRUE(value) << keys[i];
    EXPECT_EQ(*value, i + 1) << keys[i];
  }
  // Key 1 is odd and was stored with .html, so neither the capital form nor the one lacking its
  // last letter may be found.
  EXPECT_FALSE(string_map_get(&map, S("/site/html/p1.HTML")));
  EXPECT_FALSE(string_map_get(&map, S("/site/html/p1.htm")));
  // A zeroed map that never went through string_map_make can still be asked, and finds nothing.
  StringMap empty = {};
  EXPECT_FALSE(string_map_get(&empty, S("x")));
  scratch_end(scratch);
}

// Length-delimited strings, string lists and the path, hash and position
// helpers built on them. Slicing never copies; building copies into an arena.
// Every String this module allocates is followed by one zero byte that its
// size does not count.
#pragma once

#include "foundation/arena.h"

struct String {
  u8 *data;
  u64 size;
};

// Compile-time text for constexpr tables; turned into a String where used.
struct StringLiteral {
  const char *text;
  u64 size;
  template <u64 N>
  constexpr StringLiteral(const char (&literal)[N]) : text(literal), size(N - 1) {}
  constexpr StringLiteral() : text(""), size(0) {}
};

inline String string_from_literal(StringLiteral literal) { return String{(u8 *)literal.text, literal.size}; }

#define S(literal) (String{(u8 *)(literal), sizeof(literal) - 1})

struct WideString {
  u16 *data;
  u64 count;
};

struct IndexRange {
  u64 min;
  u64 max;
};

struct StringNode {
  StringNode *next;
  String string;
};

struct StringList {
  StringNode *first;
  StringNode *last;
  u64 count;
  u64 total_size;
};

struct JoinParts {
  String prefix;
  String separator;
  String suffix;
};

enum MatchFlags : u32 {
  MatchCaseInsensitive = 1,
  MatchLongerRight = 2,  // the second string may be longer
  MatchSlashInsensitive = 4,
  FindLast = 8,
};

enum SplitFlags : u32 {
  SplitKeepEmpty = 1,
};

struct RangeNode {
  RangeNode *next;
  IndexRange range;
};

struct RangeList {
  RangeNode *first;
  RangeNode *last;
  u64 count;            // ranges found
  u64 missing_pieces;   // pieces of the pattern found nowhere
};

struct LineColumn {
  u64 line;
  u64 column;
};

// Character classes (bytes, no locale).
inline bool char_is_space(u8 c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool char_is_letter(u8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool char_is_digit(u8 c) { return c >= '0' && c <= '9'; }
inline bool char_is_slash(u8 c) { return c == '/' || c == '\\'; }
inline u8 char_lower(u8 c) { return (c >= 'A' && c <= 'Z') ? (u8)(c + 32) : c; }
inline u8 char_upper(u8 c) { return (c >= 'a' && c <= 'z') ? (u8)(c - 32) : c; }

// Construction and slicing.
inline String string_of(const void *pointer, u64 size) { return String{(u8 *)pointer, size}; }
inline String string_span(const void *begin, const void *end) {
  return String{(u8 *)begin, (u64)((const u8 *)end - (const u8 *)begin)};
}
u64 cstring_length(const void *pointer);
inline String string_from_cstring(const char *text) { return string_of(text, text ? cstring_length(text) : 0); }
inline WideString wide_of(u16 *pointer, u64 count) { return WideString{pointer, count}; }
WideString wide_from_terminated(u16 *pointer);
inline IndexRange index_range(u64 a, u64 b) { return a < b ? IndexRange{a, b} : IndexRange{b, a}; }
inline u64 range_length(IndexRange r) { return r.max - r.min; }
String substring(String s, IndexRange range);
String string_skip(String s, u64 n);
String string_prefix(String s, u64 n);
String string_suffix(String s, u64 n);

// Comparison and search.
bool string_match(String a, String b, u32 flags);
inline bool string_equal(String a, String b) { return string_match(a, b, 0); }
u64 string_find(String text, String needle, u64 start, u32 flags);
// memcpy for the short texts a page is mostly made of (names, words,
// values): 8 to 16 bytes by two overlapping loads and stores, fewer byte by
// byte, in place of a library call; longer ones by memcpy.
inline void bytes_copy(u8 *to, const u8 *from, u64 size) {
  if (size > 16) {
    memcpy(to, from, size);
  } else if (size >= 8) {
    u64 head, tail;
    memcpy(&head, from, 8);
    memcpy(&tail, from + size - 8, 8);
    memcpy(to, &head, 8);
    memcpy(to + size - 8, &tail, 8);
  } else {
    for (u64 i = 0; i < size; ++i) to[i] = from[i];
  }
}

// Whether the byte occurs in the text. Short texts (words, attribute
// values: most of what a page is made of) are looked through in place,
// longer ones by memchr.
inline bool string_has_byte(String text, u8 byte) {
  if (text.size > 32) return memchr(text.data, byte, text.size) != 0;
  for (u64 i = 0; i < text.size; ++i) {
    if (text.data[i] == byte) return true;
  }
  return false;
}
RangeList string_find_all(Arena *arena, String text, String pattern, u32 flags);
inline bool string_starts_with(String s, String prefix, u32 flags = 0) {
  return string_match(prefix, s, flags | MatchLongerRight);
}
bool string_ends_with(String s, String suffix, u32 flags = 0);

// Building.
String string_copy(Arena *arena, String s);
// a then b in one new text (zero-terminated, as string_copy's).
String string_concat(Arena *arena, String a, String b);
// a, b and the number's decimal digits in one new text: names such as
// "par_12" made many times per page, without a format string.
String string_with_number(Arena *arena, String a, String b, u64 number);
String fill_bytes(Arena *arena, u64 count, u8 byte);

// Lists.
void list_push(Arena *arena, StringList *list, String s);
void list_push_front(Arena *arena, StringList *list, String s);
void list_concat(StringList *list, StringList *other);
StringList string_split(Arena *arena, String s, const u8 *separators, u64 count, u32 flags);
StringList string_split_by(Arena *arena, String s, String separators, u32 flags);
String string_join(Arena *arena, const StringList *list, const JoinParts *parts);
String string_replace_all(Arena *arena, String text, String needle, String replacement);

// Whitespace and quotes.
String trim_leading(String s);
String trim_trailing(String s);
String trim(String s);
String strip_quotes(String s);

// Paths; "slash" is a slash or a backslash.
String chop_extension(String s);
String file_extension(String s);
String file_name(String s);
String parent_folder(String s);
String folder_with_slash(String s);
enum PathKind : u32 {
  PathRelative = 0,
  PathDrive = 1,   // "C:" and on
  PathRooted = 2,  // "/" and on
};
u32 path_kind(String s);  // PathKind
StringList split_path(Arena *arena, String s);
StringList resolve_dots(Arena *arena, const StringList *parts);
// An absolute path from a folder (absolute) and a path taken from it unless
// it is absolute itself, with "." and ".." resolved over the whole path and
// empty parts dropped: "/a/b" and "../c" give "/a/c".
String path_from_folder(Arena *arena, String folder, String path);
String ensure_slash(Arena *arena, String s);

// Hashing: djb2, used by every table keyed by a String.
u64 string_hash(String s);

// Text positions.
LineColumn line_column(String s, u64 offset);

/*
 * Works on texts given as a pointer and a length, mostly as views: cutting, trimming and splitting
 * share the bytes of their source, while copying, joining and replacing build new bytes in an
 * arena. Slices go through one clamping function, so a position past the end gives an empty text.
 * Searches report a miss as the size of the text. Lists carry their count and total size along,
 * which lets a join allocate its result once. Functions with temporary data take a scratch arena
 * other than the caller's, so releasing it leaves the result alone.
 */
#include "foundation/strings.h"

u64 cstring_length(const void *pointer) {
  const u8 *p = (const u8 *)pointer;
  u64 n = 0;
  while (p[n]) ++n;
  return n;
}

WideString wide_from_terminated(u16 *pointer) {
  u64 n = 0;
  while (pointer && pointer[n]) ++n;
  return WideString{pointer, n};
}

// Both ends are clamped to the text and then put in order: for a text of 4 bytes the range {6, 2}
// becomes {4, 2} and gives bytes 2 and 3.
String substring(String s, IndexRange range) {
  u64 a = MIN(range.min, s.size);
  u64 b = MIN(range.max, s.size);
  if (a > b) {
    u64 t = a;
    a = b;
    b = t;
  }
  return String{s.data + a, b - a};
}

String string_skip(String s, u64 n) { return substring(s, IndexRange{n, s.size}); }
String string_prefix(String s, u64 n) { return substring(s, IndexRange{0, n}); }
// n must not exceed s.size, or the subtraction wraps; string_ends_with checks this before it
// calls.
String string_suffix(String s, u64 n) { return substring(s, index_range(s.size - n, s.size)); }

static bool bytes_match(u8 a, u8 b, u32 flags) {
  if (a == b) return true;
  if ((flags & MatchCaseInsensitive) && char_lower(a) == char_lower(b)) return true;
  if ((flags & MatchSlashInsensitive) && char_is_slash(a) && char_is_slash(b)) return true;
  return false;
}

// The comparison is not symmetric under MatchLongerRight: b may go on after a ends, so "ab"
// matches "abc", but "abc" does not match "ab".
bool string_match(String a, String b, u32 flags) {
  if (a.size != b.size && !(flags & MatchLongerRight)) return false;
  if (b.size < a.size) return false;
  for (u64 i = 0; i < a.size; ++i) {
    if (!bytes_match(a.data[i], b.data[i], flags)) return false;
  }
  return true;
}

bool string_ends_with(String s, String suffix, u32 flags) {
  if (suffix.size > s.size) return false;
  return string_match(suffix, string_suffix(s, suffix.size), flags & ~(u32)MatchLongerRight);
}

u64 string_find(String text, String needle, u64 start, u32 flags) {
  u64 found = text.size;
  u32 match_flags = flags & ~(u32)(MatchLongerRight | FindLast);
  // The common case, an exact forward search, by the C library's search.
  if (match_flags == 0 && !(flags & FindLast) && needle.size) {
    // Testing start first keeps the subtraction from wrapping. A needle longer than the rest is a
    // miss.
    if (start >= text.size || needle.size > text.size - start) return found;
    const void *hit = needle.size == 1 ? memchr(text.data + start, needle.data[0], text.size - start)
                                       : memmem(text.data + start, text.size - start, needle.data, needle.size);
    return hit ? (u64)((const u8 *)hit - text.data) : found;
  }
  // Handles inexact matches, FindLast and an empty needle. For FindLast the loop runs on and each
  // hit replaces the one before; start is still the lowest position considered.
  for (u64 p = start; p < text.size; ++p) {
    if (p + needle.size > text.size) break;
    if (string_match(needle, String{text.data + p, needle.size}, match_flags)) {
      found = p;
      if (!(flags & FindLast)) break;
    }
  }
  return found;
}

// Cuts the pattern into pieces at the delimiters and searches for each piece by itself. The ranges
// come grouped by piece, not sorted by position, and a piece without a hit is counted in
// missing_pieces.
RangeList string_find_all(Arena *arena, String text, String pattern, u32 flags) {
  RangeList result = {};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  static const u8 delimiters[] = {'/', '\\', '\t', '\n', '*', '_', '-', 0};
  StringList pieces = string_split(scratch.arena, pattern, delimiters, sizeof delimiters, SplitKeepEmpty);
  u32 match_flags = flags & ~(u32)(MatchLongerRight | FindLast);
  for (StringNode *piece = pieces.first; piece; piece = piece->next) {
    bool found = false;
    for (u64 p = 0; p < text.size;) {
      u64 hit = string_find(text, piece->string, p, match_flags);
      if (hit >= text.size) break;
      RangeNode *node = PUSH_STRUCT(arena, RangeNode);
      node->range = IndexRange{hit, hit + piece->string.size};
      SLL_QUEUE_PUSH(result.first, result.last, node);
      ++result.count;
      found = true;
      // Moving on by one byte finds overlapping hits too: "aa" in "aaa" gives the ranges 0 to 2
      // and 1 to 3.
      p = hit + 1;
    }
    if (!found) ++result.missing_pieces;
  }
  scratch_end(scratch);
  return result;
}

// The zero byte behind the text is not part of its size; it lets C functions read the data.
String string_copy(Arena *arena, String s) {
  u8 *data = PUSH_ARRAY_NO_ZERO(arena, u8, s.size + 1);
  bytes_copy(data, s.data, s.size);
  data[s.size] = 0;
  return String{data, s.size};
}

String string_concat(Arena *arena, String a, String b) {
  u8 *data = PUSH_ARRAY_NO_ZERO(arena, u8, a.size + b.size + 1);
  if (a.size) memcpy(data, a.data, a.size);
  if (b.size) memcpy(data + a.size, b.data, b.size);
  data[a.size + b.size] = 0;
  return String{data, a.size + b.size};
}

String string_with_number(Arena *arena, String a, String b, u64 number) {
  // The largest u64 has 20 digits. They are filled in from the end, and the do loop gives "0" for
  // zero.
  u8 digits[20];
  u64 count = 0;
  do {
    digits[sizeof digits - ++count] = (u8)('0' + number % 10);
    number /= 10;
  } while (number);
  u64 size = a.size + b.size + count;
  u8 *data = PUSH_ARRAY_NO_ZERO(arena, u8, size + 1);
  if (a.size) memcpy(data, a.data, a.size);
  if (b.size) memcpy(data + a.size, b.data, b.size);
  memcpy(data + a.size + b.size, digits + sizeof digits - count, count);
  data[size] = 0;
  return String{data, size};
}

// Unlike the other functions that build texts here, this one puts no zero byte behind the result.
String fill_bytes(Arena *arena, u64 count, u8 byte) {
  u8 *data = PUSH_ARRAY_NO_ZERO(arena, u8, count);
  if (count) memset(data, byte, count);
  return String{data, count};
}

// The node refers to the bytes of s without copying them, so they must live as long as the list is
// read. total_size has to stay exact, as string_join allocates by it.
void list_push(Arena *arena, StringList *list, String s) {
  StringNode *node = PUSH_ARRAY_NO_ZERO(arena, StringNode, 1);
  node->string = s;
  SLL_QUEUE_PUSH(list->first, list->last, node);
  list->count += 1;
  list->total_size += s.size;
}

void list_push_front(Arena *arena, StringList *list, String s) {
  StringNode *node = PUSH_ARRAY_NO_ZERO(arena, StringNode, 1);
  node->string = s;
  node->next = list->first;
  list->first = node;
  // In an empty list the new node is also the last one; a later list_push appends behind it.
  if (!list->last) list->last = node;
  list->count += 1;
  list->total_size += s.size;
}

// Moves the nodes without copying them. Clearing other keeps two lists from sharing nodes, where
// an append to one would change the other.
void list_concat(StringList *list, StringList *other) {
  if (!other->first) return;
  if (list->last) {
    list->last->next = other->first;
  } else {
    list->first = other->first;
  }
  list->last = other->last;
  list->count += other->count;
  list->total_size += other->total_size;
  *other = StringList{};
}

StringList string_split(Arena *arena, String s, const u8 *separators, u64 count, u32 flags) {
  StringList list = {};
  u64 start = 0;
  for (u64 i = 0; i < s.size; ++i) {
    bool cut = false;
    for (u64 k = 0; k < count; ++k) {
      if (s.data[i] == separators[k]) cut = true;
    }
    if (!cut) continue;
    if (i > start || (flags & SplitKeepEmpty)) list_push(arena, &list, String{s.data + start, i - start});
    start = i + 1;
  }
  // A separator at the very end leaves no empty piece, even with SplitKeepEmpty: "/a/" gives an
  // empty piece and "a".
  if (start < s.size) list_push(arena, &list, String{s.data + start, s.size - start});
  return list;
}

StringList string_split_by(Arena *arena, String s, String separators, u32 flags) {
  return string_split(arena, s, separators.data, separators.size, flags);
}

String string_join(Arena *arena, const StringList *list, const JoinParts *parts) {
  JoinParts none = {};
  if (!parts) parts = &none;
  // An empty list has no separators; without the test, 0 - 1 would wrap to a huge size.
  u64 separators = list->count > 1 ? list->count - 1 : 0;
  u64 size = parts->prefix.size + list->total_size + parts->suffix.size + separators * parts->separator.size;
  u8 *data = PUSH_ARRAY_NO_ZERO(arena, u8, size + 1);
  u8 *at = data;
  // Writes without a bounds check, relying on the size computed above to count exactly the bytes
  // put here.
  auto put = [&](String s) {
    if (s.size) memcpy(at, s.data, s.size);
    at += s.size;
  };
  put(parts->prefix);
  for (StringNode *node = list->first; node; node = node->next) {
    put(node->string);
    if (node->next) put(parts->separator);
  }
  put(parts->suffix);
  *at = 0;
  return String{data, size};
}

String string_replace_all(Arena *arena, String text, String needle, String replacement) {
  // An empty needle would not move start forward, and the loop would not end.
  ASSERT(needle.size > 0);
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  u64 start = 0;
  for (;;) {
    u64 hit = string_find(text, needle, start, 0);
    if (hit >= text.size) break;
    list_push(scratch.arena, &pieces, String{text.data + start, hit - start});
    list_push(scratch.arena, &pieces, replacement);
    // The search goes on behind the hit in the original text, so a replacement is not searched
    // itself: "aa" to "b" turns "aaa" into "ba".
    start = hit + needle.size;
  }
  list_push(scratch.arena, &pieces, string_skip(text, start));
  String result = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return result;
}

String trim_leading(String s) {
  u64 i = 0;
  while (i < s.size && char_is_space(s.data[i])) ++i;
  return string_skip(s, i);
}

String trim_trailing(String s) {
  u64 n = s.size;
  while (n > 0 && char_is_space(s.data[n - 1])) --n;
  return string_prefix(s, n);
}

String trim(String s) { return trim_leading(trim_trailing(s)); }

static bool is_quote(u8 c) { return c == '"' || c == '\''; }

// Each end loses at most one quote, independently of the other, and the two need not be the same
// kind. The size is tested again because a lone quote has become an empty text by then.
String strip_quotes(String s) {
  if (s.size && is_quote(s.data[0])) s = string_skip(s, 1);
  if (s.size && is_quote(s.data[s.size - 1])) s = string_prefix(s, s.size - 1);
  return s;
}

static u64 last_index_of_byte(String s, u8 byte) {
  for (u64 i = s.size; i > 0; --i) {
    if (s.data[i - 1] == byte) return i - 1;
  }
  return s.size;
}

static u64 last_slash(String s) {
  for (u64 i = s.size; i > 0; --i) {
    if (char_is_slash(s.data[i - 1])) return i - 1;
  }
  return s.size;
}

String chop_extension(String s) {
  u64 dot = last_index_of_byte(s, '.');
  return dot < s.size ? string_prefix(s, dot) : s;
}

// Without a dot the whole text comes back, not an empty one, so a caller can't take an empty
// result as the sign of a missing extension.
String file_extension(String s) {
  u64 dot = last_index_of_byte(s, '.');
  return dot < s.size ? string_skip(s, dot + 1) : s;
}

String file_name(String s) {
  u64 slash = last_slash(s);
  return slash < s.size ? string_skip(s, slash + 1) : s;
}

// Cuts at the last slash, so a path that ends in one loses just that: "/srv/site/" gives
// "/srv/site". Without a slash the text is returned whole.
String parent_folder(String s) {
  u64 slash = last_slash(s);
  return slash < s.size ? string_prefix(s, slash) : s;
}

String folder_with_slash(String s) {
  u64 slash = last_slash(s);
  return slash < s.size ? string_prefix(s, slash + 1) : s;
}

u32 path_kind(String s) {
  if (s.size >= 2 && char_is_letter(s.data[0]) && s.data[1] == ':') return PathDrive;
  if (s.size >= 1 && s.data[0] == '/') return PathRooted;
  return PathRelative;
}

StringList split_path(Arena *arena, String s) {
  static const u8 slashes[] = {'/', '\\'};
  return string_split(arena, s, slashes, 2, SplitKeepEmpty);
}

// Keeps the named parts on a stack, from which ".." takes the top one. On an empty stack ".." has
// no effect, so "a/../../b" becomes "b" and can't climb above the start.
StringList resolve_dots(Arena *arena, const StringList *parts) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String *stack = PUSH_ARRAY_NO_ZERO(scratch.arena, String, parts->count + 1);
  u64 depth = 0;
  for (StringNode *node = parts->first; node; node = node->next) {
    if (string_equal(node->string, S("."))) continue;
    if (string_equal(node->string, S(".."))) {
      if (depth) --depth;
      continue;
    }
    stack[depth++] = node->string;
  }
  StringList result = {};
  for (u64 i = 0; i < depth; ++i) list_push(arena, &result, stack[i]);
  scratch_end(scratch);
  return result;
}

String path_from_folder(Arena *arena, String folder, String path) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  // A path that starts with a slash stands by itself, and the folder is ignored.
  String joined = path.size && char_is_slash(path.data[0]) ? path : string_concat(scratch.arena, folder, string_concat(scratch.arena, S("/"), path));
  StringList parts = split_path(scratch.arena, joined);
  StringList named = {};
  for (StringNode *part = parts.first; part; part = part->next) {
    // Empty parts must go before the dots are resolved, or ".." would remove one of them in place
    // of a folder: "/a//../b" has to become "/b", not "/a/b".
    if (part->string.size) list_push(scratch.arena, &named, part->string);
  }
  StringList resolved = resolve_dots(scratch.arena, &named);
  JoinParts slashes = {S("/"), S("/"), {}};
  String result = resolved.count ? string_join(arena, &resolved, &slashes) : string_copy(arena, S("/"));
  scratch_end(scratch);
  return result;
}

// djb2. Eight bytes per step: hash * 33^8 + b0 * 33^7 + ... + b7 is what
// eight steps of hash * 33 + b give (in wrap-around arithmetic), with one
// multiplication on the chain of dependent steps instead of eight.
u64 string_hash(String s) {
  static constexpr u64 kPowers[9] = {1, 33, 1089, 35937, 1185921, 39135393, 1291467969, 42618442977, 1406408618241};
  u64 hash = 5381;
  u64 i = 0;
  for (; i + 8 <= s.size; i += 8) {
    const u8 *b = s.data + i;
    u64 block = b[0] * kPowers[7] + b[1] * kPowers[6] + b[2] * kPowers[5] + b[3] * kPowers[4] + b[4] * kPowers[3] +
                b[5] * kPowers[2] + b[6] * kPowers[1] + b[7];
    hash = hash * kPowers[8] + block;
  }
  // The last bytes, seven at most, take the single-byte step.
  for (; i < s.size; ++i) hash = hash * 33 + s.data[i];
  return hash;
}

LineColumn line_column(String s, u64 offset) {
  LineColumn at = {1, 1};
  u64 end = MIN(offset, s.size);
  for (u64 i = 0; i < end; ++i) {
    if (s.data[i] == '\n') {
      at.line += 1;
      at.column = 1;
    } else {
      at.column += 1;
    }
  }
  return at;
}

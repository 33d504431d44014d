#include "html/tag_lexer.h"

static bool is_space_byte(u8 c) { return c == ' ' || c == '\t' || c == '\v' || c == '\r'; }
static bool is_lead_byte(u8 c) { return (c & 0xC0) == 0xC0; }
static bool is_continuation_byte(u8 c) { return (c & 0xC0) == 0x80; }
static bool is_word_start(u8 c) { return char_is_letter(c) || is_lead_byte(c); }
// A word goes on over the continuation bytes of its UTF-8 sequences, so a
// non-ASCII letter is never cut in two.
static bool is_word_byte(u8 c) {
  return char_is_letter(c) || char_is_digit(c) || is_lead_byte(c) || is_continuation_byte(c) ||
         (c && strchr("?![]()-", c));
}
static bool is_number_byte(u8 c) { return char_is_letter(c) || char_is_digit(c) || c == '.'; }
static bool is_punctuation_start(u8 c) { return c && strchr("[]~$%^:,*-+./?!|()`&@;_#{}\\", c); }
static bool is_punctuation_byte(u8 c) { return c && strchr("~$%^&*-+./?|{}", c); }

static constexpr StringLiteral g_character_references[] = {
    "&lt", "&gt;", "&amp;", "&quot;", "&apos;", "&#47;", "&#45;",
};

static u64 run_end(String source, u64 at, bool (*member)(u8)) {
  while (at < source.size && member(source.data[at])) ++at;
  return at;
}

// One token at position at (at < size); the first matching rule wins.
static TagToken lex_one(String source, u64 at) {
  const u8 *s = source.data;
  u64 size = source.size;
  u8 c = s[at];
  u8 next = at + 1 < size ? s[at + 1] : 0;
  // Whitespace run.
  if (is_space_byte(c)) return TagToken{at, run_end(source, at + 1, is_space_byte), TagTokenSpace};
  // Line feed.
  if (c == '\n') return TagToken{at, at + 1, TagTokenLineFeed};
  // "</" and "/>".
  if ((c == '<' && next == '/') || (c == '/' && next == '>')) return TagToken{at, at + 2, TagTokenSymbol};
  // "<", ">", "=".
  if (c == '<' || c == '>' || c == '=') return TagToken{at, at + 1, TagTokenSymbol};
  // Word.
  if (is_word_start(c)) return TagToken{at, run_end(source, at + 1, is_word_byte), TagTokenWord};
  // Number: a digit, or "." or "-" before a digit.
  if (char_is_digit(c) || ((c == '.' || c == '-') && char_is_digit(next))) {
    return TagToken{at, run_end(source, at + 1, is_number_byte), TagTokenNumber};
  }
  // Character reference.
  for (StringLiteral reference : g_character_references) {
    String text = string_from_literal(reference);
    if (string_starts_with(string_skip(source, at), text)) {
      return TagToken{at, at + text.size, TagTokenPunctuation | TagTokenCharacterReference};
    }
  }
  // Quoted string, up to the same quote; a "<" first breaks it.
  if (c == '\'' || c == '"') {
    bool single = c == '\'';
    u32 kind = TagTokenQuoted | (single ? TagTokenSingleQuoted : TagTokenDoubleQuoted);
    for (u64 i = at + 1; i < size; ++i) {
      if (s[i] == c) return TagToken{at, i + 1, kind};
      if (s[i] == '<') return TagToken{at, at + 1, kind | (single ? TagTokenSingleBroken : TagTokenDoubleBroken)};
    }
    return TagToken{at, size, kind | TagTokenDoubleBroken};
  }
  // Punctuation run.
  if (is_punctuation_start(c)) return TagToken{at, run_end(source, at + 1, is_punctuation_byte), TagTokenPunctuation};
  // Any other byte.
  return TagToken{at, at + 1, TagTokenOther};
}

TagTokenArray lex_tag_text(Arena *arena, String source) {
  // Count first, then fill an array of exactly that size.
  u64 count = 0;
  for (u64 at = 0; at < source.size; at = lex_one(source, at).end) ++count;
  TagTokenArray array = {PUSH_ARRAY_NO_ZERO(arena, TagToken, count), count};
  u64 i = 0;
  for (u64 at = 0; at < source.size; ++i) {
    array.tokens[i] = lex_one(source, at);
    at = array.tokens[i].end;
  }
  return array;
}

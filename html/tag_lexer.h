// The tag lexer cuts tag text into tokens: words, numbers, quoted strings,
// punctuation runs, the markup symbols, whitespace, line feeds and single
// other bytes. Every byte belongs to exactly one token, so the tokens of a
// text cover it without gaps. Linear in the length of the text.
#pragma once

#include "foundation/strings.h"

enum TagTokenKind : u32 {
  TagTokenNumber = 0x1,
  TagTokenWord = 0x2,
  TagTokenQuoted = 0x4,  // with its quotes
  TagTokenPunctuation = 0x8,
  TagTokenSymbol = 0x10,  // "<", ">", "=", "</" or "/>"
  TagTokenSpace = 0x40,   // run of space, tab, vertical tab, carriage return
  TagTokenLineFeed = 0x80,
  TagTokenSingleQuoted = 0x100,
  TagTokenSingleBroken = 0x200,  // single-quoted string broken by a "<"
  TagTokenDoubleQuoted = 0x400,
  TagTokenOther = 0x800,          // any other single byte
  TagTokenDoubleBroken = 0x1000,  // double-quoted string broken by a "<", or a string never closed
  TagTokenCharacterReference = 0x4000,
};

struct TagToken {
  u64 start;
  u64 end;
  u32 kind;
};
static_assert(sizeof(TagToken) == 24, "tag tokens are 24 bytes");

struct TagTokenArray {
  TagToken *tokens;
  u64 count;
};

TagTokenArray lex_tag_text(Arena *arena, String source);

inline String tag_token_text(String source, TagToken token) { return substring(source, IndexRange{token.start, token.end}); }
inline bool tag_token_is_symbol(String source, TagToken token, String symbol) {
  return (token.kind & TagTokenSymbol) && string_equal(tag_token_text(source, token), symbol);
}

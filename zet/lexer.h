// The ZET lexer: cuts a document's UTF-8 source into typed tokens, one pass,
// no backtracking. Every byte sequence is valid input; a byte no rule takes
// becomes a Stray token. Tokens hold byte offsets, not copies of the text.
#pragma once

#include "foundation/strings.h"

// Token kind bits: one main kind per token plus modifier bits.
namespace Tok {
enum : u32 {
  Number = 0x1,
  Identifier = 0x2,
  StringLiteral = 0x4,
  Punct = 0x8,
  Backslash = 0x10,
  Symbol = 0x20,
  Comment = 0x40,
  Space = 0x80,
  Newline = 0x100,
  Pipe = 0x200,
  OpenBracket = 0x400,
  CloseBracket = 0x800,
  SingleQuote = 0x1000,  // modifier of StringLiteral; this lexer never makes one
  DoubleQuote = 0x2000,
  Stray = 0x4000,
  Unterminated = 0x8000,
  Backtick = 0x20000,
  DoubleBacktick = 0x40000,
  TripleBacktick = 0x80000,
  Escaped = 0x400000,
  TripleDash = 0x800000,
  HasSpace = 0x1000000,
  TagOpen = 0x2000000,
  TagClose = 0x4000000,
};
}  // namespace Tok

struct Token {
  u64 start;
  u64 end;
  u32 kind;
};
static_assert(sizeof(Token) == 24, "a token is 24 bytes");

struct TokenArray {
  Token *tokens;
  u64 count;
};

// Lexes source into one contiguous token array allocated in arena.
TokenArray lex_document(Arena *arena, String source);

inline String token_text(String source, Token token) {
  return String{source.data + token.start, token.end - token.start};
}
inline u64 token_width(Token token) { return token.end - token.start; }

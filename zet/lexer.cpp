// The lexer tries its rules in a fixed order at each position and takes the
// first that matches. Most rules are decided by the first byte, so the rules
// are laid out as one switch on it; where two rules share a first byte the
// earlier rule is tested first, as the order demands.
//
// Tokens are pushed in chunks straight into the result arena. Nothing else is
// allocated there while lexing, so the chunks usually lie end to end and form
// the final array without a copy; when a chunk does not (the arena moved on
// to a new block), the array so far is copied once to a fresh place.
#include "zet/lexer.h"

namespace {

constexpr u64 kTokenChunk = 4096;

enum ByteClass : u8 {
  ClassOther = 0,
  ClassLetter = 1,
  ClassDigit = 2,
  ClassLead = 4,          // a UTF-8 lead byte (sequence of two or more bytes)
  ClassContinuation = 8,  // a UTF-8 continuation byte
  ClassPunct = 16,
};

struct ByteTable {
  u8 classes[256];
};

constexpr ByteTable make_byte_table() {
  ByteTable table = {};
  for (int c = 'A'; c <= 'Z'; ++c) table.classes[c] = ClassLetter;
  for (int c = 'a'; c <= 'z'; ++c) table.classes[c] = ClassLetter;
  for (int c = '0'; c <= '9'; ++c) table.classes[c] = ClassDigit;
  for (int c = 0x80; c <= 0xBF; ++c) table.classes[c] = ClassContinuation;
  for (int c = 0xC0; c <= 0xFF; ++c) table.classes[c] = ClassLead;
  const char punct[] = "'~$%,-^*:+./?!()&;#{}=";
  for (int i = 0; punct[i]; ++i) table.classes[(u8)punct[i]] = ClassPunct;
  return table;
}

constexpr ByteTable kBytes = make_byte_table();

// An identifier goes on over letters, digits and UTF-8 lead bytes, and over
// continuation bytes too, so a non-ASCII letter is never cut in two.
constexpr u8 kIdentifierBody = ClassLetter | ClassDigit | ClassLead | ClassContinuation;
// A number goes on over letters, digits and dots.
constexpr u8 kNumberBody = ClassLetter | ClassDigit;

constexpr u32 kEscapable = Tok::Number | Tok::StringLiteral | Tok::Symbol | Tok::Comment | Tok::Pipe |
                           Tok::OpenBracket | Tok::CloseBracket | Tok::Backtick | Tok::DoubleBacktick |
                           Tok::TripleBacktick | Tok::TripleDash | Tok::TagOpen | Tok::TagClose;

struct Lexed {
  u64 end;
  u32 kind;
};

inline bool byte_at(String s, u64 i, u8 c) { return i < s.size && s.data[i] == c; }
inline bool digit_at(String s, u64 i) { return i < s.size && kBytes.classes[s.data[i]] == ClassDigit; }

// Rule 3: a run of spaces, tabs, vertical tabs and carriage returns.
Lexed lex_space(String s, u64 i) {
  u64 j = i + 1;
  while (j < s.size && (s.data[j] == ' ' || s.data[j] == '\t' || s.data[j] == '\v' || s.data[j] == '\r')) ++j;
  return {j, Tok::Space};
}

// Rules 15 to 17: one, two or three backticks.
Lexed lex_backticks(String s, u64 i) {
  if (byte_at(s, i + 1, '`') && byte_at(s, i + 2, '`')) return {i + 3, Tok::TripleBacktick};
  if (byte_at(s, i + 1, '`')) return {i + 2, Tok::DoubleBacktick};
  return {i + 1, Tok::Backtick};
}

// Rule 20: letters, digits and UTF-8 bytes.
Lexed lex_identifier(String s, u64 i) {
  u64 j = i + 1;
  while (j < s.size && (kBytes.classes[s.data[j]] & kIdentifierBody)) ++j;
  return {j, Tok::Identifier};
}

// Rule 21: letters, digits and dots; one dot at the end is given back.
Lexed lex_number(String s, u64 i) {
  u64 j = i + 1;
  while (j < s.size && ((kBytes.classes[s.data[j]] & kNumberBody) || s.data[j] == '.')) ++j;
  if (s.data[j - 1] == '.' && j - 1 > i) --j;
  return {j, Tok::Number};
}

// Rule 22: a double-quoted string up to the next double quote, or to the end.
Lexed lex_string(String s, u64 i) {
  u32 kind = Tok::StringLiteral | Tok::DoubleQuote;
  const u8 *close = (const u8 *)memchr(s.data + i + 1, '"', s.size - i - 1);
  u64 end = close ? (u64)(close - s.data) + 1 : s.size;
  if (!close) kind |= Tok::Unterminated;
  if (memchr(s.data + i + 1, ' ', end - i - 1)) kind |= Tok::HasSpace;
  return {end, kind};
}

// Rule 23 or 24: one punctuation byte, or a byte no rule takes (neighbouring
// stray bytes are joined into one token by lex_document).
Lexed lex_single(String s, u64 i) {
  return {i + 1, kBytes.classes[s.data[i]] == ClassPunct ? (u32)Tok::Punct : (u32)Tok::Stray};
}

Lexed lex_token(String s, u64 i) {
  u8 c = s.data[i];
  switch (c) {
    case '\\': return {i + 1, Tok::Backslash};  // rule 1
    case '\n': return {i + 1, Tok::Newline};    // rule 2
    case '\r': return {byte_at(s, i + 1, '\n') ? i + 2 : i + 1, Tok::Newline};
    case ' ':
    case '\t':
    case '\v': return lex_space(s, i);  // rule 3
    case '/':                           // rule 4
      if (byte_at(s, i + 1, '/')) return {i + 2, Tok::Comment};
      return lex_single(s, i);
    case '>':
    case '<': return {i + 1, Tok::Symbol};  // rules 5 and 6
    case '|': return {i + 1, Tok::Pipe};    // rule 7
    case '[': return {i + 1, Tok::OpenBracket};
    case ']': return {i + 1, Tok::CloseBracket};
    case '-':  // rules 10 and 11 (rule 11 comes before the number rule)
      if (byte_at(s, i + 1, '-') && byte_at(s, i + 2, '-')) return {i + 3, Tok::TripleDash};
      return {i + 1, Tok::Symbol};
    case '@': return {i + 1, Tok::Symbol};  // rule 12
    case '_': return {byte_at(s, i + 1, '_') ? i + 2 : i + 1, Tok::Symbol};  // rules 13 and 14
    case '`': return lex_backticks(s, i);
    case '~':  // rule 18
      if (byte_at(s, i + 1, '{')) return {i + 2, Tok::TagOpen};
      return lex_single(s, i);
    case '}':  // rule 19
      if (byte_at(s, i + 1, '~')) return {i + 2, Tok::TagClose};
      return lex_single(s, i);
    case '.':  // rule 21 before rule 23
      if (digit_at(s, i + 1)) return lex_number(s, i);
      return lex_single(s, i);
    case '"': return lex_string(s, i);
    default: break;
  }
  u8 byte_class = kBytes.classes[c];
  if (byte_class == ClassLetter || byte_class == ClassLead) return lex_identifier(s, i);
  if (byte_class == ClassDigit) return lex_number(s, i);
  return lex_single(s, i);
}

struct TokenSink {
  Arena *arena;
  Token *tokens;
  u64 count;
  u64 capacity;
};

void sink_grow(TokenSink *sink) {
  Token *chunk = PUSH_ARRAY_NO_ZERO(sink->arena, Token, kTokenChunk);
  ASSERT(chunk);
  if (sink->tokens == 0) {
    sink->tokens = chunk;
  } else if (chunk != sink->tokens + sink->capacity) {
    Token *moved = PUSH_ARRAY_NO_ZERO(sink->arena, Token, sink->capacity * 2 + kTokenChunk);
    ASSERT(moved);
    memcpy(moved, sink->tokens, sink->count * sizeof(Token));
    sink->tokens = moved;
    sink->capacity = sink->capacity * 2;
  }
  sink->capacity += kTokenChunk;
}

}  // namespace

TokenArray lex_document(Arena *arena, String source) {
  TokenSink sink = {arena, 0, 0, 0};
  u32 previous_kind = 0;
  const u8 *data = source.data;
  for (u64 i = 0; i < source.size;) {
    // Words and single blanks are most tokens; they skip the rule switch.
    Lexed lexed;
    u8 byte_class = kBytes.classes[data[i]];
    if (byte_class == ClassLetter || byte_class == ClassLead) {
      lexed = lex_identifier(source, i);
    } else if (data[i] == ' ' && (i + 1 == source.size || kBytes.classes[data[i + 1]] & (ClassLetter | ClassDigit))) {
      lexed = {i + 1, Tok::Space};
    } else {
      lexed = lex_token(source, i);
    }
    ASSERT(lexed.end > i);
    if ((previous_kind & Tok::Backslash) && (lexed.kind & kEscapable)) lexed.kind |= Tok::Escaped;
    // Stray bytes next to each other form one token: binary data gives one
    // report per run instead of one per byte.
    if (lexed.kind == Tok::Stray && previous_kind == Tok::Stray && sink.count) {
      sink.tokens[sink.count - 1].end = lexed.end;
      i = lexed.end;
      continue;
    }
    if (sink.count == sink.capacity) sink_grow(&sink);
    sink.tokens[sink.count++] = Token{i, lexed.end, lexed.kind};
    previous_kind = lexed.kind;
    i = lexed.end;
  }
  // Give the unused end of the last chunk back to the arena.
  if (sink.tokens && (u8 *)(sink.tokens + sink.capacity) == (u8 *)arena->current + arena->current->position) {
    arena_pop(arena, (sink.capacity - sink.count) * sizeof(Token));
  }
  TokenArray result = {};
  result.tokens = sink.tokens;
  result.count = sink.count;
  return result;
}

/*
 * Checks lex_document against expected token lists written as text. A table row holds a source and
 * one string; dump_tokens lexes a copy of the source and prints kinds, modifiers and bytes, so a
 * mismatch shows up as a plain string difference. The tables cover the token kinds, the Escaped
 * modifier after a backslash and bytes outside ASCII. The last test skips the dump and checks the
 * token ranges themselves on a large input.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tree_dump.h"
#include "zet/lexer.h"

namespace {

// Pairs one bit of a token's kind mask with its printed name. A leading '+' marks a modifier,
// which dump_tokens prints after the main kind.
struct KindName {
  u32 kind;
  const char *name;
};

// Order matters: several modifiers on one token print in table order, so a quoted string with a
// blank reads Str+Dq+HasSp. Moving a row can change the expected strings below.
const KindName kKindNames[] = {
    {Tok::Number, "Num"},          {Tok::Identifier, "Id"},      {Tok::StringLiteral, "Str"},
    {Tok::Punct, "P"},             {Tok::Backslash, "Bs"},       {Tok::Symbol, "Sym"},
    {Tok::Comment, "Com"},         {Tok::Space, "Sp"},           {Tok::Newline, "Nl"},
    {Tok::Pipe, "Pipe"},           {Tok::OpenBracket, "Open"},   {Tok::CloseBracket, "Close"},
    {Tok::DoubleQuote, "+Dq"},     {Tok::Stray, "Stray"},        {Tok::Unterminated, "+Unterm"},
    {Tok::Backtick, "Bt"},         {Tok::DoubleBacktick, "Bt2"}, {Tok::TripleBacktick, "Bt3"},
    {Tok::Escaped, "+Esc"},        {Tok::TripleDash, "Dash3"},   {Tok::HasSpace, "+HasSp"},
    {Tok::TagOpen, "TagOpen"},     {Tok::TagClose, "TagClose"},
};

// "Kind[+Modifier]'text'" per token, separated by blanks; line breaks and
// tabs written as \n, \r, \t.
std::string dump_tokens(const std::string &source) {
  String text = string_copy(test_arena(), str_of(source));
  TokenArray tokens = lex_document(test_arena(), text);
  std::string out;
  for (u64 i = 0; i < tokens.count; ++i) {
    if (i) out += " ";
    // Two passes put the main kind before its modifiers wherever they stand in the table. With a
    // single pass an escaped "~{" would print as +EscTagOpen, since Escaped comes before TagOpen.
    for (int modifiers = 0; modifiers < 2; ++modifiers) {
      for (const KindName &k : kKindNames) {
        if ((tokens.tokens[i].kind & k.kind) && (k.name[0] == '+') == (modifiers == 1)) out += k.name;
      }
    }
    out += "'";
    // The byte is taken as unsigned; as a signed char, 0xC3 would be negative and miss the 0x80
    // test below.
    for (u8 c : std_of(token_text(text, tokens.tokens[i]))) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\v') {
        out += "\\v";
      } else if (c >= 0x80) {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      } else {
        // Other control bytes pass through raw, which is why the Stray row expects \x01 and \x7F
        // unescaped.
        out += (char)c;
      }
    }
    out += "'";
  }
  return out;
}

struct LexCase {
  const char *source;
  const char *tokens;
};

TEST(Lexer, RulesInOrder) {
  // Longer markers win: "----" gives "---" and then a single dash. A lone CR after a word is a
  // Newline, but a CR after a blank joins the blank run, so "a \r\n" ends in a Space holding the
  // CR and a Newline of just "\n".
  const LexCase cases[] = {
      {"", ""},
      {"abc de1", "Id'abc' Sp' ' Id'de1'"},
      {"a\\b", "Id'a' Bs'\\' Id'b'"},
      {"a\nb\r\nc\rd", "Id'a' Nl'\\n' Id'b' Nl'\\r\\n' Id'c' Nl'\\r' Id'd'"},
      {" \t\v\r x", "Sp' \\t\\v\\r ' Id'x'"},
      {"a \r\n", "Id'a' Sp' \\r' Nl'\\n'"},
      {"// x/y", "Com'//' Sp' ' Id'x' P'/' Id'y'"},
      {"><|[]", "Sym'>' Sym'<' Pipe'|' Open'[' Close']'"},
      {"----", "Dash3'---' Sym'-'"},
      {"-5 @", "Sym'-' Num'5' Sp' ' Sym'@'"},
      {"___a_", "Sym'__' Sym'_' Id'a' Sym'_'"},
      {"````", "Bt3'```' Bt'`'"},
      {"``x`", "Bt2'``' Id'x' Bt'`'"},
      {"~{a}~ ~}~}{", "TagOpen'~{' Id'a' TagClose'}~' Sp' ' P'~' TagClose'}~' P'}' P'{'"},
      {"12 1.5 .5 1. 1a.b", "Num'12' Sp' ' Num'1.5' Sp' ' Num'.5' Sp' ' Num'1' P'.' Sp' ' Num'1a.b'"},
      {"\"a b\"x", "Str+Dq+HasSp'\"a b\"' Id'x'"},
      {"\"open", "Str+Dq+Unterm'\"open'"},
      {"'~$%,^*:+./?!()&;#{}=", "P''' P'~' P'$' P'%' P',' P'^' P'*' P':' P'+' P'.' P'/' P'?' P'!' P'(' P')' P'&' "
                                "P';' P'#' P'{' P'}' P'='"},
      {"\x01\x7F", "Stray'\x01\x7F'"},  // neighbouring stray bytes are one token
  };
  for (const LexCase &c : cases) {
    EXPECT_EQ(dump_tokens(c.source), c.tokens) << "source: " << c.source;
  }
}

TEST(Lexer, EscapedTokensAfterABackslash) {
  // The modifier reaches one token, the one right after the backslash. In the last row the second
  // backslash stays plain and still escapes the pipe behind it.
  const LexCase cases[] = {
      {"\\---", "Bs'\\' Dash3+Esc'---'"},
      {"\\|\\[\\]", "Bs'\\' Pipe+Esc'|' Bs'\\' Open+Esc'[' Bs'\\' Close+Esc']'"},
      {"\\```\\``\\`", "Bs'\\' Bt3+Esc'```' Bs'\\' Bt2+Esc'``' Bs'\\' Bt+Esc'`'"},
      {"\\_\\\"s\"\\1\\//", "Bs'\\' Sym+Esc'_' Bs'\\' Str+Dq+Esc'\"s\"' Bs'\\' Num+Esc'1' Bs'\\' Com+Esc'//'"},
      {"\\~{\\}~", "Bs'\\' TagOpen+Esc'~{' Bs'\\' TagClose+Esc'}~'"},
      // Words, punctuation and blanks are never escaped.
      {"\\a\\.\\ ", "Bs'\\' Id'a' Bs'\\' P'.' Bs'\\' Sp' '"},
      {"\\\\|", "Bs'\\' Bs'\\' Pipe+Esc'|'"},
  };
  for (const LexCase &c : cases) EXPECT_EQ(dump_tokens(c.source), c.tokens) << "source: " << c.source;
}

// A UTF-8 continuation byte continues an identifier, so a non-ASCII letter
// stays one word; a continuation byte that follows nothing is a Stray byte.
TEST(Lexer, NonAsciiLettersStayInOneIdentifier) {
  const LexCase cases[] = {
      {"caf\xC3\xA9 ok", "Id'caf\\xC3\\xA9' Sp' ' Id'ok'"},
      {"\xC3\xA9t\xC3\xA9", "Id'\\xC3\\xA9t\\xC3\\xA9'"},
      {"\xE2\x82\xAC", "Id'\\xE2\\x82\\xAC'"},
      {"a\xF0\x9F\x98\x80z", "Id'a\\xF0\\x9F\\x98\\x80z'"},
      {"\xA9x", "Stray'\\xA9' Id'x'"},
      {" \x80\x81", "Sp' ' Stray'\\x80\\x81'"},
      {"1\xC3\xA9", "Num'1' Id'\\xC3\\xA9'"},
  };
  for (const LexCase &c : cases) EXPECT_EQ(dump_tokens(c.source), c.tokens) << "source: " << c.source;
}

TEST(Lexer, TokensCoverTheSourceContiguously) {
  std::string source;
  // Each repetition is 23 bytes and 15 tokens, so the lexer has to return 300000 tokens in one
  // array.
  for (int i = 0; i < 20000; ++i) source += "word, \"q\" [x] 12.5 `c`\n";
  String text = string_copy(test_arena(), str_of(source));
  TokenArray tokens = lex_document(test_arena(), text);
  ASSERT_GT(tokens.count, 4096u * 3);  // several chunks
  u64 at = 0;
  for (u64 i = 0; i < tokens.count; ++i) {
    // Each token must start where the one before ended and hold at least one byte, which rules out
    // gaps, overlaps and empty tokens. ASSERT stops at the first break instead of reporting each
    // later token too.
    ASSERT_EQ(tokens.tokens[i].start, at);
    ASSERT_GT(tokens.tokens[i].end, at);
    at = tokens.tokens[i].end;
  }
  // Without this check a lexer that stopped early would pass, since the tokens it did return would
  // still be contiguous.
  EXPECT_EQ(at, text.size);
}

}  // namespace

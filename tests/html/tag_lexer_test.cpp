/*
 * Runs the tag lexer over short inputs and compares its tokens, written out as text, with an
 * expected list. A helper lexes the input, checks that the tokens cover it, and joins the kind and
 * text of each. The test then feeds a table of cases through that helper.
 */
#include "html/tag_lexer.h"
#include "html_test_support.h"

namespace {

// Tokens as "kind:text" joined by spaces, kind in hex.
std::string tokens_of(const std::string &text) {
  HtmlScratch s;
  String source = str_of(text);
  TagTokenArray tokens = lex_tag_text(s.arena(), source);
  std::string out;
  u64 expected_start = 0;
  for (u64 i = 0; i < tokens.count; ++i) {
    // Each token must begin where the last one ended, and the check after the loop wants the last
    // end at the source size, so no byte is skipped or taken twice: "<p>" gives 0-1, 1-2, 2-3.
    EXPECT_EQ(tokens.tokens[i].start, expected_start) << "tokens leave a gap in " << text;
    expected_start = tokens.tokens[i].end;
    char kind[16];
    snprintf(kind, sizeof kind, "%x", tokens.tokens[i].kind);
    if (i) out += " ";
    out += std::string(kind) + ":" + std_of(tag_token_text(source, tokens.tokens[i]));
  }
  EXPECT_EQ(expected_start, source.size);
  return out;
}

}  // namespace

TEST(TagLexer, Rules) {
  // A quoted string is one token only while it holds no "<": "a<b" in double quotes splits into
  // five, each quote on its own. In "&lt;&gt;" the token "&lt" stops before the ";", the run ";&"
  // then takes the next "&", and "gt" is left over as a word.
  struct Case {
    const char *input, *expected;
  } cases[] = {
      {"<p>", "10:< 2:p 10:>"},
      {"</p>", "10:</ 2:p 10:>"},
      {"<br/>", "10:< 2:br 10:/>"},
      {" \t\r\n", "40: \t\r 80:\n"},
      {"a=b", "2:a 10:= 2:b"},
      {"a1?![]()-z", "2:a1?![]()-z"},
      {"12.5px -3 .5 -x", "1:12.5px 40:  1:-3 40:  1:.5 40:  8:- 2:x"},
      {"&lt &gt; &amp; &quot; &apos; &#47; &#45;",
       "4008:&lt 40:  4008:&gt; 40:  4008:&amp; 40:  4008:&quot; 40:  4008:&apos; 40:  4008:&#47; 40:  4008:&#45;"},
      {"&lt;&gt;", "4008:&lt 8:;& 2:gt 8:;"},  // a punctuation run goes on over "&"
      {"&nbsp;", "8:& 2:nbsp 8:;"},
      {"'a b' \"c\"", "104:'a b' 40:  404:\"c\""},
      {"\"a<b\"", "1404:\" 2:a 10:< 2:b 1404:\""},
      {"'a<b'", "304:' 2:a 10:< 2:b 1104:'"},
      {"\"open", "1404:\"open"},
      {"!-- x", "8:!-- 40:  2:x"},
      {"{a}:b", "8:{ 2:a 8:} 8:: 2:b"},
      {"#./?|", "8:#./?|"},
      {"\x01\xa9", "800:\x01 800:\xa9"},
      // A word keeps its UTF-8 sequences whole.
      {"caf\xc3\xa9 \xc3\xa9t\xc3\xa9 \xe2\x82\xac" "5", "2:caf\xc3\xa9 40:  2:\xc3\xa9t\xc3\xa9 40:  2:\xe2\x82\xac" "5"},
  };
  for (const Case &c : cases) EXPECT_EQ(tokens_of(c.input), c.expected) << c.input;
}

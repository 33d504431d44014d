// Text placed into markup: character references and, for XML, the
// characters a parser would refuse.
#include <gtest/gtest.h>

#include "html/escape.h"
#include "tests/support/test_support.h"

TEST(Escape, MarkupAndXml) {
  struct Case {
    std::string text;
    std::string markup;
    std::string xml;
  };
  const Case cases[] = {
      {"plain text", "plain text", "plain text"},
      {"a<b & \"c\" > 'd'", "a&lt;b &amp; &quot;c&quot; &gt; 'd'", "a&lt;b &amp; &quot;c&quot; &gt; 'd'"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      {"été \xF0\x9F\x90\x9F", "été \xF0\x9F\x90\x9F", "été \xF0\x9F\x90\x9F"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r", "tab\tline\ncr\r"},
      // Control characters, a lone continuation byte, a cut sequence, an
      // overlong "/", a surrogate and U+FFFE.
      {std::string("a\x01" "b\x1F" "c\0d", 7), std::string("a\x01" "b\x1F" "c\0d", 7), "a\uFFFDb\uFFFDc\uFFFDd"},
      {"x\x80y\xC3", "x\x80y\xC3", "x\uFFFDy\uFFFD"},
      {"\xC0\xAF<", "\xC0\xAF&lt;", "\uFFFD&lt;"},
      {"\xED\xA0\x80|\xEF\xBF\xBE", "\xED\xA0\x80|\xEF\xBF\xBE", "\uFFFD|\uFFFD"},
  };
  ArenaMark scratch = scratch_begin();
  for (const Case &c : cases) {
    EXPECT_EQ(std_of(markup_escape(scratch.arena, str_of(c.text))), c.markup) << c.text;
    EXPECT_EQ(std_of(xml_escape(scratch.arena, str_of(c.text))), c.xml) << c.text;
  }
  scratch_end(scratch);
}

// Attribute values keep every byte but the double quote, which would end the
// value: character references already in a value stay as written.
TEST(Escape, DoubleQuotesInAttributeValues) {
  struct Case {
    const char *text;
    const char *expected;
  } cases[] = {
      {"plain", "plain"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"the 'cat' & <dog>", "the 'cat' & <dog>"},
      {"&quot;kept&quot;", "&quot;kept&quot;"},
      {"\"", "&quot;"},
  };
  ArenaMark scratch = scratch_begin();
  for (const Case &c : cases) {
    String text = string_from_cstring(c.text);
    String escaped = attribute_quote_escape(scratch.arena, text);
    EXPECT_EQ(std_of(escaped), c.expected) << c.text;
    if (std_of(text) == c.expected) EXPECT_EQ(escaped.data, text.data) << "no copy without a quote: " << c.text;
  }
  scratch_end(scratch);
}

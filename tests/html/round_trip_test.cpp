// Serialising a parsed tag text and parsing the result again gives the same
// text: the serialised form is itself well-formed tag text.
#include "html_test_support.h"

// The first output is not compared with the input, because serialising settles the spelling:
// class='single quoted' comes out in double quotes with a blank after it. What must hold is that
// this settled form no longer changes.
TEST(TagRoundTrip, SerialisedTextParsesToItself) {
  const char *texts[] = {
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n  <title>Home</title>\n"
      "  <link rel=\"stylesheet\" href=\"/shared/css/zet/css_zet.css\">\n</head>\n"
      "<body><div id=\"menu\" class=\"top bar\"><a href=\"/index.html\" target=\"_blank\">Home</a></div></body>\n</html>",
      "<div style=\"display:flex; flex-direction:column;\" hidden><p>one &amp; two</p><br><p>three</p></div>",
      "<ul><li>a</li><li><strong>b</strong> c</li></ul>",
      "<style>.a > .b { color: red; }</style><script>if (a < b) { x = \"</p>\"; }</script>",
      "<table><thead><tr><th colspan=2>h</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody></table>",
      "<details><summary>More</summary><pre>  keep   spacing\n</pre></details>",
      "<svg viewbox=\"0 0 10 10\"><path d=\"M0 0 L10 10\"></svg>",
      "<html></html>",
      "<!DOCTYPE>",
      "<p class='single quoted'>x</p>",
      "<custom-tag data-x=\"1\">unknown names survive</custom-tag>",
  };
  for (const char *text : texts) {
    HtmlScratch s;
    TagParseResult first = parse_quietly(s.arena(), text);
    // The round trip means little unless ok holds here: text with parse errors may lose content on
    // its way into the tree.
    EXPECT_TRUE(first.ok) << text << "\n" << messages(first);
    std::string once = serialised(s.arena(), first.root);
    // The second parse sees nothing but the text in once, so output that the parser cannot read
    // back shows up as messages or as a difference below.
    TagParseResult second = parse_quietly(s.arena(), once);
    EXPECT_TRUE(second.ok) << once << "\n" << messages(second);
    EXPECT_EQ(serialised(s.arena(), second.root), once) << text;
  }
}

/*
 * Drives the tag parser over short texts and checks what a parse gives back: the tree, compared
 * through its serialised form, the messages, and the verdict flags. Tables of cases run through
 * parse_quietly, with a fresh scratch arena for each case, because the tree and the messages are
 * read until the case ends. Later tests look at single nodes, at the positions of errors, at an
 * empty source and at what is printed when the quiet flag is left out.
 */
#include "html_test_support.h"

namespace {

// A null html leaves the tree uncompared, and null messages would ask only for at least one
// message. An empty string is different: it demands that there be no message.
struct ParseCase {
  const char *name;
  const char *input;
  const char *html;      // serialised tree
  const char *messages;  // one per line
};

const char *const kLabel = "Tag label expected after '<' symbol, was: ";
const char *const kLabelEnd = ". If inside a text, escape it with &lt;\n";

// The name is the token that follows the "<", set between the two halves of the message; the line
// end is included, so the result compares directly with messages().
std::string label_error(const char *name) { return std::string(kLabel) + name + kLabelEnd; }

}  // namespace

TEST(TagParser, Cases) {
  // These strings live as locals because the table below keeps only their c_str() pointers; a
  // temporary would be gone before the loop reads it.
  std::string comment_error = label_error("!--");
  std::string empty_label = label_error("");
  // In "a < b" the token after "<" is the blank, so the message shows a space as the name; the "<"
  // is dropped and both blanks stay, giving "a  b".
  std::string space_label = label_error(" ");
  const ParseCase cases[] = {
      {"plain element", "<p>hello</p>", "<p>hello</p>", ""},
      {"attributes with spaces around =", "<p class = \"a\" >x</p>", "<p class=\"a\" >x</p>", ""},
      {"schema name printed", "<DIV>x</DIV>", "<div>x</div>", ""},
      {"comment is no comment", "<p><!-- c --></p>", "<p>!-- c --></p>", comment_error.c_str()},
      {"doctype keeps its html flag", "<!DOCTYPE html>", "<!DOCTYPE html >", ""},
      {"doctype gets its html flag", "<!DOCTYPE>\n<html></html>", "<!DOCTYPE html ><html lang=\"en\" ></html>", ""},
      {"doctype in lower case", "<!doctype html>\n<html></html>", "<!DOCTYPE html ><html lang=\"en\" ></html>", ""},
      {"doctype in mixed case", "<!DocType html>", "<!DOCTYPE html >", ""},
      {"html keeps its own lang", "<html lang=\"de\"></html>", "<html lang=\"de\" ></html>", ""},
      {"style content is raw", "<style>a<b {x}</b></style>", "<style>a<b {x}</b></style>", ""},
      {"script content is raw", "<script>if (a</b) x = '<';</script>", "<script>if (a</b) x = '<';</script>", ""},
      {"void element takes no content", "<div><img src=\"a.png\">text<br>more</div>", "<div><img src=\"a.png\" >text<br>more</div>", ""},
      {"void element with />", "<div><br/>x</div>", "<div><br>x</div>", ""},
      {"/> does not close a non-void element", "<div/>text</div>", "<div>text</div>", ""},
      {"single-valued attribute keeps spaces", "<p class=\"a b\">t</p>", "<p class=\"a b\" >t</p>", ""},
      {"multi-valued attribute keeps its blanks", "<p style=\"x:1; y:2;\">t</p>", "<p style=\"x:1; y:2;\" >t</p>", ""},
      {"words of a text attribute stay apart", "<img alt=\"a  cat\" src=\"my photo.jpg\">", "<img alt=\"a  cat\"  src=\"my photo.jpg\" >", ""},
      {"boolean attribute", "<input disabled>", "<input disabled >", ""},
      {"unquoted values", "<td colspan=2 id=x>t</td>", "<td colspan=\"2\"  id=\"x\" >t</td>", ""},
      {"character references stay as written", "<p>&lt;b&gt; &amp; &quot;</p>", "<p>&lt;b&gt; &amp; &quot;</p>", ""},
      {"text keeps its whitespace", "<p>\n  a  b\n</p>", "<p>\n  a  b\n</p>", ""},
      {"lone < in text", "<p>a < b</p>", "<p>a  b</p>", space_label.c_str()},
      {"< at the end", "<", "", empty_label.c_str()},
      {"text at the top level", "hi <p>x</p>", "<p>x</p>", "Unexpected \"hi\" token.\n"},
      {"unknown tag and attribute", "<foo bar=\"1\">x</foo>", "<foo bar=\"1\" >x</foo>", ""},
      {"unclosed element at the end", "<div><p>text", "<div><p>text</p></div>", ""},
      {"mismatched closing tag drops content and closes the parent",
       "<section><div><p class=\"x\">text</div></section>",
       "<section><div><p class=\"x\" ></p></div></section>",
       "The tag name \"p\" has no matching closing tag name. You may have an opening tag without matching closing one.\n"},
      {"mismatched closing tag at the top level", "<p>a</b>", "<p></p>",
       "The tag name \"p\" has no matching closing tag name. You may have an opening tag without matching closing one.\n"},
      {"closing tag name is case-sensitive", "<p>x</P>", "<p></p>",
       "The tag name \"p\" has no matching closing tag name. You may have an opening tag without matching closing one.\n"},
      {"string broken by <", "<p title=\"a<b\">x</p>", nullptr, "title's Attribute value has string broken.\n"},
      {"flag before /> on a non-boolean attribute", "<a href/>x</a>", "<a href >x</a>", ""},
  };
  for (const ParseCase &c : cases) {
    HtmlScratch s;
    TagParseResult result = parse_quietly(s.arena(), c.input);
    if (c.html) {
      // The serialiser writes a blank after an attribute as well as before it, so a lone attribute
      // has a blank before the ">" and two attributes are parted by two blanks.
      EXPECT_EQ(serialised(s.arena(), result.root), c.html) << c.name;
    }
    std::string got = messages(result);
    if (c.messages) {
      if (std::string(c.name) == "string broken by <") {
        // Only the start of the messages is compared for this case, since others may follow the
        // first.
        EXPECT_EQ(got.rfind(c.messages, 0), 0u) << c.name << "\n" << got;
      } else {
        EXPECT_EQ(got, c.messages) << c.name;
      }
      // For these quiet parses ok is true exactly when there are no messages.
      EXPECT_EQ(result.ok, got.empty()) << c.name;
    } else {
      EXPECT_FALSE(got.empty()) << c.name;
    }
  }
}

// Attribute values read as a browser reads them: an unquoted value runs up
// to the next blank, line end or ">", a quoted one keeps the quotes of the
// other kind, non-ASCII letters stay whole. What is written parses back to
// itself.
TEST(TagParser, AttributeValuesKeepWhatWasWritten) {
  // Without quotes a "/" belongs to the value, so src=a.png/> gives "a.png/" and href=/> gives
  // "/". In the table above, href/> has no "=", so there is no value to take the slash.
  struct Case {
    const char *input;
    const char *html;
  } cases[] = {
      {"<a href=/about>About</a>", "<a href=\"/about\" >About</a>"},
      {"<a href=../notes/a.html#top>A</a>", "<a href=\"../notes/a.html#top\" >A</a>"},
      {"<a href=https://x.org/a?b=1&c=2 target=_blank>x</a>", "<a href=\"https://x.org/a?b=1&c=2\"  target=\"_blank\" >x</a>"},
      {"<a href=/>Home</a>", "<a href=\"/\" >Home</a>"},
      {"<img src=a.png/>", "<img src=\"a.png/\" >"},
      {"<td colspan=2\nid=x>t</td>", "<td colspan=\"2\"  id=\"x\" >t</td>"},
      {"<p title=\xc3\xa9t\xc3\xa9>x</p>", "<p title=\"\xc3\xa9t\xc3\xa9\" >x</p>"},
      {"<p title=\"\xc3\xa9t\xc3\xa9 caf\xc3\xa9\">x</p>", "<p title=\"\xc3\xa9t\xc3\xa9 caf\xc3\xa9\" >x</p>"},
      {"<p data-\xc3\xa9t\xc3\xa9=1>x</p>", "<p data-\xc3\xa9t\xc3\xa9=\"1\" >x</p>"},
      {"<img alt=\"the 'cat'\">", "<img alt=\"the 'cat'\" >"},
      {"<img alt='say \"hi\"'>", "<img alt=\"say &quot;hi&quot;\" >"},
      {"<p class='a \"b\"'>t</p>", "<p class=\"a &quot;b&quot;\" >t</p>"},
      {"<p style=\" a:1;  b:'x y' \">t</p>", "<p style=\" a:1;  b:'x y' \" >t</p>"},
      {"<p style=\"\">t</p>", "<p style=\"\" >t</p>"},
      {"<a href=>x</a>", "<a href=\"\" >x</a>"},
  };
  for (const Case &c : cases) {
    HtmlScratch s;
    TagParseResult result = parse_quietly(s.arena(), c.input);
    EXPECT_EQ(messages(result), "") << c.input;
    EXPECT_TRUE(result.well_formed) << c.input;
    std::string once = serialised(s.arena(), result.root);
    EXPECT_EQ(once, c.html) << c.input;
    // The second pass must leave &quot; as it stands; escaping its "&" again would make the value
    // grow with each write.
    EXPECT_EQ(serialised(s.arena(), parse_quietly(s.arena(), once).root), once) << c.input;
  }
}

// Only the parser's own errors make a text ill-formed (a file is not
// written back from it); the findings of the checks do not.
TEST(TagParser, WellFormedOnlyWithoutParseErrors) {
  // The list with two li elements is ill-formed because a new li does not close the one before it,
  // so </ul> meets an li that is still open.
  struct Case {
    const char *input;
    bool well_formed;
  } cases[] = {
      {"<nav><ul><li><a href=\"/\">Home</a></li></ul></nav>", true},
      {"", true},
      {"<div></div>", true},  // an empty div is a finding of the structure check
      {"<nav><!-- old --><a href=\"/\">Home</a></nav>", false},
      {"<ul><li>one<li>two</ul>", false},
      {"loose text", false},
      {"<p title=\"a<b\">x</p>", false},
  };
  for (const Case &c : cases) {
    HtmlScratch s;
    // The structure check is switched on so that its findings are present and can be seen not to
    // clear well_formed.
    TagParseResult result = parse_quietly(s.arena(), c.input, TagParseCheckStructure);
    EXPECT_EQ(result.well_formed, c.well_formed) << c.input << "\n" << messages(result);
  }
}

TEST(TagParser, NodesCarryTheirTokens) {
  HtmlScratch s;
  std::string text = "<head><title>T</title></head><p class='a' style=\"x:1; y:2;\">x &lt; y</p><style>a{b}</style>";
  TagParseResult result = parse_quietly(s.arena(), text);
  // The asserts end the test early, since the lines below follow pointers that a failed parse may
  // not give.
  ASSERT_TRUE(result.ok);
  ASSERT_NE(result.title, nullptr);
  // An element node's text is its tag name; the letter T belongs to the content below it.
  EXPECT_EQ(std_of(result.title->text), "title");
  EXPECT_EQ(std_of(result.root->text), text);

  HtmlNode *p = last_by_tag(result.root, TagIdP);
  // The offset points at the tag name, not at the "<": the head takes 29 bytes, so the "<" stands
  // at 29 and p at 30.
  EXPECT_EQ(p->offset, text.find("p class"));
  HtmlNode *cls = attribute_find(p, AttributeIdClass);
  EXPECT_EQ(cls->child_count, 1u);
  // Single quotes set both flags on the value, the general one and the one for their kind.
  EXPECT_EQ(cls->first_child->flags, (u64)(HtmlFlagQuoted | HtmlFlagSingleQuoted));
  HtmlNode *style = attribute_find(p, AttributeIdStyle);
  // The style value is split behind its ";" and the blank that follows, so the pieces "x:1; " and
  // "y:2;" joined give the written value back.
  ASSERT_EQ(style->child_count, 2u);
  EXPECT_EQ(std_of(style->first_child->text), "x:1; ");  // keeps the blank after it
  EXPECT_EQ(std_of(style->last_child->text), "y:2;");
  // The quotes are not noted on this piece, unlike on the single value of class above.
  EXPECT_EQ(style->last_child->flags, 0u);

  // One text node for the run; the character reference stays as written.
  HtmlNode *text_node = related(p, HtmlKindContent)->first_child;
  EXPECT_EQ(related(p, HtmlKindContent)->child_count, 1u);
  EXPECT_EQ(std_of(text_node->text), "x &lt; y");
  // The span is the length in the source: a letter, a blank, the four characters of &lt;, a blank
  // and a letter make 8.
  EXPECT_EQ(text_node->span, 8u);

  // Raw content: one text node per token, and the element is flagged.
  HtmlNode *css = last_by_tag(result.root, TagIdStyle);
  EXPECT_TRUE(css->flags & HtmlFlagRawText);
  EXPECT_EQ(related(css, HtmlKindContent)->child_count, 4u);  // a { b }

  // Link-type attributes flag their element.
  TagParseResult linked = parse_quietly(s.arena(), "<div><a href=\"x\">y</a></div>");
  EXPECT_TRUE(last_by_tag(linked.root, TagIdA)->flags & HtmlFlagHasLink);
  // Only the element that carries the href is flagged; the div around it is not, so the flag says
  // nothing about links further down.
  EXPECT_FALSE(last_by_tag(linked.root, TagIdDiv)->flags & HtmlFlagHasLink);
}

TEST(TagParser, ErrorsPointAtTheirTokens) {
  HtmlScratch s;
  // The line feed and the blanks at the top level raise no message; oops does, at offset 11: eight
  // bytes of element, one line feed, two blanks.
  std::string text = "<p>x</p>\n  oops";
  TagParseResult result = parse_quietly(s.arena(), text);
  ASSERT_EQ(result.diagnostics.count, 1u);
  const Diagnostic *d = result.diagnostics.first;
  EXPECT_EQ(d->level, 3);
  // The subject needs a cast; for this parse error it is a marker node that holds the offending
  // text and stays outside the tree, as its nil parent shows below.
  const HtmlNode *marker = (const HtmlNode *)d->subject;
  EXPECT_EQ(marker->kind, (u32)HtmlKindError);
  EXPECT_EQ(std_of(marker->text), "oops");
  EXPECT_EQ(d->offset, text.find("oops"));
  EXPECT_TRUE(html_is_nil(marker->parent));
}

TEST(TagParser, EmptySourceGivesEmptyResult) {
  HtmlScratch s;
  TagParseResult result = parse_tag_text(s.arena(), S("t.html"), String{}, 0);
  // An empty source is not ok, yet no message explains why, so a caller cannot rely on messages
  // alone. The nil root can still be serialised, to nothing.
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(html_is_nil(result.root));
  EXPECT_EQ(result.diagnostics.count, 0u);
  EXPECT_EQ(serialised(s.arena(), result.root), "");
}

TEST(TagParser, DriverPrintsDiagnostics) {
  HtmlScratch s;
  // Stdout is captured before the call because the driver prints while it runs; mode 0 leaves out
  // TagParseQuiet.
  testing::internal::CaptureStdout();
  TagParseResult result = parse_tag_text(s.arena(), S("site/menu.html"), S("<div>\n</x></div>"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(result.ok);  // printing runs set ok while nothing is above level 3
  EXPECT_EQ(out,
            "error: \n"
            "token: The tag name \"div\" has no matching closing tag name. You may have an opening tag without "
            "matching closing one.\n"
            "site/menu.html:2:3\n"
            "error: \ntoken: Unexpected \"</\" token.\nsite/menu.html:2:5\n"
            "error: \ntoken: Unexpected \"div\" token.\nsite/menu.html:2:7\n"
            "error: \ntoken: Unexpected \">\" token.\nsite/menu.html:2:10\n");
}

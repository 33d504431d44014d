/*
 * Runs small HTML pages through the tag parser and compares what comes back: the diagnostic text
 * of the structure checks, and the link records of link collection. The mode mask decides which
 * checks speak; one page appears twice with different masks to show that a check stays silent
 * without its bit. Each table row is parsed in its own scratch arena, so no row sees another's
 * nodes, diagnostics or links, and results are read before that arena goes away.
 */
#include "html_test_support.h"

namespace {

const u32 kAllChecks = (u32)TagParseCheckStructure | (u32)TagCheckUnknownTags | (u32)TagCheckUnknownAttributes | (u32)TagCheckParents;

// Supplies a titled head, so rows about the body do not also collect the missing title and empty
// head messages.
std::string in_page(const std::string &body) {
  return "<html><head><title>t</title></head><body>" + body + "</body></html>";
}

}  // namespace

// All messages of a row are compared as one string, so their order, number and closing newlines
// matter. Two class attributes on one div give the same line twice, one per occurrence.
TEST(TagStructure, Messages) {
  struct Case {
    const char *name;
    std::string input;
    u32 mode;
    std::string messages;
  } cases[] = {
      {"a well-formed page", in_page("<ul><li>x</li></ul><p></p>"), kAllChecks, ""},
      {"li outside a list", in_page("<div><li>x</li></div>"), kAllChecks,
       "Structure: li does not have an allowed parent, it should be one of theses: ul;ol;\n"},
      {"a parent of another case", in_page("<UL><li>x</li></UL>"), kAllChecks, ""},
      {"a parent with no tag of its own, matched by name", in_page("<video><Picture><source src=\"a.mp4\"></Picture></video>"),
       TagParseCheckStructure | TagCheckParents, ""},
      {"footer outside its parents", in_page("<div><footer>x</footer></div>"), kAllChecks,
       "Structure: footer does not have an allowed parent, it should be one of theses: body;section;article;aside;nav;\n"},
      {"parents unchecked without the mask bit", in_page("<div><li>x</li></div>"), TagParseCheckStructure, ""},
      {"empty div", in_page("<div></div>"), kAllChecks, "div must not have empty content\n"},
      {"empty p, void img", in_page("<p></p><img src=\"a.png\">"), kAllChecks, ""},
      {"duplicated class", in_page("<div class=\"a\" class=\"b\">x</div>"), kAllChecks,
       "class is a duplicated attribute\nclass is a duplicated attribute\n"},
      {"unknown attributes count as duplicates of each other", in_page("<div a=\"1\" b=\"2\">x</div>"), TagParseCheckStructure,
       "a is a duplicated attribute\nb is a duplicated attribute\n"},
      {"unknown tag and attribute", in_page("<div><foo bar=\"1\">x</foo></div>"), kAllChecks,
       "foo unknown tag element\nbar unknown attribute\n"},
      {"head without title", "<html><head></head><body><p>x</p></body></html>", kAllChecks,
       "document missing title\nhead must not have empty content\n"},
      {"empty quoted href", in_page("<a href=\"\">x</a>"), TagParseCheckStructure, "attribute's key href must not be empty\n"},
      {"href without value", in_page("<a href>x</a>"), TagParseCheckStructure, "attribute's key href must not be empty\n"},
      {"element that lost its content", in_page("<div><p>x</div>"), TagParseCheckStructure,
       "The tag name \"p\" has no matching closing tag name. You may have an opening tag without matching closing one.\n"
       "Structure (internal): p does not have correct internal nodes which will cause critical errors\n"},
  };
  for (const Case &c : cases) {
    HtmlScratch s;
    TagParseResult result = parse_quietly(s.arena(), c.input, c.mode);
    EXPECT_EQ(messages(result), c.messages) << c.name;
  }
}

// The text before the div is 41 bytes long, so its opening bracket is at 41 and the name at 42;
// the expected offset is 43, the second letter of the name.
TEST(TagStructure, MarkersSitOneByteIntoTheirNode) {
  HtmlScratch s;
  std::string text = in_page("<div></div>");
  TagParseResult result = parse_quietly(s.arena(), text, TagParseCheckStructure);
  // Stops the test here when there is no diagnostic, since the lines below go through the first
  // one.
  ASSERT_EQ(result.diagnostics.count, 1u);
  EXPECT_EQ(result.diagnostics.first->offset, text.find("div></div>") + 1);
  EXPECT_EQ(std_of(((const HtmlNode *)result.diagnostics.first->subject)->text), "div");
}

// Kind 1 is expected for addresses on a remote host and kind 2 for the rest, localhost included.
// Fragments and surrounding blanks are left out of the target, so a bare fragment still counts as
// a link, with an empty target.
TEST(TagLinks, Collection) {
  struct Case {
    const char *input;
    const char *expected;  // "kind:target" per link
  } cases[] = {
      {"<a href=\"https://example.com/x#frag\">t</a>", "1:https://example.com/x"},
      {"<a href='page.html'>t</a>", "2:page.html"},
      {"<a href=page>t</a>", "2:page"},
      {"<a href=/about/me.html#x>t</a>", "2:/about/me.html"},
      {"<a href=\"#top\">t</a>", "2:"},
      {"<a href=\"https://localhost/x\">t</a>", "2:https://localhost/x"},
      {"<img src=\"pics/a.png\">", "2:pics/a.png"},
      {"<img src=\"  pics/a.png b\">", "2:pics/a.png"},
      {"<link href=\"/css/a.css\" rel=\"stylesheet\"><a href=\"https://x.org\" dontFetch>t</a>", "2:/css/a.css"},
      {"<a href=\"https://x.org\" DONTFETCH>t</a>", ""},
      {"<div title=\"https://x.org\">t</div>", ""},
      {"<div link=\"https://a.org/\" src=\"b.png\">t</div>", "1:https://a.org/ 2:b.png"},
  };
  for (const Case &c : cases) {
    HtmlScratch s;
    // Links hold start and end positions in this text, not strings, so the copy is kept at hand to
    // cut the targets out again.
    String source = string_copy(s.arena(), str_of(c.input));
    TagParseResult result = parse_tag_text(s.arena(), S("t.html"), source, TagParseCollectLinks | TagParseQuiet);
    std::string got;
    for (TagLink *link = result.links.first; link; link = link->next) {
      if (!got.empty()) got += " ";
      // A single element can own several links; they are joined in list order, as in the row with
      // both link and src.
      got += std::to_string(link->kind) + ":" + std_of(substring(source, IndexRange{link->start, link->end}));
      EXPECT_EQ(std_of(link->element->text).empty(), false);
      EXPECT_TRUE(link->element->flags & HtmlFlagHasLink);
    }
    EXPECT_EQ(got, c.expected) << c.input;
  }
}

TEST(TagLinks, ListIsDoublyLinked) {
  HtmlScratch s;
  TagParseResult result = parse_quietly(s.arena(), "<a href=\"a\">1</a><a href=\"b\">2</a><a href=\"c\">3</a>", TagParseCollectLinks);
  // With exactly three links, two steps from either end must arrive at the other end.
  ASSERT_EQ(result.links.count, 3u);
  EXPECT_EQ(result.links.last->prev->prev, result.links.first);
  EXPECT_EQ(result.links.first->next->next, result.links.last);
}

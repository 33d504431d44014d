// The earlier layout of the renderer (zetpress): documents read by the
// earlier parser against the HTML written for them, grouped by the layout's
// rules, and the page numbers of a small page worked out by hand.
#include <gtest/gtest.h>

#include "tests/site/render_test_support.h"

namespace {

// Every document of the earlier parser has a table of contents, rendered
// first, and a footnote list at the end.
#define TOC_OPEN "<nav id=\"toc\" ><p style=\"margin-bottom:1rem;font-size:1.5rem;\" >Table of content:</p><ul>"
#define TOC_ENTRY(item, target, text) "<li class=\"toc_i_" item "\" ><a href=\"#he_" target "\" >" text "</a></li>"
#define TOC_CLOSE "</ul></nav>"
#define NO_FOOTNOTES "<nav id=\"fn_l\" ><ul></ul></nav>"
// A document whose only heading is "Head": its entry takes numbers 0 and 1.
#define HEAD TOC_OPEN TOC_ENTRY("1", "0", "Head") TOC_CLOSE "<h2 id=\"he_0\" >Head</h2>"

#define BLOCK_STYLE                                                                                                    \
  "color:#3a3c3c;margin-top:0.5rem;display:inline-block;background-color:#f1f1f1;border-radius:2px;width:fit-content;" \
  "padding:1em 1.2em;white-space:pre;"
#define CODE_STYLE                                                                                                  \
  "font-family:'Fira Code';line-height: 1.4rem;color:#161616;display:inline-block;background-color:#f1f1f1;width:" \
  "fit-content;font-size:0.9em;padding:0 0.2em;white-space:pre;"
#define SWITCH(number) \
  "<input class=\"icon icon-Info\"  style=\"color:#9f9480;margin:0 0.3em;\"  id=\"toggle-checkbox_" number "\"  type=\"checkbox\" >"
#define KEY_ICON(name) "<span class=\"icon icon-" name "\"  style=\"color:#9f9480;margin-right:0.3em;\" ></span>"
#define FOOTNOTE_REFERENCE(number)                                                                                     \
  "<a style=\"margin-right:1.5em;position:relative;white-space:pre;\"  href=\"#fo_" number "\" ><span style=\"border: " \
  "0px solid grey;border-bottom-width:0.1em;position:absolute;left:0;top:0;font-size:0.6rem;font-family:'Fira Code';"   \
  "line-height:1;margin-left:0.5em;\" ><span style=\"vertical-align:text-top;margin-right:0.2em;\" >" number           \
  "</span></span><span class=\"icon icon-DownDir\" ></span></a>"
#define FOOTNOTE(number)                                                                                              \
  "<li> <sup id=\"fo_" number "\" ><span style=\"margin-right:0.5em;vertical-align: super;font-size:0.6rem;font-family:" \
  "Fira Code;line-height:1;\" >" number "</span>"

struct EarlierCase {
  const char *rule;
  const char *what;
  const char *source;
  const char *html;  // the container's content
};

const EarlierCase k_cases[] = {
    // Names: the prefix and the number without an underscore; link words
    // and strong text take page numbers, after the table of contents' 0, 1.
    {"names", "links and strong text count on from the table of contents",
     "Head\n  go \"https://e.com\" and \"/a/b.html\" _b_ end\n",
     TOC_OPEN TOC_ENTRY("1", "0", "Head") TOC_CLOSE
     "<h2 id=\"he_0\" >Head </h2><p>go <a href=\"https://e.com\"  id=\"li_http_2\" >https://e.com</a>  and "
     "<a href=\"file:///srv/site/html/a/b.html\"  id=\"li_f_3\" >/a/b.html</a> <strong id=\"4\" >b </strong>end</p>" NO_FOOTNOTES},

    // Default styles of code, inline code (which has no id and takes no
    // number) and a context's content; an inline context has none.
    {"default styles", "code block", "```\ncode <b>\n```\n",
     TOC_OPEN TOC_CLOSE "<span class=\"bl_\"  style=\"" BLOCK_STYLE "\" >code &lt;b>\n</span>" NO_FOOTNOTES},
    {"default styles", "inline code", "Head\n  a `x < y` b\n",
     HEAD "<p>a <code style=\"" CODE_STYLE "\" >x &lt; y</code> b</p>" NO_FOOTNOTES},
    {"default styles", "a context's content; the lines inside are named by their level",
     "Setup\n  First steps.\n  ``\n  Details\n    Shown when opened.\n  ``\n",
     TOC_OPEN TOC_ENTRY("1", "0", "Setup") TOC_CLOSE "<h2 id=\"he_0\" >Setup</h2><p>First steps.</p>" SWITCH("2")
     "<div class=\"toggle-content_2 co_\"  id=\"co_2\"  style=\"margin-top:0.1rem;\" ><span id=\"co_he_0\" >Details</span>"
     "<span id=\"co_p_1\" >Shown when opened.</span></div>" NO_FOOTNOTES},
    // The parts' ids start like the context's own; the words after the
    // context still leave it.
    {"default styles", "an inline context has no default style", "Head\n  one ``a | b`` two\n",
     HEAD "<p>one " SWITCH("2") "<span class=\"toggle-content_i_2 coi_\"  id=\"co_2\" ><span id=\"co_p_0\" >a </span> \xC2\xB7 "
     "<span id=\"co_p_0\" >b</span></span> two</p>" NO_FOOTNOTES},

    // Paragraphs: no id and no margin from the heading before; a quote's
    // paragraphs keep their style, and its elements their numbers.
    // Table of contents: two numbers per entry; the body's headings take
    // their ids from the entries.
    {"paragraphs, table of contents", "no id, no heading margin; entries for both headings",
     "Head\n  Para\n    Sub\n      Text\n",
     TOC_OPEN TOC_ENTRY("1", "0", "Head") TOC_ENTRY("3", "2", "Sub") TOC_CLOSE
     "<h2 id=\"he_0\" >Head</h2><p>Para</p><h3 id=\"he_2\" >Sub</h3><p>Text</p>" NO_FOOTNOTES},
    {"paragraphs", "inside quotes", "> quoted words\n  > deeper\n",
     TOC_OPEN TOC_CLOSE
     "<blockquote style=\"display:flex;flex-direction:column;\" ><div style=\"margin-left:0.6rem;display:flex;flex-direction:row;\" >"
     "<div style=\"height:0.7rem;width:1rem;border-style:solid;border-color:#cbc8c0;border-bottom:none;border-left-width:2px;"
     "border-top:none;border-right:none;\" ></div></div><div style=\"margin-left:0.2em;margin-left:0.2em;padding:0.5rem 0.5rem "
     "0.5rem 0.2rem;border:2px solid #ebebeb;border-radius:3px;\"  id=\"quo_0\" ><p style=\"line-height:1em;margin:0;\" >quoted "
     "words</p></div><blockquote style=\"display:flex;flex-direction:column;margin:0.5rem 0 0 1rem;\"  id=\"quo_1\" ><div "
     "style=\"margin-left:0.6rem;display:flex;flex-direction:row;\" ><div style=\"height:0.7rem;width:1rem;border-style:solid;"
     "border-color:#cbc8c0;border-bottom-width:2px;border-bottom-left-radius:4px;border-left-width:2px;border-top:none;"
     "border-right:none;\" ></div><div style=\"margin:0.5em 0 0 0;padding:0.6em 0.7em;border:2px solid #ebebeb;"
     "border-radius:3px;\"  id=\"quo_2\" ><p style=\"line-height:1em;margin:0;\" >deeper</p></div></div></blockquote>"
     "</blockquote>" NO_FOOTNOTES},

    // Headings inside a context, and inside the document panel, are named
    // by their level and stay inside.
    {"headings", "inside the document panel", "Head\n  ``\n  Title\n    text\n  ``\n",
     HEAD SWITCH("cod_") "<div id=\"cod_\"  class=\"toggle-content_2\" ><span id=\"co_he_0\" >Title</span>"
     "<span id=\"co_p_1\" >text</span></div>" NO_FOOTNOTES},

    // Footnote references are not displayed inline.
    {"footnote references", "the reference's style", "Head\n  word[*2] more\n",
     HEAD "<p>word   " FOOTNOTE_REFERENCE("2") "more</p>" NO_FOOTNOTES},

    // Lists carry classes: level and page number, or, nested in an item,
    // the item's level and the list's; items close back to their list.
    {"lists", "numbered, lettered in an item, bullets", "Head\n  1. one\n    a. sub\n  2. two\n  . dot\n",
     HEAD "<ol class=\"l_1-2\" ><li>one<ol class=\"l_0_2\"  style=\"list-style:lower-alpha inside;\" ><li>sub</li></ol></li>"
     "<li>two</li></ol><ul class=\"l_1-3\" ><li class=\"it_un\" >dot</li></ul>" NO_FOOTNOTES},
    {"lists", "inline, joined to the words before", "Head\n  Plan 1. draft 2. review. Then rest\n",
     TOC_OPEN TOC_ENTRY("1", "0", "Head") TOC_ENTRY("3", "2", "Then rest") TOC_CLOSE
     "<h2 id=\"he_0\" >Head</h2><p>Plan <span class=\"l_in_4\"  style=\"display:inline;\" ><span class=\"it_inl\" >draft </span>"
     "<span class=\"it_inl\" >review</span></span></p><h2 id=\"he_2\" >Then rest</h2>" NO_FOOTNOTES},
    // The link takes number 3 after the list's 2: the second item still
    // finds its list.
    {"items", "an item after one that took a page number", "Head\n  1. see \"https://e.com\"\n  2. two\n",
     HEAD "<ol class=\"l_1-2\" ><li>see <a href=\"https://e.com\"  id=\"li_http_3\" >https://e.com</a></li><li>two</li></ol>"
     NO_FOOTNOTES},

    // The footnote list: an empty footnote holds nothing that follows, and
    // what closes to the container stays in the list.
    {"footnote list", "footnotes after the body", "Head\n  word[*1] more\n[*1] the note\n[*2]\n[*3] last\n  ---\n",
     HEAD "<p>word   " FOOTNOTE_REFERENCE("1") "more</p><nav id=\"fn_l\" ><ul>" FOOTNOTE("1") "the note</sup></li>" FOOTNOTE("2")
     "</sup></li>" FOOTNOTE("3") "last</sup></li><hr></ul></nav>"},

    // Keywords: their names as classes, "cor_" first for author links,
    // categories and dates; the category has no id and takes no number.
    {"keywords", "classes and no category id",
     "``\ntitle: T\nauthor: Bob\nauthor_link: \"https://b.com\"\ncategory: \"xa;b\"\ncreation_date: 2024-03-07\nremark: hi\n``\nHead\n",
     TOC_OPEN TOC_ENTRY("1", "0", "Head") TOC_CLOSE SWITCH("cod_")
     "<div id=\"cod_\"  class=\"toggle-content_2\" ><span title=\"author\"  class=\"author\" >" KEY_ICON("User")
     "Bob</span><span title=\"author_link\"  class=\"cor_ author_link\" >" KEY_ICON("At")
     "<a href=\"https://b.com\"  id=\"li_http_3\" >https://b.com</a></span><span title=\"category\"  class=\"cor_ category\" >"
     KEY_ICON("Tag") "<span class=\"cat-it\" >xa</span><span class=\"cat-it\" >b</span></span><span title=\"creation_date\"  "
     "class=\"cor_ creation_date\" >" KEY_ICON("Calendar") "<time datetime=\"2024-3-7\" >7 Mar 2024, 12:00:00 am</time></span>"
     "<span title=\"remark\"  class=\"remark\" >" KEY_ICON("Comment") "hi</span></div><h1 title=\"title\" >T</h1>"
     "<h2 id=\"he_0\" >Head</h2>" NO_FOOTNOTES},
};

std::string first_difference(const std::string &expected, const std::string &actual) {
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  size_t from = i > 40 ? i - 40 : 0;
  return "at byte " + std::to_string(i) + "\n  expected: ..." + expected.substr(from, 120) + "\n  actual:   ..." +
         actual.substr(from, 120);
}

class RenderEarlier : public testing::Test {
 protected:
  void SetUp() override { use_site("/srv/site/"); }

  // The whole document from the root, from page number 0, as zetpress
  // renders it.
  static std::string render(const std::string &source) {
    ParseOptions options = {};
    options.ignore_toc_key = 1;
    options.keep_angles_in_code = 1;
    options.add_toc_and_footnote_lists = 1;
    ParseResult document = parse_zet(source, &options);
    page_context_start_page(test_page());
    HtmlNode *container = new_container();
    RenderOptions earlier = {RenderLayoutEarlier};
    render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil(), &earlier);
    return content_html_of(render_test_arena(), container);
  }
};

}  // namespace

TEST_F(RenderEarlier, DocumentsAgainstTheirHtml) {
  for (const EarlierCase &c : k_cases) {
    std::string actual = render(c.source);
    EXPECT_EQ(actual, c.html) << c.rule << ": " << c.what << "\n" << c.source << first_difference(c.html, actual);
  }
}

// A small page, numbered by hand from the rules:
//   table of contents, rendered first: "#he_0" 0, "toc_i_1" 1
//   heading: he_0 from its entry, no number of its own
//   paragraph: no id, no number
//   link word: li_http_2
//   inline code and the footnote reference: no id, no number
//   list under the paragraph: l_0-3; its items none
//   context: toggle 4, co_4; its heading co_he_0 (its level)
//   footnote: fo_1 (its own number)
TEST_F(RenderEarlier, PageNumbersOfASmallPage) {
  std::string source =
      "Intro\n  See \"https://e.com\" and `x` here[*1].\n  1. one\n  2. two\n  ``\n  Inner\n  ``\n[*1] note\n";
  std::string expected =
      TOC_OPEN TOC_ENTRY("1", "0", "Intro") TOC_CLOSE
      "<h2 id=\"he_0\" >Intro</h2><p>See <a href=\"https://e.com\"  id=\"li_http_2\" >https://e.com</a>  and "
      "<code style=\"" CODE_STYLE "\" >x</code> here   " FOOTNOTE_REFERENCE("1") ".</p>"
      "<ol class=\"l_0-3\" ><li>one</li><li>two</li></ol>" SWITCH("4")
      "<div class=\"toggle-content_4 co_\"  id=\"co_4\"  style=\"margin-top:0.1rem;\" ><span id=\"co_he_0\" >Inner</span></div>"
      "<nav id=\"fn_l\" ><ul>" FOOTNOTE("1") "note</sup></li></ul></nav>";
  std::string actual = render(source);
  EXPECT_EQ(actual, expected) << first_difference(expected, actual);
  // The page counter goes on after the page's last number.
  EXPECT_EQ(test_page()->page_counter, 5u);
}

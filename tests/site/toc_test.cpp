/*
 * Checks the HTML made for a page's table of contents, its switch and its footnote block. A test
 * parses a small source or builds the node tree by hand, starts the page context, builds the
 * contents and then renders the body with them. The order matters because both steps draw from one
 * run of id numbers and a heading takes over the number of its entry. Results are compared either
 * as exact HTML or as a short shape of tags, ids, classes and text.
 */
#include <gtest/gtest.h>

#include "site/stylesheet.h"
#include "site/toc.h"
#include "tests/site/render_test_support.h"

class Toc : public testing::Test {
 protected:
  void SetUp() override { use_site("/srv/site/"); }
};

// The table of contents is built first on a page, then the body is
// rendered with it, as page assembly does.
struct TocPage {
  ParseResult document;
  HtmlNode *toc;
  HtmlNode *body;
};

// Starting the page comes before build_toc because the tests expect ids to count from 0, whatever
// an earlier test rendered. The contents come before the body because render_nodes is handed them
// to find the number of each heading's entry.
static TocPage toc_page(const std::string &source) {
  TocPage page = {};
  page.document = parse_zet(source);
  page_context_start_page(test_page());
  page.toc = build_toc(test_page(), &page.document);
  page.body = new_container();
  render_nodes(test_page(), page.document.root, &page.document, page.body, 0, 0, page.toc);
  return page;
}

TEST_F(Toc, EntriesAndTheIdsOfTheirHeadings) {
  // The first heading starts on the document's first byte.
  TocPage page = toc_page("First one\n  text\nSecond\n  more\n");
  EXPECT_EQ(html_of(render_test_arena(), page.toc),
            "<div id=\"toc\"  style=\"margin-top:0.5rem;overflow:scroll;padding:0.5rem 1rem;max-height:92.0vh;\" >"
            "<p style=\"margin-bottom:1rem;font-size:1.5rem;\" >Table of content:</p><ul>"
            "<li id=\"toc_i_0\" ><a href=\"#hea_0\" >First one</a></li>"
            "<li id=\"toc_i_1\" ><a href=\"#hea_1\" >Second</a></li></ul></div>");
  // The two entries drew 0 and 1, so the headings carry hea_0 and hea_1, which the links point at.
  // The paragraphs draw fresh numbers from the same run and go on with par_2 and par_3.
  EXPECT_EQ(content_shape_of(page.body), "h2#hea_0('First one') p#par_2('text') h2#hea_1('Second') p#par_3('more')");
}

// The contents passed in come from a different source, whose heading starts at byte 1, while the
// rendered heading starts at byte 2. No entry belongs to it, so the h2 is written without an id
// instead of borrowing one.
TEST_F(Toc, HeadingWithoutEntryHasNoId) {
  ParseResult other = parse_zet("\nElsewhere\n");
  page_context_start_page(test_page());
  HtmlNode *toc = build_toc(test_page(), &other);
  ParseResult document = parse_zet("\n\nHere\n");  // another offset
  HtmlNode *body = new_container();
  render_nodes(test_page(), document.root, &document, body, 0, 0, toc);
  EXPECT_EQ(content_shape_of(body), "h2('Here')");
}

// The first two sources do have a heading, so the nil result can come only from the toc setting,
// which is accepted in upper and lower case. The third has neither the setting nor a heading and
// must give nil as well.
TEST_F(Toc, NoneOrNoHeadingsBuildsNothing) {
  const char *sources[] = {
      "``\ntoc: NONE\n``\nHead\n",
      "``\ntoc: none\n``\nHead\n",
  };
  for (const char *source : sources) {
    ParseResult document = parse_zet(source);
    EXPECT_TRUE(toc_is_none(document.toc)) << source;
    EXPECT_TRUE(html_is_nil(build_toc(test_page(), &document))) << source;
  }
  ParseResult empty = parse_zet("``\ntitle: x\n``\n");
  EXPECT_TRUE(html_is_nil(build_toc(test_page(), &empty)));
}

TEST_F(Toc, PlacedBehindItsSwitch) {
  Arena *arena = render_test_arena();
  TocPage page = toc_page("Head\n");
  HtmlNode *top_right = new_container();
  place_toc(arena, page.toc, top_right);
  std::string html = html_of(arena, top_right);
  // The comparison stops where the contents block begins, which pins the switch's markup and shows
  // that it comes first.
  EXPECT_EQ(html.substr(0, html.find("<div id=\"toc\"")),
            "<div><div style=\"z-index:1;padding:0.4rem 0.1em;\" ><input class=\"icon icon-ListNested\"  id=\"toggle-checkbox_toc\"  "
            "style=\"margin-left:auto;font-size:1.8rem;color:#9f9480;padding:0.1em 0.8em; 0.1em 0;\"  type=\"checkbox\" >");
  // The block must follow the input directly, since the rules in ToggleRules reach it with the "+"
  // sibling selector. It also has to carry the toggle-content_ class here, which build_toc's own
  // output in the first test does not show.
  EXPECT_EQ(content_shape_of(top_right), "div(input#toggle-checkbox_toc.icon.icon-ListNested div#toc.toggle-content_(p('Table of content:') ul(li#toc_i_0(a('Head')))))");
  // Without headings: the switch alone.
  HtmlNode *alone = new_container();
  place_toc(arena, html_nil(), alone);
  EXPECT_EQ(content_shape_of(alone), "div(input#toggle-checkbox_toc.icon.icon-ListNested)");
}

// Three references and three definitions must come out as one list in one block, with ids fno_1 to
// fno_3 taken from the note numbers. The body is not rendered here, so the block depends on the
// parsed footnotes alone.
TEST_F(Toc, FootnotesInOneBlock) {
  Arena *arena = render_test_arena();
  ParseResult document = parse_zet("Head\n  one[*1] two[*2] three[*3]\n[*1] Note one\n[*2] Note two\n[*3] Note three\n");
  ASSERT_EQ(document.footnotes.count, 3u);
  HtmlNode *body = new_container();
  render_footnotes(test_page(), &document, body);
  EXPECT_EQ(content_shape_of(body), "div#fn_l(ul(li(' ' sup#fno_1(span('1') 'Note one')) li(' ' sup#fno_2(span('2') 'Note two')) "
                                    "li(' ' sup#fno_3(span('3') 'Note three'))))");
  std::string html = html_of(arena, body);
  EXPECT_NE(html.find("<div id=\"fn_l\"  style=\"background-color:#f7f7f7;margin-top:5rem;padding:1rem 0.6rem;font-size:0.8em;color:#484745;\" >"),
            std::string::npos);
  EXPECT_NE(html.find("<sup id=\"fno_1\" ><span style=\"margin-right:0.5em;vertical-align: super;font-size:0.6rem;font-family:Fira Code;line-height:1;\" >1</span>"),
            std::string::npos);
  // A document without footnotes must leave the container empty, with no empty block or list in
  // it.
  HtmlNode *none = new_container();
  ParseResult plain = parse_zet("Head\n");
  render_footnotes(test_page(), &plain, none);
  EXPECT_EQ(content_shape_of(none), "");
}

// These rules work through the CSS cascade, so their order and their !important marks count. In
// the first rule display:none wins over the later inline-block because only the former is marked
// important. The checked rules are important too and win by specificity, with three attribute or
// pseudo-class parts and one element against a single attribute.
TEST_F(Toc, ToggleRules) {
  ArenaMark scratch = scratch_begin();
  StringList rules = {};
  toggle_rules(scratch.arena, &rules);
  // Stops the test on another count, because the lines below follow first->next and last. With
  // three rules, first, next and last cover the whole list.
  ASSERT_EQ(rules.count, 3u);
  EXPECT_EQ(std_of(rules.first->string),
            "[class*=\"toggle-content_\"]{padding:0 1.2em;margin:0;display:none !important;background-color:#f9f9f9;border:1px solid #ddd;"
            "border-radius:5px;display:inline-block;}");
  EXPECT_EQ(std_of(rules.first->next->string),
            "input[type=\"checkbox\"]:checked+[class*=\"toggle-content_\"]{display:flex !important;flex-direction:column;}");
  // A class containing toggle-content_i matches the previous rule too, with equal specificity.
  // This rule has to come last so that inline-block beats flex.
  EXPECT_EQ(std_of(rules.last->string), "input[type=\"checkbox\"]:checked+[class*=\"toggle-content_i\"]{display:inline-block !important;}");
  scratch_end(scratch);
}

// An entry is rendered from the heading's copy: every word of it and its
// inline code, with the blanks the copy holds.
TEST_F(Toc, EntryKeepsTheInlineCodeOfItsCopy) {
  // The last argument places the nodes as in a text with "Using" at byte 4, the code mark at 10,
  // "make" at 11 and "daily" at 17. The blanks at 9 and 16 are carried here by the SpaceAfter and
  // SpaceBefore flags.
  DocNode *root = doc_root();
  DocNode *heading = add_node(root, DocKind::Heading, 0, "", 0, 4);
  add_node(heading, DocKind::Word, DocFlag::SpaceAfter, "Using", 0, 4);
  add_node(add_node(heading, DocKind::UnformatedText, 0, "", 0, 10), DocKind::Word, 0, "make", 0, 11);
  add_node(heading, DocKind::Word, DocFlag::SpaceBefore, "daily", 0, 17);
  ParseResult document = {};
  document.root = root;
  // The copy hangs under a root of its own and holds the blanks inside its words, without flags.
  // It keeps offset 4, the same as the heading in the tree, so that the two are matched.
  DocNode *copy = add_node(doc_root(), DocKind::Heading, 0, "", 0, 4);
  add_node(copy, DocKind::Word, 0, "Using ", 0, 4);
  add_node(add_node(copy, DocKind::UnformatedText, 0, "", 0, 10), DocKind::Word, 0, "make", 0, 11);
  add_node(copy, DocKind::Word, 0, " daily", 0, 17);
  // No parser ran, so the list that build_toc reads is filled by hand.
  node_list_push(render_test_arena(), &document.headings, copy);
  page_context_start_page(test_page());
  HtmlNode *toc = build_toc(test_page(), &document);
  HtmlNode *body = new_container();
  render_nodes(test_page(), root, &document, body, 0, 0, toc);
  // The code inside the entry is numbered before the entry itself, hence unt_0 and then toc_i_1.
  // The heading below reuses 1, and its own code draws the next free number, 2.
  EXPECT_EQ(content_shape_of(related(toc, HtmlKindContent)->last_child),
            "li#toc_i_1(a('Using ' code#unt_0('make') ' daily'))");
  EXPECT_EQ(content_shape_of(body), "h2#hea_1('Using ' code#unt_2('make') ' daily')");
}

// Through the parser: the copy the parser makes of a heading for the table
// of contents keeps inline code and the blanks around it.
TEST_F(Toc, EntryKeepsEveryWordOfItsHeading) {
  TocPage page = toc_page("Using `make` daily\n  text\n");
  std::string entry = html_of(render_test_arena(), related(page.toc, HtmlKindContent)->last_child);
  std::string text;
  // Drops the tags and keeps the text between them: '<' switches skipping on, '>' switches it off,
  // and neither character is copied. An entry such as <a>Using <code>make</code> daily</a> comes
  // out as "Using make daily", so a lost word or blank shows up whatever the ids are.
  bool in_tag = false;
  for (char c : entry) {
    if (c == '<' || c == '>') {
      in_tag = c == '<';
    } else if (!in_tag) {
      text += c;
    }
  }
  EXPECT_EQ(text, "Using make daily") << entry;
}

#include <gtest/gtest.h>

#include <map>

#include "site/images.h"
#include "site/page.h"
#include "site/toc.h"
#include "tests/site/render_test_support.h"
#include "links/link_checks.h"

// The ids given more than once in a piece of HTML, with their counts.
static std::string repeated_ids(const std::string &html) {
  std::map<std::string, int> counts;
  const std::string marker = " id=\"";
  for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at + 1)) {
    size_t start = at + marker.size();
    counts[html.substr(start, html.find('"', start) - start)] += 1;
  }
  std::string repeated;
  for (const auto &[id, count] : counts) {
    if (count > 1) repeated += id + " x" + std::to_string(count) + " ";
  }
  return repeated;
}

// Where two texts first differ, with some context, for failure messages.
static std::string first_difference(const std::string &expected, const std::string &actual) {
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  size_t from = i > 40 ? i - 40 : 0;
  return "at byte " + std::to_string(i) + "\n  expected: ..." + expected.substr(from, 100) + "\n  actual:   ..." + actual.substr(from, 100);
}

class Render : public testing::Test {
 protected:
  void SetUp() override { use_site("/srv/site/"); }
};

struct RenderCase {
  const char *what;
  const char *source;
  const char *html;  // the container's content
};

// Documents against the HTML the renderer writes for them.
static const RenderCase k_render_cases[] = {
    {"only < is escaped", "Head\n  a<b & c>d\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >a&lt;b & c>d</p>"},
    {"adjacent words are one text", "Head\n  one two three\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >one two three</p>"},
    {"paragraphs take the margin of the last heading", "Head\n  Para\n    Sub\n      Para two\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >Para</p><h3>Sub</h3>"
     "<p id=\"par_1\"  style=\"margin-left:1.5rem\" >Para two</p>"},
    {"remote link: the word is flushed first and the link is its own text", "Head\n  go \"https://e.com/x\" now\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >go <a href=\"https://e.com/x\"  id=\"lih_0\" >https://e.com/x</a>  now</p>"},
    {"local link with a label", "Head\n  see \"/a/b.html\"(the label) now\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >see <a href=\"file:///srv/site/html/a/b.html\"  id=\"lif_0\" >the label </a>now</p>"},
    {"link numbers count link words", "Head\n  \"https://a.com\" and \"https://b.com\"\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" ><a href=\"https://a.com\"  id=\"lih_0\" >https://a.com</a>  and "
     "<a href=\"https://b.com\"  id=\"lih_1\" >https://b.com</a></p>"},
    // The closing marker's blank goes to the line before (the parser's rule).
    {"strong and emphasis", "Head\n  _bold_ and __em__ end\n",
     "<h2>Head </h2><p id=\"par_0\"  style=\"margin-left:1rem\" ><strong id=\"wob_1\" >bold </strong>and <em>em </em>end</p>"},
    {"inline code words are separate texts", "Head\n  run `a <b` now\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >run <code id=\"unt_1\" >a &lt;b</code> now</p>"},
    {"code block", "```\nx <y>\n```\n", "<span class=\"blo\" >x &lt;y>\n</span>"},
    {"check boxes and embedded tags", "Head\n  x [x] y [ ] z ~{<b>bold</b>}~ w\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >x <span class=\"icon icon-Check\" ></span> y "
     "<span class=\"icon icon-CheckEmpty\" ></span> z <b>bold</b> w</p>"},
    {"separator lands in the container", "Head\n  1. one\n  ---\n",
     "<h2>Head</h2><ol style=\"margin-left:1rem\"  id=\"lin_1\" ><li id=\"ite_0\" >one</li></ol><hr>"},
    {"internal link anchor and references", "Head\n  Target word[#1]_ here\n  see [#1] and [#1](the label) ok\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >Target <span class=\"icon icon-Eye\"  "
     "style=\"color:#a9a9a9;transform:translate(0.3em, 0.2em) rotate(90deg);font-size:0.8em;margin:0;\"  id=\"int_1\" ></span>word here</p>"
     "<p id=\"par_1\"  style=\"margin-left:1rem\" >see <a href=\"#int_1\"  style=\"margin-right:.3em;\" >"
     "<span style=\"border: 0px solid grey;border-bottom-width:0.1em;left:0;top:0;font-size:0.6rem;font-family:Fira Code;line-height:1;\" >"
     "<span style=\"vertical-align:text-top;margin-right:0.2em;\" >1</span></span><span class=\"icon icon-Eye\" ></span></a>and "
     "<a href=\"#int_1\" ><span style=\"border: 0px solid grey;border-bottom-width:0.1em;left:0;top:0;font-size:0.6rem;font-family:Fira Code;line-height:1;\" >"
     "<span style=\"vertical-align:text-top;margin-right:0.2em;\" >1</span></span><span class=\"icon icon-Eye\"  style=\"margin-right:0.4em;\" >"
     "</span>the label </a>ok</p>"},
    {"footnote reference", "Head\n  word[*2] more\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >word   <a style=\"display:inline;margin-right:1.5em;position:relative;white-space:pre;\"  "
     "href=\"#fno_2\" ><span style=\"border: 0px solid grey;border-bottom-width:0.1em;position:absolute;left:0;top:0;font-size:0.6rem;"
     "font-family:'Fira Code';line-height:1;margin-left:0.5em;\" ><span style=\"vertical-align:text-top;margin-right:0.2em;\" >2</span></span>"
     "<span class=\"icon icon-DownDir\" ></span></a>more</p>"},
    {"category and date keywords", "``\ncategory: \"x;b;;c\"\ncreation_date: 2024-03-07\nauthor: Someone\n``\n",
     "<input class=\"icon icon-Info\"  style=\"color:#9f9480;margin:0 0.3em;\"  id=\"toggle-checkbox_contexd\"  type=\"checkbox\" >"
     "<div id=\"contexd\"  class=\"toggle-content_0\" ><span id=\"res_1\"  title=\"category\" >"
     "<span class=\"icon icon-Tag\"  style=\"color:#9f9480;margin-right:0.3em;\" ></span><span class=\"cat-it\" >x</span>"
     "<span class=\"cat-it\" >b</span><span class=\"cat-it\" >c</span></span><span title=\"creation_date\" >"
     "<span class=\"icon icon-Calendar\"  style=\"color:#9f9480;margin-right:0.3em;\" ></span>"
     "<time datetime=\"2024-3-7\" >7 Mar 2024, 12:00:00 am</time></span><span title=\"author\" >"
     "<span class=\"icon icon-User\"  style=\"color:#9f9480;margin-right:0.3em;\" ></span>Someone</span></div>"},
    {"a heading after the metadata header is not put in the panel", "``\ntitle: T\n``\nHead\n  text\n",
     "<input class=\"icon icon-Info\"  style=\"color:#9f9480;margin:0 0.3em;\"  id=\"toggle-checkbox_contexd\"  type=\"checkbox\" >"
     "<div id=\"contexd\"  class=\"toggle-content_0\" ></div><h1 title=\"title\" >T</h1><h2>Head</h2>"
     "<p id=\"par_1\"  style=\"margin-left:1rem\" >text</p>"},
    {"inline context: parts with dots, the words after it stay in the paragraph", "Head\n  one ``a | b`` two\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >one <input class=\"icon icon-Info\"  style=\"color:#9f9480;margin:0 0.3em;\"  "
     "id=\"toggle-checkbox_1\"  type=\"checkbox\" ><span class=\"toggle-content_i_1 contexi\"  id=\"contex_1\" ><span id=\"pac_2\" >a </span> \xC2\xB7 "
     "<span id=\"pac_3\" >b</span></span> two</p>"},
    {"block context: a heading inside is a span", "Head\n  text\n  ``\n  inner line\n  ``\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >text</p><input class=\"icon icon-Info\"  style=\"color:#9f9480;margin:0 0.3em;\"  "
     "id=\"toggle-checkbox_1\"  type=\"checkbox\" ><div class=\"toggle-content_1 contex\"  id=\"contex_1\" ><span id=\"hec_2\" >inner line</span></div>"},
    {"table in the container is wrapped", "Head\n  |---------|\n  | a | b   |\n  |---------|\n  | c | d   |\n  |---------|\n",
     "<h2>Head</h2><div style=\"overflow:auto;\"  class=\"ta_c\" ><table><thead><tr><th>a </th><th>b </th></tr></thead>"
     "<tbody><tr><td>c </td><td>d </td></tr></tbody></table></div>"},
    // The closing "_" of the later line leaves a blank flag on the line
    // before; a node is named for its kind whatever its blanks.
    {"a paragraph keeps its name whatever the next line holds", "Head\n  one\n  two _b_ c\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >one</p><p id=\"par_1\"  style=\"margin-left:1rem\" >two "
     "<strong id=\"wob_2\" >b </strong>c</p>"},
    {"an item keeps its name whatever the next item holds", "Head\n  1. one\n  2. _b_ c\n",
     "<h2>Head</h2><ol style=\"margin-left:1rem\"  id=\"lin_1\" ><li id=\"ite_0\" >one</li><li id=\"ite_1\" >"
     "<strong id=\"wob_2\" >b </strong>c</li></ol>"},
    {"image from its description", "Head\n  img _\"/img/p.jpg\"(640x480, \"A cat\") after\n",
     "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >img <img src=\"file:///srv/site/html/img/p.jpg\"  alt=\"A cat\"  width=\"640\"  "
     "height=\"480\"  style=\"max-width:640px\"  data-title=\"A cat\"  draggable=\"false\" > after</p>"},
};

TEST_F(Render, DocumentsAgainstTheirHtml) {
  for (const RenderCase &c : k_render_cases) {
    std::string actual = render_zet(c.source);
    EXPECT_EQ(actual, c.html) << c.what << "\n" << first_difference(c.html, actual);
  }
}

TEST_F(Render, AdjacentWordsBecomeOneTextNode) {
  ParseResult document = parse_zet("Head\n  one two three\n");
  HtmlNode *container = new_container();
  render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil());
  HtmlNode *p = find_by_tag_and_mark(container, TagIdP, 1);
  HtmlNode *content = related(p, HtmlKindContent);
  ASSERT_EQ(content->child_count, 1u);
  EXPECT_EQ(std_of(content->first_child->text), "one two three");
}

// A broken link's title is its address as written, only with slashes for
// backslashes: no slash is dropped or merged.
TEST_F(Render, BrokenLinkTitleIsItsAddressWithSlashes) {
  struct Case {
    u64 flags;
    const char *address;
    const char *title;
  } cases[] = {
      {DocFlag::LinkLocal, "/missing/file.txt", "/missing/file.txt"},
      {DocFlag::LinkLocal, "/a//b\\c.txt", "/a//b/c.txt"},
      {DocFlag::LinkLocal, "\\\\server\\share\\x.txt", "//server/share/x.txt"},
      {DocFlag::LinkRemote, "https://host/x", "https://host/x"},
      {DocFlag::LinkRemote, "https://host/a/", "https://host/a/"},
  };
  for (const Case &c : cases) {
    DocNode *root = doc_root();
    add_node(add_node(root, DocKind::Paragraph), DocKind::Word, c.flags | DocFlag::LinkBroken | DocFlag::Quoted, c.address);
    HtmlNode *container = render_tree(root);
    HtmlNode *span = first_by_tag(container, TagIdSpan);
    EXPECT_EQ(std_of(attribute_value(span, AttributeIdTitle)), c.title) << c.address;
  }
}

TEST_F(Render, BrokenLocalLinkShowsItsPathWithSlashes) {
  std::string root = make_temp_dir("render_broken");
  if (root.back() != '/') root += "/";
  use_site(root);
  ParseOptions options = {};
  options.site_root = str_of(root);
  std::string source = "Head\n  see \"C:\\docs\\missing.txt\" now\n";
  ParseResult document = parse_zet(source, &options);
  check_local_links(&document, S("t.zet"), str_of(source), options.site_root, nullptr);
  page_context_start_page(test_page());
  HtmlNode *container = new_container();
  render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil());
  std::string html = content_html_of(render_test_arena(), container);
  EXPECT_EQ(html, "<h2>Head</h2><p id=\"par_0\"  style=\"margin-left:1rem\" >see <span title=\"C:/docs/missing.txt\"  id=\"lif_0\" >"
                  "<span class=\"icon icon-Unlink\"  style=\"color:#440202\" ></span></span> now</p>");
}

TEST_F(Render, ElementsCarryTheirNodesOffset) {
  ParseResult document = parse_zet("Head\n  Para\n");
  HtmlNode *container = new_container();
  render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil());
  EXPECT_EQ(find_by_tag_and_mark(container, TagIdH2, 0)->offset, 0u);
  EXPECT_EQ(find_by_tag_and_mark(container, TagIdP, 1)->offset, 7u);
}

// ---- Hand-built trees: shapes the rules must handle whatever the parser makes ----

TEST_F(Render, QuoteTreeByLevel) {
  struct Case {
    const char *what;
    u8 levels[3];  // of a chain of nested quotes, 0xFF ends it
    const char *shape;
  } cases[] = {
      {"levels 0, 1, 2 nest", {0, 1, 2},
       "blockquote(div(div) div#quo_0(p#par_1('a')) blockquote#quo_2(div(div div#quo_3(p#par_4('b'))) "
       "blockquote#quo_5(div(div div#quo_6(p#par_7('c'))))))"},
      {"a skipped level hangs under the nearest level above it", {0, 2, 0xFF},
       "blockquote(div(div) div#quo_0(p#par_1('a')) blockquote#quo_2(div(div div#quo_3(p#par_4('b')))))"},
  };
  const char *words[] = {"a", "b", "c"};
  for (const Case &c : cases) {
    DocNode *root = doc_root();
    DocNode *parent = root;
    for (int i = 0; i < 3 && c.levels[i] != 0xFF; ++i) {
      DocNode *quote = add_node(parent, DocKind::Quote, 0, "", c.levels[i]);
      add_node(add_node(quote, DocKind::Paragraph), DocKind::Word, 0, words[i]);
      parent = quote;
    }
    EXPECT_EQ(content_shape_of(render_tree(root)), c.shape) << c.what;
  }
}

// A later quote of the same level goes under the latest quote of the level
// above it, so the quotes stay in document order.
TEST_F(Render, QuoteGoesUnderTheLatestParentLevel) {
  DocNode *root = doc_root();
  DocNode *top = add_node(root, DocKind::Quote, 0, "", 0);
  add_node(add_node(top, DocKind::Paragraph), DocKind::Word, 0, "a");
  DocNode *first = add_node(top, DocKind::Quote, 0, "", 1);
  add_node(add_node(first, DocKind::Paragraph), DocKind::Word, 0, "b");
  DocNode *second = add_node(top, DocKind::Quote, 0, "", 1);
  add_node(add_node(second, DocKind::Paragraph), DocKind::Word, 0, "c");
  DocNode *deep = add_node(second, DocKind::Quote, 0, "", 2);
  add_node(add_node(deep, DocKind::Paragraph), DocKind::Word, 0, "d");
  std::string shape = content_shape_of(render_tree(root));
  size_t c_at = shape.find("'c'");
  size_t d_at = shape.find("'d'");
  ASSERT_NE(d_at, std::string::npos);
  EXPECT_LT(c_at, d_at) << shape;
  EXPECT_NE(shape.find("blockquote#quo_5(div(div div#quo_6(p#par_7('c'))) blockquote#quo_8("), std::string::npos) << shape;
}

static DocNode *add_list(DocNode *parent, u64 flags, u8 level, std::initializer_list<const char *> items) {
  DocNode *list = add_node(parent, DocKind::List, flags, "", level);
  u8 index = 0;
  for (const char *text : items) add_node(add_node(list, DocKind::Item, 0, "", index++), DocKind::Word, 0, text);
  return list;
}

TEST_F(Render, ListsAndItems) {
  struct Case {
    const char *what;
    u64 flags;
    u64 counter;
    const char *shape;
  } cases[] = {
      {"plain", 0, 0, "ul#lis_0(li#ite_0('a') li#ite_1('b'))"},
      {"numbered", DocFlag::ListNumbered, 0, "ol#lin_0(li#ite_0('a') li#ite_1('b'))"},
      {"letters", DocFlag::ListAlpha, 3, "ol#lia_3(li#ite_0('a') li#ite_1('b'))"},
      {"list numbers wrap at 256", DocFlag::ListNumbered, 255, "ol#lin_255(li#ite_0('a') li#ite_1('b'))"},
  };
  for (const Case &c : cases) {
    DocNode *root = doc_root();
    add_list(root, c.flags, 0, {"a", "b"});
    EXPECT_EQ(content_shape_of(render_tree(root, c.counter)), c.shape) << c.what;
  }
}

TEST_F(Render, TwoListsOfOneCallAreNumberedOneAfterTheOther) {
  DocNode *root = doc_root();
  add_list(root, 0, 0, {"a"});
  add_list(root, DocFlag::ListNumbered, 0, {"b"});
  EXPECT_EQ(content_shape_of(render_tree(root)), "ul#lis_0(li#ite_0('a')) ol#lin_1(li#ite_1('b'))");
  // The counter passed in numbers the lists; items take page numbers.
  EXPECT_EQ(content_shape_of(render_tree(root, 7)), "ul#lis_7(li#ite_0('a')) ol#lin_8(li#ite_1('b'))");
}

TEST_F(Render, NestedListIsNumberedByLevels) {
  DocNode *root = doc_root();
  DocNode *outer = add_list(root, DocFlag::ListNumbered, 0, {"a", "b"});
  add_list(outer->last_child, DocFlag::ListAlpha | DocFlag::ListNested, 1, {"x"});
  add_node(add_node(outer, DocKind::Item, 0, "", 2), DocKind::Word, 0, "c");
  // The nested list: counter - 1 + its level + its item's level = 0 + 1 + 1.
  // Items take page numbers, so the nested list's item and the outer
  // list's third item no longer share the id ite_2.
  EXPECT_EQ(content_shape_of(render_tree(root)),
            "ol#lin_0(li#ite_0('a') li#ite_1('b' ol#lia_2(li#ite_2('x'))) li#ite_3('c'))");
}

// Items are numbered from the page, so nested lists, whose numbers come
// from their levels, give none of their items an id an outer item has.
TEST_F(Render, NoItemIdRepeatsInNestedLists) {
  const char *sources[] = {
      "Head\n  Steps:\n  1. first\n  2. second\n    a. x\n    b. y\n  3. third\n",
      "Head\n  Para\n  1. one\n    a. x\n      1. deep\n      2. deeper\n    b. y\n  2. two\n  3. three\n  4. four\n",
      "Head\n  1. one\n  2. two\nOther\n  1. again\n    a. x\n  2. more\n",
  };
  for (const char *source : sources) {
    std::string html = render_zet(source);
    ASSERT_NE(html.find("id=\"ite_"), std::string::npos) << source;
    EXPECT_EQ(repeated_ids(html), "") << source << "\n" << html;
  }
}

// No two lists of a page share an id. A list nested in a list is numbered
// from the outer list's number and the levels, and a later list of its kind
// may come to the same number: the later list takes the next number no list
// of its kind has, and its items still find it.
TEST_F(Render, NoListIdRepeatsOnAPage) {
  struct Case {
    const char *what;
    const char *source;
    const char *lists;  // the shape of the lists, paragraphs and headings left out
  } cases[] = {
      {"a nested list and a later list", "Head\n  Para\n  1. one\n    1. nested\n  2. two\nOther\n  Para two\n  1. again\n",
       "ol#lin_0(li#ite_1('one' ol#lin_1(li#ite_2('nested'))) li#ite_3('two')) ol#lin_2(li#ite_5('again'))"},
      {"the later list's own nested list moves on too",
       "Head\n  Para\n  1. one\n    1. x\n  2. two\nOther\n  Para two\n  1. again\n    1. y\n  2. more\n",
       "ol#lin_0(li#ite_1('one' ol#lin_1(li#ite_2('x'))) li#ite_3('two')) "
       "ol#lin_2(li#ite_5('again' ol#lin_3(li#ite_6('y'))) li#ite_7('more'))"},
      {"each kind of list numbers its own", "Head\n  Para\n  1. one\n    a. x\nOther\n  Para two\n  1. again\n",
       "ol#lin_0(li#ite_1('one' ol#lia_1(li#ite_2('x')))) ol#lin_1(li#ite_4('again'))"},
  };
  for (const Case &c : cases) {
    std::string html = render_zet(c.source);
    EXPECT_EQ(repeated_ids(html), "") << c.what << "\n" << html;
    ParseResult document = parse_zet(c.source);
    page_context_start_page(test_page());
    HtmlNode *container = new_container();
    render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil());
    std::string lists;
    for (HtmlNode *child = related(container, HtmlKindContent)->first_child; !html_is_nil(child); child = child->next) {
      u32 tag = html_tag_id(child);
      if (tag != TagIdOl && tag != TagIdUl) continue;
      lists += (lists.empty() ? "" : " ") + shape_of(child);
    }
    EXPECT_EQ(lists, c.lists) << c.what;
  }
}

// A page renders its body and each footnote in calls of their own; a list
// in a footnote starts from list number 0 again and still takes a number no
// list of the page has.
TEST_F(Render, FootnoteListsTakeNumbersTheBodyLeftFree) {
  ParseResult document = parse_zet("Head\n  Steps 1. one 2. two. more\n  word[*1] here\n[*1] note 1. a 2. b. end\n");
  page_context_start_page(test_page());
  HtmlNode *body = new_container();
  render_nodes(test_page(), document.root, &document, body, 0, 0, html_nil());
  render_footnotes(test_page(), &document, body);
  std::string html = content_html_of(render_test_arena(), body);
  EXPECT_EQ(repeated_ids(html), "") << html;
  EXPECT_NE(html.find("id=\"lin_1\""), std::string::npos) << html;
  // A new page gives the numbers anew.
  EXPECT_NE(render_zet("Head\n  Steps 1. one 2. two. more\n").find("id=\"lin_0\""), std::string::npos);
}

TEST_F(Render, InlineListJoinsTheLastWrittenWords) {
  DocNode *root = doc_root();
  DocNode *heading = add_node(root, DocKind::Heading, 0, "", 0);
  add_node(heading, DocKind::Word, DocFlag::SpaceAfter, "Steps");
  add_list(heading, DocFlag::ListInline | DocFlag::ListNumbered, 1, {"one", "two"});
  EXPECT_EQ(content_shape_of(render_tree(root)), "h2('Steps ' span#lin_0(span#ite_0('one') span#ite_1('two')))");
}

TEST_F(Render, TableInAListItemIsNotWrapped) {
  DocNode *root = doc_root();
  DocNode *item = add_node(add_node(root, DocKind::List), DocKind::Item);
  DocNode *table = add_node(item, DocKind::Table);
  DocNode *column = add_node(table, DocKind::TableHeaderColumn);
  add_node(column, DocKind::Word, 0, "h");
  add_node(add_node(column, DocKind::TableEntry), DocKind::Word, 0, "v");
  EXPECT_EQ(content_shape_of(render_tree(root)), "ul#lis_0(li#ite_0(table(thead(tr(th('h'))) tbody(tr(td('v'))))))");
}

// A header cell without words leaves its th open; the body still goes into
// the table, not into that cell.
TEST_F(Render, EmptyHeaderCellKeepsTheBodyInTheTable) {
  DocNode *root = doc_root();
  DocNode *table = add_node(root, DocKind::Table);
  DocNode *column = add_node(table, DocKind::TableHeaderColumn);
  add_node(add_node(column, DocKind::TableEntry), DocKind::Word, 0, "v");
  EXPECT_EQ(content_shape_of(render_tree(root)), "div.ta_c(table(thead(tr(th)) tbody(tr(td('v')))))");
}

TEST_F(Render, HeadingElementByLevel) {
  struct Case {
    u8 level;
    const char *shape;
  } cases[] = {
      {0, "h2('t')"}, {2, "h3('t')"}, {4, "h4('t')"}, {6, "h5('t')"},
      {8, "h5('t')"},  // deeper levels keep the deepest tag
      {3, "h3('t')"},  // an odd level takes the tag of the level below it
  };
  for (const Case &c : cases) {
    DocNode *root = doc_root();
    add_node(add_node(root, DocKind::Heading, 0, "", c.level), DocKind::Word, 0, "t");
    EXPECT_EQ(content_shape_of(render_tree(root)), c.shape) << (int)c.level;
  }
}

// Cases the rules leave open: nothing crashes and no text is lost.
TEST_F(Render, OpenCasesKeepTheirText) {
  {
    // An inline list before any word run goes into the current element.
    DocNode *root = doc_root();
    add_list(add_node(root, DocKind::Paragraph), DocFlag::ListInline, 0, {"x"});
    EXPECT_EQ(content_shape_of(render_tree(root)), "p#par_0(span#lii_0(span#ite_1('x')))");
  }
  {
    // An image description without words: the image is closed at once.
    DocNode *root = doc_root();
    DocNode *paragraph = add_node(root, DocKind::Paragraph);
    DocNode *image = add_node(paragraph, DocKind::Word, DocFlag::Quoted | DocFlag::LinkLocal | DocFlag::LinkUnderscored, "/a.png");
    add_node(image, DocKind::Desc);
    add_node(paragraph, DocKind::Word, 0, "after");
    EXPECT_EQ(content_shape_of(render_tree(root)), "p#par_0(img 'after')");
  }
  {
    // An item whose list is not open goes where the walk is.
    DocNode *root = doc_root();
    DocNode *list = add_list(root, 0, 0, {"x"});
    ParseResult document = {};
    document.root = root;
    HtmlNode *container = new_container();
    page_context_start_page(test_page());
    render_nodes(test_page(), list->first_child, &document, container, 0, 0, html_nil());
    EXPECT_EQ(content_shape_of(container), "li#ite_0('x')");
  }
  {
    // A table entry without an open table becomes a cell where the walk is.
    DocNode *root = doc_root();
    add_node(add_node(root, DocKind::TableEntry), DocKind::Word, 0, "v");
    EXPECT_EQ(content_shape_of(render_tree(root)), "td('v')");
  }
  {
    // Empty code opens nothing, so what follows is not swallowed.
    DocNode *root = doc_root();
    DocNode *paragraph = add_node(root, DocKind::Paragraph);
    add_node(paragraph, DocKind::UnformatedText);
    add_node(paragraph, DocKind::Word, 0, "after");
    EXPECT_EQ(content_shape_of(render_tree(root)), "p#par_0(code#unt_1 'after')");
  }
}

// The renderer reads no file: the size of a JPEG under the site is read
// before rendering and handed in with the page context.
TEST_F(Render, ImageSizeHandedInWithThePageContext) {
  std::string root = make_temp_dir("render_jpeg");
  if (root.back() != '/') root += "/";
  use_site(root);
  const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 0x01, 0x22, 0x00, 0xFF, 0xD9};
  write_text_file(root + "html/img/p.jpg", std::string((const char *)jpeg, sizeof(jpeg)));
  std::string img = "<img src=\"file://" + root + "html/img/p.jpg\"  ";
  std::string sized = img + "width=\"640\"  height=\"480\"  style=\"max-width:640px\"  draggable=\"false\" >";
  std::string source = "Head\n  _\"/img/p.jpg\"\n";
  std::string unsized = render_zet(source);
  EXPECT_NE(unsized.find(img + "draggable=\"false\" >"), std::string::npos) << unsized;

  ParseResult document = parse_zet(source);
  ImageSizes sizes = read_image_sizes(render_test_arena(), &test_site()->options, &document);
  test_page()->image_sizes = &sizes;
  page_context_start_page(test_page());
  HtmlNode *container = new_container();
  render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil());
  test_page()->image_sizes = nullptr;
  std::string html = content_html_of(render_test_arena(), container);
  EXPECT_NE(html.find(sized), std::string::npos) << html;
}

// The earlier layout's names: its own prefixes, no underscore before the
// number, link numbers from the page counter.
TEST_F(Render, EarlierNaming) {
  ParseResult document = parse_zet("Head\n  go \"https://e.com\" `x` y[*1]\n");
  page_context_start_page(test_page());
  HtmlNode *container = new_container();
  RenderOptions options = {RenderLayoutEarlier};
  render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil(), &options);
  EXPECT_EQ(content_shape_of(container), "h2('Head') p('go ' a#li_http_0('https://e.com') ' ' code('x') ' y' '   ' a(span(span('1')) span.icon.icon-DownDir))");
  EXPECT_NE(html_of(render_test_arena(), container).find("href=\"#fo_1\""), std::string::npos);
}

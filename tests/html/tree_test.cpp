/*
 * Builds HTML trees by hand with the node functions and checks them through their serialised text
 * and their links. An element holds an attribute list and a content node as its first two
 * children, and a lookup that finds nothing gives a nil node instead of a null pointer. Nodes come
 * from a scratch arena that is released at the end of its scope, so none is freed singly and none
 * may be used after that. Tables hold builder functions where a case needs a tree of its own.
 */
#include <functional>

#include "html_test_support.h"

namespace {

// build is a function rather than a finished tree because the arena exists only inside the loop,
// where each case gets its own.
struct SerialiseCase {
  const char *name;
  std::function<HtmlNode *(Arena *)> build;
  const char *expected;
};

// Hands the edit a fresh div without text and returns that div, so a case has only to state its
// attribute calls.
HtmlNode *div_with(Arena *a, std::function<void(Arena *, HtmlNode *)> edit) {
  HtmlNode *div = element_new_by_id(a, TagIdDiv, String{});
  edit(a, div);
  return div;
}

}  // namespace

TEST(HtmlTree, SerialisedForms) {
  // What a second attribute_set does depends on the attribute: class is replaced, while style is
  // appended to with nothing in between, so the caller has to end a declaration with ";". An empty
  // value differs too: hidden is written by its name alone, while href adds no attribute.
  const SerialiseCase cases[] = {
      {"class set twice keeps the last",
       [](Arena *a) { return div_with(a, [](Arena *a, HtmlNode *e) { attribute_set(a, e, AttributeIdClass, S("a")); attribute_set(a, e, AttributeIdClass, S("b")); }); },
       "<div class=\"b\" ></div>"},
      {"style set twice keeps both, unseparated",
       [](Arena *a) { return div_with(a, [](Arena *a, HtmlNode *e) { attribute_set(a, e, AttributeIdStyle, S("a:1;")); attribute_set(a, e, AttributeIdStyle, S("b:2;")); }); },
       "<div style=\"a:1;b:2;\" ></div>"},
      {"boolean attribute by name alone",
       [](Arena *a) { return div_with(a, [](Arena *a, HtmlNode *e) { attribute_set(a, e, AttributeIdHidden, String{}); }); },
       "<div hidden ></div>"},
      {"img has no closing tag",
       [](Arena *a) { HtmlNode *img = element_new_by_id(a, TagIdImg, String{}); attribute_set(a, img, AttributeIdSrc, S("x.png")); return img; },
       "<img src=\"x.png\" >"},
      {"p with text", [](Arena *a) { return element_new_by_id(a, TagIdP, S("hello")); }, "<p>hello</p>"},
      {"href with an empty value adds nothing",
       [](Arena *a) { HtmlNode *e = element_new_by_id(a, TagIdA, String{}); attribute_set(a, e, AttributeIdHref, String{}); return e; },
       "<a></a>"},
      {"class_add appends new names once, space-separated",
       [](Arena *a) { return div_with(a, [](Arena *a, HtmlNode *e) { class_add(a, e, S("x")); class_add(a, e, S("y")); class_add(a, e, S("X")); }); },
       "<div class=\"x y\" ></div>"},
      {"data attributes keep their own names",
       [](Arena *a) { return div_with(a, [](Arena *a, HtmlNode *e) {
           data_attribute_set(a, e, S("data-flag"), S("a flag"));
           data_attribute_set(a, e, S("data-x"), S("1"));
           // Setting data-flag again drops the first one and adds the new one at the end, so
           // data-x, set in between, comes out first.
           data_attribute_set(a, e, S("data-flag"), S("b")); }); },
       "<div data-x=\"1\"  data-flag=\"b\" ></div>"},
      {"nested elements close innermost first",
       [](Arena *a) {
         HtmlNode *div = element_new_by_id(a, TagIdDiv, String{});
         HtmlNode *p = element_new_by_id(a, TagIdP, S("x"));
         // The br goes behind the text x already in p. As a void element it is written without a
         // closing tag, so the next thing out is </p>.
         content_append(p, element_new_by_id(a, TagIdBr, String{}));
         content_append(div, p);
         content_append(div, element_new_by_id(a, TagIdSpan, S("y")));
         return div;
       },
       "<div><p>x<br></p><span>y</span></div>"},
      {"content text set by name, then children",
       [](Arena *a) { HtmlNode *e = element_new_by_name(a, S("title"), S("T")); text_append(a, e, S("!")); return e; },
       "<title>T!</title>"},
      {"unknown tag prints as written",
       [](Arena *a) { return element_new_by_name(a, S("my-box"), S("t")); },
       "<my-box>t</my-box>"},
      {"a double quote in a value is written as a reference",
       [](Arena *a) { HtmlNode *e = element_new_by_id(a, TagIdSpan, S("t")); attribute_set(a, e, AttributeIdTitle, S("a \"b\" c")); return e; },
       "<span title=\"a &quot;b&quot; c\" >t</span>"},
      {"retag renames",
       [](Arena *a) { HtmlNode *e = element_new_by_id(a, TagIdDiv, S("t")); element_retag(e, TagIdSection); return e; },
       "<section>t</section>"},
  };
  for (const SerialiseCase &c : cases) {
    HtmlScratch s;
    // build gives a detached element; the root around it makes a tree like the parser's and adds
    // nothing to the text itself.
    HtmlNode *root = root_with(s.arena(), c.build(s.arena()));
    EXPECT_EQ(serialised(s.arena(), root), c.expected) << c.name;
  }
}

namespace {

// A text node whose text is escaped and whose source_text is as written,
// as the renderer makes the words of code.
HtmlNode *escaped_text_node(Arena *a, const char *written, const char *escaped) {
  // The written form is the fourth argument and the escaped form the fifth; script and style print
  // the former, other elements the latter.
  return html_node_new(a, HtmlKindContent, 0, str_of(written), str_of(escaped), 0);
}

// Each pair becomes a text node of its own, which lets a case split a closing tag over several
// nodes.
HtmlNode *element_with_texts(Arena *a, u32 tag_id, std::initializer_list<std::pair<const char *, const char *>> texts) {
  HtmlNode *e = element_new_by_id(a, tag_id, String{});
  for (const auto &[written, escaped] : texts) content_append(e, escaped_text_node(a, written, escaped));
  return e;
}

}  // namespace

// Script and style hold raw text: a browser decodes no entity there, so the
// text goes out as written, and only what would end the element early is
// defused. Every other element writes its text as stored.
TEST(HtmlTree, RawTextOfScriptAndStyle) {
  // A backslash after the "<" breaks the sequence that would end the element. The match runs
  // across neighbouring text nodes and ignores case: "a<", "/", "ScRiPt" and ">b" together give
  // a<\/ScRiPt>b. In a script "<!--" is broken as well, in a style it is not. Where the escaped
  // half is just "x", its absence from the output shows that the written half was used.
  const SerialiseCase cases[] = {
      {"script: the text as written",
       [](Arena *a) { return element_with_texts(a, TagIdScript, {{"if (a < b) x = \"&amp;\";", "if (a &lt; b) x = \"&amp;\";"}}); },
       "<script>if (a < b) x = \"&amp;\";</script>"},
      {"a closing tag split over text nodes, in any case",
       [](Arena *a) { return element_with_texts(a, TagIdScript, {{"a<", "a&lt;"}, {"/", "/"}, {"ScRiPt", "ScRiPt"}, {">b", ">b"}}); },
       "<script>a<\\/ScRiPt>b</script>"},
      {"a comment opening in a script",
       [](Arena *a) { return element_with_texts(a, TagIdScript, {{"<!-- <script>", "&lt;!-- &lt;script>"}}); },
       "<script><\\!-- <script></script>"},
      {"near misses stay",
       [](Arena *a) { return element_with_texts(a, TagIdScript, {{"</scrip </p> <!- <", "x"}}); },
       "<script></scrip </p> <!- <</script>"},
      {"style: its own closing tag only",
       [](Arena *a) { return element_with_texts(a, TagIdStyle, {{"a>b{} </STYLE> </script> <!--", "x"}}); },
       "<style>a>b{} <\\/STYLE> </script> <!--</style>"},
      {"a span retagged as a script (the raw view)",
       [](Arena *a) { HtmlNode *e = element_with_texts(a, TagIdSpan, {{"x <y>", "x &lt;y>"}}); element_retag(e, TagIdScript); return e; },
       "<script>x <y></script>"},
      {"an element inside a script is still written, between two runs of text",
       [](Arena *a) {
         // The span parts the two runs, so "<" and "/script" do not meet in the output and no
         // backslash is added.
         HtmlNode *e = element_with_texts(a, TagIdScript, {{"<", "&lt;"}});
         content_append(e, element_new_by_id(a, TagIdSpan, S("t")));
         content_append(e, escaped_text_node(a, "/script", "/script"));
         return e;
       },
       "<script><<span>t</span>/script</script>"},
      {"a span writes its text as stored",
       [](Arena *a) { return element_with_texts(a, TagIdSpan, {{"x <y>", "x &lt;y>"}}); },
       "<span>x &lt;y></span>"},
      {"so does code, whose content the tag parser keeps raw but a browser does not",
       [](Arena *a) { return element_with_texts(a, TagIdCode, {{"x <y>", "x &lt;y>"}}); },
       "<code>x &lt;y></code>"},
  };
  for (const SerialiseCase &c : cases) {
    HtmlScratch s;
    HtmlNode *root = root_with(s.arena(), c.build(s.arena()));
    EXPECT_EQ(serialised(s.arena(), root), c.expected) << c.name;
  }
}

// Nil stands in for a missing node: it can be passed, read and linked to without a test first. It
// must come out unchanged, or later code that reaches nil would find children there.
TEST(HtmlTree, NilNodeAbsorbsEverything) {
  HtmlScratch s;
  Arena *a = s.arena();
  HtmlNode *p = element_new_by_id(a, TagIdP, S("x"));
  html_append(html_nil(), p);
  html_append(p, html_nil());
  html_append(p, nullptr);
  // The count of 2 is the attribute list and the content node that p was made with; neither nil
  // nor null was linked in.
  EXPECT_EQ(p->child_count, 2u);
  EXPECT_TRUE(html_is_nil(html_nil()->next));
  EXPECT_EQ(html_nil()->child_count, 0u);
  // Tag id 0 names no tag, since ids start at 1, so no element is made.
  EXPECT_TRUE(html_is_nil(element_new_by_id(a, 0, S("x"))));
  EXPECT_TRUE(html_is_nil(attribute_set(a, html_nil(), AttributeIdClass, S("x"))));
  EXPECT_EQ(std_of(attribute_value(html_nil(), AttributeIdClass)), "");
}

TEST(HtmlTree, LinksKeepCountsAndNeighbours) {
  HtmlScratch s;
  Arena *a = s.arena();
  HtmlNode *ul = element_new_by_id(a, TagIdUl, String{});
  HtmlNode *items[3];
  for (int i = 0; i < 3; ++i) {
    items[i] = element_new_by_id(a, TagIdLi, str_of(std::string(1, (char)('a' + i))));
    content_append(ul, items[i]);
  }
  HtmlNode *root = root_with(a, ul);
  // The items hang under the content node of ul, not under ul itself, so the counts are read
  // there.
  HtmlNode *content = related(ul, HtmlKindContent);
  EXPECT_EQ(content->child_count, 3u);
  // Detaching joins the neighbours a and c and lowers the parent's count; the node itself stays
  // usable and is placed again below.
  html_detach(items[1]);
  EXPECT_EQ(content->child_count, 2u);
  EXPECT_EQ(items[0]->next, items[2]);
  EXPECT_EQ(items[2]->prev, items[0]);
  // The reference comes first and the node to place second; b goes behind c and so becomes the
  // last child.
  html_insert(items[2], items[1], HtmlInsertAfter);
  EXPECT_EQ(content->last_child, items[1]);
  EXPECT_EQ(serialised(a, root), "<ul><li>a</li><li>c</li><li>b</li></ul>");
  // Moving a node out of one parent into another.
  html_insert(items[0], items[1], HtmlInsertContentFront);
  // b was still in the list when it was inserted into a, so the insert itself unlinks it and the
  // count goes from 3 back to 2. Front means ahead of the text too, hence b before a.
  EXPECT_EQ(content->child_count, 2u);
  EXPECT_EQ(serialised(a, root), "<ul><li><li>b</li>a</li><li>c</li></ul>");
  html_detach(items[0]);
  html_prepend(content, items[0]);
  EXPECT_EQ(content->first_child, items[0]);
  // Clearing takes both the text a and the item b out of the content but keeps the li.
  content_clear(items[0]);
  EXPECT_EQ(serialised(a, root), "<ul><li></li><li>c</li></ul>");
  // The cleared child can be placed again.
  content_append(ul, items[1]);
  EXPECT_EQ(content->child_count, 3u);
  EXPECT_EQ(serialised(a, root), "<ul><li></li><li>c</li><li>b</li></ul>");
}

TEST(HtmlTree, InsertAllKeepsListOrder) {
  for (u32 mode : {(u32)HtmlInsertAfter, (u32)HtmlInsertContentFront, (u32)HtmlInsertContentBack}) {
    HtmlScratch s;
    Arena *a = s.arena();
    HtmlNode *div = element_new_by_id(a, TagIdDiv, String{});
    HtmlNode *ref = element_new_by_id(a, TagIdP, S("r"));
    content_append(div, ref);
    // ref holds a text and a br, so inserting at the front and at the back give different results.
    content_append(ref, element_new_by_id(a, TagIdBr, String{}));
    ElementList list = {};
    element_list_push(a, &list, element_new_by_id(a, TagIdSpan, S("1")));
    element_list_push(a, &list, element_new_by_id(a, TagIdSpan, S("2")));
    // Placing one element after another straight behind ref would turn the list round, 2 before 1;
    // its order has to survive in each mode tried.
    html_insert_all(ref, &list, mode);
    std::string out = serialised(a, root_with(a, div));
    // Indexed by mode: the modes are 1, 2 and 3 in the order of the loop, and slot 0 is a filler.
    const char *expected[] = {"",
                              "<div><p>r<br></p><span>1</span><span>2</span></div>",
                              "<div><p><span>1</span><span>2</span>r<br></p></div>",
                              "<div><p>r<br><span>1</span><span>2</span></p></div>"};
    EXPECT_EQ(out, expected[mode]) << "mode " << mode;
  }
}

TEST(HtmlTree, Lookups) {
  HtmlScratch s;
  Arena *a = s.arena();
  HtmlNode *body = element_new_by_id(a, TagIdBody, String{});
  HtmlNode *d1 = element_new_by_id(a, TagIdDiv, S("one"));
  HtmlNode *d2 = element_new_by_id(a, TagIdDiv, String{});
  HtmlNode *p = element_new_by_id(a, TagIdP, S("deep"));
  attribute_set(a, d1, AttributeIdId, S("first"));
  attribute_set(a, d2, AttributeIdId, S("second"));
  // Only d2 gets a mark, so the two divs can be told apart by it; d1 keeps 0, the mark of a new
  // node.
  d2->mark = 7;
  content_append(d2, p);
  content_append(body, d1);
  content_append(body, d2);
  content_append(body, element_new_by_id(a, TagIdSpan, S("s")));
  HtmlNode *root = root_with(a, body);

  EXPECT_EQ(find_by_attribute(root, AttributeIdId, S("second")), d2);
  // Attribute values are matched with their case, unlike the tag names given to collect_children
  // below.
  EXPECT_TRUE(html_is_nil(find_by_attribute(root, AttributeIdId, S("SECOND"))));
  EXPECT_EQ(find_by_tag_and_mark(root, TagIdDiv, 7), d2);
  EXPECT_EQ(find_by_tag_and_mark(root, TagIdDiv, 0), d1);
  // Last means last in document order, so d2 wins over d1.
  EXPECT_EQ(last_by_tag(root, TagIdDiv), d2);
  EXPECT_TRUE(html_is_nil(last_by_tag(root, TagIdTable)));
  EXPECT_EQ(ancestor_by_tag(p, TagIdBody), body);
  // The search starts at the node itself, so p counts as its own nearest p.
  EXPECT_EQ(ancestor_by_tag(p, TagIdP), p);
  EXPECT_TRUE(html_is_nil(ancestor_by_tag(p, TagIdTable)));
  EXPECT_EQ(nearest_element(p->first_child->next->first_child), p);  // text node inside p
  // Asked from a text node, related answers for the element around it: the attribute list is p's
  // first child, beside the content that holds the text.
  EXPECT_EQ(related(p->first_child->next->first_child, HtmlKindAttributeList), p->first_child);
  EXPECT_EQ(related(p, HtmlKindElement), p);

  ElementList found = {};
  StringList names = {};
  list_push(a, &names, S("SPAN"));
  list_push(a, &names, S("div"));
  // Names match without regard to case, and the result follows the order of the children, not of
  // the names: span is asked for first but found last.
  collect_children(a, body, &names, &found);
  ASSERT_EQ(found.count, 3u);
  EXPECT_EQ(found.first->element, d1);
  EXPECT_EQ(found.last->element->tag->id, (u32)TagIdSpan);

  // Pre-order steps: the climb count says how many levels were left.
  HtmlNode *text_in_p = related(p, HtmlKindContent)->first_child;
  HtmlStep step = preorder_next(text_in_p, root);
  EXPECT_FALSE(step.descended);
  EXPECT_EQ(step.climbed, 4u);  // from the text up through p's content, p, d2's content to d2
  EXPECT_EQ(step.node->tag->id, (u32)TagIdSpan);
  EXPECT_TRUE(preorder_next(d2, root).descended);
  // The walk is bounded by its second argument: after the last node under p it gives nil, though a
  // span follows in the wider tree.
  EXPECT_TRUE(html_is_nil(preorder_next(text_in_p, p).node));
}

TEST(HtmlTree, AttributeValues) {
  HtmlScratch s;
  Arena *a = s.arena();
  HtmlNode *e = element_new_by_id(a, TagIdA, String{});
  attribute_set(a, e, AttributeIdHref, S("https://Example.test/x"));
  EXPECT_TRUE(attribute_starts_with(e, AttributeIdHref, S("HTTPS://example")));
  // A missing attribute does not match, even with an empty prefix.
  EXPECT_FALSE(attribute_starts_with(e, AttributeIdTitle, S("")));
  EXPECT_TRUE(attribute_value_set(e, AttributeIdHref, S("/local")));
  // attribute_value_set changes a value only where the attribute exists; for title it reports
  // false and adds nothing, as the clone's text at the end confirms.
  EXPECT_FALSE(attribute_value_set(e, AttributeIdTitle, S("t")));
  EXPECT_EQ(std_of(attribute_value(e, AttributeIdHref)), "/local");
  class_add(a, e, S("Big"));
  EXPECT_TRUE(class_has(e, S("big")));
  EXPECT_FALSE(class_has(e, S("small")));
  attribute_remove(e, AttributeIdHref);
  EXPECT_TRUE(html_is_nil(attribute_find(e, AttributeIdHref)));
  // Attribute id 0 is a real row; nodes that are no attribute never match it.
  EXPECT_TRUE(html_is_nil(attribute_find(e, 0)));
  attribute_set(a, e, 0, S("image/*"));
  EXPECT_EQ(std_of(attribute_value(e, 0)), "image/*");

  HtmlNode *clone = element_clone(a, e);
  // The clone was taken before this append, so the new span must not show in it. Its href is
  // missing because that was removed earlier; class and accept were still set.
  content_append(e, element_new_by_id(a, TagIdSpan, S("not copied")));
  EXPECT_EQ(serialised(a, root_with(a, clone)), "<a class=\"Big\"  accept=\"image/*\" ></a>");
}

TEST(HtmlTree, StyleValues) {
  struct Case {
    const char *style, *property, *expected;
  } cases[] = {
      {"display:block;font-size:1em;", "font-size", "1em"},
      {"padding: 0.5em 1.1em;", "padding", "0.5em 1.1em"},
      {"color:red", "color", "red"},
      {"color:red;", "width", ""},
      {"", "color", ""},
      {"max-width:10px;width:5px;", "width", "10px"},  // the first occurrence of the name
  };
  // A value runs from behind the colon, less leading blanks, to the next ";" or the end of the
  // style, so "color:red" gives red without one. Blanks inside the value stay, as in "0.5em
  // 1.1em".
  for (const Case &c : cases) {
    EXPECT_EQ(std_of(style_value(str_of(c.style), str_of(c.property))), c.expected) << c.style << " / " << c.property;
  }
  HtmlScratch s;
  HtmlNode *e = element_new_by_id(s.arena(), TagIdDiv, String{});
  attribute_set(s.arena(), e, AttributeIdStyle, S("max-width:640px;"));
  EXPECT_EQ(std_of(element_style_value(e, S("max-width"))), "640px");
  // The call above reads the element's own style attribute; this one starts from a tag row and
  // needs no element. A null row gives empty text.
  EXPECT_EQ(std_of(tag_style_value(tag_by_id(TagIdTh), S("text-align"))), "center");
  EXPECT_EQ(std_of(tag_style_value(nullptr, S("x"))), "");
}

// A copy of a subtree is deep (a change to it leaves the original as it was)
// and detached; the tracking copy names the copy of each node asked for.
TEST(HtmlTree, SubtreeCopyIsDeepAndDetached) {
  HtmlScratch scratch;
  Arena *arena = scratch.arena();
  HtmlNode *nav = element_new_by_id(arena, TagIdNav, String{});
  attribute_set(arena, nav, AttributeIdId, S("menu"));
  HtmlNode *list = element_new_by_id(arena, TagIdUl, String{});
  HtmlNode *item = element_new_by_id(arena, TagIdLi, S("one"));
  content_append(list, item);
  content_append(nav, list);
  content_append(nav, element_new_by_id(arena, TagIdP, S("two")));
  HtmlNode *root = root_with(arena, nav);
  // Taken before the copy is made, so the later comparison can show that changing the copy left
  // the source tree alone.
  std::string original = serialised(arena, root);
  // The copy of originals[i] lands in copies[i], so the answers follow this order, item before
  // list, although the list is reached first from nav.
  HtmlNode *originals[] = {item, list};
  HtmlNode *copies[2] = {};
  // The final 2 is the length of both arrays and must change with them.
  HtmlNode *copy = html_subtree_copy_tracking(arena, nav, originals, copies, 2);
  EXPECT_TRUE(html_is_nil(copy->parent));
  // The copy goes under a root of its own, since nav still stands under the first one; equal text
  // shows that attributes and children came along.
  EXPECT_EQ(serialised(arena, root_with(arena, copy)), original);
  // The path leads from the copied nav through the copied ul to the li, so the tracked pointers
  // must be nodes of the copy, not of the source.
  EXPECT_EQ(first_element_child(first_element_child(copy)), copies[0]);
  EXPECT_EQ(first_element_child(copy), copies[1]);
  // The text is added through a tracked pointer; if the copy shared its li with the source, the
  // "!" would show up in the comparison below.
  text_append(arena, copies[0], S("!"));
  EXPECT_EQ(serialised(arena, root), original);
  EXPECT_TRUE(html_is_nil(html_subtree_copy(arena, html_nil())));
}

/*
 * Builds small DocNode trees by hand and checks the functions that link, search, walk and copy
 * them, without running the parser. The helpers word and node make loose nodes in the test arena,
 * and node_append then ties them together. Most checks compare node pointers; the heading copy is
 * checked by its fields. A missing link is a nil node, so the tests ask node_is_nil instead of
 * comparing with null.
 */
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tree_dump.h"
#include "zet/nodes.h"

namespace {

// Gives the node the same string as text and source_text, so a test can tell that a copy fills
// both.
DocNode *word(const char *text, u64 flags = 0) {
  return node_new(test_arena(), DocKind::Word, flags, string_from_cstring(text), string_from_cstring(text), 0);
}

// Sets the level after creation, since node_new is called without one. Text and source text stay
// empty.
DocNode *node(u32 kind, u8 level = 0) {
  DocNode *n = node_new(test_arena(), kind, 0, String{}, String{}, 0);
  n->level = level;
  return n;
}

TEST(NodeTree, AppendLinksChildrenInOrderAndIgnoresNil) {
  DocNode *parent = node(DocKind::Paragraph);
  DocNode *a = word("a"), *b = word("b");
  node_append(parent, a);
  // Neither nil form may count as a child: child_count stays 2 and b follows a directly.
  node_append(parent, NIL_NODE);
  node_append(parent, nullptr);
  node_append(parent, b);
  EXPECT_EQ(parent->child_count, 2u);
  EXPECT_EQ(parent->first_child, a);
  EXPECT_EQ(parent->last_child, b);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_TRUE(node_is_nil(a->prev));
  EXPECT_TRUE(node_is_nil(b->next));
  EXPECT_EQ(b->parent, parent);
  EXPECT_TRUE(node_is_nil(NIL_NODE->next));  // NIL links to itself
  EXPECT_TRUE(node_is_nil(nullptr));
  // A zero-filled node counts as nil as well, so three forms must pass node_is_nil: NIL_NODE, null
  // and a zeroed record.
  DocNode zero = {};
  EXPECT_TRUE(node_is_nil(&zero));
}

TEST(NodeTree, FindSiblingAndAncestor) {
  DocNode *root = node(DocKind::File);
  DocNode *heading = node(DocKind::Heading);
  DocNode *paragraph = node(DocKind::Paragraph, 1);
  DocNode *w = word("w");
  node_append(root, heading);
  node_append(heading, w);
  node_append(heading, paragraph);
  // The search starts at the node itself and goes forward only. From w it finds the paragraph
  // behind it, while from the paragraph it does not find w. The ancestor search also starts at the
  // node itself.
  EXPECT_EQ(node_find_sibling(w, DocKind::Paragraph), paragraph);
  EXPECT_EQ(node_find_sibling(w, DocKind::Word), w);
  EXPECT_TRUE(node_is_nil(node_find_sibling(paragraph, DocKind::Word)));
  EXPECT_EQ(node_find_ancestor(w, DocKind::File), root);
  EXPECT_EQ(node_find_ancestor(w, DocKind::Word), w);
  EXPECT_TRUE(node_is_nil(node_find_ancestor(w, DocKind::Quote)));
}

TEST(NodeTree, PreorderWalkStaysInsideTheSubtree) {
  // root(a(b, c), d) and a sibling e of root.
  DocNode *outer = node(DocKind::File);
  DocNode *root = node(DocKind::Heading), *e = node(DocKind::Heading);
  DocNode *a = node(DocKind::Paragraph), *b = word("b"), *c = word("c"), *d = word("d");
  node_append(outer, root);
  node_append(outer, e);
  node_append(root, a);
  node_append(a, b);
  node_append(a, c);
  node_append(root, d);
  // The caller drives the walk by passing the current node and the same root each time. Here it
  // visits root, a, b, c, d; going from c to d leaves a, so climbed is 1.
  PreorderStep step = node_preorder_next(root, root);
  EXPECT_EQ(step.next, a);
  EXPECT_TRUE(step.descended);
  step = node_preorder_next(a, root);
  EXPECT_EQ(step.next, b);
  step = node_preorder_next(b, root);
  EXPECT_EQ(step.next, c);
  EXPECT_FALSE(step.descended);
  EXPECT_EQ(step.climbed, 0u);
  step = node_preorder_next(c, root);
  EXPECT_EQ(step.next, d);
  EXPECT_EQ(step.climbed, 1u);
  step = node_preorder_next(d, root);
  EXPECT_TRUE(node_is_nil(step.next));  // never leaves root for e
}

TEST(NodeTree, FindHeadingTakesTheLastSiblingOfTheFirstMatch) {
  DocNode *block = node(DocKind::Context);
  DocNode *h0 = node(DocKind::Heading, 0);
  DocNode *first = node(DocKind::Heading, 2), *other = node(DocKind::Heading, 4), *last = node(DocKind::Heading, 2);
  node_append(block, h0);
  node_append(h0, first);
  node_append(h0, other);
  node_append(h0, last);
  // Among the levels 2, 4, 2 the search meets first, then moves on to last, passing over the level
  // 4 heading between them.
  EXPECT_EQ(node_find_heading(block, 2, DocKind::Heading, nullptr), last);
  EXPECT_EQ(node_find_heading(block, 4, DocKind::Heading, nullptr), other);
  EXPECT_TRUE(node_is_nil(node_find_heading(block, 6, DocKind::Heading, nullptr)));
  // A container at the wanted level finds nothing, even with a match inside.
  EXPECT_TRUE(node_is_nil(node_find_heading(block, 0, DocKind::Heading, nullptr)));
}

TEST(NodeTree, HeadingCopyKeepsWordsWithTheirSpaces) {
  DocNode *heading = node(DocKind::Heading, 2);
  heading->offset = 17;
  // Set so that the copy can be seen to drop it: flags must come back as 0.
  heading->flags = DocFlag::InContext;
  node_append(heading, word("Hello", DocFlag::SpaceAfter | DocFlag::Bold));
  node_append(heading, word("world"));
  // A child that is no word; the copy leaves it out and has two children.
  node_append(heading, node(DocKind::Paragraph, 3));
  DocNode *copy = heading_copy(test_arena(), heading);
  EXPECT_TRUE(node_is_nil(copy->parent));
  EXPECT_EQ(copy->offset, 17u);
  EXPECT_EQ(copy->level, 2);
  EXPECT_EQ(copy->flags, 0u);
  EXPECT_EQ(dump_node(copy, 0), "Heading L2");
  ASSERT_EQ(copy->child_count, 2u);
  // The SpaceAfter flag turns into a real blank in the text, so "Hello" becomes "Hello " while its
  // flags, Bold among them, are cleared. The word "world" had no such flag and gains no blank.
  EXPECT_EQ(std_of(copy->first_child->text), "Hello ");
  EXPECT_EQ(std_of(copy->first_child->source_text), "Hello ");
  EXPECT_EQ(copy->first_child->flags, 0u);
  EXPECT_EQ(std_of(copy->last_child->text), "world");
}

}  // namespace

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tree_dump.h"
#include "zet/nodes.h"

namespace {

DocNode *word(const char *text, u64 flags = 0) {
  return node_new(test_arena(), DocKind::Word, flags, string_from_cstring(text), string_from_cstring(text), 0);
}

DocNode *node(u32 kind, u8 level = 0) {
  DocNode *n = node_new(test_arena(), kind, 0, String{}, String{}, 0);
  n->level = level;
  return n;
}

struct ClassCase {
  u32 kind;
  u64 flags;
  const char *prefix;
};

TEST(NodeKindTable, RowLookupTakesTheFirstMatchingRowInTableOrder) {
  const ClassCase cases[] = {
      {DocKind::Word, 0, "wor"},
      {DocKind::Word, DocFlag::SpaceAfter, ""},  // mask 0 rows match only flags 0
      {DocKind::Word, DocFlag::SingleQuoted | DocFlag::Bold, "wsq"},
      {DocKind::Word, DocFlag::LinkLocal | DocFlag::LinkBroken, "lif"},
      {DocKind::Word, DocFlag::LinkBroken, "lib"},
      {DocKind::Word, DocFlag::Numeric | DocFlag::SpaceAfter, "won"},
      {DocKind::Context, DocFlag::ContextBlock | DocFlag::ContextInline, "contexi"},
      {DocKind::Context, DocFlag::ContextBlock, "contex"},
      {DocKind::Context, 0, "contex"},
      {DocKind::List, DocFlag::ListNumbered | DocFlag::ListInline, "lin"},
      {DocKind::List, DocFlag::ListInline, "lii"},
      {DocKind::List, DocFlag::ListAlpha | DocFlag::ListNested, "lia"},
      {DocKind::List, DocFlag::ListNested, ""},
      {DocKind::Heading, DocFlag::InContext, "hec"},
      {DocKind::Paragraph, DocFlag::Bold | DocFlag::InContext, "pab"},
      {DocKind::HtmlBlock, 0, ""},  // kind 16 has no row
      {DocKind::TOC, 0, "toc"},
  };
  for (const ClassCase &c : cases) {
    EXPECT_EQ(std_of(node_class_prefix(c.kind, c.flags)), c.prefix)
        << std_of(node_kind_name(c.kind)) << " " << flag_names(c.flags);
  }
}

// What the lookups rely on: every kind but HtmlBlock has exactly one row
// for flags 0, the rows of a kind share its name, and a row's mask is 0 or
// a single flag.
TEST(NodeKindTable, EveryKindHasOneRowForNoFlagsAndOneName) {
  for (u32 kind = DocKind::File; kind <= DocKind::TOC; ++kind) {
    u64 rows = 0, plain_rows = 0;
    for (const NodeKindRow &row : g_node_kind_table) {
      if (row.kind != kind) continue;
      rows += 1;
      plain_rows += row.flag_mask == 0;
      EXPECT_EQ(std_of(string_from_literal(row.name)), std_of(node_kind_name(kind))) << kind;
    }
    if (kind == DocKind::HtmlBlock) {
      EXPECT_EQ(rows, 0u);
      continue;
    }
    EXPECT_EQ(plain_rows, 1u) << std_of(node_kind_name(kind));
    EXPECT_EQ(node_kind_row(kind, 0)->flag_mask, 0u) << std_of(node_kind_name(kind));
  }
  for (const NodeKindRow &row : g_node_kind_table) {
    EXPECT_TRUE(row.kind >= DocKind::File && row.kind <= DocKind::TOC) << row.kind;
    EXPECT_EQ(row.flag_mask & (row.flag_mask - 1), 0u) << std_of(string_from_literal(row.name));
  }
  EXPECT_EQ(std_of(node_kind_name(DocKind::HtmlBlock)), "HtmlBlock");
  EXPECT_EQ(std_of(string_from_literal(node_kind_row(DocKind::Item, 0)->default_style)), "font-weight:300;");
}

TEST(NodeTree, AppendLinksChildrenInOrderAndIgnoresNil) {
  DocNode *parent = node(DocKind::Paragraph);
  DocNode *a = word("a"), *b = word("b");
  node_append(parent, a);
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
  EXPECT_EQ(node_find_heading(block, 2, DocKind::Heading, nullptr), last);
  EXPECT_EQ(node_find_heading(block, 4, DocKind::Heading, nullptr), other);
  EXPECT_TRUE(node_is_nil(node_find_heading(block, 6, DocKind::Heading, nullptr)));
  // A container at the wanted level finds nothing, even with a match inside.
  EXPECT_TRUE(node_is_nil(node_find_heading(block, 0, DocKind::Heading, nullptr)));
}

TEST(NodeTree, HeadingCopyKeepsWordsWithTheirSpaces) {
  DocNode *heading = node(DocKind::Heading, 2);
  heading->offset = 17;
  heading->flags = DocFlag::InContext;
  node_append(heading, word("Hello", DocFlag::SpaceAfter | DocFlag::Bold));
  node_append(heading, word("world"));
  node_append(heading, node(DocKind::Paragraph, 3));
  DocNode *copy = heading_copy(test_arena(), heading);
  EXPECT_TRUE(node_is_nil(copy->parent));
  EXPECT_EQ(copy->offset, 17u);
  EXPECT_EQ(copy->level, 2);
  EXPECT_EQ(copy->flags, 0u);
  EXPECT_EQ(dump_node(copy, 0), "Heading L2");
  ASSERT_EQ(copy->child_count, 2u);
  EXPECT_EQ(std_of(copy->first_child->text), "Hello ");
  EXPECT_EQ(std_of(copy->first_child->source_text), "Hello ");
  EXPECT_EQ(copy->first_child->flags, 0u);
  EXPECT_EQ(std_of(copy->last_child->text), "world");
}

}  // namespace

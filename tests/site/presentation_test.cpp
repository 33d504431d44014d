// The presentation table and the heading margins: the invariants the
// renderer and the stylesheets rely on.
#include <gtest/gtest.h>

#include "html/tree.h"
#include "site/presentation.h"
#include "tests/site/render_test_support.h"

// The earlier layout presents by kind: every row of a kind carries the same
// earlier prefix and style, so the first row of a kind speaks for all.
TEST(Presentation, EarlierColumnsAreTheKindsOwn) {
  for (const PresentationRow &row : g_presentation) {
    const PresentationRow *first = &row;
    for (const PresentationRow &other : g_presentation) {
      if (other.kind != row.kind) continue;
      first = &other;
      break;
    }
    EXPECT_STREQ(row.earlier_prefix.text, first->earlier_prefix.text) << row.prefix.text;
    EXPECT_STREQ(row.earlier_style.text, first->earlier_style.text) << row.prefix.text;
  }
}

TEST(Presentation, PrefixesByKindAndFlags) {
  struct Case {
    u32 kind;
    u64 flags;
    const char *current;
    const char *earlier;
  } cases[] = {
      {DocKind::Paragraph, 0, "par", "pa_"},
      {DocKind::Paragraph, DocFlag::InContext, "pac", "pa_"},
      {DocKind::Word, DocFlag::LinkLocal | DocFlag::LinkBroken, "lif", "b_link_"},
      {DocKind::Word, DocFlag::LinkRemote, "lih", "li_http_"},
      // Flags no row of the kind tests leave the kind's plain row.
      {DocKind::Word, DocFlag::SpaceAfter, "wor", ""},
      {DocKind::Paragraph, DocFlag::SpaceAfter, "par", "pa_"},
      {DocKind::Paragraph, DocFlag::SpaceAfter | DocFlag::HasAnchor, "par", "pa_"},
      {DocKind::Paragraph, DocFlag::SpaceAfter | DocFlag::Bold, "pab", "pa_"},
      {DocKind::Item, DocFlag::SpaceAfter, "ite", "i_"},
      {DocKind::List, DocFlag::ListDot | DocFlag::ListNested | DocFlag::SpaceAfter, "liu", "l_"},
      {DocKind::Context, DocFlag::ContextInline, "contexi", "coi_"},
      {DocKind::FootnoteList, 0, "fnl", "fn_l"},
      {DocKind::HtmlBlock, 0, "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(std_of(class_prefix(c.kind, c.flags)), c.current) << c.kind << " " << c.flags;
    EXPECT_EQ(std_of(earlier_class_prefix(c.kind, c.flags)), c.earlier) << c.kind << " " << c.flags;
  }
}

// The margins the paragraphs and lists take over are the ones the tag
// defaults of the stylesheet give the headings.
TEST(Presentation, HeadingMarginsAreTheHeadingsStyles) {
  ArenaMark scratch = scratch_begin();
  for (u32 tag = TagIdH1; tag <= TagIdH6; ++tag) {
    String styled = tag_style_value(tag_by_id(tag), S("margin-left"));
    EXPECT_EQ(std_of(heading_margin(scratch.arena, tag)), std_of(styled)) << tag;
  }
  EXPECT_EQ(std_of(heading_margin(scratch.arena, TagIdH3)), "1.5rem");
  EXPECT_EQ(heading_margin_tenths(TagIdP), 0u);
  scratch_end(scratch);
}

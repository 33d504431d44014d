// How pages present document nodes, in one table: the class prefix that
// names a node's elements (a prefix and a page number: "par_3") and the
// default style the stylesheet gives those elements, for the current layout
// (zetbuild) and the earlier one (zetpress); and the left margins of the
// headings, which the paragraphs and lists after a heading take over.
#pragma once

#include "zet/nodes.h"

struct PresentationRow {
  u32 kind;        // DocKind
  u64 flag_mask;   // DocFlag: the row is for nodes with one of these flags; 0: with none the kind tests
  StringLiteral prefix;
  StringLiteral style;
  // The earlier layout presents by kind alone: every row of a kind carries
  // the same two.
  StringLiteral earlier_prefix;
  StringLiteral earlier_style;
};

#define PRESENTATION_ROW_COUNT 46
extern const PresentationRow g_presentation[PRESENTATION_ROW_COUNT];

// The row for a node of this kind and these flags: the first row of the
// kind whose mask shares a flag with them, or whose mask is 0 when they
// hold none of the flags the kind's rows test. Flags no row of the kind
// tests (a blank after the node, an anchor it holds) play no part, so a
// paragraph is a "par" paragraph whatever follows it. Null when none fits.
const PresentationRow *presentation_row(u32 kind, u64 flags);
// The current layout's prefix of the row; empty without one.
String class_prefix(u32 kind, u64 flags);
// The earlier layout's prefix: a link word's by its kind of link, an
// inline context's "coi_", otherwise its kind's.
String earlier_class_prefix(u32 kind, u64 flags);
String earlier_default_style(u32 kind);

// The left margin of a heading tag (h1 to h5) in tenths of a rem; 0 for
// any other tag.
u32 heading_margin_tenths(u32 tag_id);
// The same as a CSS length ("1.5rem"); empty for any other tag.
String heading_margin(Arena *arena, u32 tag_id);

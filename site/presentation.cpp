/*
 * Maps a document node's kind and flags to the class prefix and default style of its elements, for
 * both layouts, from one constant table. An index computed at compile time gives each kind its
 * first row and the flags its rows test, and presentation_row searches from there. The current
 * layout takes the row that fits the flags; the earlier one takes the kind's first row, with links
 * and inline contexts decided in code. Heading margins come from a small table of their own.
 * Nothing here changes at run time.
 */
#include "site/presentation.h"

#include "foundation/format.h"
#include "html/schema.h"

// Columns: kind, flag mask, prefix, default style, earlier prefix, earlier
// default style. The order decides between rows whose masks both fit.
constexpr PresentationRow g_presentation[PRESENTATION_ROW_COUNT] = {
    {DocKind::File, 0, "fil", "", "f_", ""},
    {DocKind::ErrorMarker, 0, "erm", "", "er_", ""},
    {DocKind::Context, 0, "contex", "", "co_", "margin-top:0.1rem;"},
    {DocKind::Context, DocFlag::ContextInline, "contexi", "margin-top:0.1rem;", "co_", "margin-top:0.1rem;"},
    {DocKind::Context, DocFlag::ContextBlock, "contex", "", "co_", "margin-top:0.1rem;"},
    {DocKind::ContextInlined, 0, "contexi", "", "", ""},
    {DocKind::ContextDocument, 0, "contexd", "z-index:1;", "cod_", ""},
    {DocKind::Main, 0, "mai", "", "m_", ""},
    {DocKind::Desc, 0, "des", "", "d_", ""},
    {DocKind::Checkbox, 0, "chb", "", "", ""},
    {DocKind::Heading, 0, "hea", "", "he_", ""},
    {DocKind::Heading, DocFlag::InContext, "hec", "", "he_", ""},
    {DocKind::Paragraph, 0, "par", "font-weight:300;", "pa_", ""},
    {DocKind::Paragraph, DocFlag::Bold, "pab", "", "pa_", ""},
    {DocKind::Paragraph, DocFlag::Emphasised, "pae", "", "pa_", ""},
    {DocKind::Paragraph, DocFlag::InContext, "pac", "", "pa_", ""},
    {DocKind::Word, DocFlag::SingleQuoted, "wsq", "", "", ""},
    {DocKind::Word, 0, "wor", "font-weight:300;", "", ""},
    {DocKind::Word, DocFlag::Bold, "wob", "font-weight:450;", "", ""},
    {DocKind::Word, DocFlag::DoubleQuoted, "wdq", "font-style:italic;", "", ""},
    {DocKind::Word, DocFlag::LinkLocal, "lif", "width:fit-content;font-weight:400;font-style:initial;color:#0f0d5f;", "", ""},
    {DocKind::Word, DocFlag::LinkRemote, "lih", "width:fit-content;font-weight:400;font-style:initial;color:#0f0d5f;", "", ""},
    {DocKind::Word, DocFlag::LinkBroken, "lib", "font-style:initial;color:red;", "", ""},
    {DocKind::Word, DocFlag::Numeric, "won", "font-style:initial;color:red;", "", ""},
    {DocKind::Prefix, 0, "pre", "", "pre_", ""},
    {DocKind::Quote, 0, "quo", "", "quo_", ""},
    {DocKind::FootNoteReference, 0, "fnr", "", "for_", ""},
    {DocKind::FootnoteList, 0, "fnl", "", "fn_l", ""},
    {DocKind::FootNote, 0, "fno", "display:inline-block;margin-top:1rem;", "fo_", ""},
    {DocKind::InternalLink, 0, "int", "", "inl_", ""},
    {DocKind::InternalLinkReference, 0, "inr", "", "inl_ref_", ""},
    {DocKind::Block, 0, "blo", "color:#161616;background-color:#f2f2f2;border:1px solid #ddd;border-radius:4px;padding:1em;overflow-x:auto;white-space:pre;font-family:'Fira Code';font-weight: 300;", "bl_", "color:#3a3c3c;margin-top:0.5rem;display:inline-block;background-color:#f1f1f1;border-radius:2px;width:fit-content;padding:1em 1.2em;white-space:pre;"},
    {DocKind::UnformatedText, 0, "unt", "color:#161616;font-family:'Fira Code';line-height: 1.4rem;display:inline;background-color:#f2f2f2;;width:fit-content;font-size:0.9em;padding:0 0.2em;white-space:pre;", "un_", "font-family:'Fira Code';line-height: 1.4rem;color:#161616;display:inline-block;background-color:#f1f1f1;width:fit-content;font-size:0.9em;padding:0 0.2em;white-space:pre;"},
    {DocKind::ReservedContextKeyword, 0, "res", "", "cor_", ""},
    {DocKind::ReservedContextKeyword, DocFlag::LinkLocal, "res", "", "cor_", ""},
    {DocKind::TOC, 0, "toc", "", "", ""},
    {DocKind::List, 0, "lis", "", "l_", ""},
    {DocKind::List, DocFlag::ListNumbered, "lin", "", "l_", ""},
    {DocKind::List, DocFlag::ListDot, "liu", "list-style:disc inside;", "l_", ""},
    {DocKind::List, DocFlag::ListInline, "lii", "", "l_", ""},
    {DocKind::List, DocFlag::ListAlpha, "lia", "list-style:lower-alpha inside;", "l_", ""},
    {DocKind::Separator, 0, "sep", "", "", ""},
    {DocKind::Table, 0, "tab", "", "t_", ""},
    {DocKind::TableEntry, 0, "tae", "", "te_", ""},
    {DocKind::TableHeaderColumn, 0, "tac", "", "th_", ""},
    {DocKind::Item, 0, "ite", "font-weight:300;", "i_", ""},
};

// Where each kind's rows start and the flags that tell them apart, worked
// out from the table when compiling; a kind without rows starts past the end.
struct KindRows {
  // Only the start is kept, since the rows of a kind need not be adjacent: the search skips rows
  // of other kinds.
  u32 first;
  // All masks of the kind's rows joined. It is 0 for a kind whose only row has mask 0, so no flag
  // can affect that kind's lookup.
  u64 tested_flags;
};

// One place per kind up to the last kind the table names.
static constexpr u32 kind_rows_count(void) {
  u32 count = 0;
  // One more than the highest kind, so that this kind is itself a valid place in the index.
  for (const PresentationRow &row : g_presentation) count = MAX(count, row.kind + 1);
  return count;
}

static constexpr u32 k_kind_rows_count = kind_rows_count();

// The array is wrapped in a struct because a function cannot return a bare array.
struct KindRowsIndex {
  KindRows at[k_kind_rows_count];
};

static constexpr KindRowsIndex kind_rows_index(void) {
  KindRowsIndex index = {};
  // A place left at 0 would point at the table's first row, and first_row_of would then return
  // that row for a kind that has none.
  for (u32 kind = 0; kind < k_kind_rows_count; ++kind) index.at[kind].first = PRESENTATION_ROW_COUNT;
  // Runs from the last row to the first, so the value that remains in first is the kind's lowest
  // row. The test comes before the decrement takes effect, which lets an unsigned counter stop
  // after row 0.
  for (u32 i = PRESENTATION_ROW_COUNT; i-- > 0;) {
    const PresentationRow &row = g_presentation[i];
    index.at[row.kind].first = i;
    index.at[row.kind].tested_flags |= row.flag_mask;
  }
  return index;
}

static constexpr KindRowsIndex g_kind_rows = kind_rows_index();
// Holds while the table has a row for TOC or a higher kind. Kinds past the end of the index are
// turned away by the range tests in the lookups.
static_assert(DocKind::TOC < k_kind_rows_count, "every kind has its place in the index");

// Table order settles nodes with several flags: a Word that is both Bold and DoubleQuoted gets
// "wob", because that row comes first. As each kind in the table has a row with mask 0, null comes
// back only for a kind without rows.
const PresentationRow *presentation_row(u32 kind, u64 flags) {
  if (kind >= k_kind_rows_count) return 0;
  // Flags that no row of the kind tests must go first, or they would keep the row with mask 0 from
  // fitting. A Paragraph with only SpaceAfter drops to 0 here and finds "par".
  flags &= g_kind_rows.at[kind].tested_flags;
  for (u32 i = g_kind_rows.at[kind].first; i < PRESENTATION_ROW_COUNT; ++i) {
    const PresentationRow &row = g_presentation[i];
    if (row.kind != kind) continue;
    if ((row.flag_mask & flags) != 0 || (row.flag_mask == 0 && flags == 0)) return &row;
  }
  return 0;
}

String class_prefix(u32 kind, u64 flags) {
  const PresentationRow *row = presentation_row(kind, flags);
  return row ? string_from_literal(row->prefix) : String{};
}

// Flags are ignored, which is enough for the earlier layout only as long as the rows of a kind
// repeat the same earlier prefix and style.
static const PresentationRow *first_row_of(u32 kind) {
  if (kind >= k_kind_rows_count || g_kind_rows.at[kind].first == PRESENTATION_ROW_COUNT) return 0;
  return &g_presentation[g_kind_rows.at[kind].first];
}

// Link flags are tested as remote, broken, local, unlike the table's order of local, remote,
// broken. A word flagged both local and broken is therefore "b_link_" here but "lif" in the
// current layout. A word without a link flag has no earlier prefix.
String earlier_class_prefix(u32 kind, u64 flags) {
  if (kind == DocKind::Word) {
    if (flags & DocFlag::LinkRemote) return S("li_http_");
    if (flags & DocFlag::LinkBroken) return S("b_link_");
    if (flags & DocFlag::LinkLocal) return S("li_f_");
    return String{};
  }
  // Decided before the table is read, since the table's inline row carries "co_" like the other
  // Context rows.
  if (kind == DocKind::Context && (flags & DocFlag::ContextInline)) return S("coi_");
  const PresentationRow *row = first_row_of(kind);
  return row ? string_from_literal(row->earlier_prefix) : String{};
}

String earlier_default_style(u32 kind) {
  const PresentationRow *row = first_row_of(kind);
  return row ? string_from_literal(row->earlier_style) : String{};
}

// ---- Heading margins ----

struct HeadingMarginRow {
  u32 tag_id;
  u32 tenths;  // of a rem
};

static constexpr HeadingMarginRow g_heading_margins[] = {
    {TagIdH1, 10}, {TagIdH2, 10}, {TagIdH3, 15}, {TagIdH4, 20}, {TagIdH5, 8},
};

u32 heading_margin_tenths(u32 tag_id) {
  for (const HeadingMarginRow &row : g_heading_margins) {
    if (row.tag_id == tag_id) return row.tenths;
  }
  return 0;
}

// Whole values lose the fraction: 20 gives "2rem", 15 gives "1.5rem" and 8 gives "0.8rem". Other
// tags give an empty text instead of a zero length, which the renderer takes as a sign to set no
// margin on a paragraph.
String heading_margin(Arena *arena, u32 tag_id) {
  u32 tenths = heading_margin_tenths(tag_id);
  if (tenths == 0) return String{};
  if (tenths % 10 == 0) return string_format(arena, "%urem", tenths / 10);
  return string_format(arena, "%u.%urem", tenths / 10, tenths % 10);
}

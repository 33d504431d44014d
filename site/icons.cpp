#include "site/icons.h"

#include "foundation/format.h"

// Number, name, glyph.
constexpr IconRow g_icon_table[ICON_COUNT] = {
    {0, "Nil", 0},
    {1, "Menu", 0x22},
    {2, "Unlink", 0x23},
    {3, "Eye", 0x24},
    {4, "DownDir", 0x25},
    {5, "UpDir", 0x26},
    {6, "LeftDir", 0x45},
    {7, "RightDir", 0x46},
    {8, "At", 0x27},
    {9, "Clone", 0x28},
    {10, "Clipboard", 0x29},
    {11, "ListNested", 0x30},
    {12, "Thlist", 0x31},
    {13, "Pencil", 0x32},
    {14, "EllipsisVert", 0x33},
    {15, "Ellipsis", 0x34},
    {16, "CircleEmpty", 0x35},
    {17, "DotCircle", 0x36},
    {18, "Link", 0x37},
    {19, "Attach", 0x38},
    {20, "Brush", 0x39},
    {21, "List", 0x40},
    {22, "Info", 0x41},
    {23, "Attention", 0x42},
    {24, "CancelCircle", 0x43},
    {25, "Colon", 0x44},
    {26, "HelpCircled", 0x47},
    {27, "Calendar", 0x48},
    {28, "CC", 0x49},
    {29, "User", 0x50},
    {30, "Quote", 0x51},
    {31, "Tag", 0x52},
    {32, "Comment", 0x53},
    {33, "Square", 0x21},
    {34, "CheckEmpty", 0x54},
    {35, "Check", 0x55},
    {36, "Bookmark", 0x56},
};

// icon_row indexes the table: each row's number is its place.
static constexpr bool numbers_follow_rows(void) {
  for (u32 i = 0; i < ICON_COUNT; ++i) {
    if (g_icon_table[i].number != i) return false;
  }
  return true;
}
static_assert(numbers_follow_rows(), "an icon row out of its place");

const IconRow *icon_row(u32 number) { return number < ICON_COUNT ? &g_icon_table[number] : 0; }

HtmlNode *icon_element(Arena *arena, u32 number) {
  const IconRow *row = icon_row(number);
  if (!row) return html_nil();
  String name = string_from_literal(row->name);
  if (string_equal(name, S("Nil"))) return html_nil();
  HtmlNode *span = element_new_by_id(arena, TagIdSpan, String{});
  class_add(arena, span, S("icon"));
  class_add(arena, span, string_concat(arena, S("icon-"), name));
  return span;
}

void icon_rules(Arena *arena, StringList *out) {
  list_push(arena, out, S(".icon{font-family:'IconFont';width:1em;height:1em;display:inline-block;text-align:center;}"));
  for (u64 i = 0; i < ICON_COUNT; ++i) {
    const IconRow *row = &g_icon_table[i];
    String name = string_from_literal(row->name);
    String glyph = row->glyph ? string_of(&row->glyph, 1) : String{};
    if (row->glyph == '\'') {
      list_push_format(arena, out, ".icon-%S::before{content:'\\%S';}", name, glyph);
    } else {
      list_push_format(arena, out, ".icon-%S::before{content:'%S';}", name, glyph);
    }
  }
}

// Icons: glyphs of the site's icon font. An icon in a page is an empty span
// with the classes "icon" and "icon-<name>"; the generated stylesheet gives
// each icon class a ::before rule whose content is the glyph. Other modules
// and the metadata key table refer to icons by number (zet/icon_numbers.h).
#pragma once

#include "html/tree.h"
#include "zet/icon_numbers.h"

struct IconRow {
  u32 number;
  StringLiteral name;
  u8 glyph;  // character code in the icon font; 0 for none
};

#define ICON_COUNT 37
extern const IconRow g_icon_table[ICON_COUNT];

// The row of an icon number, or null outside the table.
const IconRow *icon_row(u32 number);
// A span with the classes "icon" and "icon-<name>"; nil for icon 0 ("Nil")
// and for a number outside the table.
HtmlNode *icon_element(Arena *arena, u32 number);
// Appends ".icon{...}" and then one "::before" rule per row, in table order.
void icon_rules(Arena *arena, StringList *out);

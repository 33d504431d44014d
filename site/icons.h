// Icons: glyphs of the site's icon font. An icon in a page is an empty span
// with the classes "icon" and "icon-<name>"; the generated stylesheet gives
// each icon class a ::before rule whose content is the glyph. Other modules
// and the metadata key table refer to icons by number.
#pragma once

#include "html/tree.h"

enum IconNumber : u32 {
  IconNil = 0,
  IconMenu = 1,
  IconUnlink = 2,
  IconEye = 3,
  IconDownDir = 4,
  IconUpDir = 5,
  IconLeftDir = 6,
  IconRightDir = 7,
  IconAt = 8,
  IconClone = 9,
  IconClipboard = 10,
  IconListNested = 11,
  IconThlist = 12,
  IconPencil = 13,
  IconEllipsisVert = 14,
  IconEllipsis = 15,
  IconCircleEmpty = 16,
  IconDotCircle = 17,
  IconLink = 18,
  IconAttach = 19,
  IconBrush = 20,
  IconList = 21,
  IconInfo = 22,
  IconAttention = 23,
  IconCancelCircle = 24,
  IconColon = 25,
  IconHelpCircled = 26,
  IconCalendar = 27,
  IconCC = 28,
  IconUser = 29,
  IconQuote = 30,
  IconTag = 31,
  IconComment = 32,
  IconSquare = 33,
  IconCheckEmpty = 34,
  IconCheck = 35,
  IconBookmark = 36,
};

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

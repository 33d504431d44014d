// What the value of a "key: value" line says beyond its words: the value as
// one text, and the names a category value lists. The page builders and
// the feeds read values through these, so a value means the same on a page
// and in a feed.
#pragma once

#include "zet/nodes.h"

// The value's words joined as the page shows them: each word's text
// ("_" and "__" markers left out), and one blank after each word followed
// by one.
String keyword_value_text(Arena *arena, const DocNode *keyword);

// The names of a category value, cut at ";": a value of one quoted string
// gives the names inside its quotes ("notes;zet"); any other value is read
// the same way from its words as written (notes;zet, notes; zet), quotes of
// quoted words left out. Blanks around a name are kept; empty names are
// dropped.
StringList category_names(Arena *arena, const DocNode *keyword);

// Turns an element tree into HTML text.
#pragma once

#include "html/tree.h"

// Appends the HTML of everything below root (not root itself) to out.
// Elements print their schema name, attributes as written with a space
// after each ("<div class=\"x\" >"), boolean attributes by name alone; void
// elements get no closing tag. Text is written as it is stored.
void html_serialise(Arena *arena, HtmlNode *root, StringList *out);

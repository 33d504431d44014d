// Turns an element tree into HTML text.
#pragma once

#include "html/tree.h"

// Appends the HTML of everything below root (not root itself) to out, as
// pieces to be joined in order: small ones copied into the arena, long texts
// of the tree (a stylesheet, say) referenced where they stand, so the pieces
// are valid as long as the tree's texts are.
// Elements print their schema name, attributes as written with a space
// after each ("<div class=\"x\" >"), boolean attributes by name alone; void
// elements get no closing tag. Text is written as it is stored, except
// inside script and style, whose content is raw text: there each text node
// is written as it was before escaping (its source_text), and a sequence
// that would end the element early is defused ("</script" as "<\/script").
void html_serialise(Arena *arena, HtmlNode *root, StringList *out);
// The same HTML as one text in the arena.
String html_serialise_text(Arena *arena, HtmlNode *root);
// A text as the serialiser writes it alone inside a script (script true) or
// a style element: defused where needed, otherwise the text itself.
String html_raw_text(Arena *arena, String text, bool script);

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
// The same HTML with holes where the given nodes' texts go (text nodes and
// attribute values, written as they would be but for their own text):
// count + 1 texts in the arena, the text before the first hole, between
// two holes and after the last, and for each hole in the order of the
// text, the index of its node. False when a node was not met exactly once.
bool html_serialise_around(Arena *arena, HtmlNode *root, HtmlNode *const *holes, u32 count, String *texts,
                           u32 *order);
// A text as the serialiser writes it alone inside a script (script true) or
// a style element: defused where needed, otherwise the text itself.
String html_raw_text(Arena *arena, String text, bool script);

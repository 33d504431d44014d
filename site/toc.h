// The table of contents, the footnotes below a document, and the toggles.
// A toggle is a checkbox input drawn as an icon, followed by a sibling whose
// class starts with "toggle-content_"; the toggle rules hide that sibling
// until the box is checked, with no script involved.
#pragma once

#include "html/tree.h"
#include "zet/parser.h"

// The table-of-contents element ("toc" div) with one entry per heading
// copy, numbered from the page counter; nil when the document's toc value
// is "none" or it has no headings.
HtmlNode *build_toc(Arena *arena, const ParseResult *document);
// The switch and the table of contents in the top-right region (the switch
// alone when toc is nil). The caller skips it when the toc value is "none".
void place_toc(Arena *arena, HtmlNode *toc, HtmlNode *top_right);
// The "fn_l" block at the end of the body column, one entry per footnote;
// nothing when the document has no footnotes.
void render_footnotes(Arena *arena, const ParseResult *document, HtmlNode *body_column);
// The three stylesheet rules that open and close toggles.
void toggle_rules(Arena *arena, StringList *out);
// Whether a toc value asks for no table of contents ("none", any case).
bool toc_is_none(String toc_value);

// The table of contents and the footnotes below a document. The table
// opens with a toggle: a checkbox drawn as an icon whose sibling the
// stylesheet's toggle rules show only while the box is checked.
#pragma once

#include "site/records.h"

// The table-of-contents element ("toc" div) with one entry per heading
// copy, numbered from the page counter; nil when the document's toc value
// is "none" or it has no headings.
HtmlNode *build_toc(PageContext *context, const ParseResult *document);
// The switch and the table of contents in the top-right region (the switch
// alone when toc is nil). The caller skips it when the toc value is "none".
void place_toc(Arena *arena, HtmlNode *toc, HtmlNode *top_right);
// The "fn_l" block at the end of the body column, one entry per footnote;
// nothing when the document has no footnotes.
void render_footnotes(PageContext *context, const ParseResult *document, HtmlNode *body_column);
// Whether a toc value asks for no table of contents ("none", any case).
bool toc_is_none(String toc_value);

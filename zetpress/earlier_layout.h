// The earlier layout's renderer rules that the shared renderer does not
// make itself. The renderer is run with the earlier naming; these passes
// then turn its elements into the earlier forms: default styles on code and
// contexts, plain paragraphs, context lines named by level, lists and items
// named by class, keyword classes. They find the elements the renderer made
// for document nodes by the ids it gave them and by the nodes' offsets.
#pragma once

#include "html/tree.h"
#include "zet/parser.h"

// The table of contents and the footnote list of the earlier parser,
// detached from the document so that the body renders without them.
struct EarlierLists {
  DocNode *toc;
  DocNode *footnotes;
};
EarlierLists detach_earlier_lists(ParseResult *document);

// A "toc" nav in the container, one entry per heading copy of the list.
HtmlNode *render_earlier_toc(Arena *arena, const ParseResult *document, DocNode *toc, HtmlNode *container);
// A "fn_l" nav in the container holding the footnotes.
HtmlNode *render_earlier_footnotes(Arena *arena, const ParseResult *document, DocNode *footnotes, HtmlNode *container);

// The passes over a rendered subtree, in the order they must run.
void apply_earlier_rules(Arena *arena, const ParseResult *document, HtmlNode *root);

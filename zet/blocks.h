// The block rules: the tokens every context of a kind passes over, what the
// first token of a line makes of it, a line's outline level and its place
// in the tree, quotes, context blocks with the metadata header, and code
// blocks. Each rule that returns a bool says whether it took the current
// token; the parse loop tries them in the global rule order.
#pragma once

#include "zet/machine.h"

// Any context: blanks, comments, pipes and line ends that the context skips.
bool rule_skip(Parser *p);
// Line-start context: the first token of a line decides what the line is.
void rule_line_start(Parser *p);
// Line-kind context: the indentation gives the line its outline level.
bool rule_line_kind(Parser *p);
// Attach context: the line goes under the nearest heading of a lower level.
bool rule_attach(Parser *p);
// Inline context, a line end: the line is done and the next one starts.
bool rule_line_end(Parser *p);
// Quote-marker context: the marker's indentation gives the quote its level.
bool rule_quote_marker(Parser *p);
// Quote-attach context: the quote finds its place among the open lines.
bool rule_quote_attach(Parser *p);
// "``" at the start of a line inside a block closes the block.
bool rule_block_end_at_line_start(Parser *p);
// "``" anywhere closes the quote's block or the open block.
bool rule_block_end_anywhere(Parser *p);
// Block or inline-block context: quotes, code, keywords and text lines.
bool rule_block_line(Parser *p);
// Code context: "```" up to the next unescaped "```".
bool rule_code(Parser *p);

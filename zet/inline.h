// Running text: the rules of the inline context and of the contexts that
// running text opens (reference, string-word, inline-block, tag). Each rule
// returns whether it took the current token; the parse loop tries them in
// the global rule order.
#pragma once

#include "zet/machine.h"

// Reference or string-word context: "[*N" footnotes, "[#N" internal links.
bool rule_reference_check(Parser *p);
// Inline context, unescaped "~{": an embedded tag block.
void rule_tag_open(Parser *p);
// Tag context: the tag text up to "}~".
bool rule_tag_block(Parser *p);
// Inline context, unescaped backtick: inline code.
void rule_inline_code(Parser *p);
// Inline context, unescaped "[": a check box, else a reference.
void rule_checkbox_or_reference(Parser *p);
// Inline context, unescaped "``": opens or closes an inline context block.
bool rule_inline_context_block(Parser *p);
// Inline context: a pipe or "``" that ends a value, a block part or a cell.
bool rule_value_end(Parser *p);
// Inline context, ")": the end of a link's or reference's description.
bool rule_description_end(Parser *p);
// Inline context: one token of running text becomes a Word.
bool rule_word(Parser *p);
// String-word context: a quoted word that may be a link.
bool rule_link(Parser *p);

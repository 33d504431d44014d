#include "site/toc.h"

#include "foundation/format.h"

static constexpr StringLiteral k_toggle_rules[] = {
    "[class*=\"toggle-content_\"]{padding:0 1.2em;margin:0;display:none !important;background-color:#f9f9f9;border:1px solid #ddd;border-radius:5px;display:inline-block;}",
    "input[type=\"checkbox\"]:checked~[class*=\"toggle-content_\"]{display:flex !important;flex-direction:column;}",
    "input[type=\"checkbox\"]:checked~[class*=\"toggle-content_i\"]{display:inline-block !important;}",
};

void toggle_rules(Arena *arena, StringList *out) {
  for (StringLiteral rule : k_toggle_rules) list_push(arena, out, string_from_literal(rule));
}

bool toc_is_none(String toc_value) { return string_match(toc_value, S("none"), MatchCaseInsensitive); }

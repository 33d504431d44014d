// Shared helpers of the HTML tests: a scratch arena per test, serialising a
// tree to a std::string, parsing tag text quietly, listing messages.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/format.h"
#include "html/serialise.h"
#include "html/tag_text.h"
#include "tests/support/test_support.h"

struct HtmlScratch {
  ArenaMark mark = scratch_begin();
  ~HtmlScratch() { scratch_end(mark); }
  Arena *arena() { return mark.arena; }
};

inline std::string serialised(Arena *arena, HtmlNode *root) {
  StringList out = {};
  html_serialise(arena, root, &out);
  return std_of(string_join(arena, &out, 0));
}

// A root holding the given element, as the tag parser would give it.
inline HtmlNode *root_with(Arena *arena, HtmlNode *element) {
  HtmlNode *root = html_node_new(arena, HtmlKindRoot, 0, String{}, String{}, 0);
  html_append(root, element);
  return root;
}

inline TagParseResult parse_quietly(Arena *arena, const std::string &text, u32 mode = 0) {
  String copy = string_copy(arena, str_of(text));
  return parse_tag_text(arena, S("t.html"), copy, mode | TagParseQuiet);
}

// The messages of a result, one per line.
inline std::string messages(const TagParseResult &result) {
  std::string out;
  for (Diagnostic *d = result.diagnostics.first; d; d = d->next) out += std_of(d->message) + "\n";
  return out;
}

/*
 * Turns the child words of a keyword node back into text, and a category value into its list of
 * names. Both readings go through value_text, except that a lone quoted word is read directly.
 */
#include "zet/metadata_values.h"

#include "foundation/format.h"

// The "_" and "__" markers mark text up; the page does not show them.
static constexpr u64 k_marker_flags =
    DocFlag::StrongOpen | DocFlag::StrongClose | DocFlag::EmphasisOpen | DocFlag::EmphasisClose;

static String value_text(Arena *arena, const DocNode *keyword, bool without_quotes) {
  // The scratch arena must not be the caller's: scratch_end would then release the joined text
  // along with the pieces.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  for (DocNode *word = keyword->first_child; !node_is_nil(word); word = word->next) {
    if (word->kind != DocKind::Word || (word->flags & k_marker_flags)) continue;
    bool quoted = without_quotes && (word->flags & DocFlag::Quoted);
    list_push(scratch.arena, &pieces, quoted ? strip_quotes(word->text) : word->text);
    if (word->flags & DocFlag::SpaceAfter) list_push(scratch.arena, &pieces, S(" "));
  }
  String text = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return text;
}

String keyword_value_text(Arena *arena, const DocNode *keyword) { return value_text(arena, keyword, false); }

StringList category_names(Arena *arena, const DocNode *keyword) {
  const DocNode *first = keyword->first_child;
  // A keyword without a value has the NIL node here; its kind 0 fails the test, and value_text
  // then finds no words to join.
  bool one_quoted_word = first->kind == DocKind::Word && (first->flags & DocFlag::Quoted) && node_is_nil(first->next);
  // The text of a quoted word begins with its quote.
  String text = one_quoted_word ? strip_quotes(string_skip(first->text, 1)) : value_text(arena, keyword, true);
  return string_split_by(arena, text, S(";"), 0);
}

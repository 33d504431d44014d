/*
 * Lexes into a scratch arena and parses into the caller's arena, then lets the optional checks
 * work on that one result before its diagnostics are printed.
 */
#include "html/tag_text.h"

#include "html/validate.h"

TagParseResult parse_tag_text(Arena *arena, String path, String source, u32 mode) {
  TagParseResult result = {};
  result.root = html_nil();
  result.well_formed = true;  // nothing to lose
  if (source.size == 0) return result;
  // The result outlives scratch_end and the tokens do not, so the scratch arena must not be the
  // caller's.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  TagTokenArray tokens = lex_tag_text(scratch.arena, source);
  result = parse_tag_tokens(arena, path, source, tokens);
  scratch_end(scratch);
  // Set after parsing, because the assignment above replaces the whole result.
  result.check_mask = mode & (TagCheckUnknownTags | TagCheckUnknownAttributes | TagCheckParents);
  if (mode & TagParseCheckStructure) check_tag_structure(arena, &result);
  if (mode & TagParseCollectLinks) collect_tag_links(arena, &result);
  if (!(mode & TagParseQuiet)) {
    // The lexer reports nothing, so the parser's list is the merged list.
    if (result.diagnostics.max_level <= DiagnosticError) result.ok = true;
    u32 style = (mode & TagParseOneLine) ? DiagnosticOneLine : DiagnosticThreeLines;
    diag_print(style, path, source, &result.diagnostics);
  }
  return result;
}

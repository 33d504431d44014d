// The parse loop: every step tries the rules of the top context in one
// global order, taken from the stages: block rules (zet/blocks.h), running
// text (zet/inline.h), lists and tables (zet/lists.h); a strict parse ends
// with the checks of zet/mistakes.h.
#include "zet/parser.h"

#include "zet/blocks.h"
#include "zet/inline.h"
#include "zet/lists.h"
#include "zet/machine.h"
#include "zet/mistakes.h"

// Tries the rules of the top context in the global order; the last resort
// reports the token as unexpected.
static void parse_step(Parser *p) {
  u32 x = p->top->kind;
  Token t = current_token(p);
  // Running text is most of a document: in an inline context no rule before
  // the word rule takes an identifier, and none before the blank skip takes
  // a blank, so those two go there at once.
  if (x == ContextInline && t.kind == Tok::Identifier) {
    rule_word(p);
    return;
  }
  if (x == ContextInline && t.kind == Tok::Space) {
    consume(p);
    return;
  }
  // The document context takes no token itself: a line start on the root
  // takes over whenever everything above it was popped.
  if (at_document_context(p)) push_context(p, ContextLineStart, p->root);
  if (rule_skip(p)) return;
  x = p->top->kind;
  if ((x == ContextReference || x == ContextStringWord) && rule_reference_check(p)) return;
  if (x == ContextInline && is_unescaped(t, Tok::TagOpen)) return rule_tag_open(p);
  if (x == ContextInline && is_unescaped(t, Tok::Backtick)) return rule_inline_code(p);
  if (x == ContextInline && is_unescaped(t, Tok::OpenBracket)) return rule_checkbox_or_reference(p);
  if (rule_inline_list_end(p)) return;
  if (x == ContextList) return rule_list(p);
  if (rule_inline_list_start(p)) return;
  if (rule_block_end_at_line_start(p) || rule_block_end_anywhere(p)) return;
  bool taken = false;
  switch (x) {
    case ContextLineStart: rule_line_start(p); return;
    case ContextInline:
      taken = rule_inline_context_block(p) || rule_value_end(p) || rule_line_end(p) || rule_description_end(p) ||
              rule_word(p);
      break;
    case ContextQuoteMarker: taken = rule_quote_marker(p); break;
    case ContextQuoteAttach: taken = rule_quote_attach(p); break;
    case ContextLineKind: taken = rule_line_kind(p); break;
    case ContextAttach: taken = rule_attach(p); break;
    case ContextBlockKind:
    case ContextInlineBlock: taken = rule_block_line(p); break;
    case ContextTableStart: taken = rule_table_start(p); break;
    case ContextTableHeader:
    case ContextTableBody: taken = rule_row_separator(p) || rule_cell_pipe(p); break;
    case ContextTag: taken = rule_tag_block(p); break;
    case ContextCode: taken = rule_code(p); break;
    case ContextItem: taken = rule_item_marker(p); break;
    case ContextStringWord: taken = rule_link(p); break;
    default: break;
  }
  if (!taken) rule_unexpected(p);
}

// A rule that leaves the token in place must change the stack, and the
// stack is finite; a run of steps longer than that is a fault of the rules.
// It is cut short by reporting the token, so the parse always ends.
static void parse_tokens(Parser *p) {
  u64 stalled = 0;
  while (p->index < p->count) {
    u64 before = p->index;
    parse_step(p);
    p->result.work.steps += 1;
    if (p->index != before) {
      stalled = 0;
    } else if (++stalled > 2 * p->depth + 64) {
#ifdef ZET_TRAP_PARSER_STALLS
      __builtin_trap();
#endif
      rule_unexpected(p);
      stalled = 0;
    }
  }
}

// The table of contents and the footnote list as nodes of the document: one
// of each, holding the heading copies and the footnotes, after the rest.
static void add_toc_and_footnote_lists(Parser *p) {
  Token end = token_at(p, p->count);
  p->result.toc_node = make_node(p, DocKind::TOC, 0, end);
  for (DocNodeRef *ref = p->result.headings.first; ref; ref = ref->next) node_append(p->result.toc_node, ref->node);
  p->result.footnote_list = make_node(p, DocKind::FootnoteList, 0, end);
  for (DocNodeRef *ref = p->result.footnotes.first; ref; ref = ref->next) {
    node_append(p->result.footnote_list, ref->node);
  }
  node_append(p->root, p->result.toc_node);
  node_append(p->root, p->result.footnote_list);
}

ParseResult parse_document(Arena *arena, String source, TokenArray tokens, const ParseOptions *options) {
  static const ParseOptions no_options = {};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  ASSERT(scratch.arena);
  Parser parser = {};
  Parser *p = &parser;
  p->arena = arena;
  p->scratch = scratch.arena;
  p->source = source;
  p->tokens = tokens.tokens;
  p->count = tokens.count;
  p->options = options ? options : &no_options;
  p->open_block = p->quote_block = p->open_quote = p->title = NIL_NODE;
  p->result.toc_node = p->result.footnote_list = NIL_NODE;
  p->root = node_new(arena, DocKind::File, 0, source, source, 0);
  push_context(p, ContextDocumentKind, p->root);
  push_context(p, ContextLineStart, p->root);

  parse_tokens(p);

  if (p->options->warn_mistakes) report_mistakes(p);
  if (p->options->add_toc_and_footnote_lists) add_toc_and_footnote_lists(p);
  ParseResult result = p->result;
  result.root = p->root;
  result.title = p->title;
  scratch_end(scratch);
  return result;
}

ParseResult parse_document_text(Arena *arena, String source, const ParseOptions *options) {
  if (source.size == 0) return ParseResult{};
  TokenArray tokens = lex_document(arena, source);
  ParseResult result = parse_document(arena, source, tokens, options);
  result.ok = result.diagnostics.max_level <= DiagnosticError;
  return result;
}

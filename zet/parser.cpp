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

// ---- The header alone ----

static bool is_key_start(u8 c) { return char_is_letter(c) || c == '_'; }

static bool is_key_byte(u8 c) { return char_is_letter(c) || char_is_digit(c) || c == '_' || c == '-'; }

// Bytes that open something a parse may look past the end of its line for
// (code, contexts, references, markers, embedded tags, tables, quotes).
static bool is_plain_value_byte(u8 c) {
  switch (c) {
    case '`': case '[': case ']': case '_': case '*': case '~': case '<': case '>': case '|': case '{': case '}':
    case '\\': case '\r':
      return false;
    default: return true;
  }
}

static bool is_blank_byte(u8 c) { return c == ' ' || c == '\t'; }

// A header line "key: value" whose value holds only plain bytes, its quotes
// in pairs (so that no quoted text runs on past the line).
static bool is_plain_key_line(String line) {
  if (line.size == 0 || !is_key_start(line.data[0])) return false;
  u64 i = 1;
  while (i < line.size && is_key_byte(line.data[i])) ++i;
  while (i < line.size && is_blank_byte(line.data[i])) ++i;
  if (i == line.size || line.data[i] != ':') return false;
  u64 double_quotes = 0, single_quotes = 0;
  for (++i; i < line.size; ++i) {
    u8 c = line.data[i];
    if (!is_plain_value_byte(c)) return false;
    double_quotes += c == '"';
    single_quotes += c == '\'';
  }
  return double_quotes % 2 == 0 && single_quotes % 2 == 0;
}

// Whether the text holds one of the keys the first look reads (title,
// status, output_path, in any letter case) with a colon after it, blanks
// between; such a key in a later block would count.
static bool names_a_first_look_key(String text) {
  static const String keys[] = {S("title"), S("status"), S("output_path")};
  for (u64 colon = 0; colon < text.size; ++colon) {
    const u8 *found = (const u8 *)memchr(text.data + colon, ':', text.size - colon);
    if (!found) return false;
    colon = (u64)(found - text.data);
    u64 end = colon;
    while (end > 0 && is_blank_byte(text.data[end - 1])) --end;
    for (const String &key : keys) {
      if (end < key.size) continue;
      if (string_match(substring(text, IndexRange{end - key.size, end}), key, MatchCaseInsensitive)) return true;
    }
  }
  return false;
}

// The size of the header a document opens with, through its closing line,
// when it is made of plain key lines; 0 otherwise.
static u64 plain_header_size(String source) {
  if (!string_starts_with(source, S("``\n"))) return 0;
  u64 line_start = 3;
  while (line_start < source.size) {
    u64 line_end = line_start;
    while (line_end < source.size && source.data[line_end] != '\n') ++line_end;
    String line = substring(source, IndexRange{line_start, line_end});
    if (string_equal(line, S("``"))) return MIN(line_end + 1, source.size);
    if (!is_plain_key_line(line)) return 0;
    line_start = line_end + 1;
  }
  return 0;
}

ParseResult parse_document_header(Arena *arena, String source, const ParseOptions *options) {
  u64 header = plain_header_size(source);
  if (header == 0 || names_a_first_look_key(string_skip(source, header))) {
    return parse_document_text(arena, source, options);
  }
  return parse_document_text(arena, string_prefix(source, header), options);
}

// The parse machine shared by the stages of the parser (block rules,
// running text, lists and tables): the stack of parse contexts, the parser
// state, and the token helpers the rules are written with. The stages
// include this; only the parse loop (zet/parser.cpp) includes the stages.
// Internal to the parser; users include zet/parser.h.
//
// Every rule sees the current token T (tokens[index]) and the top context X.
// A rule either consumes T (index moves on) or leaves it for the next step,
// usually after changing the stack. Tokens outside the array read as a
// "none" token of kind 0 and width 0, so no rule reads past either end.
//
// Linear time: the current index never moves back, so every look-ahead that
// could run far (the end of a line, the next colon, the column of a pipe) is
// answered from a cursor or cache that only moves forward too.
#pragma once

#include "zet/lexer.h"
#include "zet/parse_result.h"

enum ContextKind : u32 {
  ContextDocumentKind = 0,  // the bottom; node = the root
  ContextLineStart,
  ContextInline,
  ContextLineKind,
  ContextAttach,
  ContextQuoteMarker,
  ContextQuoteAttach,
  ContextQuote,
  ContextBlockKind,
  ContextInlineBlock,
  ContextCode,
  ContextTag,
  ContextReference,
  ContextStringWord,
  ContextList,
  ContextItem,
  ContextTableStart,
  ContextColumn,
  ContextTableHeader,
  ContextTableBody,
};

struct ParseContext {
  ParseContext *prev;
  u32 kind;
  DocNode *node;
  u64 list_flags;    // list context: flags a new List receives
  u64 column;        // table contexts: character column of the group's pipe
  u64 cell_index;    // table contexts: index of the next cell in the row
  DocNode *cell_at;  // table contexts: the header cell of index cell_index - 1
  ParseContext *column_source;  // table contexts: the topmost column context of this column
};

// A forward-only search: the answer found from `from` stays the answer for
// any later start up to `found`.
struct SearchCache {
  u64 from;
  u64 found;
  bool valid;
};

// The answers of node_find_heading for the lines of one context block, by
// wanted level, kept up to date as headings are appended (see zet/blocks.cpp).
#define HEADING_LEVELS 256
struct HeadingCache {
  DocNode *block;
  u64 generation;                  // entries of another generation are unknown
  DocNode *first[HEADING_LEVELS];  // the first heading of the level in pre-order
  DocNode *last[HEADING_LEVELS];   // the last heading of the level among first's siblings
  u64 stamp[HEADING_LEVELS];
  u8 state[HEADING_LEVELS];        // HeadingFound or HeadingNone when the stamp is current
};

struct Parser {
  Arena *arena;    // nodes, lists and messages of the result
  Arena *scratch;  // context records
  String source;
  const Token *tokens;
  u64 count;
  u64 index;
  const ParseOptions *options;

  ParseContext *top;
  ParseContext *free_contexts;
  u64 depth;

  DocNode *root;
  DocNode *open_block;
  DocNode *quote_block;
  DocNode *open_quote;
  DocNode *title;
  DocNode *last_word;  // the word running text appended last
  ParseResult result;
  DocNode *node_pool;
  u64 node_pool_left;
  HeadingCache *heading_cache;  // in the scratch arena, made on first use

  // Forward cursors for line starts and character columns.
  u64 line_scan_index;  // tokens before this index have been scanned
  u64 line_start;       // byte offset where the line of line_scan_index starts
  u64 column_offset;    // character columns: counted up to this byte offset
  u64 column_line_start;
  u64 column_chars;

  // With warn_mistakes, in the scratch arena: what the checks at the end of
  // the parse look at besides the result (zet/mistakes.h).
  DocNodeList references;      // footnote references and internal link references
  DocNodeList checked_values;  // keywords whose values are checked: dates, output paths

  SearchCache colon;           // next ':' byte
  SearchCache double_backtick; // next "``" bytes
  SearchCache newline;         // next Newline token (token index)
  SearchCache close_or_word;   // next CloseBracket or Identifier token (token index)
};

// Token access. ----------------------------------------------------------------
inline Token token_at(const Parser *p, u64 i) {
  if (i < p->count) return p->tokens[i];
  u64 end = p->source.size;
  return Token{end, end, 0};
}
inline Token current_token(const Parser *p) { return token_at(p, p->index); }
inline Token next_token(const Parser *p) { return token_at(p, p->index + 1); }
inline Token previous_token(const Parser *p) {
  return p->index == 0 ? Token{0, 0, 0} : token_at(p, p->index - 1);
}
inline String text_of(const Parser *p, Token t) { return token_text(p->source, t); }
inline bool is_kind(Token t, u32 kind) { return (t.kind & kind) != 0; }
inline bool is_unescaped(Token t, u32 kind) { return (t.kind & kind) != 0 && (t.kind & Tok::Escaped) == 0; }
inline bool has_text(const Parser *p, Token t, String text) { return string_equal(text_of(p, t), text); }
inline bool is_punct(const Parser *p, Token t, u8 c) {
  return (t.kind & Tok::Punct) && t.end - t.start == 1 && p->source.data[t.start] == c;
}
inline bool is_symbol(const Parser *p, Token t, String text) { return (t.kind & Tok::Symbol) && has_text(p, t, text); }
inline bool is_quote_marker(const Parser *p, Token t) { return is_symbol(p, t, S(">")) || is_symbol(p, t, S("<")); }
// A word or number followed by ".", or "." itself: a list line.
inline bool starts_list_line(const Parser *p) {
  Token t = current_token(p);
  if (is_unescaped(t, Tok::Identifier | Tok::Number) && is_punct(p, next_token(p), '.')) return true;
  return is_punct(p, t, '.');
}
inline void consume(Parser *p) { p->index += 1; }
// Index of the first token at or after i that is not Space.
u64 skip_spaces_from(const Parser *p, u64 i);
// The width of a Space token before the current one, else 0, as a u8 field
// holds it (wider runs count as 255).
u8 indent_before(const Parser *p);
inline u8 saturate_u8(u64 value) { return value > 255 ? 255 : (u8)value; }

// Flags a node takes from the token that made it.
inline u64 flags_from_token(Token t) {
  u64 flags = 0;
  if (t.kind & Tok::Space) flags |= DocFlag::SpaceAfter;
  if (t.kind & Tok::Number) flags |= DocFlag::Numeric;
  if (t.kind & Tok::StringLiteral) flags |= DocFlag::Quoted;
  if (t.kind & Tok::Punct) flags |= DocFlag::Punctuation;
  if (t.kind & Tok::DoubleQuote) flags |= DocFlag::DoubleQuoted;
  if (t.kind & Tok::SingleQuote) flags |= DocFlag::SingleQuoted;
  return flags;
}

// Nodes. ------------------------------------------------------------------------
// The parser takes its nodes from the result arena in batches.
DocNode *refill_node_pool(Parser *p);
inline DocNode *pool_node(Parser *p) {
  p->result.work.nodes += 1;
  if (p->node_pool_left == 0) return refill_node_pool(p);
  p->node_pool_left -= 1;
  return p->node_pool++;
}
inline DocNode *make_node(Parser *p, u32 kind, u64 flags, Token t) {
  DocNode *node = pool_node(p);
  node_init(node, kind, flags, String{}, String{}, t.start);
  return node;
}
inline DocNode *make_text_node(Parser *p, u32 kind, u64 flags, Token t) {
  DocNode *node = pool_node(p);
  String text = token_text(p->source, t);
  node_init(node, kind, flags, text, text, t.start);
  return node;
}
// Flag changes never write the read-only NIL node.
inline void add_flags(DocNode *node, u64 flags) {
  if (!node_is_nil(node)) node->flags |= flags;
}
inline void remove_flags(DocNode *node, u64 flags) {
  if (!node_is_nil(node)) node->flags &= ~flags;
}

// Context stack. ----------------------------------------------------------------
ParseContext *push_context(Parser *p, u32 kind, DocNode *node);
// Pops the top context; the document context is never popped.
void pop_context(Parser *p);
inline bool at_document_context(const Parser *p) { return p->top->kind == ContextDocumentKind; }
inline ParseContext *below(const ParseContext *c) { return c->prev; }

// Positions. --------------------------------------------------------------------
// Byte offset where the line of token i starts (after the last Newline token).
u64 line_start_of(Parser *p, u64 i);
// Total width in bytes of the tokens of this line before the current token.
inline u64 line_width_before(Parser *p) { return current_token(p).start - line_start_of(p, p->index); }
// Character column of token i in its line, counted from 1 (UTF-8
// continuation bytes do not count).
u64 character_column(Parser *p, u64 i);
// Token index of the next Newline token at or after i (count when none).
u64 next_newline_index(Parser *p, u64 i);
// Byte offsets of the next ':' and the next "``" at or after offset
// (source size when none).
u64 next_colon_offset(Parser *p, u64 offset);
u64 next_double_backtick_offset(Parser *p, u64 offset);
// Token index of the next CloseBracket or Identifier at or after i.
u64 next_close_or_word_index(Parser *p, u64 i);

// The rule of last resort: reports T as unexpected and consumes it.
void rule_unexpected(Parser *p);

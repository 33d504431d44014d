// The block rules: skip rules, line starts, outline levels and attachment,
// quotes, context blocks with the metadata header, and code blocks.
#include "zet/blocks.h"

#include "foundation/format.h"
#include "foundation/nearest_name.h"
#include "zet/metadata_keys.h"

// ===========================================================================
// Skip rules: tokens that every context of a kind passes over
// ===========================================================================

bool rule_skip(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  u32 k = x->kind;
  // 1. A line end outside running text; a header cell's line ends with it.
  if (k != ContextInline && is_kind(t, Tok::Newline)) {
    if (x->node->kind == DocKind::TableHeaderColumn) pop_context(p);
    consume(p);
    return true;
  }
  // 2. Blanks between the parts of an inline context block.
  if (k == ContextInlineBlock && is_kind(t, Tok::Space)) return consume(p), true;
  // 3. Pipes in a quote and in the context right on it.
  bool on_quote = k == ContextQuote || (below(x) && below(x)->kind == ContextQuote);
  if (on_quote && is_kind(t, Tok::Pipe)) return consume(p), true;
  // 4. Part separators of an inline context block.
  if (k == ContextInlineBlock && is_unescaped(t, Tok::Pipe)) return consume(p), true;
  // 5. Blanks inside a context block.
  if (k == ContextBlockKind && is_kind(t, Tok::Space)) return consume(p), true;
  // 6. Blanks at a line start and between words.
  if ((k == ContextLineStart || k == ContextInline) && is_kind(t, Tok::Space)) return consume(p), true;
  // 7. A backslash in running text is dropped; the next token is escaped.
  if (k == ContextInline && is_kind(t, Tok::Backslash)) return consume(p), true;
  // 8. A comment inside an inline context block runs to the next part.
  if (k == ContextInlineBlock && is_kind(t, Tok::Comment)) {
    while (p->index < p->count) {
      Token c = current_token(p);
      consume(p);
      if (is_kind(c, Tok::Escaped | Tok::DoubleBacktick | Tok::Pipe)) break;
    }
    return true;
  }
  // 9. A comment at a line start or in a block runs to the line end.
  if ((k == ContextLineStart || k == ContextBlockKind) && is_kind(t, Tok::Comment)) {
    p->index = MIN(next_newline_index(p, p->index) + 1, p->count);
    return true;
  }
  // 10. A blank and a comment before a line is attached.
  if (k == ContextAttach && is_kind(t, Tok::Space) && is_kind(next_token(p), Tok::Comment)) {
    p->index = MIN(p->index + 3, p->count);
    return true;
  }
  // 11. Blanks before list markers.
  if (k == ContextList && is_kind(t, Tok::Space)) return consume(p), true;
  // 12. Blanks between table cells.
  if ((k == ContextTableHeader || k == ContextTableBody) && is_kind(t, Tok::Space)) return consume(p), true;
  return false;
}

// ===========================================================================
// Quotes
// ===========================================================================

// Whether a quote line first closes the context it starts in: yes unless
// that context holds the document, a quote, or a node of a kind that holds
// no lines.
static bool quote_line_closes(u32 kind) {
  switch (kind) {
    case 0:  // NIL
    case DocKind::File:
    case DocKind::Quote:
    case DocKind::Desc:
    case DocKind::Checkbox:
    case DocKind::Prefix:
    case DocKind::FootnoteList:
    case DocKind::InternalLink: return false;
    default: return true;
  }
}

// Line-start rule 4: ">" or "<" starts a quote line.
static void rule_quote_line(Parser *p) {
  Token t = current_token(p);
  if (quote_line_closes(p->top->node->kind)) pop_context(p);
  DocNode *quote = make_node(p, DocKind::Quote, flags_from_token(t), t);
  push_context(p, ContextQuoteMarker, quote);
}

// The marker's indentation gives the quote its level.
bool rule_quote_marker(Parser *p) {
  if (!is_quote_marker(p, current_token(p))) return false;
  DocNode *quote = p->top->node;
  pop_context(p);
  DocNode *container = p->top->node;
  quote->indent = indent_before(p);
  quote->level = (u8)((quote->indent & ~1u) / 2);
  if (node_is_nil(p->open_quote)) {
    quote->level = (container->flags & DocFlag::ContextBlock) ? 0 : container->level;
  } else if (container->indent < quote->indent) {
    quote->level = saturate_u8((u64)container->level + 1);
  } else if (quote->indent == container->indent) {
    quote->level = container->level;
  }
  if (!node_is_nil(p->open_quote)) p->open_quote->sub_level = MAX(p->open_quote->sub_level, quote->level);
  push_context(p, ContextQuoteAttach, quote);
  return true;
}

// The quote finds its place among the open lines or quotes.
bool rule_quote_attach(Parser *p) {
  DocNode *quote = p->top->node;
  pop_context(p);
  if (node_is_nil(p->open_quote)) {
    for (;;) {
      DocNode *top = p->top->node;
      bool line = top->kind == DocKind::Paragraph || top->kind == DocKind::Heading;
      if (at_document_context(p) || top->kind == DocKind::File || !line || top->level < quote->level) break;
      pop_context(p);
    }
    p->open_quote = quote;
  } else {
    while (!at_document_context(p) && p->top->node->level >= quote->level) pop_context(p);
  }
  node_append(p->top->node, quote);
  push_context(p, ContextQuote, quote);
  consume(p);
  if (is_kind(current_token(p), Tok::Space)) consume(p);
  push_context(p, ContextLineStart, quote);
  return true;
}

// Line-start rule 8 in a quote: a deeper line goes on, any other ends it.
static void rule_quote_continuation(Parser *p) {
  Token t = current_token(p);
  DocNode *quote = p->top->node;
  if (p->open_quote->indent < line_width_before(p)) {
    DocNode *paragraph = make_node(p, DocKind::Paragraph, 0, t);
    node_append(quote, paragraph);
    push_context(p, ContextInline, paragraph);
    return;
  }
  u8 level = p->open_quote->level;
  while (!at_document_context(p) && !(p->top->kind == ContextQuote && p->top->node->level == level)) pop_context(p);
  pop_context(p);
  p->open_quote = NIL_NODE;
}

// ===========================================================================
// Context blocks and the metadata header
// ===========================================================================

// Line-start rule 6: "``" opens a context block; at the top of the document
// it is the metadata header. A document has one header: a later block that
// also lands on the root (after a quote, whose end leaves the lines at the
// top) is an ordinary context, or the page would get a second panel.
static void rule_block_open(Parser *p) {
  Token t = current_token(p);
  pop_context(p);
  DocNode *block = make_node(p, DocKind::Context, flags_from_token(t) | DocFlag::ContextBlock, t);
  // A line break counts one byte wide, so CR LF and LF files read alike.
  Token before = previous_token(p);
  block->indent = is_kind(before, Tok::Newline) ? 1 : saturate_u8(token_width(before));
  if (p->top->node->kind == DocKind::File && node_is_nil(p->result.document_context)) {
    block->kind = DocKind::ContextDocument;
    p->result.document_context = block;
  }
  node_append(p->top->node, block);
  bool in_quote = p->top->kind == ContextQuote;
  push_context(p, ContextBlockKind, block);
  if (in_quote) {
    p->quote_block = block;
  } else {
    p->open_block = block;
  }
  consume(p);
}

static void forget_block_headings(Parser *p);

// "``" at the start of a line inside a block closes it.
bool rule_block_end_at_line_start(Parser *p) {
  Token t = current_token(p);
  if (p->top->kind != ContextLineStart || !(p->top->node->flags & DocFlag::ContextBlock)) return false;
  if (!is_unescaped(t, Tok::DoubleBacktick)) return false;
  pop_context(p);
  pop_context(p);
  forget_block_headings(p);
  p->open_block = NIL_NODE;
  consume(p);
  return true;
}

static void close_block(Parser *p, DocNode **which) {
  DocNode *block = *which;
  forget_block_headings(p);
  while (!at_document_context(p) && p->top->node != block) pop_context(p);
  pop_context(p);
  *which = NIL_NODE;
  push_context(p, ContextLineStart, p->top->node);
  consume(p);
}

// "``" anywhere closes the quote's block, or the open block when it stands
// no deeper than the block's opening marker.
bool rule_block_end_anywhere(Parser *p) {
  Token t = current_token(p);
  if (!is_kind(t, Tok::DoubleBacktick)) return false;
  if (node_is_nil(p->open_block) && node_is_nil(p->quote_block)) return false;
  if (p->top->node->kind == DocKind::Context && !node_is_nil(p->quote_block)) {
    close_block(p, &p->quote_block);
    return true;
  }
  if (!node_is_nil(p->open_block) && p->open_block->indent >= line_width_before(p)) {
    close_block(p, &p->open_block);
    return true;
  }
  return false;
}

// The key of a "key: value" line: the text before the first colon, when that
// colon comes before the line end and before any "``"; empty otherwise.
static String key_text_of_line(Parser *p, Token t) {
  u64 colon = next_colon_offset(p, t.start);
  u64 line_end = token_at(p, next_newline_index(p, p->index)).start;
  u64 block_end = next_double_backtick_offset(p, t.start);
  if (colon >= MIN(line_end, block_end)) return String{};
  return trim_trailing(substring(p->source, IndexRange{t.start, colon}));
}

// Text before a colon that is written like a key: one word of letters,
// digits, "_" and "-" that starts with a letter or "_".
static bool looks_like_key(String text) {
  if (text.size == 0 || !(char_is_letter(text.data[0]) || text.data[0] == '_')) return false;
  for (u64 i = 0; i < text.size; ++i) {
    u8 c = text.data[i];
    if (!char_is_letter(c) && !char_is_digit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

// A strict parse reports a header line written like a key that no key
// matches, with the key it was probably meant to be.
static void warn_unknown_key(Parser *p, Token t, String key) {
  if (!p->options->warn_mistakes || p->top->node != p->result.document_context || !looks_like_key(key)) return;
  String nearest = metadata_key_nearest(key, !p->options->ignore_toc_key);
  String message = nearest.size ? string_format(p->arena, "Unknown header key \"%S\", did you mean %S?", key, nearest)
                                 : string_format(p->arena, "Unknown header key \"%S\".", key);
  diag_add(p->arena, &p->result.diagnostics, p->top->node, t.start, DiagnosticWarning, message);
}

static const MetadataKey *key_of_line(Parser *p, Token t) {
  String key = key_text_of_line(p, t);
  if (key.size == 0) return 0;
  const MetadataKey *found = metadata_key_find(key, !p->options->ignore_toc_key);
  if (!found) warn_unknown_key(p, t, key);
  return found;
}

// The value of the status and toc keys: the first token after the colon
// that is not a blank, so "status:draft" reads as "status: draft".
static String key_value_word(Parser *p) {
  Token value = token_at(p, skip_spaces_from(p, p->index));
  if (value.kind == 0 || is_kind(value, Tok::Newline)) return String{};
  return text_of(p, value);
}

// A "key: value" line of a block: the keyword node holds the value's words.
static void rule_keyword(Parser *p, const MetadataKey *key) {
  Token t = current_token(p);
  String name = string_from_literal(key->key);
  DocNode *keyword = node_new(p->arena, DocKind::ReservedContextKeyword, flags_from_token(t), name, name, t.start);
  keyword->key_entry = PUSH_STRUCT(p->arena, MetadataKey);
  *keyword->key_entry = *key;
  node_append(p->top->node, keyword);
  while (p->index < p->count && !is_kind(current_token(p), Tok::Punct)) consume(p);
  if (p->index < p->count) consume(p);
  bool checked = key->number == KeyOutputPath || key->group == MetadataGroupDate;
  if (checked && p->options->warn_mistakes) node_list_push(p->scratch, &p->checked_values, keyword);
  if (node_is_nil(p->title) && key->number == KeyTitle) {
    p->title = keyword;
  } else if (key->number == KeyStatus) {
    p->result.status = key_value_word(p);
  } else if (key->number == KeyToc) {
    p->result.toc = key_value_word(p);
  }
  push_context(p, ContextInline, keyword);
}

// Lines inside a block: quotes, code, keywords, and text lines.
bool rule_block_line(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  bool block = x->kind == ContextBlockKind;
  if (block && is_quote_marker(p, t)) {
    push_context(p, ContextLineStart, x->node);
    return true;
  }
  if (block && is_unescaped(t, Tok::TripleBacktick)) {
    push_context(p, ContextCode, x->node);
    return true;
  }
  bool text = is_kind(t, Tok::Identifier | Tok::StringLiteral | Tok::Number) || is_symbol(p, t, S("_")) ||
              is_symbol(p, t, S("__"));
  if (!text) return false;
  const MetadataKey *key = is_kind(t, Tok::StringLiteral) ? 0 : key_of_line(p, t);
  if (key) {
    rule_keyword(p, key);
  } else if (below(x)->kind == ContextQuote) {
    push_context(p, ContextInline, x->node->parent);
  } else if (block && !is_kind(t, Tok::Number | Tok::StringLiteral)) {
    DocNode *line = make_node(p, DocKind::Main, DocFlag::InContext, t);
    push_context(p, ContextLineKind, line);
  } else if (block) {
    push_context(p, ContextInline, x->node);
  } else {
    DocNode *paragraph = make_node(p, DocKind::Paragraph, DocFlag::InContext, t);
    node_append(x->node, paragraph);
    push_context(p, ContextInline, paragraph);
  }
  return true;
}

// ===========================================================================
// Code blocks
// ===========================================================================

// The language a fence names: the first word after it on its line, as
// written (empty when none).
static String fence_language(Parser *p, Token fence, u64 newline_index) {
  u64 line_end = MAX(token_at(p, newline_index).start, fence.end);
  String rest = trim_leading(substring(p->source, IndexRange{fence.end, line_end}));
  u64 size = 0;
  while (size < rest.size && !char_is_space(rest.data[size])) size += 1;
  return string_prefix(rest, size);
}

// The byte order of a known name (in lower case) and a name in any case.
static int compare_lowered(String known, String name) {
  for (u64 i = 0; i < known.size && i < name.size; ++i) {
    u8 lowered = char_lower(name.data[i]);
    if (known.data[i] != lowered) return known.data[i] < lowered ? -1 : 1;
  }
  return known.size == name.size ? 0 : (known.size < name.size ? -1 : 1);
}

// The names are sorted by bytes: a binary search.
static bool is_known_language(const ParseOptions *options, String name) {
  u64 low = 0, high = options->code_language_count;
  while (low < high) {
    u64 middle = low + (high - low) / 2;
    int order = compare_lowered(options->code_languages[middle], name);
    if (order == 0) return true;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

// A strict parse that knows the languages reports a fence naming another,
// with the language it was probably meant to be.
static void warn_unknown_language(Parser *p, DocNode *block, String language) {
  const ParseOptions *options = p->options;
  if (!options->warn_mistakes || !options->code_language_count || language.size == 0) return;
  if (is_known_language(options, language)) return;
  u64 offset = (u64)(language.data - p->source.data);
  String nearest = nearest_name(language, options->code_languages, options->code_language_count, MatchCaseInsensitive);
  String message = nearest.size
                       ? string_format(p->arena, "Unknown code language \"%S\", did you mean %S?", language, nearest)
                       : string_format(p->arena, "Unknown code language \"%S\": its code is not highlighted.", language);
  diag_add(p->arena, &p->result.diagnostics, block, offset, DiagnosticWarning, message);
}

// "```" up to the next unescaped "```": one Word per token, blanks and line
// breaks kept, the fence's indentation taken off each line, backslashes
// dropped. The block's text is the language the fence names.
bool rule_code(Parser *p) {
  Token fence = current_token(p);
  Token before = previous_token(p);
  u64 indent = is_kind(before, Tok::Space) ? token_width(before) : 0;
  DocNode *block = make_node(p, DocKind::Block, flags_from_token(fence), fence);
  node_append(p->top->node, block);
  u64 i = next_newline_index(p, p->index + 1);
  String language = fence_language(p, fence, i);
  block->text = block->source_text = language;
  warn_unknown_language(p, block, language);
  if (i < p->count) i += 1;
  for (; i < p->count && !is_unescaped(p->tokens[i], Tok::TripleBacktick); ++i) {
    Token t = p->tokens[i];
    if (is_kind(t, Tok::Backslash)) continue;
    String text = text_of(p, t);
    if (is_kind(t, Tok::Space) && i > 0 && is_kind(p->tokens[i - 1], Tok::Newline)) text = string_skip(text, indent);
    if (text.size == 0) continue;
    DocNode *word = pool_node(p);
    node_init(word, DocKind::Word, flags_from_token(t), text, text, t.start);
    node_append(block, word);
  }
  pop_context(p);
  p->index = MIN(i + 1, p->count);
  return true;
}

// ===========================================================================
// Lines: line start, line kind, attachment, line end
// ===========================================================================

// The first token of a line decides what the line is.
void rule_line_start(Parser *p) {
  DocNode *container = p->top->node;
  Token t = current_token(p);
  // 1. A word or number with a period, or a period: a list.
  if (starts_list_line(p)) {
    push_context(p, ContextList, container);
    return;
  }
  // 2. A pipe: a table.
  if (is_unescaped(t, Tok::Pipe)) {
    push_context(p, ContextTableStart, container);
    return;
  }
  // 3. "---": a separator; the rest of the line is ignored.
  if (is_unescaped(t, Tok::TripleDash)) {
    node_append(container, make_node(p, DocKind::Separator, 0, t));
    p->index = next_newline_index(p, p->index);
    return;
  }
  // 4. ">" or "<": a quote line.
  if (is_unescaped(t, Tok::Symbol) && is_quote_marker(p, t)) {
    rule_quote_line(p);
    return;
  }
  // 5. "```": a code block.
  if (is_unescaped(t, Tok::TripleBacktick)) {
    push_context(p, ContextCode, container);
    return;
  }
  // 6. "``": a context block.
  if (is_unescaped(t, Tok::DoubleBacktick)) {
    rule_block_open(p);
    return;
  }
  // 7. "[": a footnote or internal link definition.
  if (is_unescaped(t, Tok::OpenBracket)) {
    push_context(p, ContextReference, NIL_NODE);
    return;
  }
  // 8. Any other token: a line whose kind its indentation decides, or the
  // next line of a quote.
  if (container->kind == DocKind::Quote) {
    rule_quote_continuation(p);
    return;
  }
  push_context(p, ContextLineKind, make_node(p, DocKind::Main, 0, t));
}

// The indentation gives the line its outline level: even levels are
// headings, odd levels paragraphs; a line sits at most two levels below the
// deepest line placed under its top-level heading so far.
bool rule_line_kind(Parser *p) {
  DocNode *line = p->top->node;
  pop_context(p);
  DocNode *container = p->top->node;
  line->indent = indent_before(p);
  u64 r = line->indent;
  bool in_block = (container->flags & DocFlag::ContextBlock) && container->parent->kind != DocKind::Quote;
  if (in_block && line->indent >= p->open_block->indent) r -= p->open_block->indent;
  line->level = (u8)(r / 2);
  if (line->level != 0) {
    for (DocNode *n = container; !node_is_nil(n); n = n->parent) {
      if (n->kind != DocKind::Heading || n->level != 0) continue;
      u8 cap = (u8)((n->sub_level & 1) ? n->sub_level + 1 : n->sub_level + 2);
      line->level = MIN(line->level, cap);
      n->sub_level = line->level;
      break;
    }
  }
  line->kind = (line->level & 1) ? DocKind::Paragraph : DocKind::Heading;
  if (!node_is_nil(p->open_block)) line->flags |= DocFlag::InContext;
  push_context(p, ContextAttach, line);
  return true;
}

// ===========================================================================
// Headings inside a block
// ===========================================================================

// A line inside a block goes under node_find_heading(block, wanted level):
// the first heading of that level in pre-order, moved on to the last of its
// siblings of that level. Walking the block for every line would make a
// long block quadratic, so the answers are kept per level and brought up to
// date whenever a heading is appended:
// - a heading appended beside the first one becomes the last one;
// - one appended under the first one, or under an ancestor of it, comes
//   after it in pre-order and changes nothing;
// - the first heading of a level that had none is the appended one;
// - anywhere else the answer is forgotten and found again by a walk.
enum HeadingState : u8 {
  HeadingUnknown = 0,
  HeadingFound = 1,
  HeadingNone = 2,
};

static bool is_ancestor_or_self(const DocNode *ancestor, const DocNode *node) {
  for (; !node_is_nil(node); node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

static u8 heading_state(const HeadingCache *cache, u8 level) {
  return cache->stamp[level] == cache->generation ? cache->state[level] : (u8)HeadingUnknown;
}

static void set_heading_state(HeadingCache *cache, u8 level, u8 state) {
  cache->stamp[level] = cache->generation;
  cache->state[level] = state;
}

static DocNode *find_heading_in_block(Parser *p, DocNode *block, u8 level) {
  HeadingCache *cache = p->heading_cache;
  if (!cache) {
    cache = p->heading_cache = PUSH_STRUCT(p->scratch, HeadingCache);
    ASSERT(cache);
  }
  if (cache->block != block) {
    cache->block = block;
    cache->generation += 1;
  }
  if (heading_state(cache, level) == HeadingUnknown) {
    DocNode *found = node_find_heading(block, level, DocKind::Heading, &p->result.work.scanned);
    set_heading_state(cache, level, node_is_nil(found) ? HeadingNone : HeadingFound);
    cache->last[level] = found;
    cache->first[level] = node_is_nil(found) ? NIL_NODE : node_find_sibling(found->parent->first_child, DocKind::Heading);
    // The first heading of the level is the first sibling of that level.
    while (!node_is_nil(cache->first[level]) && cache->first[level]->level != level) {
      cache->first[level] = node_find_sibling(cache->first[level]->next, DocKind::Heading);
    }
  }
  DocNode *answer = heading_state(cache, level) == HeadingFound ? cache->last[level] : NIL_NODE;
#ifdef ZET_CHECK_SHORTCUTS
  if (answer != node_find_heading(block, level, DocKind::Heading, 0)) __builtin_trap();
#endif
  return answer;
}

static void forget_block_headings(Parser *p) {
  if (p->heading_cache) p->heading_cache->block = NIL_NODE;
}

static void heading_appended(Parser *p, DocNode *heading) {
  HeadingCache *cache = p->heading_cache;
  if (!cache || node_is_nil(cache->block) || cache->block->level == heading->level) return;
  u8 level = heading->level;
  u8 state = heading_state(cache, level);
  if (state == HeadingUnknown) return;
  if (state == HeadingNone) {
    if (is_ancestor_or_self(cache->block, heading->parent)) {
      set_heading_state(cache, level, HeadingFound);
      cache->first[level] = cache->last[level] = heading;
    }
    return;
  }
  DocNode *first = cache->first[level];
  if (heading->parent == first->parent) {
    cache->last[level] = heading;
  } else if (!is_ancestor_or_self(first, heading->parent) && !is_ancestor_or_self(heading->parent, first)) {
    cache->stamp[level] = 0;  // forgotten (generations start at 1)
  }
}

// The line is placed under the nearest heading of a lower level (inside a
// block: under the last heading of the wanted level), and its text follows.
bool rule_attach(Parser *p) {
  DocNode *line = p->top->node;
  pop_context(p);
  DocNode *container = p->top->node;
  DocNode *target = container;
  if ((container->flags & DocFlag::ContextBlock) && container->parent->kind != DocKind::Quote) {
    u8 wanted = 0;
    if (line->level != 0) wanted = (u8)(line->kind == DocKind::Heading ? line->level - 2 : line->level - 1);
    DocNode *heading = find_heading_in_block(p, container, wanted);
    if (!node_is_nil(heading)) target = heading;
  } else {
    for (;;) {
      DocNode *top = p->top->node;
      if (at_document_context(p) || top->kind == DocKind::File || (top->flags & DocFlag::ContextBlock)) break;
      if (top->kind == DocKind::Heading && top->level < line->level) break;
      pop_context(p);
    }
    target = p->top->node;
  }
  node_append(target, line);
  if (line->kind == DocKind::Heading) heading_appended(p, line);
  push_context(p, ContextInline, line);
  return true;
}

// An inline context meets a line end: the line is done and the next line
// starts on it (the attach rule then climbs to where it belongs).
bool rule_line_end(Parser *p) {
  if (!is_kind(current_token(p), Tok::Newline)) return false;
  DocNode *line = p->top->node;
  pop_context(p);
  remove_flags(line->last_child, DocFlag::SpaceAfter);
  if (line->kind == DocKind::Item) return true;  // the list context reads the line end
  bool in_block_or_quote = p->top->kind == ContextBlockKind || p->top->node->kind == DocKind::Quote;
  if (!in_block_or_quote) {
    if (line->kind == DocKind::FootNote) {
      pop_context(p);
    } else if (line->kind == DocKind::Heading) {
      node_list_push(p->arena, &p->result.headings, heading_copy(p->arena, line));
    }
    push_context(p, ContextLineStart, line);
  }
  consume(p);
  return true;
}

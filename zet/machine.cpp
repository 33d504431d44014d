#include "zet/machine.h"

#include "foundation/format.h"

// ===========================================================================
// Tokens and nodes
// ===========================================================================

u64 skip_spaces_from(const Parser *p, u64 i) {
  while (i < p->count && (p->tokens[i].kind & Tok::Space)) ++i;
  return i;
}

u8 indent_before(const Parser *p) {
  Token before = previous_token(p);
  return is_kind(before, Tok::Space) ? saturate_u8(token_width(before)) : 0;
}

DocNode *refill_node_pool(Parser *p) {
  const u64 batch = 256;
  p->node_pool = PUSH_ARRAY_NO_ZERO(p->arena, DocNode, batch);
  ASSERT(p->node_pool);
  p->node_pool_left = batch - 1;
  return p->node_pool++;
}

// ===========================================================================
// Context stack
// ===========================================================================

ParseContext *push_context(Parser *p, u32 kind, DocNode *node) {
  ParseContext *context = p->free_contexts;
  if (context) {
    p->free_contexts = context->prev;
  } else {
    context = PUSH_ARRAY_NO_ZERO(p->scratch, ParseContext, 1);
    ASSERT(context);
  }
  *context = ParseContext{};
  context->prev = p->top;
  context->kind = kind;
  context->node = node ? node : NIL_NODE;
  context->cell_at = NIL_NODE;
  p->top = context;
  p->depth += 1;
  p->result.work.contexts += 1;
  return context;
}

void pop_context(Parser *p) {
  ParseContext *context = p->top;
  if (context->kind == ContextDocumentKind) return;
  p->top = context->prev;
  context->prev = p->free_contexts;
  p->free_contexts = context;
  p->depth -= 1;
}

// ===========================================================================
// Positions
// ===========================================================================

u64 line_start_of(Parser *p, u64 i) {
  i = MIN(i, p->count);
  if (i < p->line_scan_index) {
    // Asked behind the cursor (never in a forward parse): look back.
    for (u64 j = i; j > 0; --j) {
      p->result.work.scanned += 1;
      if (p->tokens[j - 1].kind & Tok::Newline) return p->tokens[j - 1].end;
    }
    return 0;
  }
  for (u64 j = p->line_scan_index; j < i; ++j) {
    if (p->tokens[j].kind & Tok::Newline) p->line_start = p->tokens[j].end;
  }
  p->result.work.scanned += i - p->line_scan_index;
  p->line_scan_index = i;
  return p->line_start;
}

static u64 count_characters(String source, u64 from, u64 to) {
  u64 characters = 0;
  for (u64 k = from; k < to; ++k) characters += (source.data[k] & 0xC0) != 0x80;
  return characters;
}

u64 character_column(Parser *p, u64 i) {
  u64 start = line_start_of(p, i);
  u64 at = token_at(p, i).start;
  if (p->column_line_start != start || p->column_offset < start || p->column_offset > at) {
    p->column_line_start = start;
    p->column_offset = start;
    p->column_chars = 0;
  }
  p->column_chars += count_characters(p->source, p->column_offset, at);
  p->result.work.scanned += at - p->column_offset;
  p->column_offset = at;
  return p->column_chars + 1;
}

static bool cache_hit(SearchCache *cache, u64 from) {
  return cache->valid && cache->from <= from && from <= cache->found;
}

static u64 cache_store(SearchCache *cache, u64 from, u64 found) {
  *cache = SearchCache{from, found, true};
  return found;
}

u64 next_newline_index(Parser *p, u64 i) {
  if (cache_hit(&p->newline, i)) return p->newline.found;
  u64 j = i;
  while (j < p->count && !(p->tokens[j].kind & Tok::Newline)) ++j;
  p->result.work.scanned += j - MIN(i, j);
  return cache_store(&p->newline, i, j);
}

u64 next_close_or_word_index(Parser *p, u64 i) {
  if (cache_hit(&p->close_or_word, i)) return p->close_or_word.found;
  u64 j = i;
  while (j < p->count && !(p->tokens[j].kind & (Tok::CloseBracket | Tok::Identifier))) ++j;
  p->result.work.scanned += j - MIN(i, j);
  return cache_store(&p->close_or_word, i, j);
}

u64 next_colon_offset(Parser *p, u64 offset) {
  if (cache_hit(&p->colon, offset)) return p->colon.found;
  u64 found = p->source.size;
  if (offset < p->source.size) {
    const u8 *colon = (const u8 *)memchr(p->source.data + offset, ':', p->source.size - offset);
    if (colon) found = (u64)(colon - p->source.data);
    p->result.work.scanned += found - offset;
  }
  return cache_store(&p->colon, offset, found);
}

u64 next_double_backtick_offset(Parser *p, u64 offset) {
  if (cache_hit(&p->double_backtick, offset)) return p->double_backtick.found;
  u64 found = p->source.size;
  String rest = string_skip(p->source, offset);
  u64 at = string_find(rest, S("``"), 0, 0);
  if (at < rest.size) found = offset + at;
  p->result.work.scanned += MIN(at, rest.size);
  return cache_store(&p->double_backtick, offset, found);
}

// ===========================================================================
// Unexpected tokens
// ===========================================================================

// No rule of the top context takes T: an error marker (not linked into the
// tree) carries T's offset into one error, and T is skipped. A bracket or a
// pipe whose reference or table context took nothing has that context
// popped too, so one stray token never swallows the rest of the document.
// A long run of one stray byte is quoted by its first bytes and its length.
// A blank after T stays in the text: the word right before T takes it, so
// the line reads as it would without T.
static String unexpected_text(Arena *arena, String text, u32 kind) {
  if (!(kind & Tok::Stray) || text.size <= 16) return text;
  return string_format(arena, "%S... (%llu bytes)", string_prefix(text, 16), (unsigned long long)text.size);
}

static void keep_blank_after_unexpected(Parser *p) {
  Token before = previous_token(p);
  if (!is_kind(next_token(p), Tok::Space) || is_kind(before, Tok::Space | Tok::Newline)) return;
  if (p->last_word && p->last_word->offset == before.start) add_flags(p->last_word, DocFlag::SpaceAfter);
}

void rule_unexpected(Parser *p) {
  Token t = current_token(p);
  keep_blank_after_unexpected(p);
  DocNode *marker = make_text_node(p, DocKind::ErrorMarker, flags_from_token(t), t);
  String message = string_format(p->arena, "Unexpected \"%S\" token.", unexpected_text(p->arena, marker->text, t.kind));
  diag_add(p->arena, &p->result.diagnostics, marker, marker->offset, DiagnosticError, message);
  consume(p);
  if (p->top->kind == ContextReference || p->top->kind == ContextTableStart) pop_context(p);
}

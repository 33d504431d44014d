// Running text. The markers: "_" and "__" around words for strong and
// emphasised text, backticks for inline code, "~{" "}~" for embedded tags,
// quoted strings for links (with a description in parentheses), "[*N" and
// "[#N" for footnotes and internal links, "[x]" and "[ ]" for check boxes,
// and "``" ... "``" for an inline context block whose parts pipes separate.
#include "zet/inline.h"

#include "foundation/text.h"

#include "foundation/link_paths.h"
#include "foundation/url.h"
#include "zet/metadata_keys.h"

// ===========================================================================
// References: footnotes and internal links
// ===========================================================================

// A strict parse checks every reference against the footnotes and anchors
// once the whole document is read.
static void note_reference(Parser *p, DocNode *reference) {
  if (p->options->warn_mistakes) node_list_push(p->scratch, &p->references, reference);
}

// "[*N" after a word is a footnote reference, at a line start a footnote;
// "[#N]_" anchors the node before it; "[#N" is a reference to an anchor,
// with an optional "(description)".
bool rule_reference_check(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  u64 i = skip_spaces_from(p, p->index + 1);
  bool star = has_text(p, token_at(p, i), S("*"));
  bool hash = has_text(p, token_at(p, i), S("#"));
  i += 1;
  if (!(star || hash) || !is_kind(token_at(p, i), Tok::Number)) return false;
  u8 number = (u8)parse_unsigned(text_of(p, token_at(p, i)), 10);
  i = next_close_or_word_index(p, i);
  DocNode *reference = make_node(p, star ? DocKind::FootNote : DocKind::InternalLink, 0, t);
  reference->level = number;
  DocNode *holder = x->node;
  if (star && holder->kind == DocKind::Word) {
    reference->kind = DocKind::FootNoteReference;
    node_append(holder, reference);
    note_reference(p, reference);
    pop_context(p);
  } else if (star) {
    node_list_push(p->arena, &p->result.footnotes, reference);
    push_context(p, ContextInline, reference);
  } else if (is_symbol(p, token_at(p, i + 1), S("_"))) {
    add_flags(holder, DocFlag::HasAnchor);
    reference->first_child = holder;
    node_list_push(p->arena, &p->result.internal_links, reference);
    pop_context(p);
    i += 1;
  } else {
    reference->kind = DocKind::InternalLinkReference;
    node_append(holder, reference);
    note_reference(p, reference);
    Token after = token_at(p, i + 1);
    if (has_text(p, after, S("("))) {
      DocNode *description = make_node(p, DocKind::Desc, flags_from_token(t), t);
      node_append(reference, description);
      push_context(p, ContextInline, description);
    } else {
      pop_context(p);
    }
  }
  p->index = MIN(i + 1, p->count);
  if (p->top->node->kind == DocKind::Desc) p->index = MIN(p->index + 1, p->count);
  return true;
}

// ===========================================================================
// Embedded tags and inline code
// ===========================================================================

void rule_tag_open(Parser *p) {
  DocNode *tag = make_node(p, DocKind::HtmlBlock, 0, current_token(p));
  node_append(p->top->node, tag);
  push_context(p, ContextTag, tag);
}

// The bytes between "~{" and the next unescaped "}~" (or the end) are kept
// unparsed for the embedded tag parser.
bool rule_tag_block(Parser *p) {
  DocNode *tag = p->top->node;
  consume(p);
  u64 start = current_token(p).start;
  u64 i = p->index;
  while (i < p->count && !is_unescaped(p->tokens[i], Tok::TagClose)) ++i;
  u64 end = token_at(p, i).start;
  tag->text = tag->source_text = substring(p->source, IndexRange{start, end});
  p->index = MIN(i + 1, p->count);
  pop_context(p);
  return true;
}

// Backtick to backtick: every token inside becomes a Word, blanks and line
// breaks included.
void rule_inline_code(Parser *p) {
  Token t = current_token(p);
  DocNode *code = make_node(p, DocKind::UnformatedText, flags_from_token(t), t);
  node_append(p->top->node, code);
  consume(p);
  bool escape_angles = !p->options->keep_angles_in_code;
  for (; p->index < p->count && !is_kind(current_token(p), Tok::Backtick); consume(p)) {
    Token word = current_token(p);
    if (token_width(word) == 0) continue;
    DocNode *node = make_text_node(p, DocKind::Word, flags_from_token(word), word);
    if (escape_angles && is_symbol(p, word, S("<"))) node->text = S("&lt;");
    if (escape_angles && is_symbol(p, word, S(">"))) node->text = S("&gt;");
    node_append(code, node);
  }
  if (p->index < p->count) consume(p);
}

// ===========================================================================
// Check boxes
// ===========================================================================

void rule_checkbox_or_reference(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  u64 first = skip_spaces_from(p, p->index + 1);
  u64 second = skip_spaces_from(p, first + 1);
  Token p1 = token_at(p, first);
  Token p2 = token_at(p, second);
  bool cross = has_text(p, p1, S("x")) || has_text(p, p1, S("X"));
  if (cross && is_unescaped(p2, Tok::CloseBracket)) {
    node_append(x->node, make_node(p, DocKind::Checkbox, DocFlag::Ticked, t));
    p->index = MIN(second + 1, p->count);
  } else if (is_unescaped(p1, Tok::CloseBracket)) {
    node_append(x->node, make_node(p, DocKind::Checkbox, 0, t));
    p->index = MIN(first + 1, p->count);
  } else {
    DocNode *last = x->node->last_child;
    push_context(p, ContextReference, node_is_nil(last) ? x->node : last);
  }
}

// ===========================================================================
// Inline context blocks and the ends of values, parts and cells
// ===========================================================================

bool rule_inline_context_block(Parser *p) {
  Token t = current_token(p);
  if (!is_unescaped(t, Tok::DoubleBacktick)) return false;
  if (below(p->top)->kind != ContextInlineBlock) {
    DocNode *context = make_node(p, DocKind::Context, DocFlag::ContextBlock | DocFlag::ContextInline, t);
    node_append(p->top->node, context);
    push_context(p, ContextInlineBlock, context);
  } else {
    pop_context(p);
    pop_context(p);
  }
  consume(p);
  return true;
}

bool rule_value_end(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  bool pipe = is_unescaped(t, Tok::Pipe);
  bool double_backtick = is_unescaped(t, Tok::DoubleBacktick);
  bool value = x->node->kind == DocKind::ReservedContextKeyword || (x->node->flags & DocFlag::ContextInline);
  bool part = x->node->parent->flags & DocFlag::ContextBlock;
  u32 under = below(x)->kind;
  bool cell = under == ContextTableHeader || under == ContextTableBody;
  if ((pipe && value) || ((pipe || double_backtick) && part) || (pipe && cell)) {
    pop_context(p);
    return true;
  }
  return false;
}

// ===========================================================================
// Descriptions
// ===========================================================================

bool rule_description_end(Parser *p) {
  ParseContext *x = p->top;
  if (!is_punct(p, current_token(p), ')')) return false;
  bool of_link = x->node->parent->flags & (DocFlag::LinkRemote | DocFlag::LinkLocal | DocFlag::LinkBroken);
  if (!of_link && below(x)->kind != ContextReference) return false;
  if (is_kind(next_token(p), Tok::Space)) add_flags(x->node->last_child, DocFlag::SpaceAfter);
  pop_context(p);
  if (p->top->kind == ContextReference) pop_context(p);
  consume(p);
  return true;
}

// ===========================================================================
// Words, strong and emphasised text
// ===========================================================================

constexpr u32 kWordTokens = Tok::Number | Tok::Identifier | Tok::StringLiteral | Tok::Punct | Tok::Backslash |
                            Tok::Symbol | Tok::Comment | Tok::Escaped;

// The flags of a "_" or "__" marker: it opens before a word and closes after
// one. A closing marker followed by a blank gives the blank to the previous
// sibling of the line node.
static u64 marker_flags(Parser *p, u64 open, u64 close, u64 extra) {
  bool word_before = is_kind(previous_token(p), Tok::Identifier);
  bool word_after = is_kind(next_token(p), Tok::Identifier);
  if (!word_before && word_after) return open;
  if (word_before && !word_after) {
    if (extra & DocFlag::SpaceAfter) add_flags(p->top->node->prev, DocFlag::SpaceAfter);
    return close;
  }
  return 0;
}

// Whether a blank after the node is the next word's to keep: the node is a
// construct that holds no blank of its own after it (inline code, a link
// drawn as a remote link or an image, an embedded tag block, an inline list,
// an inline context block, a check box, a word that an anchor marker
// follows). Footnote and internal link references are left out: their
// links keep a margin in place of the blank.
static bool blank_goes_to_next_word(const DocNode *node) {
  switch (node->kind) {
    case DocKind::UnformatedText:
    case DocKind::HtmlBlock:
    case DocKind::Checkbox: return true;
    case DocKind::List: return (node->flags & DocFlag::ListInline) != 0;
    case DocKind::Context: return (node->flags & DocFlag::ContextInline) != 0;
    case DocKind::Word:
      if (node->flags & (DocFlag::LinkRemote | DocFlag::LinkUnderscored)) return true;
      return (node->flags & DocFlag::HasAnchor) && !(node->flags & DocFlag::SpaceAfter);
    default: return false;
  }
}

bool rule_word(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  if (!is_kind(t, kWordTokens)) return false;
  DocNode *line = x->node;
  DocNode *word = make_text_node(p, DocKind::Word, flags_from_token(t), t);
  u64 extra = 0;
  DocNode *last = line->last_child;
  if (blank_goes_to_next_word(last) && is_kind(previous_token(p), Tok::Space)) extra |= DocFlag::SpaceBefore;
  if (is_kind(next_token(p), Tok::Space)) extra |= DocFlag::SpaceAfter;
  if (is_unescaped(t, Tok::Symbol)) {
    if (line->parent->kind == DocKind::TableHeaderColumn && has_text(p, t, S("-"))) {
      extra |= DocFlag::HeaderDash;
    } else if (has_text(p, t, S("__"))) {
      extra |= marker_flags(p, DocFlag::EmphasisOpen | DocFlag::Emphasised, DocFlag::EmphasisClose, extra);
    } else if (has_text(p, t, S("_"))) {
      if (is_unescaped(next_token(p), Tok::StringLiteral)) {
        consume(p);
        t = current_token(p);
        word->text = text_of(p, t);
        extra |= DocFlag::Quoted;
      } else {
        extra |= marker_flags(p, DocFlag::StrongOpen | DocFlag::Bold, DocFlag::StrongClose, extra);
      }
    }
  }
  if (line->kind == DocKind::Context) extra |= DocFlag::InContext;
  word->flags |= extra;
  node_append(line, word);
  p->last_word = word;
  if (is_kind(t, Tok::StringLiteral)) {
    push_context(p, ContextStringWord, word);
  } else {
    consume(p);
  }
  return true;
}

// ===========================================================================
// Links
// ===========================================================================

// A local path starts with a drive ("C:") or with "/" (the empty text
// counts), and holds no blank.
static bool is_local_path(String s) {
  bool drive = s.size >= 2 && char_is_letter(s.data[0]) && s.data[1] == ':';
  bool rooted = string_find(s, S("/"), 0, 0) == 0;
  return (drive || rooted) && string_find(s, S(" "), 0, 0) == s.size;
}

// The "(a, b)" after an underscored link: its words, commas and blanks left
// out, up to ")" or the line end, which is consumed too.
static void read_word_list(Parser *p, DocNode *description) {
  if (is_kind(current_token(p), Tok::Space)) consume(p);
  if (is_punct(p, current_token(p), '(')) consume(p);
  for (; p->index < p->count; consume(p)) {
    Token t = current_token(p);
    if (is_punct(p, t, ')') || is_kind(t, Tok::Newline)) break;
    if (is_kind(t, Tok::Space) || is_punct(p, t, ',')) continue;
    node_append(description, make_text_node(p, DocKind::Word, flags_from_token(t), t));
  }
  pop_context(p);
  if (p->index < p->count) consume(p);
}

// A quoted word is a remote link when it splits as a URL with a dotted
// host, a local link when it is a local path; the output_path value is
// resolved into the result instead.
bool rule_link(Parser *p) {
  DocNode *word = p->top->node;
  Token t = current_token(p);
  Token before = previous_token(p);
  bool underscored = is_unescaped(before, Tok::Symbol) && has_text(p, before, S("_"));
  String s = strip_quotes(text_of(p, t));
  if (!is_kind(t, Tok::HasSpace) && url_is_remote(url_parts(s))) {
    node_list_push(p->arena, &p->result.remote_links, word);
    word->flags |= DocFlag::LinkRemote;
  }
  if (!(word->flags & DocFlag::LinkRemote)) {
    DocNode *keyword = word->parent;
    bool output_path = keyword->kind == DocKind::ReservedContextKeyword && keyword->key_entry &&
                       keyword->key_entry->number == KeyOutputPath;
    if (output_path) {
      list_push(p->arena, &p->result.output_paths, site_file_path(p->arena, s, PathDrive, p->options->site_root));
    } else if (is_local_path(s)) {
      word->flags |= DocFlag::LinkLocal;
      node_list_push(p->arena, &p->result.local_links, word);
    }
  }
  bool link = word->flags & (DocFlag::LinkRemote | DocFlag::LinkLocal | DocFlag::LinkBroken);
  if (link) {
    word->flags &= ~(u64)DocFlag::DoubleQuoted;
    if (underscored) word->flags |= DocFlag::LinkUnderscored;
    word->text = s;
  } else if (word->parent->parent->flags & DocFlag::ContextBlock) {
    word->flags |= DocFlag::ContextString;
  }
  consume(p);
  Token open = current_token(p);
  if (link && is_punct(p, open, '(')) {
    DocNode *description = make_node(p, DocKind::Desc, flags_from_token(open), open);
    node_append(word, description);
    if (underscored) {
      read_word_list(p, description);
    } else {
      pop_context(p);
      push_context(p, ContextInline, description);
      consume(p);
    }
  } else {
    pop_context(p);
  }
  return true;
}

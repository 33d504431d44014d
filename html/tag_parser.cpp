#include "html/tag_parser.h"

#include "foundation/format.h"

namespace {

enum TagContextKind : u32 {
  ContextElement = 1,  // also the bottom context, on the root
  ContextAttributeList,
  ContextValue,
  ContextAttribute,
  ContextRawContent,
  ContextContent,
};

struct TagContext {
  TagContext *prev;
  u32 kind;
  HtmlNode *node;
  String closing_name;  // raw content: the element whose closing tag ends it
};

struct TagParser {
  Arena *arena;
  Arena *scratch;
  String source;
  TagToken *tokens;
  u64 count;
  u64 at;  // the current token T
  TagContext *top;
  TagContext *free_contexts;
  TagParseResult *result;
};

// ---- Helpers ----

u64 flags_from_token(TagToken token) {
  u64 flags = 0;
  if (token.kind & TagTokenWord) flags |= HtmlFlagWord;
  if (token.kind & TagTokenNumber) flags |= HtmlFlagNumber;
  if (token.kind & TagTokenQuoted) flags |= HtmlFlagQuoted;
  if (token.kind & TagTokenPunctuation) flags |= HtmlFlagPunctuation;
  if (token.kind & TagTokenSingleQuoted) flags |= HtmlFlagSingleQuoted;
  if (token.kind & TagTokenDoubleQuoted) flags |= HtmlFlagDoubleQuoted;
  return flags;
}

bool has_token(TagParser *p, u64 index) { return index < p->count; }
TagToken token_at(TagParser *p, u64 index) { return p->tokens[index]; }
String text_of(TagParser *p, TagToken token) { return tag_token_text(p->source, token); }
bool is_symbol(TagParser *p, TagToken token, String symbol) { return tag_token_is_symbol(p->source, token, symbol); }

void push_context(TagParser *p, u32 kind, HtmlNode *node, String closing_name = String{}) {
  TagContext *context = p->free_contexts;
  if (context) {
    p->free_contexts = context->prev;
  } else {
    context = PUSH_STRUCT(p->scratch, TagContext);
  }
  *context = TagContext{p->top, kind, node, closing_name};
  p->top = context;
}

// The bottom context is never popped.
void pop_context(TagParser *p) {
  TagContext *context = p->top;
  if (!context->prev) return;
  p->top = context->prev;
  context->prev = p->free_contexts;
  p->free_contexts = context;
}

// An error marker (not linked into the tree) and a level-3 diagnostic on it.
void report(TagParser *p, TagToken token, String message) {
  String text = text_of(p, token);
  HtmlNode *marker = html_node_new(p->arena, HtmlKindError, 0, text, text, token.start);
  diag_add(p->arena, &p->result->diagnostics, marker, marker->offset, DiagnosticError, message);
}

bool is_boolean_attribute(const HtmlNode *attribute) {
  return attribute->attribute && attribute->attribute->type == AttributeBoolean;
}

// ---- Rules, in the order they are tried ----

// 1. Outside content, whitespace and line feeds are skipped.
bool skip_whitespace(TagParser *p, TagToken t) {
  u32 kind = p->top->kind;
  if (kind == ContextRawContent || kind == ContextContent) return false;
  if (!(t.kind & (TagTokenSpace | TagTokenLineFeed))) return false;
  p->at += 1;
  return true;
}

// 2. "<" opens an element: its name, then its attribute list.
bool open_element(TagParser *p, TagToken t) {
  u32 kind = p->top->kind;
  if (kind != ContextElement && kind != ContextContent) return false;
  if (!is_symbol(p, t, S("<"))) return false;
  bool has_name = has_token(p, p->at + 1);
  TagToken name_token = has_name ? token_at(p, p->at + 1) : t;
  String name = has_name ? text_of(p, name_token) : S("");
  if (has_name && (name_token.kind & TagTokenPunctuation) && string_equal(name, S("!")) && has_token(p, p->at + 2)) {
    name = substring(p->source, IndexRange{name_token.start, token_at(p, p->at + 2).end});
  }
  if (string_match(name, S("!DOCTYPE"), MatchCaseInsensitive)) {
    p->at += 1;  // the element is made from the "!" token, like a name
  } else if (!has_name || !(name_token.kind & TagTokenWord)) {
    report(p, t, string_format(p->arena, "Tag label expected after '<' symbol, was: %S. If inside a text, escape it with &lt;", name));
    p->at += 1;
    return true;
  }
  HtmlNode *element = html_node_new(p->arena, HtmlKindElement, flags_from_token(name_token), name, name, name_token.start);
  html_append(p->top->node, element);
  push_context(p, ContextElement, element);
  HtmlNode *list = html_node_new(p->arena, HtmlKindAttributeList, flags_from_token(t), String{}, String{}, t.start);
  list->parent = element;  // linked when the opening tag is complete
  push_context(p, ContextAttributeList, list);
  p->at += 2;
  return true;
}

// 3. A word in an attribute list starts an attribute.
bool start_attribute(TagParser *p, TagToken t) {
  if (p->top->kind != ContextAttributeList || !(t.kind & TagTokenWord)) return false;
  HtmlNode *list = p->top->node;
  String name = text_of(p, t);
  HtmlNode *attribute = html_node_new(p->arena, HtmlKindAttribute, flags_from_token(t), name, name, t.start);
  if (attribute->attribute && attribute->attribute->type == AttributeLink) list->parent->flags |= HtmlFlagHasLink;
  html_append(list, attribute);
  push_context(p, ContextAttribute, attribute);
  p->at += 1;
  return true;
}

// 4. "=" after an attribute: a value follows.
bool expect_value(TagParser *p, TagToken t) {
  if (p->top->kind != ContextAttribute || !is_symbol(p, t, S("="))) return false;
  HtmlNode *attribute = p->top->node;
  pop_context(p);
  push_context(p, ContextValue, attribute);
  p->at += 1;
  return true;
}

// 5. Anything else after an attribute: it was a flag; the token is read again.
bool end_flag_attribute(TagParser *p, TagToken t) {
  if (p->top->kind != ContextAttribute) return false;
  pop_context(p);
  return true;
}

// 6. The value of an attribute: one value for a single-valued attribute,
// else one per space-separated piece.
//
// A quoted value is the text between its own quotes; quote characters of
// the other kind inside it are part of the value. An unquoted value runs,
// as in HTML, up to the next blank, line end or ">", over as many tokens as
// that takes ("/about", "été", "a.png/" before a "/>").

bool ends_unquoted_value(u8 c) { return c == ' ' || c == '\t' || c == '\v' || c == '\r' || c == '\n' || c == '>'; }

// The byte where an unquoted value that starts at the offset ends.
u64 unquoted_value_end(String source, u64 start) {
  u64 end = start;
  while (end < source.size && !ends_unquoted_value(source.data[end])) ++end;
  return end;
}

// Moves past the tokens that lie wholly before the offset. A token that
// holds it (the "/>" after "href=a/") stays, to end the opening tag.
void skip_tokens_before(TagParser *p, u64 offset) {
  while (p->at < p->count && token_at(p, p->at).end <= offset) p->at += 1;
}

String quoted_value_text(String text) {
  return text.size >= 2 ? substring(text, IndexRange{1, text.size - 1}) : String{};
}

void append_values(TagParser *p, HtmlNode *attribute, String text, u64 flags, u64 offset) {
  if (attribute->attribute && (attribute->attribute->flags & AttributeSingleValued)) {
    html_append(attribute, html_node_new(p->arena, HtmlKindValue, flags, text, text, offset));
    return;
  }
  // Each piece keeps the blanks around it (the first those before it, the
  // others those after), so the values written one after another give back
  // the text as written ("a cat", SVG path data) instead of running the
  // words together.
  ArenaMark scratch = scratch_begin_avoiding(p->arena);
  StringList pieces = string_split_by(scratch.arena, text, S(" "), 0);
  if (!pieces.first) list_push(scratch.arena, &pieces, text);
  const u8 *end = text.data + text.size;
  for (StringNode *piece = pieces.first; piece; piece = piece->next) {
    const u8 *from = piece == pieces.first ? text.data : piece->string.data;
    String kept = string_span(from, piece->next ? piece->next->string.data : end);
    html_append(attribute, html_node_new(p->arena, HtmlKindValue, 0, kept, kept, offset));
  }
  scratch_end(scratch);
}

bool take_value(TagParser *p, TagToken t) {
  if (p->top->kind != ContextValue) return false;
  HtmlNode *attribute = p->top->node;
  pop_context(p);
  if (t.kind & TagTokenDoubleBroken) {
    report(p, t, string_format(p->arena, "%S's Attribute value has string broken.", attribute->text));
    p->at += 1;
  } else if (t.kind & TagTokenQuoted) {
    append_values(p, attribute, quoted_value_text(text_of(p, t)), flags_from_token(t), t.start);
    p->at += 1;
  } else {
    u64 end = unquoted_value_end(p->source, t.start);
    String text = substring(p->source, IndexRange{t.start, end});
    append_values(p, attribute, text, flags_from_token(t), t.start);
    skip_tokens_before(p, end);
  }
  return true;
}

// Required attributes of the element's tag that the list lacks, with their
// defaults.
void add_required_attributes(TagParser *p, HtmlNode *element, HtmlNode *list, TagToken t) {
  if (!element->tag) return;
  for (u32 required : element->tag->required) {
    if (!required) break;
    bool present = false;
    for (HtmlNode *attribute = list->first_child; !html_is_nil(attribute); attribute = attribute->next) {
      if (attribute->attribute && attribute->attribute->id == required) present = true;
    }
    if (present) continue;
    String name = attribute_name(required);
    HtmlNode *attribute = html_node_new(p->arena, HtmlKindAttribute, 0, name, name, t.start);
    if (!is_boolean_attribute(attribute)) {
      String value = attribute->attribute ? string_from_literal(attribute->attribute->default_text) : String{};
      html_append(attribute, html_node_new(p->arena, HtmlKindValue, 0, value, value, t.start));
    }
    html_append(list, attribute);
  }
}

// 7. ">" (or "/>") ends the opening tag: required attributes, the content
// node, then a content context unless the element is void.
bool end_opening_tag(TagParser *p, TagToken t) {
  u32 kind = p->top->kind;
  bool closes = (kind == ContextAttributeList && is_symbol(p, t, S(">"))) ||
                ((kind == ContextAttributeList || kind == ContextAttribute) && is_symbol(p, t, S("/>")));
  if (!closes) return false;
  if (kind == ContextAttribute) {
    HtmlNode *attribute = p->top->node;
    if (!is_boolean_attribute(attribute)) {
      report(p, t, string_format(p->arena, "%S's value was a boolean flag but shouldn't ", attribute->text));
    }
    pop_context(p);
  }
  HtmlNode *list = p->top->node;
  HtmlNode *element = list->parent;
  add_required_attributes(p, element, list, t);
  pop_context(p);
  html_append(element, list);
  HtmlNode *content = html_node_new(p->arena, HtmlKindContent, flags_from_token(t), String{}, String{}, t.start);
  html_append(element, content);
  if (!p->result->title && string_equal(element->text, S("title"))) p->result->title = element;
  u64 tag_flags = element->tag ? element->tag->flags : 0;
  if (tag_flags & TagVoid) {
    pop_context(p);
  } else if (tag_flags & TagRawText) {
    element->flags |= HtmlFlagRawText;
    push_context(p, ContextRawContent, content, element->text);
  } else {
    push_context(p, ContextContent, content);
  }
  p->at += 1;
  return true;
}

// 8. "</" closes the open element. A name that does not match drops the
// element's content and closes its parent as well.
bool close_element(TagParser *p, TagToken t) {
  if (p->top->kind != ContextContent || !is_symbol(p, t, S("</"))) return false;
  pop_context(p);
  HtmlNode *element = p->top->node;
  bool has_name = has_token(p, p->at + 1);
  TagToken name_token = has_name ? token_at(p, p->at + 1) : t;
  if (has_name && string_equal(text_of(p, name_token), element->text)) {
    pop_context(p);
  } else {
    report(p, name_token,
           string_format(p->arena,
                         "The tag name \"%S\" has no matching closing tag name. You may have an opening tag without matching closing one.",
                         element->text));
    html_detach(element->last_child);
    for (u32 i = 0; i < 3; ++i) pop_context(p);
  }
  p->at = MIN(p->at + 3, p->count);
  return true;
}

// 9. In raw content, only the element's own closing tag ends it.
bool end_raw_content(TagParser *p, TagToken t) {
  if (p->top->kind != ContextRawContent || !is_symbol(p, t, S("</"))) return false;
  if (!has_token(p, p->at + 1) || !string_equal(text_of(p, token_at(p, p->at + 1)), p->top->closing_name)) return false;
  HtmlNode *content = p->top->node;
  pop_context(p);
  push_context(p, ContextContent, content);
  return true;
}

// 10. Raw content: one text node per token.
bool raw_text(TagParser *p, TagToken t) {
  if (p->top->kind != ContextRawContent) return false;
  String text = text_of(p, t);
  html_append(p->top->node, html_node_new(p->arena, HtmlKindContent, flags_from_token(t), text, text, t.start));
  p->at += 1;
  return true;
}

// 11. Content: the tokens up to the next "<" or "</" make one text node.
// (No token of the run can be a "<", so its text is the source bytes.)
bool content_text(TagParser *p, TagToken t) {
  if (p->top->kind != ContextContent) return false;
  u64 stop = p->at;
  while (stop < p->count && !is_symbol(p, token_at(p, stop), S("<")) && !is_symbol(p, token_at(p, stop), S("</"))) ++stop;
  TagToken last = token_at(p, stop - 1);
  u64 end = stop < p->count ? token_at(p, stop).start : p->source.size;
  String text = substring(p->source, IndexRange{t.start, end});
  HtmlNode *node = html_node_new(p->arena, HtmlKindContent, flags_from_token(last), text, text, last.start);
  node->span = end - t.start;
  html_append(p->top->node, node);
  p->at = stop;
  return true;
}

// 12. A token no rule takes.
void unexpected_token(TagParser *p, TagToken t) {
  report(p, t, string_format(p->arena, "Unexpected \"%S\" token.", text_of(p, t)));
  p->at += 1;
}

void parse_token(TagParser *p) {
  TagToken t = token_at(p, p->at);
  if (skip_whitespace(p, t)) return;
  if (open_element(p, t)) return;
  if (start_attribute(p, t)) return;
  if (expect_value(p, t)) return;
  if (end_flag_attribute(p, t)) return;
  if (take_value(p, t)) return;
  if (end_opening_tag(p, t)) return;
  if (close_element(p, t)) return;
  if (end_raw_content(p, t)) return;
  if (raw_text(p, t)) return;
  if (content_text(p, t)) return;
  unexpected_token(p, t);
}

}  // namespace

TagParseResult parse_tag_tokens(Arena *arena, String path, String source, TagTokenArray tokens) {
  TagParseResult result = {};
  result.root = html_node_new(arena, HtmlKindRoot, 0, source, source, 0);
  ArenaMark scratch = scratch_begin_avoiding(arena);
  TagParser p = {};
  p.arena = arena;
  p.scratch = scratch.arena;
  p.source = source;
  p.tokens = tokens.tokens;
  p.count = tokens.count;
  p.result = &result;
  push_context(&p, ContextElement, result.root);
  while (p.at < p.count) parse_token(&p);
  result.ok = result.diagnostics.max_level < DiagnosticError;
  result.well_formed = result.diagnostics.count == 0;
  scratch_end(scratch);
  return result;
}

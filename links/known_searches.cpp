// The known-searches file in three stages. The tokenizer gives every byte to
// some token; the parser is a stack of frames (expect key, expect ":", inside
// a value) that never stops, turning each token it cannot place into one
// error; the interpreter walks the tree and closes a record whenever it
// leaves a node that stands under a key of that record's name. All three are
// linear in the input.
#include "links/known_searches.h"

#include "foundation/diagnostics.h"
#include "foundation/format.h"
#include "platform/files.h"

SearchNode g_search_nil = {0, {}, 0, &g_search_nil, &g_search_nil, &g_search_nil, &g_search_nil, &g_search_nil};

String known_searches_path(Arena *arena, String site_root) {
  return string_format(arena, "%S%S", site_root, S(KNOWN_SEARCHES_FILE_NAME));
}

//------------------------------------------------------------------------------
// Tokenizer

static constexpr StringLiteral kKeyWords[] = {
    "urls", "prefix", "searchers", "data_markers", "end", "types", "source_finders", "start", "fuzzy",
};

static bool is_blank(u8 c) { return c == ' ' || c == '\t' || c == '\v' || c == '\r'; }
static bool is_single_punctuation(u8 c) { return c == ':' || c == '[' || c == ']' || c == '{' || c == '}'; }
static bool is_word_start(u8 c) { return char_is_letter(c) || c >= 0xC0; }
static bool is_word_byte(u8 c) {
  return char_is_letter(c) || char_is_digit(c) || c >= 0xC0 || c == '?' || c == '!' || c == '[' || c == ']' ||
         c == '(' || c == ')' || c == '-';
}
static bool is_number_byte(u8 c) { return char_is_letter(c) || char_is_digit(c) || c == '.'; }
static bool is_symbol_start(u8 c) {
  return c != 0 && strchr("[]~$%^*-+./?!|()`&@;_#\\", c) != 0;
}
// A symbol run goes on only over these bytes; so "{", "}" and ":" end it.
static bool is_symbol_byte(u8 c) { return c != 0 && strchr("~$%^&*-+./?|", c) != 0; }
static bool is_quote(u8 c) { return c == '"' || c == '\''; }

static u64 run_end(String text, u64 at, bool (*continues)(u8)) {
  while (at < text.size && continues(text.data[at])) ++at;
  return at;
}

static u64 key_word_length(String text, u64 at) {
  String rest = string_skip(text, at);
  for (StringLiteral word : kKeyWords) {
    if (string_starts_with(rest, string_from_literal(word))) return word.size;
  }
  return 0;
}

// A string runs from its quote to the last same quote before the next line
// feed, "," or "]"; when the text ends first, to the end of the text.
static SearchToken string_token(String text, u64 at) {
  u8 quote = text.data[at];
  u32 quote_class = quote == '"' ? SearchDoubleQuoted : SearchSingleQuoted;
  u64 stop = at + 1;
  while (stop < text.size && text.data[stop] != '\n' && text.data[stop] != ',' && text.data[stop] != ']') ++stop;
  if (stop == text.size) return SearchToken{at, text.size, SearchString | quote_class | SearchUnterminated};
  u64 close = stop - 1;
  while (close > at && text.data[close] != quote) --close;
  return SearchToken{at, close + 1, SearchString | quote_class};
}

static SearchToken next_token(String text, u64 at) {
  u8 c = text.data[at];
  u64 left = text.size - at;
  if (is_blank(c)) return SearchToken{at, run_end(text, at, is_blank), SearchWhitespace};
  if (c == '\n') return SearchToken{at, at + 1, SearchLineEnd};
  if (c == ',') return SearchToken{at, at + 1, SearchPunctuation};
  if (c == '"' && left >= 3 && is_quote(text.data[at + 1]) && text.data[at + 2] == '"') {
    return SearchToken{at, at + 3, SearchString};
  }
  if (u64 length = key_word_length(text, at)) return SearchToken{at, at + length, SearchPunctuation};
  if (is_single_punctuation(c)) return SearchToken{at, at + 1, SearchPunctuation};
  if (is_word_start(c)) return SearchToken{at, run_end(text, at + 1, is_word_byte), SearchWord};
  bool signed_number = (c == '.' || c == '-') && left >= 2 && char_is_digit(text.data[at + 1]);
  if (char_is_digit(c) || signed_number) return SearchToken{at, run_end(text, at + 1, is_number_byte), SearchNumber};
  if (is_quote(c)) return string_token(text, at);
  if (is_symbol_start(c)) return SearchToken{at, run_end(text, at + 1, is_symbol_byte), SearchWord};
  return SearchToken{at, at + 1, SearchOther};
}

SearchTokenArray tokenize_known_searches(Arena *arena, String text) {
  // Every token holds at least one byte, so there are at most size tokens.
  SearchTokenArray array = {PUSH_ARRAY_NO_ZERO(arena, SearchToken, text.size), 0};
  for (u64 at = 0; at < text.size;) {
    SearchToken token = next_token(text, at);
    array.tokens[array.count++] = token;
    at = token.end;
  }
  arena_pop(arena, sizeof(SearchToken) * (text.size - array.count));
  return array;
}

//------------------------------------------------------------------------------
// Parser

enum FrameState : u32 {
  ExpectKey = 0,
  ExpectColon = 1,
  InValue = 2,
};

struct ParseFrame {
  u32 state;
  SearchNode *node;
};

struct SearchParser {
  Arena *arena;
  String text;
  SearchNode *root;
  ParseFrame *stack;
  u64 depth;
  SearchErrorList errors;
};

static constexpr StringLiteral kKeyNames[] = {
    "searchers", "data_markers", "prefix", "urls", "types", "start", "end", "source_finders",
};

static SearchNode *node_add(SearchParser *p, SearchNode *parent, u32 kind, String text, u64 offset) {
  SearchNode *node = PUSH_STRUCT(p->arena, SearchNode);
  node->kind = kind;
  node->text = text;
  node->offset = offset;
  node->parent = parent;
  node->first_child = node->last_child = node->next = &g_search_nil;
  node->previous = parent->last_child;
  if (search_node_missing(parent->first_child)) {
    parent->first_child = node;
  } else {
    parent->last_child->next = node;
  }
  parent->last_child = node;
  return node;
}

static void push_frame(SearchParser *p, u32 state, SearchNode *node) { p->stack[p->depth++] = ParseFrame{state, node}; }

// Popping the last frame leaves a fresh key frame on the root.
static void pop_frames(SearchParser *p, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    p->depth -= 1;
    if (p->depth == 0) push_frame(p, ExpectKey, p->root);
  }
}

static void add_error(SearchParser *p, SearchNode *at, String token, u64 offset) {
  SearchNode *node = PUSH_STRUCT(p->arena, SearchNode);
  *node = g_search_nil;
  node->kind = SearchNodeError;
  node->text = token;
  node->offset = offset;
  node->parent = at;
  SearchError *error = PUSH_STRUCT(p->arena, SearchError);
  error->node = node;
  error->level = DiagnosticWarning;
  error->message = string_format(p->arena, "Unexpected \"%S\" token.", token);
  SLL_QUEUE_PUSH(p->errors.first, p->errors.last, error);
  p->errors.count += 1;
  p->errors.max_level = MAX(p->errors.max_level, error->level);
}

static bool is_key_name(String word) {
  for (StringLiteral name : kKeyNames) {
    if (string_match(string_from_literal(name), word, MatchCaseInsensitive)) return true;
  }
  return false;
}

// A value's text is the token without its quotes; a lone quote stays itself.
static String value_text(String token) {
  if (token.size < 2) return token;
  return substring(token, IndexRange{1, token.size - 1});
}

enum StepResult { StepNext, StepAgain };

// One token against the top frame, rules in order.
static StepResult parse_step(SearchParser *p, SearchToken token) {
  ParseFrame top = p->stack[p->depth - 1];
  String word = substring(p->text, IndexRange{token.start, token.end});
  bool punctuation = token.token_class & SearchPunctuation;
  bool is_string = token.token_class & SearchString;
  bool single = word.size == 1;
  u8 c = word.data[0];
  // Blanks and line ends separate tokens only.
  if (token.token_class & (SearchWhitespace | SearchLineEnd)) return StepNext;
  // Arrays add no level.
  if (top.state == InValue && punctuation && single && c == '[') return StepNext;
  // A key word opens a key.
  if (top.state == ExpectKey && punctuation && is_key_name(word)) {
    SearchNode *key = node_add(p, top.node, SearchNodeKey, word, token.start);
    push_frame(p, ExpectColon, key);
    return StepNext;
  }
  // ":" (or ",") after a key opens its value.
  if (top.state == ExpectColon && punctuation && single && (c == ':' || c == ',')) {
    push_frame(p, InValue, top.node);
    return StepNext;
  }
  // A string inside a value is one value.
  if (top.state == InValue && is_string) {
    node_add(p, top.node, SearchNodeValue, value_text(word), token.start);
    return StepNext;
  }
  // "}" closes an object.
  if (top.state == ExpectKey && punctuation && single && c == '}') {
    pop_frames(p, 1);
    return StepNext;
  }
  // "{" inside a value opens an object.
  if (top.state == InValue && punctuation && single && c == '{') {
    SearchNode *object = node_add(p, top.node, SearchNodeObject, String{}, token.start);
    push_frame(p, ExpectKey, object);
    return StepNext;
  }
  // "," between values.
  if (top.state == InValue && punctuation && single && c == ',') return StepNext;
  // "]" ends the value.
  if (top.state == InValue && punctuation && single && c == ']') {
    pop_frames(p, 1);
    return StepNext;
  }
  // Other punctuation closes a key without a value, or a value.
  if (top.state == ExpectColon && punctuation) {
    pop_frames(p, 1);
    return StepAgain;
  }
  if (top.state == InValue && punctuation) {
    pop_frames(p, 2);
    return StepAgain;
  }
  // Anything else is reported and skipped.
  add_error(p, top.node, word, token.start);
  return StepNext;
}

SearchParse parse_known_searches(Arena *arena, String text, SearchTokenArray tokens) {
  SearchParser p = {};
  p.arena = arena;
  p.text = text;
  p.root = PUSH_STRUCT(arena, SearchNode);
  *p.root = g_search_nil;
  p.root->kind = SearchNodeRoot;
  p.root->text = text;
  // Each token pushes at most one frame.
  p.stack = PUSH_ARRAY_NO_ZERO(arena, ParseFrame, tokens.count + 2);
  push_frame(&p, ExpectKey, p.root);
  for (u64 i = 0; i < tokens.count;) {
    SearchToken token = tokens.tokens[i];
    if (token.start >= token.end || token.end > text.size) {
      ++i;
      continue;
    }
    if (parse_step(&p, token) == StepNext) ++i;
  }
  return SearchParse{p.root, p.errors};
}

//------------------------------------------------------------------------------
// Interpreter

struct TypeRow {
  StringLiteral name;
  u32 bit;
};

static constexpr TypeRow kMetadataTypes[] = {
    {"date", MetadataDate},
    {"author", MetadataAuthor},
    {"Number", MetadataNumber},
    {"Bitmap", MetadataBitmap},
    {"Title", MetadataTitle},
    {"Description", MetadataDescription},
    {"shortDescription", MetadataShortDescription},
    {"textual", MetadataTextual},
};

u32 metadata_type_from_name(String name) {
  for (const TypeRow &row : kMetadataTypes) {
    if (string_match(string_from_literal(row.name), name, MatchCaseInsensitive)) return row.bit;
  }
  return 0;
}

struct Interpreter {
  Arena *arena;
  SourceFinderList result;
  SourceFinder *finder;
  DataMarker *marker;
  Searcher *searcher;
};

static bool key_is(const SearchNode *node, String name) {
  return !search_node_missing(node) && node->kind == SearchNodeKey && string_match(name, node->text, MatchCaseInsensitive);
}

static void take_value(Interpreter *in, SearchNode *value) {
  SearchNode *key = value->parent;
  String text = string_copy(in->arena, value->text);
  if (key_is(key, S("urls"))) list_push(in->arena, &in->finder->urls, text);
  if (key_is(key, S("start"))) list_push(in->arena, &in->searcher->start, text);
  if (key_is(key, S("end"))) list_push(in->arena, &in->searcher->end, text);
  if (key_is(key, S("prefix"))) in->marker->prefix = text;
  if (key_is(key, S("types"))) in->marker->types |= metadata_type_from_name(value->text);
}

// Leaving a node that stands under a record's key closes that record.
static void leave_node(Interpreter *in, SearchNode *node) {
  SearchNode *parent = node->parent;
  if (key_is(parent, S("searchers"))) {
    SLL_QUEUE_PUSH(in->marker->searchers.first, in->marker->searchers.last, in->searcher);
    in->marker->searchers.count += 1;
    in->searcher = PUSH_STRUCT(in->arena, Searcher);
  } else if (key_is(parent, S("data_markers"))) {
    SLL_QUEUE_PUSH(in->finder->data_markers.first, in->finder->data_markers.last, in->marker);
    in->finder->data_markers.count += 1;
    in->marker = PUSH_STRUCT(in->arena, DataMarker);
  } else if (key_is(parent, S("source_finders"))) {
    SLL_QUEUE_PUSH(in->result.first, in->result.last, in->finder);
    in->result.count += 1;
    in->finder = PUSH_STRUCT(in->arena, SourceFinder);
  }
}

// Depth first, children before the next sibling; iterative, so deep nesting
// costs no stack.
SourceFinderList interpret_known_searches(Arena *arena, SearchNode *root) {
  Interpreter in = {};
  in.arena = arena;
  in.finder = PUSH_STRUCT(arena, SourceFinder);
  in.marker = PUSH_STRUCT(arena, DataMarker);
  in.searcher = PUSH_STRUCT(arena, Searcher);
  if (search_node_missing(root)) return in.result;
  SearchNode *node = root->first_child;
  while (!search_node_missing(node)) {
    if (node->kind == SearchNodeValue) take_value(&in, node);
    if (!search_node_missing(node->first_child)) {
      node = node->first_child;
      continue;
    }
    SearchNode *next = &g_search_nil;
    while (!search_node_missing(node) && node != root) {
      leave_node(&in, node);
      if (!search_node_missing(node->next)) {
        next = node->next;
        break;
      }
      node = node->parent;
    }
    node = next;
  }
  return in.result;
}

SourceFinderList known_searches_from_text(Arena *arena, String text) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  SearchTokenArray tokens = tokenize_known_searches(scratch.arena, text);
  SearchParse parse = parse_known_searches(scratch.arena, text, tokens);
  SourceFinderList result = interpret_known_searches(arena, parse.root);
  scratch_end(scratch);
  return result;
}

SourceFinderList load_known_searches(Arena *arena, String site_root) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String text = file_read_all(scratch.arena, known_searches_path(scratch.arena, site_root));
  SourceFinderList result = known_searches_from_text(arena, text);
  scratch_end(scratch);
  return result;
}

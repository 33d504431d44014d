// Code highlighting: the input is a language's number (its first byte, in
// the table below) and code. The highlighter's tokens must cover the code
// byte for byte, in order, each of a known kind; and a document holding the
// code in a fence of that language must render, with the highlighter, as
// it renders without, once the token spans of its code blocks (each holding
// one text) are taken out. The highlighter library is opened from the build
// tree once.
#include <stdlib.h>

#include "foundation/format.h"
#include "html/serialise.h"
#include "html/tree.h"
#include "site/code_highlight.h"
#include "site/records.h"
#include "site/renderer.h"
#include "tests/fuzz/fuzz_support.h"
#include "zet/lexer.h"

static Arena *g_arena;
static CodeHighlighter *g_highlighter;

static const char *const kLanguages[] = {"cpp", "c", "python", "sh", "js", "sql", "html", "zet",
                                         "rust", "json", "yaml", "diff", "markdown", "css", "text", "nope"};

// The engines live in the heap, pointed to from arena memory, which the
// leak check at exit does not look through: closed before it.
static void close_highlighter(void) { code_highlighter_close(g_highlighter); }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  g_arena = fuzz_start();
  g_highlighter = code_highlighter_start(S(ZET_BUILD_DIR "/"));
  String failure = {};
  if (!code_highlighter_ready(g_highlighter, &failure)) abort();
  atexit(close_highlighter);
  return 0;
}

static void check_tokens(String language, String code) {
  CodeTokens tokens = code_tokens(g_highlighter, g_arena, language, code);
  u64 next = 0;
  for (u64 i = 0; i < tokens.count; ++i) {
    const ZetCodeToken &token = tokens.at[i];
    FUZZ_REQUIRE(token.start == next && token.size > 0 && token.kind < ZetCodeKindCount);
    next += token.size;
  }
  FUZZ_REQUIRE(tokens.count == 0 || next == code.size);
}

// The spans of token kinds inside code blocks taken out, their text left
// where they stood. Only code blocks are looked in: an embedded tag of the
// document may hold a span of such a class too.
static void unwrap_token_spans(HtmlNode *root) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (!html_is_element(node) || !string_equal(attribute_value(node, AttributeIdClass), S("blo"))) continue;
    HtmlNode *content = related(node, HtmlKindContent);
    for (HtmlNode *child = content->first_child; !html_is_nil(child);) {
      HtmlNode *next = child->next;
      if (html_is_element(child)) {
        FUZZ_REQUIRE(string_starts_with(attribute_value(child, AttributeIdClass), S("hl-")));
        HtmlNode *text = related(child, HtmlKindContent)->first_child;
        FUZZ_REQUIRE(!html_is_nil(text) && html_is_nil(text->next) && text->kind == HtmlKindContent);
        html_detach(text);
        html_insert(child, text, HtmlInsertAfter);
        html_detach(child);
      }
      child = next;
    }
  }
}

// The document rendered as a page's body is, serialised; with the
// highlighter, its token spans taken out first.
static String rendered(String source, CodeHighlighter *highlighter) {
  TokenArray tokens = lex_document(g_arena, source);
  ParseOptions options = {};
  ParseResult result = parse_document(g_arena, source, tokens, &options);
  SiteOptions site = {};
  site.site_root = S("/site/");
  PageContext page = page_context_make(g_arena, &site, 0);
  page.highlighter = highlighter;
  HtmlNode *root = html_node_new(g_arena, HtmlKindRoot, 0, String{}, String{}, 0);
  HtmlNode *container = element_new_by_id(g_arena, TagIdDiv, String{});
  html_append(root, container);
  if (result.root && !node_is_nil(result.root)) render_nodes(&page, result.root, &result, container, 0, 0, html_nil());
  if (highlighter) unwrap_token_spans(root);
  StringList out = {};
  html_serialise(g_arena, root, &out);
  return string_join(g_arena, &out, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  ArenaMark mark = mark_begin(g_arena);
  String language = string_from_cstring(kLanguages[data[0] % ARRAY_COUNT(kLanguages)]);
  String code = fuzz_input(data + 1, size - 1);
  check_tokens(language, code);
  String source = string_format(g_arena, "Code\n  ```%S\n%S\n  ```\n", language, code);
  FUZZ_REQUIRE(string_equal(rendered(source, g_highlighter), rendered(source, 0)));
  mark_end(mark);
  return 0;
}

// Shared by the renderer, table-of-contents, icon and image tests: a page
// context for a site root, element trees written out as HTML, and documents
// parsed from ZET text.
#pragma once

#include <string>

#include "html/serialise.h"
#include "site/records.h"
#include "tests/support/test_support.h"

// One arena for everything the tests build; it lives as long as the process.
inline Arena *render_test_arena() {
  static Arena *arena = arena_create_sized(GB(4), KB(64));
  return arena;
}

// The options, templates and page context the tests build pages with.
struct TestSite {
  SiteOptions options;
  SiteTemplates templates;
  PageContext page;
};

inline TestSite *test_site() {
  static TestSite site;
  return &site;
}

// A page context with the test site's options and templates, building in
// the arena given.
inline PageContext page_in(Arena *arena) {
  return page_context_make(arena, &test_site()->options, &test_site()->templates);
}

// The test page context as use_site last set it.
inline PageContext *test_page() { return &test_site()->page; }

// A fresh page context for the site root: no templates, counter at 0.
inline PageContext *use_site(const std::string &root, bool deploy = false, bool file_checks = false) {
  TestSite *site = test_site();
  site->options = SiteOptions{};
  site->options.site_root = string_copy(render_test_arena(), str_of(root));
  site->options.deploy = deploy;
  site->options.file_checks = file_checks;
  site->templates = SiteTemplates{};
  site->templates.head = html_nil();
  site->templates.menu = html_nil();
  site->page = page_context_make(render_test_arena(), &site->options, &site->templates);
  return &site->page;
}

// The HTML of an element, itself included.
inline std::string html_of(Arena *arena, HtmlNode *element) {
  if (html_is_nil(element)) return std::string();
  HtmlNode *parent = element->parent;
  HtmlNode *prev = element->prev;
  HtmlNode *root = html_node_new(arena, HtmlKindRoot, 0, String{}, String{}, 0);
  html_append(root, element);
  StringList out = {};
  html_serialise(arena, root, &out);
  JoinParts parts = {};
  std::string text = std_of(string_join(arena, &out, &parts));
  // Put the element back where it was.
  html_detach(element);
  if (!html_is_nil(prev)) {
    html_insert(prev, element, HtmlInsertAfter);
  } else if (!html_is_nil(parent)) {
    html_prepend(parent, element);
  }
  return text;
}

// The HTML of an element's content only.
inline std::string content_html_of(Arena *arena, HtmlNode *element) {
  std::string all = html_of(arena, element);
  size_t open_end = all.find('>');
  size_t close = all.rfind("</");
  if (open_end == std::string::npos || close == std::string::npos || close < open_end) return std::string();
  return all.substr(open_end + 1, close - open_end - 1);
}

#include "site/renderer.h"
#include "zet/lexer.h"

// Parses ZET text without printing; without options, without checks.
inline ParseResult parse_zet(const std::string &source, const ParseOptions *options = nullptr) {
  Arena *arena = render_test_arena();
  String text = string_copy(arena, str_of(source));
  TokenArray tokens = lex_document(arena, text);
  ParseOptions none = {};
  return parse_document(arena, text, tokens, options ? options : &none);
}

inline HtmlNode *new_container(void) {
  return element_new_by_id(render_test_arena(), TagIdDiv, String{});
}

// The HTML the renderer writes for a document's whole tree into an empty
// container, from page number 0, without a table of contents.
inline std::string render_zet(const std::string &source, const ParseOptions *options = nullptr) {
  Arena *arena = render_test_arena();
  ParseResult document = parse_zet(source, options);
  page_context_start_page(test_page());
  HtmlNode *container = new_container();
  render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil());
  return content_html_of(arena, container);
}

// The structure of an element: tag, "#id" and ".class" when present, the
// children in parentheses, texts in single quotes. Other attributes are
// left out.
inline std::string shape_of(HtmlNode *node) {
  if (html_is_nil(node)) return std::string();
  if (node->kind == HtmlKindContent && node->text.size) return "'" + std_of(node->text) + "'";
  if (node->kind != HtmlKindElement) return std::string();
  std::string out = std_of(node->text);
  String id = attribute_value(node, AttributeIdId);
  if (id.size) out += "#" + std_of(id);
  HtmlNode *classes = attribute_find(node, AttributeIdClass);
  for (HtmlNode *value = classes->first_child; !html_is_nil(value); value = value->next) out += "." + std_of(value->text);
  std::string inner;
  HtmlNode *content = related(node, HtmlKindContent);
  for (HtmlNode *child = content->first_child; !html_is_nil(child); child = child->next) {
    std::string piece = shape_of(child);
    if (piece.empty()) continue;
    if (!inner.empty()) inner += " ";
    inner += piece;
  }
  if (!inner.empty()) out += "(" + inner + ")";
  return out;
}

// The shapes of the children of an element, separated by blanks.
inline std::string content_shape_of(HtmlNode *element) {
  std::string shape = shape_of(element);
  size_t open = shape.find('(');
  if (open == std::string::npos) return std::string();
  return shape.substr(open + 1, shape.size() - open - 2);
}

// Hand-built trees for shapes the parser does not make.
inline DocNode *doc_root(void) {
  return node_new(render_test_arena(), DocKind::File, 0, String{}, String{}, 0);
}

inline DocNode *add_node(DocNode *parent, u32 kind, u64 flags = 0, const char *text = "", u8 level = 0, u64 offset = 0) {
  String t = string_copy(render_test_arena(), string_from_cstring(text));
  DocNode *node = node_new(render_test_arena(), kind, flags, t, t, offset);
  node->level = level;
  node_append(parent, node);
  return node;
}

// Renders a hand-built tree from its root into a fresh container.
inline HtmlNode *render_tree(DocNode *root, u64 list_counter = 0) {
  ParseResult document = {};
  document.root = root;
  page_context_start_page(test_page());
  HtmlNode *container = new_container();
  render_nodes(test_page(), root, &document, container, list_counter, 0, html_nil());
  return container;
}

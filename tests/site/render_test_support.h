// Shared by the renderer, table-of-contents, icon and image tests: the run
// records set up for a site in a temporary folder, element trees written
// out as HTML, and documents parsed from ZET text.
#pragma once

#include <string>

#include "html/serialise.h"
#include "site/records.h"
#include "tests/support/test_support.h"

// The run records exist once per process; each test sets the values it needs.
inline void use_site(const std::string &root, bool deploy = false, bool file_path_checks = false) {
  String root_text = str_of(root);
  run_settings_create(deploy, false, root_text);
  site_state_record_create(root_text, file_path_checks, false, false, false);
  g_run_settings->site_root = string_copy(g_run_settings->arena, root_text);
  g_run_settings->deploy = deploy;
  g_site_state->site_root = string_copy(g_site_state->arena, root_text);
  g_site_state->file_path_checks = file_path_checks;
  g_site_state->page_counter = 0;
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

// One arena for everything the tests build; it lives as long as the process.
inline Arena *render_test_arena() {
  static Arena *arena = arena_create_sized(GB(4), KB(64));
  return arena;
}

// Parses ZET text without checks and without printing.
inline ParseResult parse_zet(const std::string &source) {
  Arena *arena = render_test_arena();
  String text = string_copy(arena, str_of(source));
  TokenArray tokens = lex_document(arena, text);
  ParseOptions options = {};
  return parse_document(arena, S("t.zet"), text, tokens, &options);
}

inline HtmlNode *new_container(void) {
  return element_new_by_id(render_test_arena(), TagIdDiv, String{});
}

// The HTML the renderer writes for a document's whole tree into an empty
// container, from page number 0, without a table of contents.
inline std::string render_zet(const std::string &source, const ParseResult *parsed_out = nullptr) {
  Arena *arena = render_test_arena();
  ParseResult document = parse_zet(source);
  if (parsed_out) *(ParseResult *)parsed_out = document;
  g_site_state->page_counter = 0;
  HtmlNode *container = new_container();
  render_nodes(arena, document.root, &document, container, 0, 0, html_nil());
  return content_html_of(arena, container);
}

#include "zetpress/press_records.h"

PageSettings *g_page_settings;
DocumentSettings *g_document_settings;

PageSettings *page_settings_create(String dest_path, String site_root, bool url_checks, bool print_todos) {
  if (g_page_settings) return g_page_settings;
  Arena *arena = arena_create_sized(MB(64), KB(64));
  PageSettings *settings = PUSH_STRUCT(arena, PageSettings);
  settings->arena = arena;
  settings->dest_path = string_copy(arena, dest_path);
  settings->site_root = string_copy(arena, site_root);
  settings->url_checks = url_checks;
  settings->print_todos = print_todos;
  g_page_settings = settings;
  return settings;
}

DocumentSettings *document_settings_create(String site_root, bool file_path_checks, bool url_checks) {
  if (g_document_settings) return g_document_settings;
  Arena *arena = arena_create_sized(MB(64), KB(64));
  DocumentSettings *settings = PUSH_STRUCT(arena, DocumentSettings);
  settings->arena = arena;
  settings->site_root = string_copy(arena, site_root);
  settings->file_path_checks = file_path_checks;
  settings->url_checks = url_checks;
  g_document_settings = settings;
  return settings;
}

void press_page_push(Arena *arena, PressPageList *list, PressPage *page) {
  PressPageNode *node = PUSH_STRUCT(arena, PressPageNode);
  node->page = page;
  SLL_QUEUE_PUSH(list->first, list->last, node);
  list->count += 1;
}

void press_link_push(Arena *arena, PressLinkList *list, IndexRange range, u32 kind, HtmlNode *element) {
  PressLink *link = PUSH_STRUCT(arena, PressLink);
  link->range = range;
  link->kind = kind;
  link->element = element;
  SLL_QUEUE_PUSH(list->first, list->last, link);
  list->count += 1;
}

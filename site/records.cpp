#include "site/records.h"

BuildContext *g_build_context;
RunSettings *g_run_settings;
thread_local SiteState *g_site_state;

BuildContext *build_context_create(void) {
  if (g_build_context) return g_build_context;
  Arena *arena = arena_create_sized(GB(8), KB(64));
  BuildContext *context = PUSH_STRUCT(arena, BuildContext);
  context->build_arena = arena;
  g_build_context = context;
  return context;
}

RunSettings *run_settings_create(bool deploy, bool url_checks, String site_root) {
  if (g_run_settings) return g_run_settings;
  Arena *arena = arena_create_sized(MB(64), KB(64));
  RunSettings *settings = PUSH_STRUCT(arena, RunSettings);
  settings->arena = arena;
  settings->site_root = string_copy(arena, site_root);
  settings->url_checks = url_checks;
  settings->deploy = deploy;
  g_run_settings = settings;
  return settings;
}

SiteState *site_state_record_create(String site_root, bool file_path_checks, bool url_checks, bool dev_js, bool js) {
  if (g_site_state) return g_site_state;
  Arena *arena = arena_create_sized(MB(64), KB(64));
  SiteState *state = PUSH_STRUCT(arena, SiteState);
  state->arena = arena;
  state->site_root = string_copy(arena, site_root);
  state->file_path_checks = file_path_checks;
  state->url_checks = url_checks;
  state->dev_js = dev_js;
  state->js = js;
  g_site_state = state;
  return state;
}

void document_list_push(Arena *arena, DocumentList *list, const DocumentRecord *record) {
  DocumentNode *node = PUSH_STRUCT(arena, DocumentNode);
  node->record = *record;
  SLL_QUEUE_PUSH(list->first, list->last, node);
  list->count += 1;
}

void page_list_push(Arena *arena, PageList *list, PageRecord *page) {
  PageNode *node = PUSH_STRUCT(arena, PageNode);
  node->page = page;
  SLL_QUEUE_PUSH(list->first, list->last, node);
  list->count += 1;
}

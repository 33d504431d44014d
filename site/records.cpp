/*
 * Sets up page contexts and appends to the document and page lists, whose nodes live in the arena
 * passed in.
 */
#include "site/records.h"

PageContext page_context_make(Arena *arena, const SiteOptions *options, const SiteTemplates *templates) {
  PageContext context = {};
  context.arena = arena;
  context.options = options;
  context.templates = templates;
  return context;
}

// Failure counts, the last write's outcome and the image sizes carry over; only what numbers a
// page's elements is reset.
void page_context_start_page(PageContext *context) {
  context->page_counter = 0;
  context->list_numbers = GivenListNumbers{};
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

/*
 * Appends pages and links at the tail of their lists, so walking a list from first gives the order
 * of pushing, and keeps count in step.
 */
#include "zetpress/press_records.h"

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

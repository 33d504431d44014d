#include "site/index_page.h"

#include "foundation/format.h"
#include "site/addresses.h"
#include "site/page.h"
#include "site/page_writer.h"
#include "site/renderer.h"

String index_page_path(Arena *arena, String site_root) { return string_format(arena, "%Shtml/index.html", site_root); }

String page_folder_name(String output_path) { return file_name(parent_folder(output_path)); }

// The last page written to the index path, or null.
static PageRecord *page_at(const PageList *pages, String index_path) {
  PageRecord *found = 0;
  for (PageNode *node = pages->first; node; node = node->next) {
    if (string_equal(node->page->output_path, index_path)) found = node->page;
  }
  return found;
}

static PageRecord *new_index_base(Arena *arena, String index_path) {
  PageRecord *base = PUSH_STRUCT(arena, PageRecord);
  base->root = html_nil();
  base->output_path = index_path;
  return base;
}

static HtmlNode *element_with_style(Arena *arena, u32 tag_id, String style, String text = String{}) {
  HtmlNode *element = element_new_by_id(arena, tag_id, text);
  attribute_set(arena, element, AttributeIdStyle, style);
  return element;
}

static void list_folder(Arena *arena, const SiteOptions *options, HtmlNode *list, String folder,
                        const PageList *pages) {
  content_append(list, element_new_by_id(arena, TagIdHr, String{}));
  HtmlNode *group = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, group, AttributeIdId, string_format(arena, "wp-l-%S", folder));
  content_append(group, element_with_style(arena, TagIdH3, S("text-transform:capitalize;"), folder));
  for (PageNode *node = pages->first; node; node = node->next) {
    PageRecord *page = node->page;
    if (!string_match(page_folder_name(page->output_path), folder, MatchCaseInsensitive)) continue;
    HtmlNode *link = element_with_style(arena, TagIdA, S("font-size:0.8rem;"), text_as_written(arena, page->title));
    attribute_set(arena, link, AttributeIdHref, page_address(arena, options, page->output_path));
    content_append(group, link);
  }
  content_append(list, group);
}

PageRecord *build_index_page(PageContext *context, const PageList *pages, const StringList *folders) {
  Arena *arena = context->arena;
  String index_path = index_page_path(arena, context->options->site_root);
  // A document's page at the index path keeps what it has: the skeleton
  // adds only what it lacks, and its own title stays the one.
  PageRecord *page = page_at(pages, index_path);
  if (page) {
    complete_page_skeleton(context, page);
  } else {
    page = new_index_base(arena, index_path);
    build_page_skeleton(context, page);
  }
  HtmlNode *head = first_by_tag(page->root, TagIdHead);
  if (html_is_nil(first_by_tag(head, TagIdTitle))) {
    content_append(head, element_new_by_id(arena, TagIdTitle, S("Veltara | Home")));
  }
  HtmlNode *list = element_with_style(arena, TagIdDiv, S("display:flex;flex-wrap:wrap;justify-content:space-around;"));
  attribute_set(arena, list, AttributeIdStyle, S("font-size:0.7rem;"));
  content_append(list, element_new_by_id(arena, TagIdH2, S("Webpage List")));
  for (StringNode *folder = folders->first; folder; folder = folder->next) {
    list_folder(arena, context->options, list, folder->string, pages);
  }
  content_append(element_by_id(page->root, S("left")), list);
  return page;
}

bool write_index_page(PageContext *context, const PageList *pages, const StringList *folders) {
  PageRecord *page = build_index_page(context, pages, folders);
  return page_write_reported(context, page);
}

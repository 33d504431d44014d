#include "site/index_page.h"

#include "foundation/format.h"
#include "foundation/string_map.h"
#include "html/serialise.h"
#include "site/addresses.h"
#include "site/feeds.h"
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

// A folder name as the lists compare it: ASCII letters in lower case.
static String folder_key(Arena *arena, String name) {
  String key = string_copy(arena, name);
  for (u64 i = 0; i < key.size; ++i) key.data[i] = char_lower(key.data[i]);
  return key;
}

// The pages of every folder, each list in the pages' order, found by the
// folder's key: one pass over the pages however many folders there are.
struct FolderPages {
  StringMap lists;  // folder key: index + 1 into at
  PageList *at;
};

static FolderPages folder_pages_of(Arena *arena, const PageList *pages) {
  FolderPages folders = {string_map_make(arena, 64), PUSH_ARRAY(arena, PageList, pages->count + 1)};
  u64 count = 0;
  for (PageNode *node = pages->first; node; node = node->next) {
    u64 *index = string_map_put(arena, &folders.lists, folder_key(arena, page_folder_name(node->page->output_path)), 0);
    if (*index == 0) *index = ++count;
    page_list_push(arena, &folders.at[*index - 1], node->page);
  }
  return folders;
}

static void list_folder(Arena *arena, const SiteOptions *options, HtmlNode *list, String folder,
                        const FolderPages *folders) {
  content_append(list, element_new_by_id(arena, TagIdHr, String{}));
  HtmlNode *group = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, group, AttributeIdId, string_format(arena, "wp-l-%S", folder));
  content_append(group, element_with_style(arena, TagIdH3, S("text-transform:capitalize;"), folder));
  ArenaMark scratch = scratch_begin_avoiding(arena);
  const u64 *index = string_map_get(&folders->lists, folder_key(scratch.arena, folder));
  scratch_end(scratch);
  PageNode *first = index ? folders->at[*index - 1].first : 0;
  for (PageNode *node = first; node; node = node->next) {
    PageRecord *page = node->page;
    HtmlNode *link = element_with_style(arena, TagIdA, S("font-size:0.8rem;"), text_as_written(arena, page->title));
    attribute_set(arena, link, AttributeIdHref, page_address(arena, options, page->output_path));
    content_append(group, link);
  }
  content_append(list, group);
}

// A folder's list as its HTML in one text node: built in scratch memory,
// serialised and let go, so the index page of a large site holds its lists
// as text (a tenth of the memory) rather than as a dozen nodes per page. The
// page says the same: a text node is written as it is stored.
static HtmlNode *folder_list_text(Arena *arena, const SiteOptions *options, String folder,
                                  const FolderPages *folders) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  HtmlNode *holder = element_new_by_id(scratch.arena, TagIdDiv, String{});
  list_folder(scratch.arena, options, holder, folder, folders);
  String html = html_serialise_text(arena, related(holder, HtmlKindContent));
  scratch_end(scratch);
  return html_node_new(arena, HtmlKindContent, 0, html, html, 0);
}

PageRecord *build_index_page(PageContext *context, const PageList *pages, const StringList *folders) {
  Arena *arena = context->arena;
  String index_path = index_page_path(arena, context->options->site_root);
  // A document's page at the index path keeps what it has: the skeleton
  // adds only what it lacks, and its own title stays the one.
  PageRecord *page = page_at(pages, index_path);
  bool own_head = !page;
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
  if (own_head && context->feed_plan) {
    add_feed_links(arena, context->feed_site, context->feed_plan, head, index_path, context->options->site_root);
  }
  HtmlNode *list = element_with_style(arena, TagIdDiv, S("display:flex;flex-wrap:wrap;justify-content:space-around;"));
  attribute_set(arena, list, AttributeIdStyle, S("font-size:0.7rem;"));
  content_append(list, element_new_by_id(arena, TagIdH2, S("Webpage List")));
  ArenaMark scratch = scratch_begin_avoiding(arena);
  FolderPages by_folder = folder_pages_of(scratch.arena, pages);
  for (StringNode *folder = folders->first; folder; folder = folder->next) {
    content_append(list, folder_list_text(arena, context->options, folder->string, &by_folder));
  }
  scratch_end(scratch);
  content_append(element_by_id(page->root, S("left")), list);
  return page;
}

bool write_index_page(PageContext *context, const PageList *pages, const StringList *folders) {
  PageRecord *page = build_index_page(context, pages, folders);
  return page_write_reported(context, page);
}

/*
 * Turns the menu template's text into the menu element that pages copy. The text is parsed, its
 * first element is taken as the menu or a default is built, then item links are addressed and the
 * id is set. The outcome decides whether the file is written back, but in each case the resulting
 * text is parsed again into the caller's keep arena.
 */
#include "site/menu.h"

#include "foundation/format.h"
#include "site/addresses.h"
#include "platform/streaming.h"
#include "site/page_writer.h"
#include "site/templates.h"

// A menu for a template without any element: one link home.
static HtmlNode *default_menu_root(Arena *arena) {
  HtmlNode *root = html_node_new(arena, HtmlKindRoot, 0, String{}, String{}, 0);
  HtmlNode *nav = element_new_by_id(arena, TagIdNav, String{});
  HtmlNode *home = element_new_by_id(arena, TagIdA, S("Home"));
  attribute_set(arena, home, AttributeIdHref, S("/"));
  content_append(nav, home);
  html_append(root, nav);
  return root;
}

// Each item's last link goes to the run's address; "/" is the index page.
static void address_items(Arena *arena, const SiteOptions *options, HtmlNode *menu) {
  HtmlNode *items = last_by_tag(menu, TagIdUl);
  // The default menu has no list, so it leaves here unchanged.
  if (html_is_nil(items)) return;
  HtmlNode *content = related(items, HtmlKindContent);
  for (HtmlNode *item = content->first_child; !html_is_nil(item); item = item->next) {
    if (!html_is_element(item)) continue;
    HtmlNode *link = last_by_tag(item, TagIdA);
    String href = attribute_value(link, AttributeIdHref);
    // An item whose last link has no address stays as written.
    if (href.size == 0) continue;
    if (string_equal(href, S("/"))) href = S("/index.html");
    attribute_set(arena, link, AttributeIdHref, author_address(arena, options, href));
  }
}

TemplateRewrite menu_template_rewrite(Arena *arena, const SiteOptions *options, String path, String text) {
  TemplateRewrite rewrite = template_rewrite_parsed(arena, options, path, text);
  PageRecord *page = &rewrite.page;
  HtmlNode *menu = first_element_child(page->root);
  if (html_is_nil(menu)) {
    page->root = default_menu_root(arena);
    // The root was just replaced, so the menu is looked up again; the old value is still nil.
    menu = first_element_child(page->root);
  } else {
    attribute_remove(menu, AttributeIdStyle);
  }
  address_items(arena, options, menu);
  attribute_set(arena, menu, AttributeIdId, S("menu"));
  return rewrite;
}

HtmlNode *rewrite_menu_template(Arena *arena, PageContext *context, Arena *keep) {
  String path = menu_template_path(arena, context->options->site_root);
  String text = file_content(path);
  TemplateRewrite rewrite = menu_template_rewrite(arena, context->options, path, text);
  PageRecord *page = &rewrite.page;
  String written;
  // Tested before well_formed, so empty text is reported as missing; the default menu is then
  // serialised without page_write_reported.
  if (text.size == 0) {
    report_missing_template(context, path);
    written = page_text(arena, page);
  } else if (!rewrite.well_formed) {
    report_left_as_written(context, path, text);
    written = page_text(arena, page);
  } else {
    page_write_reported(context, page);
    // Read only after the write call above, which this branch relies on to leave the page's text
    // in the root.
    written = page->root->text;
  }
  return template_element_from_text(keep, context->options, path, written);
}

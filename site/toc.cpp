/*
 * Adds the table of contents and the footnote block to a page by running document nodes through
 * render_nodes. build_toc renders each heading into the table, then moves the result into a list
 * as a link; place_toc puts that table behind a checkbox switch. Entry numbers come from the page
 * counter in the shared PageContext, so these calls affect numbering later on the page.
 */
#include "site/toc.h"

#include "foundation/format.h"
#include "site/icons.h"
#include "site/presentation.h"
#include "site/renderer.h"

bool toc_is_none(String toc_value) { return string_match(toc_value, S("none"), MatchCaseInsensitive); }

// ---- Table of contents ----

HtmlNode *build_toc(PageContext *context, const ParseResult *document) {
  Arena *arena = context->arena;
  if (!document || toc_is_none(document->toc) || document->headings.count == 0) return html_nil();
  HtmlNode *toc = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, toc, AttributeIdId, S("toc"));
  attribute_set(arena, toc, AttributeIdStyle,
                string_format(arena, "margin-top:0.5rem;overflow:scroll;padding:0.5rem 1rem;max-height:%.1fvh;", 92.0));
  HtmlNode *caption = element_new_by_id(arena, TagIdP, S("Table of content:"));
  attribute_set(arena, caption, AttributeIdStyle, S("margin-bottom:1rem;font-size:1.5rem;"));
  content_append(toc, caption);
  HtmlNode *entries = element_new_by_id(arena, TagIdUl, String{});
  content_append(toc, entries);
  for (DocNodeRef *ref = document->headings.first; ref; ref = ref->next) {
    DocNode *copy = ref->node;
    if (node_is_nil(copy)) continue;
    render_nodes(context, copy, document, toc, 0, 0, html_nil());
    // The rendered heading is expected as the last child of toc. If nothing was added, the last
    // child is still the entries list, and the next line skips this heading without using a
    // number.
    HtmlNode *heading = related(toc, HtmlKindContent)->last_child;
    if (heading == entries || !html_is_element(heading)) continue;
    // Taking the heading out makes entries the last child again, which the check above needs on
    // the next round.
    html_detach(heading);
    element_retag(heading, TagIdA);
    u64 number = context->page_counter;
    String target = numbered_name(arena, class_prefix(copy->kind, 0), number);
    // Link and entry share one number: with 7, the entry's id is "toc_i_7" and the href is built
    // from the same 7.
    attribute_set(arena, heading, AttributeIdHref, string_concat(arena, S("#"), target));
    HtmlNode *entry = element_new_by_id(arena, TagIdLi, String{});
    attribute_set(arena, entry, AttributeIdId, string_with_number(arena, S("toc_i_"), String{}, number));
    context->page_counter += 1;
    content_append(entry, heading);
    content_append(entries, entry);
  }
  return toc;
}

void place_toc(Arena *arena, HtmlNode *toc, HtmlNode *top_right) {
  HtmlNode *box = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, box, AttributeIdStyle, S("z-index:1;padding:0.4rem 0.1em;"));
  content_append(top_right, box);
  // With no "i" after the underscore, the panel opens as a flex column, not as an inline block.
  class_add(arena, toc, S("toggle-content_"));
  HtmlNode *toggle = icon_element(arena, IconListNested);
  element_retag(toggle, TagIdInput);
  attribute_set(arena, toggle, AttributeIdId, string_format(arena, "toggle-checkbox_%S", class_prefix(DocKind::TOC, 0)));
  attribute_set(arena, toggle, AttributeIdStyle, S("margin-left:auto;font-size:1.8rem;color:#9f9480;padding:0.1em 0.8em; 0.1em 0;"));
  attribute_set(arena, toggle, AttributeIdType, S("checkbox"));
  content_append(box, toggle);
  // The table must directly follow the checkbox, because the toggle rules use the adjacent sibling
  // selector "+". The checkbox is therefore placed in the box first.
  html_insert(toggle, toc, HtmlInsertAfter);
}

// ---- Footnotes ----

void render_footnotes(PageContext *context, const ParseResult *document, HtmlNode *body_column) {
  Arena *arena = context->arena;
  // Returning before the block is made keeps an empty grey box off pages without footnotes.
  if (!document || document->footnotes.count == 0) return;
  HtmlNode *block = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, block, AttributeIdId, S("fn_l"));
  attribute_set(arena, block, AttributeIdStyle,
                S("background-color:#f7f7f7;margin-top:5rem;padding:1rem 0.6rem;font-size:0.8em;color:#484745;"));
  content_append(body_column, block);
  HtmlNode *list = element_new_by_id(arena, TagIdUl, String{});
  content_append(block, list);
  for (DocNodeRef *ref = document->footnotes.first; ref; ref = ref->next) {
    render_nodes(context, ref->node, document, list, 0, 0, html_nil());
  }
}

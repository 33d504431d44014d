// Page assembly: the fixed skeleton of regions every page shares, the page
// of a parsed document built into it, the raw view of a document's source,
// and the layout and menu rules that position the regions.
//
// Regions, by element id: "menu" (site menu, top centre), "top_left"
// (raw-view link and document panel), "top_middle_page" (title heading),
// "top_right" (table of contents), "left" and "right" (fixed columns),
// "b_w" (the document, then its footnotes), "warn-ban" (small-screen
// banner) and "bottom" (spacer after the footer).
#pragma once

#include "site/records.h"

// Completes the page into the skeleton: elements the tree already holds
// (found by tag or id) stay, missing ones are made from the context's
// templates and options. The head starts with the encoding declaration.
void build_page_skeleton(PageContext *context, PageRecord *page);
// The same, except that the elements the skeleton generates on every page
// (the script and its preload link with js, the viewport, the internal
// style, the small-screen banner) are added only when the page lacks them:
// a page already built once gets none of them twice.
void complete_page_skeleton(PageContext *context, PageRecord *page);
// Puts the encoding declaration at the front of the head, since a browser
// looks for it only in the first 1024 bytes of a page: the head's own meta
// with a charset (or a content type) moved there, or a new meta with the
// charset "utf-8" when the head has none.
void head_charset_first(Arena *arena, HtmlNode *head);
// The skeleton of a document page for the run's options and templates, in
// an arena of its own; pages assembled with those templates copy it.
PageSkeleton page_skeleton_make(const SiteOptions *options, const SiteTemplates *templates);
// Whether an output path gets a page and a raw view: its extension is
// exactly "html" and it lies inside the site root.
bool output_gets_pages(const SiteOptions *options, String output_path);
// The page of a parsed document; its output path is left for the caller.
// Each part is made in its region: the head with its title and, when the
// context names the run's feeds, its feed links; the title heading and the
// metadata panel where the page shows them; the document in the body
// column. The context starts a new page (page counter 0, no list number
// given).
PageRecord *assemble_page(PageContext *context, const DocumentRecord *document, String output_path, String source);
// The raw view: the source shown as the one text of a script no browser
// runs, with a link back, in the page skeleton less its menu and side
// columns. As a tree, built in the context.
PageRecord *assemble_raw_page(PageContext *context, String source, const DocumentRecord *document, String raw_path);
// The raw view every document of a run shares, built once with its three
// texts (title, source, link back) left out and serialised around them
// (arena of its own); not serialised when that fails.
RawViewSkeleton raw_view_skeleton_make(const SiteOptions *options, const SiteTemplates *templates);
// The HTML of a document's raw view as RAW_VIEW_PIECES pieces to be written
// in order, from the serialised skeleton: the bytes html_serialise gives for
// assemble_raw_page's tree, without building one. The pieces point into
// the source and the path. 0 pieces when the run has no serialised skeleton.
#define RAW_VIEW_PIECES 7
u64 raw_view_pieces(PageContext *context, String source, String raw_path, String *pieces);

// The words of the document's title, each followed by a blank when one
// followed it in the text, markup words left out; without any, the file
// name of the fallback path up to its last ".".
String page_title(Arena *arena, const ParseResult *document, String fallback_path);
// "%S/raw_%S": the output path's folder and "raw_" before its file name
// ("raw_%S" for a bare file name).
String raw_page_path(Arena *arena, String output_path);
// The first element of a tag id in pre-order, or nil.
HtmlNode *first_by_tag(HtmlNode *root, u32 tag_id);
// The first element whose id is the text, or nil.
HtmlNode *element_by_id(HtmlNode *root, String id);

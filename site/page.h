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
// Puts the encoding declaration at the front of the head, since a browser
// looks for it only in the first 1024 bytes of a page: the head's own meta
// with a charset (or a content type) moved there, or a new meta with the
// charset "utf-8" when the head has none.
void head_charset_first(Arena *arena, HtmlNode *head);
// The skeleton of a document page for the run's options and templates, in
// an arena of its own; pages assembled with those templates copy it.
PageSkeleton page_skeleton_make(const SiteOptions *options, const SiteTemplates *templates);
// The page of a parsed document; its output path is left for the caller.
// The context's page counter starts again from 0.
PageRecord *assemble_page(PageContext *context, const DocumentRecord *document, String output_path, String source);
// The raw view: the source shown as one code block, with a link back.
PageRecord *assemble_raw_page(PageContext *context, String source, const DocumentRecord *document, String raw_path);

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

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
// (found by tag or id) stay, missing ones are made.
void build_page_skeleton(Arena *arena, PageRecord *page);
// Builds the run's page skeleton now if it is not current, so threads that
// assemble pages later only read it.
void page_skeleton_prepare(void);
// The page of a parsed document; its output path is left for the caller.
PageRecord *assemble_page(Arena *arena, const DocumentRecord *document, String output_path, String source);
// The raw view: the source shown as one code block, with a link back.
PageRecord *assemble_raw_page(Arena *arena, String source, const DocumentRecord *document, String raw_path);
// The head of the head template as the run rewrote it (a copy), or nil.
HtmlNode *read_head_template(Arena *arena);

// "%Shtml/shared/html/default_head.html" under the site root.
String head_template_path(Arena *arena, String site_root);
// "%S/raw_%S": the output path's folder and "raw_" before its file name.
String raw_page_path(Arena *arena, String output_path);
// The first element of a tag id in pre-order, or nil.
HtmlNode *first_by_tag(HtmlNode *root, u32 tag_id);
// The first element whose id is the text, or nil.
HtmlNode *element_by_id(HtmlNode *root, String id);

// The region rules and the menu rules, numbers written with one decimal.
void layout_rules(Arena *arena, StringList *out);
void menu_rules(Arena *arena, StringList *out);

// zetpress's page output: its two stylesheet files, the earlier page layout
// (three regions, stylesheets inline in the head), the raw view, the page
// writer and the site index it fills in.
#pragma once

#include "zetpress/press_records.h"

// Files under the site root.
String press_head_template_path(Arena *arena, String site_root);
String default_stylesheet_path(Arena *arena, String site_root);
String tag_stylesheet_path(Arena *arena, String site_root);
String site_index_path(Arena *arena, String site_root);

// The default stylesheet: generated and written on the first call of the
// run, the same text afterwards.
String default_stylesheet(PressRun *run, Arena *arena);
// The tag stylesheet file's text; generated and written when the file is
// missing or empty.
String tag_stylesheet(PressRun *run, Arena *arena);
// The texts without touching any file.
String default_stylesheet_text(Arena *arena);
String tag_stylesheet_text(Arena *arena);

// The first element of the head template, parsed anew; a fresh empty head
// when the template is missing or holds no element.
HtmlNode *press_head(Arena *arena, String site_root, u32 tag_mode);

// zetpress's form of the language: no "toc" key, angle brackets in inline
// code kept as written, and a TOC and a footnote list node added to every
// document, which the page layout moves into place.
ParseOptions press_parse_options(String site_root);
// The page of a parsed document, to be written to output_path; built in the
// run's arena with its page context.
PressPage *press_page(PressRun *run, DocumentRecord *document, String output_path, String source);
// The raw view of a document page: its source as one code block.
PressPage *press_raw_page(PressRun *run, const PressPage *page);

// Writes a file whole (old file deleted, folders made). A file that cannot
// be written is named on standard output and counted in the run, which
// then fails.
bool press_write_file(PressRun *run, String path, String text);
bool press_write_page(PressRun *run, PressPage *page);

// Fills the lists "wp-l-zet" and "wp-l-soft" of the site's index page with
// the run's pages and writes it back. A missing index page is left alone.
void update_site_index(PressRun *run);

// The files under the site root that every run reads and rewrites (the head
// and menu templates, the author's site stylesheet, the shared stylesheets'
// folder), the parsing of a rewritten template into the element pages
// copy, and the rule that keeps a file whose tags have errors as written.
#pragma once

#include "site/records.h"

// A template rewritten in memory from its text. A text whose tag parse
// reported an error (an HTML comment is one) may have lost part of itself
// in the tree: the run uses the rewrite, but the file is left as written.
struct TemplateRewrite {
  PageRecord page;
  bool well_formed;  // the file may be written back
};

// The template's text parsed: its page (at path) holds the tree, and
// well_formed says whether the parse reported no error.
TemplateRewrite template_rewrite_parsed(Arena *arena, const SiteOptions *options, String path, String text);

// "%Shtml/shared/html/default_head.html" under the site root.
String head_template_path(Arena *arena, String site_root);
// "%Shtml/shared/html/default_menu.html" under the site root.
String menu_template_path(Arena *arena, String site_root);
// "%Sshared/css/zet/css_zet.css" under the site root.
String site_css_path(Arena *arena, String site_root);
// "%Shtml/shared/css/" under the site root.
String shared_css_folder(Arena *arena, String site_root);

// The first element of a rewritten template text, parsed into the arena
// (which keeps a copy of the text); nil for an empty text.
HtmlNode *template_element_from_text(Arena *arena, const SiteOptions *options, String path, String text);

// Why a file whose tags have errors is left as written: "an HTML comment is
// a tag error" when the text holds one, else "its tags have errors".
String tag_error_reason(String text);
// "  left as written, <reason>: <path>" on standard output; the run will
// fail.
void report_left_as_written(PageContext *context, String path, String text);

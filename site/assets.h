// Shared assets, written once per run before the first page: the site state
// is created, the head template is rewritten (the author's elements kept and
// re-addressed, the generated links and the internal style element made
// anew), the menu template is normalised, and the url(...) references of
// the shared stylesheets are re-addressed for the run's mode. The rewritten
// head and menu are kept parsed in the site state; pages copy them.
#pragma once

#include "site/records.h"

// Creates the site state when it does not exist yet and writes the shared
// assets; a later call changes nothing.
SiteState *site_state_create(String site_root, bool file_path_checks, bool url_checks, bool dev_js, bool js);

// The head template record rewritten from its text: the first element
// under the root is the head. Its output path is the given path; its root
// is nil when the text holds no element (such a template is kept as it is).
PageRecord head_template_rewrite(Arena *arena, String path, String text);
// Reads, rewrites and writes back the head template of the site root, and
// keeps the result in the site state. A missing or empty template is
// reported; the pages then get the generated head alone.
void rewrite_head_template(Arena *arena);

// The stylesheet text with the address of every url('...') or url("...")
// resolved for the run; a url( without a quote is left as written.
String css_urls_rewrite(Arena *arena, String text);
// css_urls_rewrite over every file of "%Shtml/shared/css/", written back.
void rewrite_shared_stylesheets(Arena *arena);

// The template element kept in the site state, copied with its subtree.
HtmlNode *html_subtree_copy(Arena *arena, HtmlNode *node);
// The same copy; copies[i] is the copy of originals[i] (nil when that node
// is not in the subtree).
HtmlNode *html_subtree_copy_tracking(Arena *arena, HtmlNode *node, HtmlNode *const *originals, HtmlNode **copies,
                                     u64 count);
// The first element directly under a root (text nodes passed over), or nil.
HtmlNode *first_element_child(HtmlNode *root);
// Parses a rewritten template text once for the pages to copy.
HtmlNode *template_element_from_text(Arena *arena, String path, String text);
// The text of a file as the file streaming service holds it.
String streamed_text(String path);

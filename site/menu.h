// The site menu: a template under the site root that every run normalises
// (the menu gets the id "menu", its item links are addressed for the run)
// and writes back; every page carries a copy at the top of its body.
#pragma once

#include "site/records.h"

// "%Shtml/shared/html/default_menu.html" under the site root.
String menu_template_path(Arena *arena, String site_root);
// The menu template record rewritten from its text; the menu is the first
// element under the root. Its output path is the given path.
PageRecord menu_template_rewrite(Arena *arena, String path, String text);
// Reads, rewrites and writes back the menu template of the site root, and
// keeps the menu in the site state. A missing or empty template is
// reported; the pages then get the default menu with its one Home link.
void rewrite_menu_template(Arena *arena);
// A copy of the menu as the run rewrote it, or nil.
HtmlNode *read_menu_template(Arena *arena);

// The files under the site root that every run reads and rewrites (the head
// and menu templates, the author's site stylesheet, the shared stylesheets'
// folder), and the parsing of a rewritten template into the element pages
// copy.
#pragma once

#include "html/tree.h"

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
HtmlNode *template_element_from_text(Arena *arena, String path, String text);

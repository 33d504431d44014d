// The site stylesheet that the head template carries in its internal style
// element: tag defaults, node kind rules, icon rules, the author's site
// stylesheet and the fixed site rules, tag rules, layout and menu rules, the
// reset, the small-screen banner rule and the toggle rules, in that order.
#pragma once

#include "foundation/strings.h"

// "%Sshared/css/zet/css_zet.css" under the site root.
String site_css_path(Arena *arena, String site_root);

// [id*="prefix"]{style} and [class*="prefix"]{style} for every node kind row
// with a default style.
void node_kind_rules(Arena *arena, StringList *out);
// The author's stylesheet text, then the fixed site rules.
void site_rules(Arena *arena, StringList *out, String author_css);
// One rule per styled tag, in tag table order.
void tag_rules(Arena *arena, StringList *out);

// The whole stylesheet; the author's part is read from the site root of the
// run through the file streaming service.
String site_stylesheet(Arena *arena);
// The same with the author's text given.
String site_stylesheet_from(Arena *arena, String author_css);

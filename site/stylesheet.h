// The site stylesheet that the head template carries in its internal style
// element: tag defaults, node kind rules, icon rules, the author's site
// stylesheet and the fixed site rules, tag rules, layout and menu rules, the
// reset, the small-screen banner rule and the toggle rules, in that order.
// Also the address rewrite of the url(...) references in stylesheets.
#pragma once

#include "site/records.h"

// [id^="prefix"],[id^="toggle-checkbox_prefix"]{style} and
// [class*="prefix"]{style} for every node kind row with a default style.
void node_kind_rules(Arena *arena, StringList *out);
// The author's stylesheet text, then the fixed site rules.
void site_rules(Arena *arena, StringList *out, String author_css);
// One rule per styled tag, in tag table order.
void tag_rules(Arena *arena, StringList *out);
// The region rules and the menu rules, numbers written with one decimal.
void layout_rules(Arena *arena, StringList *out);
void menu_rules(Arena *arena, StringList *out);
// The three rules that open and close toggles: a toggle is a checkbox input
// drawn as an icon, followed by a sibling whose class starts with
// "toggle-content_", hidden until the box is checked, with no script.
void toggle_rules(Arena *arena, StringList *out);

// The whole stylesheet; the author's part is read from the site root
// through the file streaming service.
String site_stylesheet(Arena *arena, const SiteOptions *options);
// The same with the author's text given.
String site_stylesheet_from(Arena *arena, String author_css);

// The stylesheet text with the address of every url('...') or url("...")
// resolved for the run; a url( without a quote is left as written.
String css_urls_rewrite(Arena *arena, const SiteOptions *options, String text);

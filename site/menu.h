// The site menu: a template under the site root that every run normalises
// (the menu gets the id "menu", its item links are addressed for the run)
// and writes back; every page carries a copy at the top of its body.
#pragma once

#include "site/templates.h"

// The menu template rewritten from its text; the menu is the first element
// under the root. Its output path is the given path.
TemplateRewrite menu_template_rewrite(Arena *arena, const SiteOptions *options, String path, String text);
// Reads, rewrites and writes back the menu template of the site root and
// returns the menu parsed into keep. A missing or empty template is
// reported; the pages then get the default menu with its one Home link. A
// template whose tags have errors is reported and left as written; the
// pages get its rewrite.
HtmlNode *rewrite_menu_template(Arena *arena, PageContext *context, Arena *keep);

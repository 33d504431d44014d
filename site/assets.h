// Shared assets, written once per run before the first page: the head
// template is rewritten (the author's elements kept and re-addressed, the
// generated links and the internal style element made anew), the menu
// template is normalised, and the url(...) references of the shared
// stylesheets are re-addressed for the run's mode. The rewritten head and
// menu are kept parsed in the run's templates, with the page skeleton built
// from them; pages copy them.
#pragma once

#include "site/templates.h"

// Writes the shared assets and returns the run's templates, in memory of
// their own; output failures are counted in the context.
SiteTemplates *site_templates_create(PageContext *context);
void site_templates_release(SiteTemplates *templates);

// The head template rewritten from its text: the first element under the
// root is the head. Its output path is the given path; its root is nil
// when the text holds no element.
TemplateRewrite head_template_rewrite(Arena *arena, const SiteOptions *options, String path, String text);
// Reads, rewrites and writes back the head template of the site root and
// returns the head parsed into keep. A template that is missing, empty or
// holds no element is reported and the pages get the generated head alone;
// one whose tags have errors is reported and left as written, and the pages
// get its rewrite.
HtmlNode *rewrite_head_template(Arena *arena, PageContext *context, Arena *keep);
// css_urls_rewrite over every file of the shared stylesheets' folder,
// written back.
void rewrite_shared_stylesheets(Arena *arena, PageContext *context);

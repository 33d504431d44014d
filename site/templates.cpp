/*
 * Builds the paths of the shared site files and parses template text into element trees, either as
 * a bare element or as a page with its parse verdict. A file that must stay as written is reported
 * with a reason and counted as a failure in the page context.
 */
#include "site/templates.h"

#include "foundation/format.h"
#include "html/tag_text.h"

// Nothing is put between root and path, so site_root must end in a slash: "/w/" gives
// "/w/html/shared/html/default_head.html". The other path functions rely on the same.
String head_template_path(Arena *arena, String site_root) {
  return string_format(arena, "%Shtml/shared/html/default_head.html", site_root);
}

String menu_template_path(Arena *arena, String site_root) {
  return string_format(arena, "%Shtml/shared/html/default_menu.html", site_root);
}

String site_css_path(Arena *arena, String site_root) {
  return string_format(arena, "%Sshared/css/zet/css_zet.css", site_root);
}

String shared_css_folder(Arena *arena, String site_root) { return string_format(arena, "%Shtml/shared/css/", site_root); }

// The tag parse of a template prints its diagnostics in the run's style.
static u32 template_parse_mode(const SiteOptions *options) {
  return options->diagnostic_style == DiagnosticOneLine ? TagParseOneLine : 0;
}

HtmlNode *template_element_from_text(Arena *arena, const SiteOptions *options, String path, String text) {
  if (text.size == 0) return html_nil();
  // Parsing a copy means the caller's text need not outlive this call.
  String kept = string_copy(arena, text);
  return first_element_child(parse_tag_text(arena, path, kept, template_parse_mode(options)).root);
}

String tag_error_reason(String text) {
  // A search without a match yields an offset of at least text.size.
  bool comment = string_find(text, S("<!--"), 0, 0) < text.size;
  return comment ? S("an HTML comment is a tag error") : S("its tags have errors");
}

void report_left_as_written(PageContext *context, String path, String text) {
  String reason = tag_error_reason(text);
  // A String carries its length, hence the explicit precision for each argument.
  console_print("  left as written, %.*s: %.*s\n", (int)reason.size, (const char *)reason.data, (int)path.size,
                (const char *)path.data);
  context->output_failures += 1;
}

TemplateRewrite template_rewrite_parsed(Arena *arena, const SiteOptions *options, String path, String text) {
  TemplateRewrite rewrite = {};
  rewrite.page.output_path = path;
  TagParseResult parsed = parse_tag_text(arena, path, text, template_parse_mode(options));
  rewrite.well_formed = parsed.well_formed;
  rewrite.page.root = parsed.root;
  return rewrite;
}

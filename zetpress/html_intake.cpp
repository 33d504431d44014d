/*
 * Takes finished HTML pages into the run. A page is parsed with its links collected, local targets
 * are looked up on disk and remote ones handed to the URL checker, then the problems this adds are
 * printed and the page joins the run's list. Remote results are not waited for here: a submitted
 * check carries pointers to its page and link, which therefore must stay in place until it ends. A
 * page that cannot be written back is instead reported and counted as a failure.
 */
#include "zetpress/html_intake.h"

#include "foundation/format.h"
#include "html/tag_text.h"
#include "links/url_checks.h"
#include "platform/files.h"
#include "site/templates.h"
#include "zetpress/link_metadata.h"

//------------------------------------------------------------------------------
// Local links

// "name:" before the first slash, other than a drive letter: an address of
// some other kind (mailto:, tel:, data:, javascript:, a host-less http:).
static bool has_scheme(String target) {
  // Two characters are needed before the colon so that "C:" stays a path. "mailto:x" stops at
  // index 6 on a colon and counts; "a/b:c" stops on the slash and does not.
  u64 i = 0;
  while (i < target.size && (char_is_letter(target.data[i]) || char_is_digit(target.data[i]) ||
                             target.data[i] == '+' || target.data[i] == '-' || target.data[i] == '.')) {
    i += 1;
  }
  return i >= 2 && i < target.size && target.data[i] == ':' && char_is_letter(target.data[0]);
}

static String page_folder(String page_path) {
  String folder = parent_folder(page_path);
  // A result as long as the path means no folder was split off; the page then lies in the current
  // folder.
  return folder.size == page_path.size ? S(".") : folder;
}

String local_link_file(Arena *arena, String target, String page_path, String site_root) {
  // With no "#" the search gives the end, so the whole target is kept. "#top" becomes empty and
  // names no file.
  u64 hash = string_find(target, S("#"), 0, 0);
  target = string_prefix(target, hash);
  // This comes before the scheme test, which would reject "file:" as an address of another kind.
  if (string_starts_with(target, S("file://"), MatchCaseInsensitive)) return string_copy(arena, string_skip(target, 7));
  if (target.size == 0 || has_scheme(target)) return String{};
  if (path_kind(target) == 1) return string_copy(arena, target);
  if (char_is_slash(target.data[0])) {
    String under_root = trim_leading(string_skip(target, 1));
    // No separator is added, so the site root must end with one: "C:/site/" and "/img/a.png" give
    // "C:/site/img/a.png".
    return string_format(arena, "%S%S", site_root, under_root);
  }
  return string_format(arena, "%S/%S", page_folder(page_path), target);
}

static bool path_exists(String path) { return file_exists(path) || path_properties(path).is_folder; }

static void check_local_link(Arena *arena, PressPage *page, PressLink *link, String site_root) {
  String target = press_link_text(page, link);
  String path = local_link_file(arena, target, page->output_path, site_root);
  if (path.size == 0 || path_exists(path)) return;
  HtmlNode *marker = html_node_new(arena, HtmlKindError, 0, target, target, link->range.min);
  diag_add(arena, &page->tree.diagnostics, marker, link->range.min, DiagnosticError,
           string_format(arena, "%S not found", path));
}

//------------------------------------------------------------------------------
// Remote links

static bool submit_remote_link(Arena *arena, PressPage *page, PressLink *link, LineCursor *cursor,
                               const SourceFinderList *finders) {
  String url = press_link_text(page, link);
  LineColumn position = line_cursor_locate(cursor, link->range.min);
  UrlCheck check = {};
  check.url = url;
  check.location = LinkLocation{page->output_path, position.line, position.column, link->range.min, page, link};
  // The body is asked for only when a source finder matches, since metadata is cut from it later.
  check.read_body = match_source_finder(url, finders) ? 1 : 0;
  return url_check_submit(check, DEADLINE_NONE);
}

u64 check_page_links(Arena *arena, PressPage *page, String site_root, bool remote, bool local,
                     const SourceFinderList *finders) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  LineCursor cursor = line_cursor(page->source);
  bool service = url_checks_started();
  u64 submitted = 0;
  for (PressLink *link = page->links.first; link; link = link->next) {
    // Without a running checker, remote links are passed over and do not count as submitted.
    if (link->kind == TagLinkRemote && remote && service) {
      link->submitted = submit_remote_link(scratch.arena, page, link, &cursor, finders);
      submitted += link->submitted;
    }
    if (link->kind == TagLinkLocal && local) check_local_link(arena, page, link, site_root);
  }
  scratch_end(scratch);
  return submitted;
}

//------------------------------------------------------------------------------
// Intake

static bool is_script_or_icon(String target) {
  return string_ends_with(target, S(".js"), MatchCaseInsensitive) || string_ends_with(target, S(".ico"), MatchCaseInsensitive);
}

static void drop_scripts_and_icons(PressPage *page) {
  PressLinkList kept = {};
  for (PressLink *link = page->links.first, *next = 0; link; link = next) {
    // Read before the push, which relinks the node into the kept list.
    next = link->next;
    if (is_script_or_icon(press_link_text(page, link))) continue;
    SLL_QUEUE_PUSH(kept.first, kept.last, link);
    kept.count += 1;
  }
  page->links = kept;
}

// The findings of the link checks are printed like the parser's own.
static void print_new_problems(u32 style, PressPage *page, Diagnostic *last_before) {
  DiagnosticList added = page->tree.diagnostics;
  // New findings follow the last one from before the checks, so a copy of the list starting there
  // prints just those; with none before, it prints the full list.
  added.first = last_before ? last_before->next : added.first;
  if (added.first) diag_print(style, page->output_path, page->source, &added);
}

// The text nodes under an element, joined; empty for no element.
static String element_text(Arena *arena, HtmlNode *element) {
  if (html_is_nil(element)) return String{};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  for (HtmlNode *node = element; !html_is_nil(node); node = preorder_next(node, element).node) {
    if (node->kind == HtmlKindContent && node->text.size) list_push(scratch.arena, &pieces, node->text);
  }
  String text = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return text;
}

PressPage *press_html_page(PressRun *run, String path, String text) {
  Arena *arena = run->arena;
  PressPage *page = PUSH_STRUCT(arena, PressPage);
  page->output_path = string_copy(arena, path);
  // The text is referred to, not copied, so it must live as long as the page.
  page->source = text;
  page->tree = parse_tag_text(arena, page->output_path, text,
                              TagParseCheckStructure | TagParseCollectLinks | press_tag_print_mode(run));
  for (TagLink *link = page->tree.links.first; link; link = link->next) {
    press_link_push(arena, &page->links, IndexRange{link->start, link->end}, link->kind, link->element);
  }
  // Remembered before the checks, so that the printing below can leave out the parser's findings.
  Diagnostic *last_before = page->tree.diagnostics.last;
  page->checks_submitted = check_page_links(arena, page, run->site.site_root, true, true, &run->finders);
  print_new_problems(run->site.diagnostic_style, page, last_before);
  // Scripts and icons are dropped after the checks, so their files are still tested for existence.
  drop_scripts_and_icons(page);
  page->title = element_text(arena, page->tree.title);
  press_page_push(arena, &run->pages, page);
  return page;
}

//------------------------------------------------------------------------------
// Pages left as written

void report_left_as_written(PressRun *run, String path, String text) {
  String reason = tag_error_reason(text);
  console_print("left as written, %.*s: %.*s\n", (int)reason.size, (const char *)reason.data, (int)path.size,
                (const char *)path.data);
  run->output_failures += 1;
}

// The build run, step by step: start-up lines and the HTTP service, the
// run-wide records and shared assets, the file walk, the first pass that
// parses every document, the reports (wrong file paths, summary, broken
// links), the second pass that writes pages and raw views, and the index
// page. Without URL checks nothing can change a parsed document any more,
// so the first pass writes each document's pages at once and reuses its
// memory; the console lines stay in the same order. Everything runs on the
// main thread.
#include "zetbuild/build_run.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "links/http.h"
#include "links/known_searches.h"
#include "links/link_report.h"
#include "platform/files.h"
#include "platform/streaming.h"
#include "platform/threads.h"
#include "site/assets.h"
#include "site/index_page.h"
#include "site/page.h"
#include "site/page_writer.h"
#include "zetbuild/options.h"

static int g_exit_status;

int build_exit_status(void) { return g_exit_status; }

static void print_string(const char *format, String s) { console_print(format, (int)s.size, (const char *)s.data); }

static String streamed_content(String path) { return content_get(file_request(path, DEADLINE_NONE).key); }

// ---- Network ----

// The service (and its consent request) starts only when links are to be
// checked, so a build without URL checks never touches the network.
static bool start_url_checks(bool url_checks) {
  if (!url_checks) return false;
  http_start();
  if (http_network_reachable()) return true;
  console_print("  unable to connect, check your network connection.\n");
  return false;
}

// ---- File walk ----

// An existing target is a file or a folder as the file system says; the
// "contains a dot" rule only decides for a path that does not exist.
static bool target_is_one_file(String target) {
  FileProperties properties = path_properties(target);
  if (properties.is_folder) return false;
  if (properties.last_write_time || properties.size || file_exists(target)) return true;
  return string_find(target, S("."), 0, 0) < target.size;
}

// Breadth first: a folder's own files, then those of each sub-folder in the
// order the sub-folders were found. The queue lives in scratch memory.
static StringList collect_files(Arena *arena, Arena *scratch, String target) {
  StringList files = {};
  if (target_is_one_file(target)) {
    list_push(arena, &files, target);
    return files;
  }
  StringList folders = {};
  list_push(scratch, &folders, ensure_slash(scratch, target));
  for (StringNode *folder = folders.first; folder; folder = folder->next) {
    FolderListing listing = folder_list_open(scratch, folder->string);
    FolderEntry entry = {};
    while (folder_list_next(scratch, &listing, &entry)) {
      if (entry.properties.is_folder) {
        list_push(scratch, &folders, string_format(scratch, "%S%S/", folder->string, entry.name));
      } else {
        list_push(arena, &files, string_format(arena, "%S%S", folder->string, entry.name));
      }
    }
  }
  return files;
}

// ---- Pages ----

static bool is_draft(const DocumentRecord *document) {
  return string_match(document->result.status, S("draft"), MatchCaseInsensitive);
}

static void add_page_category(BuildContext *context, String output_path) {
  String name = page_category(output_path);
  if (string_match(name, S("html"), MatchCaseInsensitive)) return;
  for (StringNode *category = context->page_categories.first; category; category = category->next) {
    if (string_match(category->string, name, MatchCaseInsensitive)) return;
  }
  list_push(context->build_arena, &context->page_categories, string_copy(context->build_arena, name));
}

// The console lines of the pages, kept in the run's arena so they can be
// printed after the parsing summary whenever the pages were written.
static void note_page_notes(RunSettings *run, StringList *lines, const PageRecord *page) {
  if (page->notes.count == 0) return;
  list_push_format(run->arena, lines, "%S: \n\t", page->output_path);
  for (StringNode *note = page->notes.first; note; note = note->next) {
    list_push_format(run->arena, lines, "%S: \n\t", note->string);
  }
}

static void print_lines(StringList *lines) {
  for (StringNode *line = lines->first; line; line = line->next) print_string("%.*s", line->string);
  *lines = StringList{};
}

// What the index page needs of a written page, kept in the run settings.
static PageRecord *kept_page_record(RunSettings *run, const PageRecord *page, bool keep_tree) {
  PageRecord *kept = PUSH_STRUCT(run->arena, PageRecord);
  kept->root = keep_tree ? page->root : html_nil();
  kept->title = string_copy(run->arena, page->title);
  kept->output_path = string_copy(run->arena, page->output_path);
  return kept;
}

// The page and its raw view, built in the arena and written. True when the
// page itself was written.
static bool write_document_page(Arena *arena, RunSettings *run, BuildContext *context, bool keep_tree,
                                const DocumentRecord *document, String output_path, String content,
                                StringList *lines) {
  PageRecord *page = assemble_page(arena, document, output_path, content);
  page->output_path = output_path;
  page_list_push(run->arena, &run->pages, kept_page_record(run, page, keep_tree));
  String raw_path = raw_page_path(arena, output_path);
  PageRecord *raw = assemble_raw_page(arena, content, document, raw_path);
  note_page_notes(run, lines, raw);
  if (!page_write(arena, raw)) note_unwritten(run->arena, lines, raw->output_path);
  bool written = page_write(arena, page);
  if (!written) note_unwritten(run->arena, lines, page->output_path);
  add_page_category(context, output_path);
  return written;
}

static bool publishes_to(const DocumentRecord *document, String path) {
  for (StringNode *output = document->result.output_paths.first; output; output = output->next) {
    if (string_equal(output->string, path)) return true;
  }
  return false;
}

// Every ".html" output of a document that is no draft, its page and raw
// view written. Each page is built in the arena and released once written,
// except the one published to the index page's path, which the index page
// is built on: that one keeps the arena's memory. Returns the number of
// pages written.
static u64 write_document_pages(Arena *arena, RunSettings *run, BuildContext *context, String index_path,
                                const DocumentRecord *document, String content, StringList *lines) {
  if (is_draft(document)) return 0;
  u64 produced = 0;
  for (StringNode *output = document->result.output_paths.first; output; output = output->next) {
    String path = output->string;
    if (path.size == 0 || !string_equal(file_extension(path), S("html"))) continue;
    if (!path_inside_folder(path, run->site_root)) {
      list_push_format(run->arena, lines, "  warning: %S: output path outside the site root refused: %S\n",
                       document->source_path, path);
      continue;
    }
    bool keep_tree = string_equal(path, index_path);
    ArenaMark page_memory = mark_begin(arena);
    if (write_document_page(arena, run, context, keep_tree, document, path, content, lines)) produced += 1;
    if (!keep_tree) mark_end(page_memory);
  }
  return produced;
}

// ---- First pass ----

// The wrong file paths outlive every document's memory.
static ParseOptions parse_options_of(SiteState *site, Arena *wrong_paths_arena) {
  ParseOptions options = {};
  options.dialect = DialectCurrent;
  options.check_file_paths = site->file_path_checks;
  options.check_urls = site->url_checks;
  options.site_root = site->site_root;
  options.wrong_paths_arena = wrong_paths_arena;
  options.wrong_paths = &site->build_diagnostics;
  return options;
}

// The pages written and the console lines they left for after the summary.
struct PagesWritten {
  u64 count;
  StringList lines;
};

// Every file is loaded; those with the extension "zet" are parsed. When no
// link can be found broken later (no URL checks), a document's pages are
// written as soon as it is parsed and its memory is used again for the next
// one; otherwise the documents are kept for the second pass. Returns the
// number parsed.
static u64 parse_documents(SiteState *site, RunSettings *run, BuildContext *context, StringList *files,
                           PagesWritten *written) {
  ParseOptions options = parse_options_of(site, run->arena);
  String index_path = index_page_path(run->arena, site->site_root);
  bool write_now = !site->url_checks;
  Arena *arena = site->arena;
  u64 parsed = 0;
  while (files->first) {
    StringNode *file = files->first;
    String content = streamed_content(file->string);
    if (string_equal(file_extension(file->string), S("zet"))) {
      ArenaMark document_memory = mark_begin(arena);
      DocumentRecord record = {};
      record.result = parse_document_file(arena, file->string, content, &options);
      record.source_path = file->string;
      parsed += 1;
      if (!write_now) {
        document_list_push(arena, &site->documents, &record);
      } else {
        written->count += write_document_pages(arena, run, context, index_path, &record, content, &written->lines);
        if (!publishes_to(&record, index_path)) mark_end(document_memory);
      }
    }
    files->first = file->next;
    files->count -= 1;
    files->total_size -= file->string.size;
  }
  files->last = 0;
  return parsed;
}

static void print_wrong_file_paths(const DiagnosticList *wrong) {
  if (wrong->count == 0) return;
  console_print("------------------------------------------------------------\n");
  console_print("  Wrong file path(s):\n");
  for (Diagnostic *d = wrong->head; d; d = d->next) print_string("  %.*s\n", d->message);
}

// ---- Broken links ----

// A link report text: path:line:column:offset:URL[:time: ...][:failure].
// The path may start with a drive letter, so its colon is looked for from
// byte 3 on; the URL may hold colons and ends at the first ":time".
struct LinkLocation {
  String path;
  String line;
  String column;
  u64 offset;
  String url;
};

static String field_until_colon(String *rest) {
  u64 colon = string_find(*rest, S(":"), 0, 0);
  String field = string_prefix(*rest, colon);
  *rest = string_skip(*rest, colon + 1);
  return field;
}

static LinkLocation link_location(String text) {
  LinkLocation location = {};
  u64 colon = text.size > 3 ? string_find(text, S(":"), 3, 0) : text.size;
  location.path = string_prefix(text, colon);
  String rest = string_skip(text, colon + 1);
  location.line = field_until_colon(&rest);
  location.column = field_until_colon(&rest);
  String offset = field_until_colon(&rest);
  location.offset = parse_unsigned(offset, 10);
  location.url = string_prefix(rest, string_find(rest, S(":time"), 0, 0));
  return location;
}

static void mark_broken_link(SiteState *site, String path, u64 offset) {
  for (DocumentNode *document = site->documents.first; document; document = document->next) {
    if (!string_equal(document->record.source_path, path)) continue;
    DocNode *root = document->record.result.root;
    if (node_is_nil(root)) return;
    for (DocNode *node = root->first_child; !node_is_nil(node); node = node_preorder_next(node, root).next) {
      if (node->offset == offset) {
        node->flags |= DocFlag::LinkBroken;
        return;
      }
    }
    return;
  }
}

// Checks still queued or running after the pause are counted, not lost
// silently; with wait_urls the run waits for all of them first.
static void wait_for_url_checks(bool wait_for_all) {
  sleep_ms(500);
  if (wait_for_all) http_wait_checks(DEADLINE_NONE);
  u64 pending = http_checks_pending();
  if (pending) console_print("  %llu URL check(s) still running, not reported.\n", (unsigned long long)pending);
}

static void report_broken_links(SiteState *site) {
  LinkReport *report = http_link_report();
  if (!report) return;
  ArenaMark scratch = scratch_begin();
  LinkReport snapshot = link_report_snapshot(scratch.arena, report);
  if (snapshot.count) console_print("\tBroken URI links: \n");
  for (LinkReportEntry *entry = snapshot.first; entry; entry = entry->next) {
    console_print("\t");
    LinkLocation location = link_location(entry->text);
    mark_broken_link(site, location.path, location.offset);
    String name = file_name(location.path);
    console_print("%.*s:%.*s:%.*s %.*s\n", (int)name.size, (const char *)name.data, (int)location.line.size,
                  (const char *)location.line.data, (int)location.column.size, (const char *)location.column.data,
                  (int)location.url.size, (const char *)location.url.data);
  }
  scratch_end(scratch);
}

// ---- Second pass ----

// The documents kept by the first pass, their pages written now that
// broken links are marked.
static void write_kept_documents(SiteState *site, RunSettings *run, BuildContext *context, PagesWritten *written) {
  String index_path = index_page_path(run->arena, site->site_root);
  for (DocumentNode *node = site->documents.first; node; node = node->next) {
    const DocumentRecord *document = &node->record;
    String content = streamed_content(document->source_path);
    written->count += write_document_pages(site->arena, run, context, index_path, document, content, &written->lines);
    print_lines(&written->lines);
  }
}

// ---- The run ----

void build_run(ArgTable *table) {
  BuildContext *context = build_context_create();
  BuildOptions options = settle_build_options(context->build_arena, table);
  if (options.aborted) return;
  bool url_checks = start_url_checks(options.url_checks);
  RunSettings *run = run_settings_create(options.deploy, url_checks, options.site_root);
  SiteState *site =
      site_state_create(options.site_root, options.file_path_checks, url_checks, options.dev_js, options.js);

  ArenaMark scratch = scratch_begin_avoiding(context->build_arena);
  StringList files = collect_files(context->build_arena, scratch.arena, options.target_path);
  load_known_searches(context->build_arena, options.site_root);
  scratch_end(scratch);

  PagesWritten written = {};
  u64 parsed = parse_documents(site, run, context, &files, &written);
  print_wrong_file_paths(&site->build_diagnostics);
  console_print("  ZET (parsing):    %llu files processed.\n", (unsigned long long)parsed);
  if (site->url_checks) wait_for_url_checks(options.wait_urls);
  report_broken_links(site);

  print_lines(&written.lines);
  write_kept_documents(site, run, context, &written);
  console_print("  HTML (production)  %llu HTML files produced.\n", (unsigned long long)written.count);
  write_index_page(site->arena, &run->pages, &context->page_categories);
  console_print("  All done. program terminated.");
  g_exit_status = site->output_failures ? 1 : 0;
}

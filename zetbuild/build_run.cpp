// The build run, step by step: start-up lines and the HTTP service, the
// run-wide records and shared assets, the file walk, the first pass that
// parses every document, the reports (wrong file paths, summary, broken
// links), the second pass that writes pages and raw views, and the index
// page. Without URL checks nothing can change a parsed document any more,
// so the first pass writes each document's pages at once, on as many
// threads as there are processors; the console lines stay in file order.
#include "zetbuild/build_run.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "links/known_searches.h"
#include "links/link_report.h"
#include "links/url_checks.h"
#include "platform/files.h"
#include "platform/streaming.h"
#include "platform/threads.h"
#include "site/addresses.h"
#include "site/assets.h"
#include "site/index_page.h"
#include "site/page.h"
#include "site/page_writer.h"
#include "zet/link_checks.h"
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
  url_checks_start();
  if (url_checks_network_reachable()) return true;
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

// The pages written and the console lines they left for after the summary.
struct PagesWritten {
  u64 count;
  StringList lines;
};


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

// What building one document's pages leaves behind, kept in a memory that
// outlives the document's own: the console lines (printed after the parsing
// summary), what the index page needs of each page and the count written.
struct PageOutcome {
  Arena *keep;
  StringList lines;
  PageList pages;
  u64 written;
};

static void note_page_notes(PageOutcome *outcome, const PageRecord *page) {
  if (page->notes.count == 0) return;
  list_push_format(outcome->keep, &outcome->lines, "%S: \n\t", page->output_path);
  for (StringNode *note = page->notes.first; note; note = note->next) {
    list_push_format(outcome->keep, &outcome->lines, "%S: \n\t", note->string);
  }
}

static void print_lines(StringList *lines) {
  for (StringNode *line = lines->first; line; line = line->next) print_string("%.*s", line->string);
  *lines = StringList{};
}

// What the index page needs of a written page.
static PageRecord *kept_page_record(Arena *keep, const PageRecord *page, bool keep_tree) {
  PageRecord *kept = PUSH_STRUCT(keep, PageRecord);
  kept->root = keep_tree ? page->root : html_nil();
  kept->title = string_copy(keep, page->title);
  kept->output_path = string_copy(keep, page->output_path);
  return kept;
}

// The page and its raw view, built in the arena and written.
static void write_document_page(Arena *arena, PageOutcome *outcome, bool keep_tree, const DocumentRecord *document,
                                String output_path, String content) {
  PageRecord *page = assemble_page(arena, document, output_path, content);
  page->output_path = output_path;
  page_list_push(outcome->keep, &outcome->pages, kept_page_record(outcome->keep, page, keep_tree));
  String raw_path = raw_page_path(arena, output_path);
  PageRecord *raw = assemble_raw_page(arena, content, document, raw_path);
  note_page_notes(outcome, raw);
  if (!page_write(arena, raw)) note_unwritten(outcome->keep, &outcome->lines, raw->output_path);
  if (page_write(arena, page)) {
    outcome->written += 1;
  } else {
    note_unwritten(outcome->keep, &outcome->lines, page->output_path);
  }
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
// is built on: that one keeps the arena's memory.
static void write_document_pages(Arena *arena, PageOutcome *outcome, String index_path,
                                 const DocumentRecord *document, String content) {
  if (is_draft(document)) return;
  for (StringNode *output = document->result.output_paths.first; output; output = output->next) {
    String path = output->string;
    if (path.size == 0 || !string_equal(file_extension(path), S("html"))) continue;
    if (!path_inside_folder(path, run_site_root())) {
      list_push_format(outcome->keep, &outcome->lines,
                       "  warning: %S: output path outside the site root refused: %S\n", document->source_path,
                       path);
      continue;
    }
    bool keep_tree = string_equal(path, index_path);
    ArenaMark page_memory = mark_begin(arena);
    write_document_page(arena, outcome, keep_tree, document, path, content);
    if (!keep_tree) mark_end(page_memory);
  }
}

// The outcome's pages join the run's page list and categories, in order.
static void gather_outcome(RunSettings *run, BuildContext *context, PageOutcome *outcome, PagesWritten *written) {
  for (PageNode *node = outcome->pages.first; node; node = node->next) {
    page_list_push(run->arena, &run->pages, node->page);
    add_page_category(context, node->page->output_path);
  }
  written->count += outcome->written;
  for (StringNode *line = outcome->lines.first; line; line = line->next) {
    list_push(run->arena, &written->lines, line->string);
  }
}

// ---- First pass ----

// zetbuild reads the language with the "toc" key and escapes angle
// brackets in inline code; it adds no TOC or footnote list nodes.
static ParseOptions parse_options_of(SiteState *site) {
  ParseOptions options = {};
  options.site_root = site->site_root;
  return options;
}

// The checks of a parsed document's links, as the run asks for them. The
// wrong file paths outlive every document's memory.
static void check_document_links(SiteState *site, const DocumentRecord *record, String content,
                                 Arena *wrong_paths_arena, DiagnosticList *wrong_paths) {
  WrongPaths wrong = {wrong_paths_arena, wrong_paths};
  if (site->file_path_checks) {
    check_local_links(&record->result, record->source_path, content, site->site_root, &wrong);
  }
  if (site->url_checks) submit_remote_links(&record->result, record->source_path, content, url_check_submit);
}

static bool is_document(String path) { return string_equal(file_extension(path), S("zet")); }

// With URL checks, every file is loaded and those with the extension "zet"
// are parsed and kept: a link found broken later marks its node before the
// pages are built. Returns the number parsed.
static u64 parse_documents_to_keep(SiteState *site, RunSettings *run, StringList *files) {
  ParseOptions options = parse_options_of(site);
  u64 parsed = 0;
  for (StringNode *file = files->first; file; file = file->next) {
    String content = streamed_content(file->string);
    if (!is_document(file->string)) continue;
    DocumentRecord record = {};
    record.result = parse_document_file(site->arena, file->string, content, &options);
    record.source_path = file->string;
    check_document_links(site, &record, content, run->arena, &site->build_diagnostics);
    parsed += 1;
    document_list_push(site->arena, &site->documents, &record);
  }
  return parsed;
}

// ---- First pass writing pages, on several threads ----
//
// Without URL checks nothing can change a parsed document any more, so each
// document's pages are written as soon as it is parsed and its memory is
// used again. The documents are shared out among threads; each thread works
// on its own copy of the site state, keeps what each document leaves in a
// DocumentOutcome, and the main thread then prints and gathers the outcomes
// in file order, so the console and the index page read as with one thread.

struct DocumentOutcome {
  StringList console;  // the document's diagnostics
  DiagnosticList wrong_paths;
  PageOutcome pages;
  b32 parsed;
};

struct DocumentWork {
  String *files;
  DocumentOutcome *outcomes;
  u64 count;
  u64 next;  // the next file to take, taken atomically
  SiteState *site;
  String index_path;
  Mutex *lock;
  CondVar *finished;
  u64 threads_running;
  u64 output_failures;
};

static void build_document(DocumentWork *work, u64 index, Arena *arena, Arena *keep) {
  String path = work->files[index];
  String content = streamed_content(path);
  if (!is_document(path)) return;
  DocumentOutcome *outcome = &work->outcomes[index];
  ArenaMark memory = mark_begin(arena);
  ParseOptions options = parse_options_of(g_site_state);
  DocumentRecord record = {};
  console_capture_begin(keep, &outcome->console);
  record.result = parse_document_file(arena, path, content, &options);
  console_capture_end();
  record.source_path = path;
  check_document_links(g_site_state, &record, content, keep, &outcome->wrong_paths);
  outcome->parsed = true;
  outcome->pages.keep = keep;
  write_document_pages(arena, &outcome->pages, work->index_path, &record, content);
  if (!publishes_to(&record, work->index_path)) mark_end(memory);
}

static void take_documents(DocumentWork *work, Arena *arena, Arena *keep) {
  for (;;) {
    u64 index = __atomic_fetch_add(&work->next, 1, __ATOMIC_RELAXED);
    if (index >= work->count) return;
    build_document(work, index, arena, keep);
  }
}

// A thread's own copy of the site state, made before any thread starts so
// that no thread reads the main one while it changes.
struct DocumentThread {
  DocumentWork *work;
  SiteState site;
  Arena *keep;
};

static void document_thread(u64 argument) {
  DocumentThread *thread = (DocumentThread *)argument;
  DocumentWork *work = thread->work;
  thread_set_name("[Pages]");
  g_site_state = &thread->site;
  take_documents(work, thread->site.arena, thread->keep);
  g_site_state = 0;
  mutex_lock(work->lock);
  work->output_failures += thread->site.output_failures;
  work->threads_running -= 1;
  cond_wake_all(work->finished);
  mutex_unlock(work->lock);
}

static void start_document_threads(Arena *arena, DocumentWork *work, u64 count) {
  DocumentThread *threads = PUSH_ARRAY(arena, DocumentThread, count + 1);
  work->threads_running = count;
  for (u64 i = 0; i < count; ++i) {
    threads[i].work = work;
    threads[i].site = *work->site;
    threads[i].site.arena = arena_create_sized(MB(64), KB(64));
    threads[i].site.page_counter = 0;
    threads[i].site.output_failures = 0;
    threads[i].keep = arena_create_sized(MB(64), KB(64));
  }
  for (u64 i = 0; i < count; ++i) thread_start((u64)&threads[i], document_thread);
}

static String *file_array(Arena *arena, const StringList *files) {
  String *array = PUSH_ARRAY(arena, String, files->count + 1);
  u64 i = 0;
  for (StringNode *file = files->first; file; file = file->next) array[i++] = file->string;
  return array;
}

// Returns the number of documents parsed.
static u64 build_documents(SiteState *site, RunSettings *run, BuildContext *context, StringList *files,
                           PagesWritten *written) {
  DocumentWork work = {};
  work.files = file_array(context->build_arena, files);
  work.count = files->count;
  work.outcomes = PUSH_ARRAY(context->build_arena, DocumentOutcome, work.count + 1);
  work.site = site;
  work.index_path = index_page_path(run->arena, site->site_root);
  work.lock = mutex_create();
  work.finished = cond_create();
  page_skeleton_prepare();
  u64 helpers = MIN(processor_count(), (u64)8) - 1;
  if (helpers > work.count / 2) helpers = work.count / 2;
  start_document_threads(context->build_arena, &work, helpers);
  take_documents(&work, site->arena, run->arena);
  mutex_lock(work.lock);
  while (work.threads_running) cond_wait_mutex(work.finished, work.lock, DEADLINE_NONE);
  site->output_failures += work.output_failures;
  mutex_unlock(work.lock);

  u64 parsed = 0;
  for (u64 i = 0; i < work.count; ++i) {
    DocumentOutcome *outcome = &work.outcomes[i];
    for (StringNode *piece = outcome->console.first; piece; piece = piece->next) console_write(piece->string);
    diag_merge(&site->build_diagnostics, &outcome->wrong_paths);
    gather_outcome(run, context, &outcome->pages, written);
    parsed += outcome->parsed;
  }
  return parsed;
}

static void print_wrong_file_paths(const DiagnosticList *wrong) {
  if (wrong->count == 0) return;
  console_print("------------------------------------------------------------\n");
  console_print("  Wrong file path(s):\n");
  for (Diagnostic *d = wrong->first; d; d = d->next) print_string("  %.*s\n", d->message);
}

// ---- Broken links ----

// One line per broken link: "name:line:column URL". A check that took no
// measurable time has its failure text after the address, joined by ":".
static void print_broken_link(const LinkReportEntry *entry) {
  String name = file_name(entry->location.path);
  String failure = entry->elapsed ? String{} : failure_text(entry->failure);
  console_print("%.*s:%llu:%llu %.*s", (int)name.size, (const char *)name.data,
                (unsigned long long)entry->location.line, (unsigned long long)entry->location.column,
                (int)entry->url.size, (const char *)entry->url.data);
  if (failure.size) print_string(":%.*s", failure);
  console_print("\n");
}

// Checks still queued or running after the pause are counted, not lost
// silently; with wait_urls the run waits for all of them first.
static void wait_for_url_checks(bool wait_for_all) {
  sleep_ms(500);
  if (wait_for_all) url_checks_wait(DEADLINE_NONE);
  u64 pending = url_checks_pending();
  if (pending) console_print("  %llu URL check(s) still running, not reported.\n", (unsigned long long)pending);
}

// Each broken link is marked in its document, whose pages are written
// afterwards, and listed.
static void report_broken_links(void) {
  LinkReport *report = url_checks_report();
  if (!report) return;
  ArenaMark scratch = scratch_begin();
  LinkReport snapshot = link_report_snapshot(scratch.arena, report);
  if (snapshot.count) console_print("\tBroken URI links: \n");
  for (LinkReportEntry *entry = snapshot.first; entry; entry = entry->next) {
    console_print("\t");
    mark_broken_link(entry->location);
    print_broken_link(entry);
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
    PageOutcome outcome = {};
    outcome.keep = run->arena;
    write_document_pages(site->arena, &outcome, index_path, document, content);
    gather_outcome(run, context, &outcome, written);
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
  u64 parsed = site->url_checks ? parse_documents_to_keep(site, run, &files)
                                : build_documents(site, run, context, &files, &written);
  print_wrong_file_paths(&site->build_diagnostics);
  console_print("  ZET (parsing):    %llu files processed.\n", (unsigned long long)parsed);
  if (site->url_checks) wait_for_url_checks(options.wait_urls);
  report_broken_links();

  print_lines(&written.lines);
  write_kept_documents(site, run, context, &written);
  console_print("  HTML (production)  %llu HTML files produced.\n", (unsigned long long)written.count);
  write_index_page(site->arena, &run->pages, &context->page_categories);
  console_print("  All done. program terminated.");
  g_exit_status = site->output_failures ? 1 : 0;
}

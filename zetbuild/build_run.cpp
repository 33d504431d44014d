// The build run, step by step: start-up lines and the HTTP service, the
// run context and shared assets, the file walk, the first pass that parses
// every document, the reports (wrong file paths, summary, broken links), the
// second pass that writes pages and raw views, and the index page. Without
// URL checks nothing can change a parsed document any more, so the first
// pass writes each document's pages at once, on as many threads as there
// are processors; the console lines stay in file order. Everything a run
// uses is made by the run and released at its end.
#include "zetbuild/build_run.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "links/known_searches.h"
#include "links/link_report.h"
#include "links/url_checks.h"
#include "platform/files.h"
#include "platform/streaming.h"
#include "platform/threads.h"
#include "site/assets.h"
#include "site/index_page.h"
#include "site/new_site.h"
#include "site/page.h"
#include "site/page_writer.h"
#include "zet/link_checks.h"
#include "zetbuild/clean.h"

static int g_exit_status;

int build_exit_status(void) { return g_exit_status; }

static void print_string(const char *format, String s) { console_print(format, (int)s.size, (const char *)s.data); }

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

// ---- Pages ----

static bool is_draft(const DocumentRecord *document) {
  return string_match(document->result.status, S("draft"), MatchCaseInsensitive);
}

void add_page_folder(Arena *arena, StringList *folders, String output_path) {
  String name = page_folder_name(output_path);
  if (string_match(name, S("html"), MatchCaseInsensitive)) return;
  for (StringNode *folder = folders->first; folder; folder = folder->next) {
    if (string_match(folder->string, name, MatchCaseInsensitive)) return;
  }
  list_push(arena, folders, string_copy(arena, name));
}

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
static PageRecord *kept_page_record(Arena *keep, const PageRecord *page, bool keep_tree, String source_path) {
  PageRecord *kept = PUSH_STRUCT(keep, PageRecord);
  kept->root = keep_tree ? page->root : html_nil();
  kept->title = string_copy(keep, page->title);
  kept->output_path = string_copy(keep, page->output_path);
  kept->source_path = source_path;
  return kept;
}

// The page and its raw view, built in the context's arena and written.
static void write_document_page(PageContext *context, PageOutcome *outcome, bool keep_tree,
                                const DocumentRecord *document, String output_path, String content) {
  Arena *arena = context->arena;
  PageRecord *page = assemble_page(context, document, output_path, content);
  page->output_path = output_path;
  page_list_push(outcome->keep, &outcome->pages, kept_page_record(outcome->keep, page, keep_tree, document->source_path));
  String raw_path = raw_page_path(arena, output_path);
  PageRecord *raw = assemble_raw_page(context, content, document, raw_path);
  note_page_notes(outcome, raw);
  if (!page_write(arena, raw)) note_unwritten(context, outcome->keep, &outcome->lines, raw->output_path);
  if (page_write(arena, page)) {
    outcome->written += 1;
  } else {
    note_unwritten(context, outcome->keep, &outcome->lines, page->output_path);
  }
}

static bool publishes_to(const DocumentRecord *document, String path) {
  for (StringNode *output = document->result.output_paths.first; output; output = output->next) {
    if (string_equal(output->string, path)) return true;
  }
  return false;
}

// Each page is built in the context's arena and released once written,
// except the one published to the index page's path, which the index page
// is built on: that one keeps the arena's memory.
void build_document_pages(const BuildRun *run, PageContext *context, PageOutcome *outcome,
                          const DocumentRecord *document, String content) {
  if (is_draft(document)) return;
  for (StringNode *output = document->result.output_paths.first; output; output = output->next) {
    String path = output->string;
    if (path.size == 0 || !string_equal(file_extension(path), S("html"))) continue;
    if (!path_inside_folder(path, run->options.site_root)) {
      list_push_format(outcome->keep, &outcome->lines,
                       "  warning: %S: output path outside the site root refused: %S\n", document->source_path,
                       path);
      continue;
    }
    bool keep_tree = string_equal(path, run->index_path);
    ArenaMark page_memory = mark_begin(context->arena);
    write_document_page(context, outcome, keep_tree, document, path, content);
    if (!keep_tree) mark_end(page_memory);
  }
}

// The outcome's pages join the run's page list and folders, in order.
static void gather_outcome(BuildRun *run, PageOutcome *outcome) {
  for (PageNode *node = outcome->pages.first; node; node = node->next) {
    page_list_push(run->arena, &run->pages, node->page);
    add_page_folder(run->arena, &run->folders, node->page->output_path);
  }
  run->pages_written += outcome->written;
  for (StringNode *line = outcome->lines.first; line; line = line->next) {
    list_push(run->arena, &run->page_lines, line->string);
  }
}

// ---- First pass ----

// zetbuild reads the language with the "toc" key and escapes angle
// brackets in inline code; it adds no TOC or footnote list nodes.
static ParseOptions parse_options_of(const SiteOptions *site) {
  ParseOptions options = {};
  options.site_root = site->site_root;
  return options;
}

// The checks of a parsed document's links, as the run asks for them. The
// wrong file paths outlive every document's memory.
static void check_document_links(const SiteOptions *site, const DocumentRecord *record, String content,
                                 Arena *wrong_paths_arena, DiagnosticList *wrong_paths) {
  WrongPaths wrong = {wrong_paths_arena, wrong_paths};
  if (site->file_checks) {
    check_local_links(&record->result, record->source_path, content, site->site_root, &wrong);
  }
  if (site->url_checks) submit_remote_links(&record->result, record->source_path, content, url_check_submit);
}

DocumentRecord parse_run_document(const BuildRun *run, Arena *arena, String path, String content) {
  ParseOptions options = parse_options_of(&run->options);
  DocumentRecord record = {};
  record.result = parse_document_file(arena, path, content, &options);
  record.source_path = path;
  return record;
}

static bool is_document(String path) { return string_equal(file_extension(path), S("zet")); }

// With URL checks, every file is loaded and those with the extension "zet"
// are parsed and kept: a link found broken later marks its node before the
// pages are built. Returns the number parsed.
static u64 parse_documents_to_keep(BuildRun *run, StringList *files) {
  ParseOptions options = parse_options_of(&run->options);
  u64 parsed = 0;
  for (StringNode *file = files->first; file; file = file->next) {
    String content = file_content(file->string);
    if (!is_document(file->string)) continue;
    DocumentRecord record = {};
    record.result = parse_document_file(run->page.arena, file->string, content, &options);
    record.source_path = file->string;
    check_document_links(&run->options, &record, content, run->arena, &run->wrong_paths);
    parsed += 1;
    document_list_push(run->page.arena, &run->documents, &record);
  }
  return parsed;
}

// ---- First pass writing pages, on several threads ----
//
// Without URL checks nothing can change a parsed document any more, so each
// document's pages are written as soon as it is parsed and its memory is
// used again. The documents are shared out among threads; each thread has
// its own page context, keeps what each document leaves in a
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
  const BuildRun *run;
  Mutex *lock;
  CondVar *finished;
  u64 threads_running;
  u64 output_failures;
};

// The document parsed and its pages written; what they leave goes to the
// outcome, in keep.
static void build_document(const BuildRun *run, PageContext *context, Arena *keep, String path, String content,
                           DocumentOutcome *outcome) {
  ArenaMark memory = mark_begin(context->arena);
  ParseOptions options = parse_options_of(&run->options);
  DocumentRecord record = {};
  console_capture_begin(keep, &outcome->console);
  record.result = parse_document_file(context->arena, path, content, &options);
  console_capture_end();
  record.source_path = path;
  check_document_links(&run->options, &record, content, keep, &outcome->wrong_paths);
  outcome->parsed = true;
  outcome->pages.keep = keep;
  build_document_pages(run, context, &outcome->pages, &record, content);
  if (!publishes_to(&record, run->index_path)) mark_end(memory);
}

static void take_documents(DocumentWork *work, PageContext *context, Arena *keep) {
  for (;;) {
    u64 index = __atomic_fetch_add(&work->next, 1, __ATOMIC_RELAXED);
    if (index >= work->count) return;
    String path = work->files[index];
    String content = file_content(path);
    if (!is_document(path)) continue;
    build_document(work->run, context, keep, path, content, &work->outcomes[index]);
  }
}

// A thread's own page context and the memory its outcomes are kept in; both
// live until the run ends (the index page may be built on a page of it).
struct DocumentThread {
  DocumentWork *work;
  PageContext page;
  Arena *keep;
};

static void document_thread(u64 argument) {
  DocumentThread *thread = (DocumentThread *)argument;
  DocumentWork *work = thread->work;
  thread_set_name("[Pages]");
  take_documents(work, &thread->page, thread->keep);
  mutex_lock(work->lock);
  work->threads_running -= 1;
  cond_wake_all(work->finished);
  mutex_unlock(work->lock);
}

static DocumentThread *start_document_threads(BuildRun *run, DocumentWork *work, u64 count) {
  DocumentThread *threads = PUSH_ARRAY(run->arena, DocumentThread, count + 1);
  work->threads_running = count;
  for (u64 i = 0; i < count; ++i) {
    threads[i].work = work;
    threads[i].page = page_context_make(arena_create_sized(MB(64), KB(64)), &run->options, run->templates);
    threads[i].keep = arena_create_sized(MB(64), KB(64));
  }
  for (u64 i = 0; i < count; ++i) thread_start((u64)&threads[i], document_thread);
  return threads;
}

static String *file_array(Arena *arena, const StringList *files) {
  String *array = PUSH_ARRAY(arena, String, files->count + 1);
  u64 i = 0;
  for (StringNode *file = files->first; file; file = file->next) array[i++] = file->string;
  return array;
}

// Returns the number of documents parsed.
static u64 build_documents(BuildRun *run, StringList *files) {
  DocumentWork work = {};
  work.files = file_array(run->arena, files);
  work.count = files->count;
  work.outcomes = PUSH_ARRAY(run->arena, DocumentOutcome, work.count + 1);
  work.run = run;
  work.lock = mutex_create();
  work.finished = cond_create();
  u64 helpers = MIN(processor_count(), (u64)8) - 1;
  if (helpers > work.count / 2) helpers = work.count / 2;
  DocumentThread *threads = start_document_threads(run, &work, helpers);
  take_documents(&work, &run->page, run->arena);
  mutex_lock(work.lock);
  while (work.threads_running) cond_wait_mutex(work.finished, work.lock, DEADLINE_NONE);
  mutex_unlock(work.lock);
  for (u64 i = 0; i < helpers; ++i) run->page.output_failures += threads[i].page.output_failures;
  run->threads = threads;
  run->thread_count = helpers;

  u64 parsed = 0;
  for (u64 i = 0; i < work.count; ++i) {
    DocumentOutcome *outcome = &work.outcomes[i];
    for (StringNode *piece = outcome->console.first; piece; piece = piece->next) console_write(piece->string);
    diag_merge(&run->wrong_paths, &outcome->wrong_paths);
    gather_outcome(run, &outcome->pages);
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
static void write_kept_documents(BuildRun *run) {
  for (DocumentNode *node = run->documents.first; node; node = node->next) {
    const DocumentRecord *document = &node->record;
    String content = file_content(document->source_path);
    PageOutcome outcome = {};
    outcome.keep = run->arena;
    build_document_pages(run, &run->page, &outcome, document, content);
    gather_outcome(run, &outcome);
    print_lines(&run->page_lines);
  }
}

// ---- The run ----

void build_run_begin(BuildRun *run, const BuildOptions *options, bool url_checks) {
  run->arena = arena_create_sized(GB(8), KB(64));
  run->options = options->site;
  run->options.site_root = string_copy(run->arena, options->site.site_root);
  run->options.url_checks = url_checks;
  run->page = page_context_make(arena_create_sized(MB(64), KB(64)), &run->options, 0);
  run->templates = site_templates_create(&run->page);
  run->page.templates = run->templates;
  run->index_path = index_page_path(run->arena, run->options.site_root);
}

void build_run_end(BuildRun *run) {
  for (u64 i = 0; i < run->thread_count; ++i) {
    arena_release(run->threads[i].page.arena);
    arena_release(run->threads[i].keep);
  }
  site_templates_release(run->templates);
  arena_release(run->page.arena);
  arena_release(run->arena);
}

// A run on one document cannot know the rest of the site, so it leaves the
// manifest and every other page alone.
static void clean_after_run(BuildRun *run, const BuildOptions *options) {
  if (target_is_file(options->target_path)) {
    console_print("  clean: a run on one document removes nothing and keeps the manifest.\n");
    return;
  }
  ArenaMark scratch = scratch_begin_avoiding(run->arena);
  StringList produced = clean_produced_paths(scratch.arena, run->options.site_root, &run->pages, run->index_path);
  if (!clean_stale_pages(scratch.arena, run->options.site_root, &produced)) run->page.output_failures += 1;
  scratch_end(scratch);
}

int build_run_steps(BuildRun *run, const BuildOptions *options) {
  bool url_checks = run->options.url_checks;
  ArenaMark scratch = scratch_begin_avoiding(run->arena);
  StringList files = target_files(run->arena, options->target_path, true);
  load_known_searches(run->arena, run->options.site_root);
  scratch_end(scratch);

  u64 parsed = url_checks ? parse_documents_to_keep(run, &files) : build_documents(run, &files);
  print_wrong_file_paths(&run->wrong_paths);
  console_print("  ZET (parsing):    %llu files processed.\n", (unsigned long long)parsed);
  if (url_checks) wait_for_url_checks(options->wait_urls);
  report_broken_links();

  print_lines(&run->page_lines);
  write_kept_documents(run);
  console_print("  HTML (production)  %llu HTML files produced.\n", (unsigned long long)run->pages_written);
  write_index_page(&run->page, &run->pages, &run->folders);
  if (options->clean) clean_after_run(run, options);
  console_print("  All done. program terminated.");
  return run->page.output_failures ? 1 : 0;
}

int build_site(const BuildOptions *options) {
  bool url_checks = start_url_checks(options->site.url_checks);
  BuildRun run = {};
  build_run_begin(&run, options, url_checks);
  int status = build_run_steps(&run, options);
  build_run_end(&run);
  return status;
}

// new_site=PATH makes a site instead of building one; the other options are
// not read.
static int make_new_site(Arena *arena, const ArgTable *table) {
  NewSiteResult result = new_site(arena, arg_value(table, S("new_site")));
  StringList lines = new_site_lines(arena, result, table->program.size ? table->program : S("zetbuild"));
  for (StringNode *line = lines.first; line; line = line->next) console_write(line->string);
  return new_site_exit_status(result);
}

void build_run(ArgTable *table) {
  ArenaMark scratch = scratch_begin();
  if (arg_present(table, S("new_site"))) {
    g_exit_status = make_new_site(scratch.arena, table);
  } else {
    BuildOptions options = settle_build_options(scratch.arena, table);
    g_exit_status = options.aborted ? 0 : build_site(&options);
  }
  scratch_end(scratch);
}

// The build run, step by step: start-up lines and the HTTP service, the
// run context and shared assets, the file walk, the first pass that parses
// every document, the reports (wrong file paths, summary, broken links), the
// second pass that writes pages and raw views, the index page, and the
// feeds and sitemap of a site with an address. Without URL checks nothing
// can change a parsed document any more, so the first pass writes each
// document's pages at once, on as many threads as there are processors; the
// console lines stay in file order. Everything a run uses is made by the
// run and released at its end.
//
// Whatever the order the threads take the documents in, every run of the
// same site gives the same pages and console:
// - a local link counts as existing when the run writes its file, so when
//   local links are checked, the files the whole run writes are known first:
//   a first look parses every document for its output paths and status
//   (only then; a run without file checks writes as it parses). The same
//   look gives the feeds' plan, which every page's head depends on;
// - two documents that write the same page are found in file order, and the
//   later one's page is written once more at the end, so that it stands;
// - every file is replaced in one step (platform/files.h), so no check and
//   no reader sees a page missing or cut.
#include "zetbuild/build_run.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "links/known_searches.h"
#include "links/link_report.h"
#include "links/url_checks.h"
#include "platform/files.h"
#include "platform/libraries.h"
#include "platform/streaming.h"
#include "platform/threads.h"
#include "site/assets.h"
#include "site/images.h"
#include "site/code_highlight.h"
#include "site/index_page.h"
#include "site/new_site.h"
#include "site/page.h"
#include "site/page_writer.h"
#include "links/link_checks.h"
#include "zetbuild/clean.h"
#include "zetbuild/site_feeds.h"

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

// ---- Outputs ----

static bool is_draft(const DocumentRecord *document) {
  return string_match(document->result.status, S("draft"), MatchCaseInsensitive);
}

static bool is_document(String path) { return string_equal(file_extension(path), S("zet")); }

enum PageOutput : u32 {
  PageSkipped,    // no ".html" output: nothing is written
  PageRefused,    // outside the site root
  PageRawOnly,    // the index page's path in a run of one document: only the raw view
  PageWritten,
};

static u32 page_output_of(const BuildRun *run, String path) {
  if (path.size == 0 || !string_equal(file_extension(path), S("html"))) return PageSkipped;
  if (!path_inside_folder(path, run->options.site_root)) return PageRefused;
  if (run->single_document && string_equal(path, run->index_path)) return PageRawOnly;
  return PageWritten;
}

// ---- Pages ----

// Folder names are compared ignoring ASCII letter case: each is filed under
// its lower-case spelling.
void add_page_folder(Arena *arena, PageFolders *folders, String output_path) {
  String name = page_folder_name(output_path);
  if (string_match(name, S("html"), MatchCaseInsensitive)) return;
  String key = string_copy(arena, name);
  for (u64 i = 0; i < key.size; ++i) key.data[i] = char_lower(key.data[i]);
  bool added = false;
  string_map_put(arena, &folders->names, key, &added);
  if (added) list_push(arena, &folders->list, string_copy(arena, name));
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

// The page of a document at one output path; the sizes of its images are
// read first.
static PageRecord *document_page(PageContext *context, const DocumentRecord *document, String output_path,
                                 String content) {
  ImageSizes image_sizes = read_image_sizes(context->arena, context->options, &document->result);
  context->image_sizes = &image_sizes;
  PageRecord *page = assemble_page(context, document, output_path, content);
  context->image_sizes = 0;
  page->output_path = output_path;
  return page;
}

static bool write_raw_view(PageContext *context, PageOutcome *outcome, const DocumentRecord *document,
                           String output_path, String content) {
  String raw_path = raw_page_path(context->arena, output_path);
  String pieces[RAW_VIEW_PIECES];
  u64 count = raw_view_pieces(context, content, raw_path, pieces);
  bool written;
  if (count) {
    written = page_write_pieces(context, raw_path, pieces, count);
  } else {
    PageRecord *raw = assemble_raw_page(context, content, document, raw_path);
    note_page_notes(outcome, raw);
    written = page_write(context, raw);
  }
  if (!written) note_unwritten(context, outcome->keep, &outcome->lines, raw_path, context->write_error);
  return written;
}

// The page and its raw view, built in the context's arena and written. A
// page published to the index page's path (its tree kept) is written by
// the index page, which is built on it: a run that leaves the index page as
// it was leaves that file as it was too.
static void write_document_page(PageContext *context, PageOutcome *outcome, bool keep_tree,
                                const DocumentRecord *document, String output_path, String content) {
  PageRecord *page = document_page(context, document, output_path, content);
  page_list_push(outcome->keep, &outcome->pages, kept_page_record(outcome->keep, page, keep_tree, document->source_path));
  write_raw_view(context, outcome, document, output_path, content);
  if (keep_tree) {
    outcome->written += 1;
  } else if (page_write(context, page)) {
    outcome->written += 1;
  } else {
    note_unwritten(context, outcome->keep, &outcome->lines, page->output_path, context->write_error);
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
    u32 kind = page_output_of(run, path);
    if (kind == PageSkipped) continue;
    if (kind == PageRefused) {
      list_push_format(outcome->keep, &outcome->lines,
                       "  warning: %S: output path outside the site root refused: %S\n", document->source_path,
                       path);
      outcome->warnings += 1;
      continue;
    }
    ArenaMark page_memory = mark_begin(context->arena);
    bool keep_tree = kind == PageWritten && string_equal(path, run->index_path);
    if (kind == PageRawOnly) {
      write_raw_view(context, outcome, document, path, content);
    } else {
      write_document_page(context, outcome, keep_tree, document, path, content);
    }
    if (!keep_tree) mark_end(page_memory);
  }
}

// ---- Pages two documents write ----

// Called in file order: a page written before by another document is named
// with both documents, and the later one becomes its owner. One document
// reached by two paths (through a folder link) is one document.
static bool note_page_owner(BuildRun *run, String output_path, const String *source_path) {
  bool added = false;
  u64 *owner = string_map_put(run->arena, &run->page_owners, output_path, &added);
  const String *earlier = (const String *)(uintptr_t)*owner;
  *owner = (u64)(uintptr_t)source_path;
  if (added || earlier == source_path || paths_name_one_file(*earlier, *source_path)) return false;
  list_push_format(run->arena, &run->page_lines, "  warning: %S and %S write the same output path: %S\n", *earlier,
                   *source_path, output_path);
  run->shared_outputs += 1;
  return true;
}

// The outcome's pages join the run's page list and folders, in order.
static void gather_outcome(BuildRun *run, PageOutcome *outcome, const String *source_path, StringList *shared) {
  for (PageNode *node = outcome->pages.first; node; node = node->next) {
    page_list_push(run->arena, &run->pages, node->page);
    add_page_folder(run->arena, &run->folders, node->page->output_path);
    if (note_page_owner(run, node->page->output_path, source_path) && shared) {
      list_push(run->arena, shared, node->page->output_path);
    }
  }
  run->pages_written += outcome->written;
  run->warnings += outcome->warnings;
  for (StringNode *line = outcome->lines.first; line; line = line->next) {
    list_push(run->arena, &run->page_lines, line->string);
  }
}

// ---- Parsing and link checks ----

// zetbuild reads the language with the "toc" key and escapes angle
// brackets in inline code; it adds no TOC or footnote list nodes. A strict
// run has the likely mistakes reported, a strict run that highlights also
// the fences naming a language the highlighter does not know.
static ParseOptions parse_options_of(const BuildRun *run) {
  ParseOptions options = {};
  options.site_root = run->options.site_root;
  options.warn_mistakes = run->strict;
  options.code_languages = run->code_languages;
  options.code_language_count = run->code_language_count;
  return options;
}

static bool has_findings(const ParseResult *result) { return result->diagnostics.max_level >= DiagnosticWarning; }

DocumentRecord parse_run_document(const BuildRun *run, Arena *arena, String path, String content) {
  ParseOptions options = parse_options_of(run);
  DocumentRecord record = {};
  record.result = parse_document_text(arena, content, &options);
  record.source_path = path;
  return record;
}

void print_document_diagnostics(u32 style, const DocumentRecord *record, String content) {
  diag_print(style, record->source_path, content, &record->result.diagnostics);
}

FileError document_read_error(String path, String content) { return content.size ? 0 : file_read_error(path); }

// The local links of a parsed document, checked against the disk and the
// files the run writes. The wrong file paths outlive every document's
// memory.
static void check_document_local_links(const BuildRun *run, const DocumentRecord *record, String content,
                                       Arena *wrong_paths_arena, DiagnosticList *wrong_paths) {
  if (!run->options.file_checks) return;
  WrongPaths wrong = {wrong_paths_arena, wrong_paths, run->options.diagnostic_style};
  check_local_links(&record->result, record->source_path, content, run->options.site_root, &wrong, run->written);
}

// ---- Documents shared out among threads ----
//
// The files are shared out among the main thread and helpers, each with a
// page context of its own and a memory for what it keeps; a step's results
// are kept per file and gathered by the main thread in file order, so the
// console and the index page read as with one thread.

// A thread's own page context and the memory its results are kept in; both
// live until the helpers are released (the index page may be built on a
// page of it).
struct DocumentThread {
  FileWork *work;
  PageContext page;
  Arena *keep;
};

static void take_files(FileWork *work, PageContext *context, Arena *keep) {
  for (;;) {
    u64 index = __atomic_fetch_add(&work->next, 1, __ATOMIC_RELAXED);
    if (index >= work->count) return;
    if (!is_document(work->files[index])) continue;
    work->step(work->run, context, keep, work, index);
  }
}

static void document_thread(u64 argument) {
  DocumentThread *thread = (DocumentThread *)argument;
  FileWork *work = thread->work;
  DocumentHelpers *helpers = work->run->helpers;
  thread_set_name("[Pages]");
  take_files(work, &thread->page, thread->keep);
  mutex_lock(helpers->lock);
  work->threads_running -= 1;
  cond_wake_all(helpers->finished);
  mutex_unlock(helpers->lock);
}

DocumentHelpers *document_helpers_make(Arena *arena, const SiteOptions *options, u64 files) {
  u64 count = MIN(processor_count(), (u64)8) - 1;
  if (count > files / 2) count = files / 2;
  DocumentHelpers *helpers = PUSH_STRUCT(arena, DocumentHelpers);
  helpers->threads = PUSH_ARRAY(arena, DocumentThread, count + 1);
  helpers->count = count;
  helpers->lock = mutex_create();
  helpers->finished = cond_create();
  for (u64 i = 0; i < count; ++i) {
    helpers->threads[i].page = page_context_make(arena_create_sized(MB(64), KB(64)), options, 0);
    helpers->threads[i].keep = arena_create_sized(MB(64), KB(64));
  }
  return helpers;
}

void document_helpers_empty(DocumentHelpers *helpers) {
  for (u64 i = 0; helpers && i < helpers->count; ++i) {
    arena_pop_to(helpers->threads[i].page.arena, 0);
    arena_pop_to(helpers->threads[i].keep, 0);
  }
}

void document_helpers_release(DocumentHelpers *helpers) {
  for (u64 i = 0; helpers && i < helpers->count; ++i) {
    arena_release(helpers->threads[i].page.arena);
    arena_release(helpers->threads[i].keep);
  }
}

u64 document_helpers_failures(DocumentHelpers *helpers) {
  u64 failures = 0;
  for (u64 i = 0; helpers && i < helpers->count; ++i) {
    failures += helpers->threads[i].page.output_failures;
    helpers->threads[i].page.output_failures = 0;
  }
  return failures;
}

void run_on_threads(BuildRun *run, Arena *keep, FileWork *work) {
  DocumentHelpers *helpers = run->helpers;
  u64 count = helpers ? helpers->count : 0;
  work->run = run;
  work->threads_running = count;  // before any starts: each takes itself off under the lock
  for (u64 i = 0; i < count; ++i) {
    DocumentThread *thread = &helpers->threads[i];
    thread->work = work;
    thread->page.options = run->page.options;
    thread->page.templates = run->templates;
    run_page_feeds(run, &thread->page);
    thread->page.highlighter = run->highlighter;
    thread_start((u64)thread, document_thread);
  }
  take_files(work, &run->page, keep);
  if (!helpers) return;
  mutex_lock(helpers->lock);
  while (work->threads_running) cond_wait_mutex(helpers->finished, helpers->lock, DEADLINE_NONE);
  mutex_unlock(helpers->lock);
}

static String *file_array(Arena *arena, const StringList *files) {
  String *array = PUSH_ARRAY(arena, String, files->count + 1);
  u64 i = 0;
  for (StringNode *file = files->first; file; file = file->next) array[i++] = file->string;
  return array;
}

// ---- The run's outputs, known first ----

// What a document writes: its pages (absolute output paths) and, with
// feeds, their feed records.
struct DocumentPlan {
  StringList pages;
  FeedPageList feed_pages;
};

static void plan_document_pages(const BuildRun *run, Arena *keep, const DocumentRecord *record, DocumentPlan *plan) {
  if (is_draft(record)) return;
  for (StringNode *output = record->result.output_paths.first; output; output = output->next) {
    u32 kind = page_output_of(run, output->string);
    if (kind == PageRawOnly) list_push(keep, &plan->pages, raw_page_path(keep, output->string));
    if (kind != PageWritten) continue;
    String path = string_copy(keep, output->string);
    list_push(keep, &plan->pages, path);
    list_push(keep, &plan->pages, raw_page_path(keep, path));
    if (run->feeds) {
      FeedPage page = feed_page_of(keep, record, path, run->options.site_root);
      feed_page_list_push(keep, &plan->feed_pages, &page);
    }
  }
}

// The first look at a document: its header parsed for its outputs (the
// whole document when a later block could add to them); the pass that
// builds its pages prints its diagnostics.
static void plan_document(const BuildRun *run, PageContext *context, Arena *keep, FileWork *work, u64 index) {
  String path = work->files[index];
  ArenaMark memory = mark_begin(context->arena);
  String content = file_content_once(context->arena, path);
  ParseOptions options = parse_options_of(run);
  DocumentRecord record = {};
  record.result = parse_document_header(context->arena, content, &options);
  record.source_path = path;
  plan_document_pages(run, keep, &record, &((DocumentPlan *)work->results)[index]);
  mark_end(memory);
}

static void add_written(BuildRun *run, StringMap *written, String path) {
  string_map_put(run->arena, written, written_file_key(run->arena, path), 0);
}

// The index page is the site's first page.
void add_index_feed_page(Arena *arena, FeedPageList *pages) {
  for (FeedPageNode *node = pages->first; node; node = node->next) {
    if (string_equal(node->page.output_path, S("index.html"))) return;
  }
  FeedPageNode *index = PUSH_STRUCT(arena, FeedPageNode);
  index->page.title = S("Veltara | Home");
  index->page.output_path = S("index.html");
  index->next = pages->first;
  pages->first = index;
  if (!pages->last) pages->last = index;
  pages->count += 1;
}

// The documents' plans, in file order, become the run's: the files it
// writes and, with feeds, which feeds it writes.
static void settle_plan(BuildRun *run, const DocumentPlan *plans, u64 count) {
  StringMap *written = PUSH_STRUCT(run->arena, StringMap);
  *written = string_map_make(run->arena, 1024);
  for (u64 i = 0; i < count; ++i) {
    for (StringNode *page = plans[i].pages.first; page; page = page->next) add_written(run, written, page->string);
    for (FeedPageNode *node = plans[i].feed_pages.first; node; node = node->next) {
      feed_page_list_push(run->arena, &run->feed_pages, &node->page);
    }
  }
  if (!run->single_document) add_written(run, written, run->index_path);
  if (run->feeds && !run->single_document) add_index_feed_page(run->arena, &run->feed_pages);
  if (run->feeds) {
    run->feed_plan = run->single_document ? feed_plan_on_disk(run->arena, run->options.site_root, &run->feed_pages)
                                          : feed_plan_from_pages(run->arena, &run->feed_pages);
    if (!run->single_document) {
      StringList files = feed_file_paths(run->arena, run->options.site_root, &run->feed_plan, &run->feed_pages);
      for (StringNode *file = files.first; file; file = file->next) add_written(run, written, file->string);
    }
  }
  run->written = written;
}

static bool needs_plan(const BuildRun *run) { return run->options.file_checks || run->feeds; }

static void plan_documents(BuildRun *run, String *files, u64 count) {
  FileWork work = {};
  work.files = files;
  work.count = count;
  work.step = plan_document;
  work.results = PUSH_ARRAY(run->arena, DocumentPlan, count + 1);
  run_on_threads(run, run->arena, &work);
  settle_plan(run, (DocumentPlan *)work.results, count);
}

// ---- First pass writing pages, on several threads ----
//
// Without URL checks nothing can change a parsed document any more, so each
// document's pages are written as soon as it is parsed, and its text and
// memory are let go.

struct DocumentOutcome {
  String diagnostics;  // the document's diagnostics as printed
  DiagnosticList wrong_paths;
  PageOutcome pages;
  b32 parsed;
  b32 flagged;     // its diagnostics hold a warning or an error
  b32 unreadable;  // it exists but could not be read: named, counted, no page
};

// The document parsed and its pages written; what they leave goes to the
// outcome, in keep.
static void build_document(const BuildRun *run, PageContext *context, Arena *keep, FileWork *work, u64 index) {
  String path = work->files[index];
  DocumentOutcome *outcome = &((DocumentOutcome *)work->results)[index];
  ArenaMark memory = mark_begin(context->arena);
  String content = file_content_once(context->arena, path);
  outcome->parsed = true;
  FileError error = document_read_error(path, content);
  if (error) {
    outcome->unreadable = true;
    outcome->diagnostics = unreadable_line(keep, path, error);
    mark_end(memory);
    return;
  }
  DocumentRecord record = parse_run_document(run, context->arena, path, content);
  const DiagnosticList *diagnostics = &record.result.diagnostics;
  if (diagnostics->count) outcome->diagnostics = diag_format(keep, run->options.diagnostic_style, path, content, diagnostics);
  check_document_local_links(run, &record, content, keep, &outcome->wrong_paths);
  outcome->flagged = has_findings(&record.result);
  outcome->pages.keep = keep;
  build_document_pages(run, context, &outcome->pages, &record, content);
  if (!publishes_to(&record, run->index_path)) mark_end(memory);
}

// The page a document shares with an earlier one, written once more so
// that the later document's stands; its diagnostics were printed already.
static void rewrite_shared_page(BuildRun *run, String source_path, String output_path) {
  PageContext *context = &run->page;
  ArenaMark memory = mark_begin(context->arena);
  String content = file_content_once(context->arena, source_path);
  DocumentRecord record = parse_run_document(run, context->arena, source_path, content);
  DiagnosticList wrong = {};
  check_document_local_links(run, &record, content, context->arena, &wrong);
  PageRecord *page = document_page(context, &record, output_path, content);
  String raw_path = raw_page_path(context->arena, output_path);
  PageRecord *raw = assemble_raw_page(context, content, &record, raw_path);
  if (!page_write(context, raw)) note_unwritten(context, run->arena, &run->page_lines, raw_path, context->write_error);
  if (!page_write(context, page)) {
    note_unwritten(context, run->arena, &run->page_lines, output_path, context->write_error);
  }
  mark_end(memory);
}

static void rewrite_shared_pages(BuildRun *run, const StringList *shared) {
  for (StringNode *path = shared->first; path; path = path->next) {
    if (string_equal(path->string, run->index_path)) continue;  // the index page is written over it anyway
    const String *owner = (const String *)(uintptr_t)*string_map_get(&run->page_owners, path->string);
    rewrite_shared_page(run, *owner, path->string);
  }
}

// Returns the number of documents parsed.
static u64 build_documents(BuildRun *run, String *files, u64 count) {
  FileWork work = {};
  work.files = files;
  work.count = count;
  work.step = build_document;
  work.results = PUSH_ARRAY(run->arena, DocumentOutcome, count + 1);
  run_on_threads(run, run->arena, &work);
  run->page.output_failures += document_helpers_failures(run->helpers);

  u64 parsed = 0;
  StringList shared = {};
  DocumentOutcome *outcomes = (DocumentOutcome *)work.results;
  for (u64 i = 0; i < count; ++i) {
    DocumentOutcome *outcome = &outcomes[i];
    console_write(outcome->diagnostics);
    diag_merge(&run->wrong_paths, &outcome->wrong_paths);
    gather_outcome(run, &outcome->pages, &files[i], &shared);
    parsed += outcome->parsed;
    run->documents_flagged += outcome->flagged;
    run->unreadable += outcome->unreadable;
  }
  rewrite_shared_pages(run, &shared);
  return parsed;
}

// ---- With URL checks: every document parsed again for its pages ----
//
// The pages wait for the checks' report, so a document is parsed for its
// remote links (handed to the checks at once), its plan and, with file
// checks, its local links (kept in a compact form, judged once every plan is
// known), and parsed again when its pages are written, its broken links then
// found by their offsets. No tree outlives its document: the run's memory
// stays that of one document and a few bytes a link, however large the site.

// Every file with the extension "zet" parsed, its diagnostics printed, its
// remote links submitted and, when the run needs them, its plan made and its
// local links kept (in local_links, one per document). Returns the number
// parsed.
static u64 parse_documents_for_checks(BuildRun *run, const StringList *files, KeptLocalLinks *local_links) {
  DocumentPlan *plans = needs_plan(run) ? PUSH_ARRAY(run->arena, DocumentPlan, files->count + 1) : 0;
  u64 parsed = 0;
  for (StringNode *file = files->first; file; file = file->next) {
    if (!is_document(file->string)) continue;
    ArenaMark memory = mark_begin(run->page.arena);
    String content = file_content_once(run->page.arena, file->string);
    FileError error = document_read_error(file->string, content);
    if (error) {
      console_write(unreadable_line(run->page.arena, file->string, error));
      run->unreadable += 1;
      parsed += 1;
      mark_end(memory);
      continue;
    }
    DocumentRecord record = parse_run_document(run, run->page.arena, file->string, content);
    print_document_diagnostics(run->options.diagnostic_style, &record, content);
    submit_remote_links(&record.result, record.source_path, content, url_check_submit);
    run->documents_flagged += has_findings(&record.result);
    if (plans) plan_document_pages(run, run->arena, &record, &plans[parsed]);
    if (local_links) local_links[parsed] = keep_local_links(run->arena, &record.result, file->string, content);
    parsed += 1;
    mark_end(memory);
  }
  if (plans) settle_plan(run, plans, parsed);
  return parsed;
}

// The wrong file paths, judged once every document's plan is known, from
// the local links the parse kept.
static void find_wrong_file_paths(BuildRun *run, const KeptLocalLinks *local_links, u64 count) {
  WrongPaths wrong = {run->arena, &run->wrong_paths, run->options.diagnostic_style};
  for (u64 i = 0; i < count; ++i) {
    check_kept_local_links(&local_links[i], run->options.site_root, &wrong, run->written);
  }
}

// In one-line style each message is a whole diagnostic line, under no
// heading.
static void print_wrong_file_paths(const DiagnosticList *wrong, u32 style) {
  if (wrong->count == 0) return;
  if (style == DiagnosticOneLine) {
    for (Diagnostic *d = wrong->first; d; d = d->next) print_string("%.*s\n", d->message);
    return;
  }
  console_print("------------------------------------------------------------\n");
  console_print("  Wrong file path(s):\n");
  for (Diagnostic *d = wrong->first; d; d = d->next) print_string("  %.*s\n", d->message);
}

// ---- Broken links ----

// One line per broken link: "name:line:column URL". A check that took no
// measurable time has its failure text after the address, joined by ":".
static void print_broken_link(const LinkReportEntry *entry, u32 style) {
  String failure = entry->elapsed ? String{} : failure_text(entry->failure);
  if (style == DiagnosticOneLine) {
    console_print("%.*s:%llu:%llu: warning: broken link: %.*s", (int)entry->location.path.size,
                  (const char *)entry->location.path.data, (unsigned long long)entry->location.line,
                  (unsigned long long)entry->location.column, (int)entry->url.size, (const char *)entry->url.data);
    if (failure.size) print_string(" (%.*s)", failure);
    console_print("\n");
    return;
  }
  String name = file_name(entry->location.path);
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

// The offsets of one document's broken links.
struct BrokenLinks {
  u64 *offsets;
  u64 count;
  u64 capacity;
};

static void broken_links_add(Arena *arena, BrokenLinks *links, u64 offset) {
  if (links->count == links->capacity) {
    u64 capacity = links->capacity ? links->capacity * 2 : 4;
    u64 *offsets = PUSH_ARRAY_NO_ZERO(arena, u64, capacity);
    if (links->count) memcpy(offsets, links->offsets, links->count * sizeof(u64));
    links->offsets = offsets;
    links->capacity = capacity;
  }
  links->offsets[links->count++] = offset;
}

// The report's broken links filed by their documents' paths (each value a
// BrokenLinks *).
static StringMap broken_links_by_document(Arena *arena, const LinkReport *snapshot) {
  StringMap by_path = string_map_make(arena, snapshot->count);
  for (LinkReportEntry *entry = snapshot->first; entry; entry = entry->next) {
    bool added = false;
    u64 *value = string_map_put(arena, &by_path, entry->location.path, &added);
    if (added) *value = (u64)(uintptr_t)PUSH_STRUCT(arena, BrokenLinks);
    broken_links_add(arena, (BrokenLinks *)(uintptr_t)*value, entry->location.offset);
  }
  return by_path;
}

// Each broken link is listed, and filed under its document for the pass
// that writes the pages. Returns the number listed.
static u64 report_broken_links(Arena *arena, StringMap *broken, u32 style) {
  LinkReport *report = url_checks_report();
  if (!report) return 0;
  LinkReport snapshot = link_report_snapshot(arena, report);
  bool one_line = style == DiagnosticOneLine;
  if (snapshot.count && !one_line) console_print("\tBroken URI links: \n");
  for (LinkReportEntry *entry = snapshot.first; entry; entry = entry->next) {
    if (!one_line) console_print("\t");
    print_broken_link(entry, style);
  }
  *broken = broken_links_by_document(arena, &snapshot);
  return snapshot.count;
}

// ---- Second pass ----

// Each document parsed again, quietly (its diagnostics and wrong file paths
// were printed), its links judged and marked, and its pages written; in
// file order, so a later document's page stands over an earlier one's.
static void write_checked_documents(BuildRun *run, const StringList *files, const StringMap *broken) {
  PageContext *context = &run->page;
  for (StringNode *file = files->first; file; file = file->next) {
    if (!is_document(file->string)) continue;
    ArenaMark memory = mark_begin(context->arena);
    String content = file_content_once(context->arena, file->string);
    DocumentRecord record = parse_run_document(run, context->arena, file->string, content);
    DiagnosticList listed_before = {};
    check_document_local_links(run, &record, content, context->arena, &listed_before);
    const u64 *found = string_map_get(broken, file->string);
    if (found) {
      const BrokenLinks *links = (const BrokenLinks *)(uintptr_t)*found;
      mark_broken_links(&record.result, links->offsets, links->count);
    }
    PageOutcome outcome = {};
    outcome.keep = run->arena;
    build_document_pages(run, context, &outcome, &record, content);
    gather_outcome(run, &outcome, &file->string, 0);
    print_lines(&run->page_lines);
    if (!publishes_to(&record, run->index_path)) mark_end(memory);
  }
}

// ---- Index page, feeds and sitemap ----

bool write_run_index_page(const BuildRun *run, PageContext *context, const PageList *pages,
                          const StringList *folders) {
  PageRecord *index = build_index_page(context, pages, folders);
  // Written from the serialiser's pieces, never joined: the index page of a
  // large site is the largest page of all.
  if (page_write(context, index)) return true;
  report_unwritten(context, index->output_path, context->write_error);
  return false;
}

// A run of one document cannot know the rest of the site, nor can a run
// that could not read every document: the index page, the feeds and the
// sitemap stay as they are.
static void write_site_files(BuildRun *run) {
  if (run->single_document || run->unreadable) {
    print_string("  index page left as it was: %.*s\n", run->index_path);
    return;
  }
  write_run_index_page(run, &run->page, &run->pages, &run->folders.list);
  if (run->feeds) write_site_feeds(&run->page, &run->feed_site, &run->feed_pages);
}

// ---- The run ----

void build_run_begin(BuildRun *run, const BuildOptions *options, bool url_checks) {
  run->arena = arena_create_sized(GB(8), KB(64));
  run->strict = options->strict;
  run->options = options->site;
  run->options.site_root = string_copy(run->arena, options->site.site_root);
  run->options.url_checks = url_checks;
  if (run->options.highlight) run->highlighter = code_highlighter_start(program_folder(run->arena));
  run->page = page_context_make(arena_create_sized(MB(64), KB(64)), &run->options, 0);
  run->page.highlighter = run->highlighter;
  run->templates = site_templates_create(&run->page);
  run->page.templates = run->templates;
  run->index_path = index_page_path(run->arena, run->options.site_root);
  run->single_document = target_is_file(options->target_path);
  if (options->site_url.size) {
    run->feeds = true;
    run->feed_site = feed_site_make(run->arena, options->site_url, options->site_title, options->site_author);
  }
  run_page_feeds(run, &run->page);
}

void run_page_feeds(BuildRun *run, PageContext *context) {
  context->feed_site = run->feeds ? &run->feed_site : 0;
  context->feed_plan = run->feeds ? &run->feed_plan : 0;
}

void build_run_end(BuildRun *run) {
  document_helpers_release(run->helpers);
  site_templates_release(run->templates);
  code_highlighter_close(run->highlighter);
  arena_release(run->page.arena);
  arena_release(run->arena);
}

// A run on one document cannot know the rest of the site, so it leaves the
// manifest and every other page alone.
static void clean_after_run(BuildRun *run) {
  if (run->single_document) {
    console_print("  clean: a run on one document removes nothing and keeps the manifest.\n");
    return;
  }
  // The pages of a document that could not be read would pass for stale.
  if (run->unreadable) {
    console_print("  clean: a run that could not read every document removes nothing and keeps the manifest.\n");
    return;
  }
  ArenaMark scratch = scratch_begin_avoiding(run->arena);
  // A feed that loses its last entry is no longer written: it goes as a
  // page no document writes any more goes.
  StringList feed_files = {};
  if (run->feeds) {
    feed_files = feed_file_paths(scratch.arena, run->options.site_root, &run->feed_plan, &run->feed_pages);
  }
  StringList produced =
      clean_produced_paths(scratch.arena, run->options.site_root, &run->pages, run->index_path, &feed_files);
  if (!clean_stale_pages(scratch.arena, run->options.site_root, &produced)) run->page.output_failures += 1;
  scratch_end(scratch);
}

bool target_exists(String target) {
  FileProperties properties = path_properties(target);
  return properties.is_folder || properties.last_write_time || file_exists(target);
}

// Nothing is read, written or counted.
int report_missing_target(String target) {
  print_string("  target not found: %.*s\n", target);
  console_print("  ZET (parsing):    0 files processed.\n");
  console_print("  HTML (production)  0 HTML files produced.\n");
  console_print("  All done. program terminated.");
  return 1;
}

// A strict run reports fences naming a language the highlighter does not
// know, so its parses need the highlighter's names: it waits for them.
static void take_code_languages(BuildRun *run) {
  if (!run->strict || !run->highlighter) return;
  run->code_languages = code_language_names(run->highlighter, &run->code_language_count);
}

// A highlighter that could not be opened leaves every code block plain and
// fails the run. Returns the lines printed.
static u64 report_highlighter(BuildRun *run) {
  String failure = {};
  if (!run->highlighter || code_highlighter_ready(run->highlighter, &failure)) return 0;
  print_string("  highlight: %.*s; code blocks were left plain.\n", failure);
  return 1;
}

int build_run_steps(BuildRun *run, const BuildOptions *options) {
  bool url_checks = run->options.url_checks;
  ArenaMark scratch = scratch_begin_avoiding(run->arena);
  PathFailureList unreadable_folders = {};
  StringList files = target_files(run->arena, options->target_path, false, &unreadable_folders);
  load_known_searches(run->arena, run->options.site_root);
  for (PathFailure *folder = unreadable_folders.first; folder; folder = folder->next) {
    console_write(unreadable_line(scratch.arena, folder->path, folder->error));
  }
  run->unreadable += unreadable_folders.count;
  scratch_end(scratch);
  take_code_languages(run);

  u64 parsed = 0;
  if (url_checks) {
    KeptLocalLinks *local_links =
        run->options.file_checks ? PUSH_ARRAY(run->arena, KeptLocalLinks, files.count + 1) : 0;
    parsed = parse_documents_for_checks(run, &files, local_links);
    if (local_links) find_wrong_file_paths(run, local_links, parsed);
  } else {
    String *array = file_array(run->arena, &files);
    run->page_owners = string_map_make(run->arena, files.count);
    run->helpers = document_helpers_make(run->arena, &run->options, files.count);
    if (needs_plan(run)) plan_documents(run, array, files.count);
    parsed = build_documents(run, array, files.count);
  }
  print_wrong_file_paths(&run->wrong_paths, run->options.diagnostic_style);
  u64 highlight_failures = report_highlighter(run);
  console_print("  ZET (parsing):    %llu files processed.\n", (unsigned long long)parsed);
  if (url_checks) wait_for_url_checks(options->wait_urls);
  StringMap broken = {};
  u64 broken_links = report_broken_links(run->arena, &broken, run->options.diagnostic_style);

  print_lines(&run->page_lines);
  if (url_checks) write_checked_documents(run, &files, &broken);
  console_print("  HTML (production)  %llu HTML files produced.\n", (unsigned long long)run->pages_written);
  write_site_files(run);
  if (options->clean) clean_after_run(run);
  // watch and serve go on running: they print it when they stop.
  if (!options->watch) console_print("  All done. program terminated.");
  int status = run->page.output_failures || run->shared_outputs || run->unreadable || highlight_failures ? 1 : 0;
  u64 findings = options->option_warnings + run->documents_flagged + run->wrong_paths.count + broken_links + run->warnings;
  if (options->strict && findings) status = 1;
  return status;
}

int build_site(const BuildOptions *options) {
  if (!target_exists(options->target_path)) return report_missing_target(options->target_path);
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

int build_run(ArgTable *table) {
  ArenaMark scratch = scratch_begin();
  int status;
  if (arg_present(table, S("new_site"))) {
    status = make_new_site(scratch.arena, table);
  } else {
    BuildOptions options = settle_build_options(scratch.arena, table);
    // A run stopped by a missing option exits with 0, unless strict.
    status = options.aborted ? (options.strict ? 1 : 0) : build_site(&options);
  }
  scratch_end(scratch);
  return status;
}

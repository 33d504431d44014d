/*
 * Runs zetpress from parsed arguments to exit status. press_run settles the site root, fills a
 * PressRun in its own arena, starts the link checks if asked, loads the known searches and sends
 * each target file through the first pass. The page loop then polls the collected pages, and
 * finishes and writes each one once its submitted remote checks are done. The shared PressRun
 * carries the pages, the finders and the count of failed writes, so it must be filled before the
 * first pass and released only after the status is read.
 */
#include "zetpress/press_run.h"

#include "foundation/format.h"
#include "links/url_checks.h"
#include "links/known_searches.h"
#include "links/link_report.h"
#include "html/validate.h"
#include "platform/files.h"
#include "platform/streaming.h"
#include "platform/threads.h"
#include "zetpress/html_intake.h"
#include "zetpress/link_metadata.h"
#include "zetpress/page_output.h"
#include "zetpress/press_options.h"
#include "links/link_checks.h"

// The pause comes before each pass, the first included. A check that ends 1000 ms after the loop
// starts is seen at the fourth pass, at about 1200 ms.
#define PAGE_LOOP_PAUSE_MS 300


static void print_line(const char *text) { console_print("%s", text); }

// The text ends in a line break and a tab, so whatever is printed next starts indented below this
// path.
static void print_path_line(String path) { console_print("%.*s: \n\t", (int)path.size, (const char *)path.data); }

//------------------------------------------------------------------------------
// Site root

static bool path_exists(String path) { return path.size && (file_exists(path) || path_properties(path).is_folder); }

// A server root wins without being tested for existence. A root_path that does not exist is
// reported but still used; only an empty one is replaced. With both empty and a current folder of
// /work, the result is /work/local/.
static String settle_site_root(Arena *arena, const PressOptions *options) {
  String root = {};
  if (options->server_root_path.size) {
    print_line("server_root_path provided, overwriting the root_path\n");
    root = options->server_root_path;
  } else {
    root = options->root_path;
    if (!path_exists(root)) print_line("[root_path] was not valid\n");
  }
  if (root.size == 0) {
    print_line("building [root_path] from the program location\n");
    root = string_format(arena, "%S/local", current_folder(arena));
  }
  return ensure_slash(arena, root);
}

//------------------------------------------------------------------------------
// Known searches

// Problems of the file are printed like the parser's diagnostics.
static void print_search_errors(u32 style, String path, String text, const SearchErrorList *errors) {
  ArenaMark scratch = scratch_begin();
  DiagnosticList list = {};
  for (SearchError *error = errors->first; error; error = error->next) {
    // An error without a node is placed at offset 0, the start of the file.
    diag_add(scratch.arena, &list, error->node, error->node ? error->node->offset : 0, error->level,
             error->message);
  }
  diag_print(style, path, text, &list);
  scratch_end(scratch);
}

static SourceFinderList load_finders(Arena *arena, u32 style, String local_path) {
  SourceFinderList finders = {};
  // An empty local path names no folder: no rules rather than the file
  // system's root.
  if (local_path.size == 0) return finders;
  // A local path of "site" becomes "site/", and "site/" is kept as it is.
  String folder = local_path.data[local_path.size - 1] == '/' ? local_path : string_format(arena, "%S/", local_path);
  String path = known_searches_path(arena, folder);
  String text = file_read_all(arena, path);
  if (text.size == 0) return finders;
  // The tokens and the parse tree live in scratch memory, which must differ from the arena that
  // receives the finders, since those outlive scratch_end. The errors are printed before that
  // release too.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  SearchTokenArray tokens = tokenize_known_searches(scratch.arena, text);
  SearchParse parse = parse_known_searches(scratch.arena, text, tokens);
  print_search_errors(style, path, text, &parse.errors);
  finders = interpret_known_searches(arena, parse.root);
  scratch_end(scratch);
  return finders;
}

//------------------------------------------------------------------------------
// First pass

static bool is_draft(String status) { return string_match(status, S("draft"), MatchCaseInsensitive); }

// With outputs a.txt, b.html and c.html this gives b.html. An empty result means that
// press_document makes no page.
static String first_html_output(const ParseResult *result) {
  for (StringNode *node = result->output_paths.first; node; node = node->next) {
    if (string_equal(file_extension(node->string), S("html"))) return node->string;
  }
  return String{};
}

// The local link check comes before press_page because it marks broken links in the parse result
// from which the page is built.
static void press_document(PressRun *run, String path, String text) {
  ParseOptions options = press_parse_options(run->site.site_root);
  DocumentRecord *record = PUSH_STRUCT(run->arena, DocumentRecord);
  record->result = parse_document_text(run->arena, text, &options);
  diag_print(run->site.diagnostic_style, path, text, &record->result.diagnostics);
  record->source_path = string_copy(run->arena, path);
  // Broken local links are marked, not listed.
  if (run->site.file_checks) check_local_links(&record->result, path, text, run->site.site_root, 0);
  String output = first_html_output(&record->result);
  if (!is_draft(record->result.status) && output.size) {
    PressPage *page = press_page(run, record, output, text);
    press_page_push(run->arena, &run->pages, page);
  }
  // Drafts and documents without an HTML output are recorded as well, so run->documents can hold
  // more entries than there are document pages.
  document_list_push(run->arena, &run->documents, record);
}

// Files are taken in list order, and files with other extensions are skipped.
static void first_pass(PressRun *run, const StringList *files) {
  for (StringNode *node = files->first; node; node = node->next) {
    String path = node->string;
    String text = file_content(path);
    String extension = file_extension(path);
    if (string_equal(extension, S("html"))) {
      press_html_page(run, path, text);
    } else if (string_equal(extension, S("zet"))) {
      press_document(run, path, text);
    }
  }
}

//------------------------------------------------------------------------------
// Page loop

static bool link_finished(UrlTable *table, Arena *arena, String url) {
  // A URL that is not in the table counts as unfinished, just like one found with a finished count
  // of 0.
  UrlLookup entry = url_lookup(table, arena, url);
  return entry.found && entry.finished > 0;
}

// Without the HTTP service a page waits for nothing. A link seen finished
// is not looked up again.
static bool page_ready(const PressPage *page) {
  UrlTable *table = url_checks_table();
  if (!table) return true;
  ArenaMark scratch = scratch_begin();
  bool ready = true;
  for (PressLink *link = page->links.first; link && ready; link = link->next) {
    // Local links, remote links that were never submitted and links already seen finished do not
    // hold the page back.
    if (link->kind != TagLinkRemote || !link->submitted || link->finished) continue;
    link->finished = link_finished(table, scratch.arena, press_link_text(page, link));
    // The first link still waiting ends the loop, so later links are not looked up in this pass.
    ready = link->finished;
  }
  scratch_end(scratch);
  return ready;
}

static void print_messages(const PressPage *page) {
  if (!page->messages.count) return;
  print_path_line(page->output_path);
  for (StringNode *message = page->messages.first; message; message = message->next) print_path_line(message->string);
}

// Metadata goes in before the structure check and the writing, so both work on the completed tree.
// A document page is written together with its raw view; an HTML page is written back only when
// its tree is well formed, and is otherwise reported and left alone.
static void finish_page(PressRun *run, PressPage *page) {
  Arena *arena = run->arena;
  ArenaMark scratch = scratch_begin_avoiding(arena);
  LinkMetadataList records = collect_link_metadata(scratch.arena, page, &run->finders, url_checks_table());
  apply_metadata(arena, page, &records);
  scratch_end(scratch);
  check_tag_structure(arena, &page->tree);
  list_push_format(arena, &page->messages, "link checked: %llu", (unsigned long long)page->checks_submitted);
  if (page->document) {
    press_write_page(run, page);
    PressPage *raw = press_raw_page(run, page);
    press_write_page(run, raw);
  } else if (page->tree.well_formed) {
    press_write_page(run, page);
  } else {
    report_left_as_written(run, page->output_path, page->source);
  }
  print_messages(page);
  // This is set even if a write failed, so no page is tried twice. Failed writes show up in
  // run->output_failures instead.
  page->finished = true;
}

static void print_unfinished_pages(const PressPageList *pages) {
  for (PressPageNode *node = pages->first; node; node = node->next) {
    String path = node->page->output_path;
    if (!node->page->finished) {
      console_print("not written, its link checks did not finish: %.*s\n", (int)path.size, (const char *)path.data);
    }
  }
}

static void finish_run(PressRun *run) {
  update_site_index(run);
  for (PressPageNode *node = run->pages.first; node; node = node->next) print_path_line(node->page->output_path);
  print_unfinished_pages(&run->pages);
}

// One pass over the pages; true when the last page was finished.
static bool finish_ready_pages(PressRun *run) {
  for (PressPageNode *node = run->pages.first; node; node = node->next) {
    PressPage *page = node->page;
    if (page->finished || !page_ready(page)) continue;
    finish_page(run, page);
    // Only the last page in the list decides the end. If pages one and three are ready and page
    // two still waits, this pass finishes both, returns true, and page two is then listed as not
    // written.
    if (node == run->pages.last) return true;
  }
  return false;
}

// The site index is updated only on the path through finish_run. With listen set, that is the sole
// way out; without it, the loop also ends when there are no pages or when no checks are pending.
static void page_loop(PressRun *run, bool listen) {
  for (;;) {
    sleep_ms(PAGE_LOOP_PAUSE_MS);
    if (finish_ready_pages(run)) {
      finish_run(run);
      return;
    }
    if (listen) continue;
    if (run->pages.count == 0) return;
    if (!run->url_checks) continue;
    // Checks still queued count as running: they finish like the others.
    if (url_checks_pending() == 0) {
      print_unfinished_pages(&run->pages);
      return;
    }
  }
}

//------------------------------------------------------------------------------
// Run

// The run's context, in an arena of its own that the run releases.
static PressRun *press_run_begin(const PressOptions *options, String root) {
  // The PressRun is itself allocated in the arena it points to, so releasing that arena ends the
  // run record as well.
  Arena *arena = arena_create_sized(MB(64), KB(64));
  PressRun *run = PUSH_STRUCT(arena, PressRun);
  run->arena = arena;
  run->dest_path = string_copy(arena, options->dest_path);
  run->url_checks = options->url_checks;
  run->print_todos = options->print_todos;
  // The root may lie in press_run's scratch memory, which is released before the page loop, so the
  // run needs its own copy.
  run->site.site_root = string_copy(arena, root);
  run->site.file_checks = options->file_checks;
  run->site.url_checks = options->url_checks;
  run->site.diagnostic_style = options->diagnostic_style;
  // The page context is made from run->site, so the site fields are filled in first.
  run->page = page_context_make(arena, &run->site, 0);
  return run;
}

int press_run(ArgTable *table) {
  ArenaMark scratch = scratch_begin();
  PressOptions options = read_press_options(table);
  bool has_target = options.target_path.size > 0;
  if (!has_target) print_line("No file to parse provided, use 'target_path' argument\n");
  if (options.unknown_style.size) {
    console_print("diagnostics must be line or three, was: %.*s; three lines each\n", (int)options.unknown_style.size,
                  (const char *)options.unknown_style.data);
  }
  String root = settle_site_root(scratch.arena, &options);
  PressRun *run = press_run_begin(&options, root);
  if (options.url_checks) {
    print_line("[check urls]\n");
    url_checks_start();
    // Clearing this flag stops page_loop from using the pending count as a reason to end.
    if (!url_checks_network_reachable()) run->url_checks = false;
  }
  StringList files = target_files(scratch.arena, options.target_path, false);
  // finish_page reads these finders, so they are loaded into the run's arena rather than scratch.
  run->finders = load_finders(run->arena, run->site.diagnostic_style, options.local_path);
  if (has_target) first_pass(run, &files);
  // The file list is in scratch memory, so the first pass has to be over by now.
  scratch_end(scratch);
  if (has_target) page_loop(run, options.listen);
  // The status is read before the release because the counter lives in the arena. One failed write
  // is enough to return 1.
  int status = run->output_failures ? 1 : 0;
  arena_release(run->arena);
  return status;
}


// The build run: the whole of a zetbuild run after start-up, on the main
// thread, from the settled options to the summary lines. A run makes its
// own context (arenas, templates, page contexts) and releases it at the
// end, so runs can follow each other in one process.
#pragma once

#include "foundation/string_map.h"
#include "site/feeds.h"
#include "site/records.h"
#include "zetbuild/options.h"

struct DocumentThread;
struct Mutex;
struct CondVar;

// What building one document's pages leaves behind, kept in a memory that
// outlives the document's own: the console lines (printed after the parsing
// summary), what the index page needs of each page and the count written.
struct PageOutcome {
  Arena *keep;
  StringList lines;
  PageList pages;
  u64 written;
  u64 warnings;  // warning lines among the lines
};

// The threads that share a run's documents out with the main thread, each
// with a page context and a memory of its own.
struct DocumentHelpers {
  DocumentThread *threads;
  u64 count;
  Mutex *lock;
  CondVar *finished;
};

// The folders pages were written to, in the order of their first page, and
// the same by their lower-case names: two spellings of a name are one
// folder.
struct PageFolders {
  StringList list;
  StringMap names;
};

// The context of one run: its options as the run uses them (URL checks off
// when the network is unreachable), the templates it wrote, the main
// thread's page context and what the steps leave for the later ones.
struct BuildRun {
  Arena *arena;  // the file list, kept page records and console lines
  SiteOptions options;
  SiteTemplates *templates;
  PageContext page;  // the main thread's
  String index_path;
  b32 single_document;  // the target is one file: the index page, feeds and sitemap stay as they are
  DiagnosticList wrong_paths;  // wrong file paths found while parsing
  PageList pages;             // what the index page needs of every page written
  PageFolders folders;        // the folders pages were written to
  StringList page_lines;      // console lines the pages left for after the summary
  u64 pages_written;
  bool strict;            // likely mistakes reported; any warning or error fails the run
  u64 documents_flagged;  // documents whose diagnostics hold a warning or an error
  u64 warnings;           // warning lines of the pages
  // Every file the run writes (pages, raw views, the index page, feeds and
  // sitemap), by written_file_key, known before any local link is judged:
  // null when the run checks no local link.
  const StringMap *written;
  StringMap page_owners;      // each output path: the source path (String *) of the last document writing it
  u64 shared_outputs;         // output paths written by two documents
  // With the site's address: the feeds' settings, which feeds the run
  // writes and every page it writes, in file order.
  b32 feeds;
  FeedSite feed_site;
  FeedPlan feed_plan;
  FeedPageList feed_pages;
  DocumentHelpers *helpers;  // the threads that share the documents out with the main thread
  // Documents and folders of the target that exist but could not be read:
  // the run cannot know the whole site, so it fails and leaves the index
  // page, the feeds, the sitemap and clean's manifest as they are.
  u64 unreadable;
  // With highlight: the code highlighter every page context is handed, and,
  // in a strict run, the language names a fence may carry (the
  // highlighter's, known once it is open).
  CodeHighlighter *highlighter;
  const String *code_languages;
  u64 code_language_count;
};

// ---- Documents shared out among threads ----

struct FileWork;
// One file's step, on the main thread or a helper: the thread's own page
// context, and a memory for what the step leaves (it outlives the page
// memory).
typedef void FileStep(const BuildRun *run, PageContext *context, Arena *keep, FileWork *work, u64 index);

struct FileWork {
  String *files;
  u64 count;
  u64 next;  // the next file to take, taken atomically
  const BuildRun *run;
  FileStep *step;
  void *results;  // one per file, of the step's own kind
  void *owner;    // the caller's own record, for its step
  u64 threads_running;
};

// Helpers for as many files (one fewer than the processors, at most 7, at
// most half the files; none for one file), their records in arena; their
// page contexts take the run's options and templates when they start.
DocumentHelpers *document_helpers_make(Arena *arena, const SiteOptions *options, u64 files);
// Every file of the work that is a document stepped once, on the main
// thread (with the run's page context and keep) and the run's helpers
// (none: the main thread alone); returns when all are done.
void run_on_threads(BuildRun *run, Arena *keep, FileWork *work);
// The output failures the helpers' contexts counted, taken from them.
u64 document_helpers_failures(DocumentHelpers *helpers);
// Their page memory and kept memory emptied, for the next work.
void document_helpers_empty(DocumentHelpers *helpers);
void document_helpers_release(DocumentHelpers *helpers);

// One parsed document's pages: for every ".html" output of a document that
// is no draft, its page and its raw view, built with the page context given
// (each thread has its own) and written. A path outside the site root is
// refused with a warning line in the outcome; a run of one document leaves
// the index page's path alone (the raw view is written).
void build_document_pages(const BuildRun *run, PageContext *context, PageOutcome *outcome,
                          const DocumentRecord *document, String content);

// A document parsed as the run parses documents, in the arena; nothing is
// printed and no link is checked.
DocumentRecord parse_run_document(const BuildRun *run, Arena *arena, String path, String content);
// The document's diagnostics as the run prints them, in its style,
// named by its source path.
void print_document_diagnostics(u32 style, const DocumentRecord *record, String content);
// Why a document whose content came back empty could not be read (see
// file_read_error); 0 for a document with content, an empty one, or one
// that is gone.
FileError document_read_error(String path, String content);

// Adds the folder that holds a page's output path to the index page's
// folders, unless it is html/ itself or listed already (letter case aside).
void add_page_folder(Arena *arena, PageFolders *folders, String output_path);

// The feed pages of every page a run writes, in file order, made whole:
// the index page's own entry at the front when no document writes
// index.html.
void add_index_feed_page(Arena *arena, FeedPageList *pages);

// The run's feeds in a page context: each page's head links to them (none
// when the run writes no feed).
void run_page_feeds(BuildRun *run, PageContext *context);

// The index page listing the pages, written; with feeds, it links to them
// (built on a document's page, it has that page's links). An unwritten page
// is reported; false then.
bool write_run_index_page(const BuildRun *run, PageContext *context, const PageList *pages,
                          const StringList *folders);

// A whole run with settled options; returns the exit status: 0, or 1 when
// the target does not exist, an output file could not be written, two
// documents wrote the same page, or, with strict, when anything was
// reported: a document's warning or error, a wrong file path, a broken
// link, a refused output path, a warning about the command line.
int build_site(const BuildOptions *options);

// The target is a file or a folder on disk; when it is not, the run's
// lines for a missing target are printed and the status is 1 (nothing is
// read, written or counted).
bool target_exists(String target);
int report_missing_target(String target);

// build_site in its three parts, for a caller that keeps what a run made
// (the rebuild loop keeps its templates and page records): the context
// made and the shared assets written; every step of the run with all it
// prints (but the last line under watch and serve, which print it when
// they stop), returning the exit status; everything the context holds released
// (null templates are left alone, so a caller may take them over).
void build_run_begin(BuildRun *run, const BuildOptions *options, bool url_checks);
int build_run_steps(BuildRun *run, const BuildOptions *options);
void build_run_end(BuildRun *run);

// The program's entry: the options settled from the table, then build_site;
// returns the exit status.
int build_run(ArgTable *table);

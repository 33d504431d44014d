// The build run: the whole of a zetbuild run after start-up, on the main
// thread, from the settled options to the summary lines. A run makes its
// own context (arenas, templates, page contexts) and releases it at the
// end, so runs can follow each other in one process.
#pragma once

#include "site/records.h"
#include "zetbuild/options.h"

struct DocumentThread;

// What building one document's pages leaves behind, kept in a memory that
// outlives the document's own: the console lines (printed after the parsing
// summary), what the index page needs of each page and the count written.
struct PageOutcome {
  Arena *keep;
  StringList lines;
  PageList pages;
  u64 written;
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
  DocumentList documents;     // kept by the first pass when URLs are checked
  DiagnosticList wrong_paths;  // wrong file paths found while parsing
  PageList pages;             // what the index page needs of every page written
  StringList folders;         // the folders pages were written to, in order
  StringList page_lines;      // console lines the pages left for after the summary
  u64 pages_written;
  DocumentThread *threads;  // the first pass's helpers, whose memory lives until the end
  u64 thread_count;
};

// One parsed document's pages: for every ".html" output of a document that
// is no draft, its page and its raw view, built with the page context given
// (each thread has its own) and written. A path outside the site root is
// refused with a warning line in the outcome.
void build_document_pages(const BuildRun *run, PageContext *context, PageOutcome *outcome,
                          const DocumentRecord *document, String content);

// A document parsed as the run parses documents (its diagnostics printed),
// in the arena; no link is checked.
DocumentRecord parse_run_document(const BuildRun *run, Arena *arena, String path, String content);

// Adds the folder that holds a page's output path to the index page's
// folders, unless it is html/ itself or listed already (letter case aside).
void add_page_folder(Arena *arena, StringList *folders, String output_path);

// A whole run with settled options; returns the exit status: 0, or 1 when
// an output file could not be written.
int build_site(const BuildOptions *options);

// build_site in its three parts, for a caller that keeps what a run made
// (the rebuild loop keeps its templates and page records): the context
// made and the shared assets written; every step of the run with all it
// prints, returning the exit status; everything the context holds released
// (null templates are left alone, so a caller may take them over).
void build_run_begin(BuildRun *run, const BuildOptions *options, bool url_checks);
int build_run_steps(BuildRun *run, const BuildOptions *options);
void build_run_end(BuildRun *run);

// The program's entry: the options settled from the table, then build_site.
void build_run(ArgTable *table);
// The status of the last build_run.
int build_exit_status(void);

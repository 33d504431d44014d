// The run-wide records that carry settings and results between the build
// run, the parser and the page builders. Each is created once, is reachable
// from anywhere in the process, and lives until the process ends. Only the
// main thread writes them.
#pragma once

#include "html/tree.h"
#include "zet/parser.h"

// A parsed document and the path it was read from.
struct DocumentRecord {
  ParseResult result;
  String source_path;
};

struct DocumentNode {
  DocumentNode *next;
  DocumentRecord record;
};

struct DocumentList {
  DocumentNode *first;
  DocumentNode *last;
  u64 count;
};

// One HTML page in memory: its element tree, notes about it, its title and
// the path it is written to.
// The elements of a page that assembly fills, kept so that a page copied
// from the run's skeleton needs no lookups.
enum PageRegion : u32 {
  RegionHead,
  RegionBody,
  RegionTopMiddle,
  RegionTopLeft,
  RegionTopRight,
  RegionLeft,
  RegionRight,
  RegionBodyColumn,
  RegionMenu,
  RegionCount,
};

struct PageRegions {
  HtmlNode *at[RegionCount];
};

// What a page skeleton is built from; a skeleton is reused only while these
// stay the same.
struct SkeletonSource {
  HtmlNode *head_template;
  HtmlNode *menu_template;
  b32 js;
  b32 dev_js;
  b32 deploy;
};

struct PageRecord {
  HtmlNode *root;
  String title;
  StringList notes;
  String output_path;
  PageRegions regions;  // set by document page assembly only
};

struct PageNode {
  PageNode *next;
  PageRecord *page;
};

struct PageList {
  PageNode *first;
  PageNode *last;
  u64 count;
};

struct BuildContext {
  Arena *build_arena;  // the file list and the known-searches text live here
  StringList page_categories;
};

struct RunSettings {
  Arena *arena;
  PageList pages;
  String site_root;
  b32 url_checks;
  b32 deploy;
};

struct SiteState {
  Arena *arena;  // pages and templates are built here
  u64 page_counter;  // numbers the elements of one page
  DocumentList documents;
  DiagnosticList build_diagnostics;  // wrong file paths found while parsing
  String site_root;
  b32 file_path_checks;
  b32 url_checks;
  b32 dev_js;
  b32 js;
  // Output files (pages, templates, stylesheets) that could not be written
  // and templates that were missing; any of them makes the run fail.
  u64 output_failures;
  // The head and menu elements as the template rewrite left them, parsed
  // once and copied into every page; nil when a template gave no element.
  HtmlNode *head_template;
  HtmlNode *menu_template;
  // The skeleton of a document page, built once and copied for each page.
  // skeleton_memory is the stretch of memory that holds every one of its
  // nodes (empty when they are not all in one stretch).
  HtmlNode *page_skeleton;
  PageRegions skeleton_regions;
  SkeletonSource skeleton_source;
  String skeleton_memory;
};

extern BuildContext *g_build_context;
extern RunSettings *g_run_settings;
// One per thread: threads that build pages work on copies of the run's
// site state, each with its own arena and page counter.
extern thread_local SiteState *g_site_state;

BuildContext *build_context_create(void);
// Does nothing when the run settings exist already.
RunSettings *run_settings_create(bool deploy, bool url_checks, String site_root);
// Creates the record only; the shared assets are written by site_state_create.
SiteState *site_state_record_create(String site_root, bool file_path_checks, bool url_checks, bool dev_js, bool js);

void document_list_push(Arena *arena, DocumentList *list, const DocumentRecord *record);
void page_list_push(Arena *arena, PageList *list, PageRecord *page);

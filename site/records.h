// The records the programs pass to page assembly, the renderer and the
// address rules: the site options of a run, the templates a run prepares
// once, the page context a page is built with, and the parsed documents and
// pages. None of them is reachable from anywhere but its arguments: a run
// makes its own, and a second run in the same process makes them afresh.
#pragma once

#include "html/tree.h"
#include "platform/files.h"
#include "zet/parser.h"

struct CodeHighlighter;

// What a program's options say about the site, for every page of a run.
struct SiteOptions {
  String site_root;  // absolute, ends in a slash
  b32 deploy;
  b32 js;
  b32 dev_js;
  b32 file_checks;
  b32 url_checks;
  // Code blocks whose fence names a language are highlighted, and pages
  // link the kit's code stylesheet.
  b32 highlight;
  u32 diagnostic_style;  // DiagnosticStyle: how every diagnostic of the run is printed
};

// Width and height in pixels; 0 and 0 when none were read.
struct ImageDimensions {
  u32 width;
  u32 height;
};

// The sizes of the image files a document names, read by the program
// before its pages are rendered (site/images.h): the renderer reads no
// file.
struct ImageSize {
  String text;  // the image word's text
  ImageDimensions size;
};

struct ImageSizes {
  ImageSize *at;
  u64 count;
};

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

// The skeleton of a document page, built once per run and copied for each
// page. memory is the stretch that holds every one of its nodes (empty when
// they are not all in one stretch).
struct PageSkeleton {
  Arena *arena;
  HtmlNode *root;
  PageRegions regions;
  String memory;
};

// The raw view of a run's documents, built once: views differ only in their
// title, their source and their link back to the page. The view is
// serialised once with those three texts left out: texts[0], the text named
// by slots[0], texts[1], ... texts[3]; a slot is 0 for the title, 1 for the
// source, 2 for the link back. The texts live in the arena.
struct RawViewSkeleton {
  Arena *arena;
  bool serialised;
  String texts[4];
  u32 slots[3];
};

// What a run prepares once for all its pages: the head and menu elements as
// the template rewrite left them (nil when a template gave no element) and
// the page and raw-view skeletons built from them. Everything lives in the
// arenas.
struct SiteTemplates {
  Arena *arena;
  HtmlNode *head;
  HtmlNode *menu;
  PageSkeleton skeleton;
  RawViewSkeleton raw_view;
};

// The list numbers given on one page: a bit per number (lists are numbered
// 0 to 255) for each kind of list, so that no list of a page takes the id
// another list of it has.
#define PAGE_LIST_KINDS 8

struct GivenListNumbers {
  u64 bits[PAGE_LIST_KINDS][4];
};

struct FeedSite;
struct FeedPlan;

// What building a page needs: where its elements go, the run's options and
// templates (templates may be null: no head or menu template, no skeleton
// to copy), the feeds every head links to (null: the run writes none), the
// sizes of the images of the document being rendered (null: none read), and
// what numbers the elements of one page: its counter and the list numbers
// given. Each thread that builds pages has its own.
struct PageContext {
  Arena *arena;
  const SiteOptions *options;
  const SiteTemplates *templates;
  const FeedSite *feed_site;
  const FeedPlan *feed_plan;
  const ImageSizes *image_sizes;
  u64 page_counter;
  GivenListNumbers list_numbers;
  // Output files (pages, templates, stylesheets) that could not be written
  // and templates that were missing; any of them makes the run fail.
  u64 output_failures;
  // The last page written with this context went to a path that named no
  // file (see page_write).
  bool last_page_made;
  // Why the last page written with this context failed; 0 when it did not.
  FileError write_error;
  // What highlights code blocks (site/code_highlight.h), shared by the
  // run's contexts; null: code is left plain.
  CodeHighlighter *highlighter;
};

// One HTML page in memory: its element tree, notes about it, its title and
// the path it is written to.
struct PageRecord {
  HtmlNode *root;
  String title;
  StringList notes;
  String output_path;
  PageRegions regions;  // set by document page assembly only
  String source_path;   // the document it was built from, where the caller keeps it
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

// A context with a fresh page counter and no failures.
PageContext page_context_make(Arena *arena, const SiteOptions *options, const SiteTemplates *templates);
// A new page: the counter starts again from 0 and no list number is given.
void page_context_start_page(PageContext *context);

void document_list_push(Arena *arena, DocumentList *list, const DocumentRecord *record);
void page_list_push(Arena *arena, PageList *list, PageRecord *page);

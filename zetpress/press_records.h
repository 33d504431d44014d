// The run-wide records of zetpress: the page settings with the pages still
// to finish, and the document settings with the parsed documents. Each is
// created once, in its own arena, and lives until the process ends; only
// the main thread writes them.
#pragma once

#include "html/tag_parser.h"
#include "site/records.h"

// A link of an HTML page: the range of its target in the page's source.
struct PressLink {
  PressLink *next;
  IndexRange range;
  u32 kind;           // TagLinkRemote or TagLinkLocal
  HtmlNode *element;  // the element that carries the link
  b32 submitted;      // a remote check was queued for it
  b32 finished;       // its check was seen finished
};

struct PressLinkList {
  PressLink *first;
  PressLink *last;
  u64 count;
};

// One page to write. An HTML page keeps its parsed tree and is written
// back in place; a document page holds the assembled page and the document
// for its raw view.
struct PressPage {
  TagParseResult tree;  // root, and the problem list in its diagnostics
  String output_path;
  String source;
  String title;
  PressLinkList links;
  StringList messages;
  u64 checks_submitted;
  DocumentRecord *document;  // document pages only: the raw view is built from it
  b32 finished;
};

struct PressPageNode {
  PressPageNode *next;
  PressPage *page;
};

struct PressPageList {
  PressPageNode *first;
  PressPageNode *last;
  u64 count;
};

struct PageSettings {
  Arena *arena;
  PressPageList pages;
  String dest_path;
  String site_root;
  b32 url_checks;
  b32 print_todos;
};

// The renderer's page counter, which page assembly resets for every page,
// is the one of the site state record.
struct DocumentSettings {
  Arena *arena;
  DocumentList documents;
  String site_root;
  b32 file_path_checks;
  b32 url_checks;
  b32 stylesheets_written;  // the default stylesheet was written in this run
  String default_stylesheet;
  String tag_stylesheet;
};

extern PageSettings *g_page_settings;
extern DocumentSettings *g_document_settings;

// Both do nothing when their record exists already.
PageSettings *page_settings_create(String dest_path, String site_root, bool url_checks, bool print_todos);
DocumentSettings *document_settings_create(String site_root, bool file_path_checks, bool url_checks);

void press_page_push(Arena *arena, PressPageList *list, PressPage *page);
void press_link_push(Arena *arena, PressLinkList *list, IndexRange range, u32 kind, HtmlNode *element);
// The text of a link in its page's source.
inline String press_link_text(const PressPage *page, const PressLink *link) { return substring(page->source, link->range); }

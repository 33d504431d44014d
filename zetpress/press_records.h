// The records of a zetpress run: the run context with the pages still to
// finish and the parsed documents, and the pages and links it holds. The
// run makes its context at its start and hands it to every step.
#pragma once

#include "html/tag_parser.h"
#include "html/tag_text.h"
#include "links/known_searches.h"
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

// The context of one run. The site options carry the site root and the
// file checks for the shared renderer and addresses (zetpress never
// deploys); the page context numbers the elements of one page.
struct PressRun {
  Arena *arena;  // pages, documents and the stylesheets' texts
  PressPageList pages;
  DocumentList documents;
  String dest_path;
  b32 url_checks;  // off when the network is unreachable
  b32 print_todos;
  SiteOptions site;
  PageContext page;
  SourceFinderList finders;  // the known searches of the local path
  b32 stylesheets_written;   // the default stylesheet was written in this run
  String default_stylesheet;
  String tag_stylesheet;
  u64 output_failures;  // files that could not be written
};

// The tag parse mode that prints a page's diagnostics in the run's style.
inline u32 press_tag_print_mode(const PressRun *run) {
  return run->site.diagnostic_style == DiagnosticOneLine ? TagParseOneLine : 0;
}

void press_page_push(Arena *arena, PressPageList *list, PressPage *page);
void press_link_push(Arena *arena, PressLinkList *list, IndexRange range, u32 kind, HtmlNode *element);
// The text of a link in its page's source.
inline String press_link_text(const PressPage *page, const PressLink *link) { return substring(page->source, link->range); }

// The document renderer: turns a stretch of a parsed document into HTML
// elements inside a container element the caller has placed in the page.
//
// The walk visits the nodes in document order and keeps a stack of open
// elements; most nodes append an element to the element on top (the current
// element) and push it, so that the following nodes land inside it. Words
// are collected in a word buffer and written as one text node when their
// run ends, and the end of a run is also when open elements are closed.
// Elements are named by the class prefix of their node kind and a number
// ("par_3", "hea_0"); the stylesheet selects them by those prefixes, and
// several rules here find open elements again by the prefix of their id.
//
// Numbers taken from the page context's counter are unique within one page;
// page assembly resets the counter before each page. The renderer reads
// nothing but its arguments.
#pragma once

#include "site/records.h"

// The flags of words that mark text up rather than say it: links and the
// strong and emphasis markers. Such words are left out of running text and
// of page titles.
constexpr u64 k_markup_word_flags = DocFlag::LinkRemote | DocFlag::LinkLocal | DocFlag::LinkBroken |
                                    DocFlag::StrongOpen | DocFlag::StrongClose | DocFlag::EmphasisOpen |
                                    DocFlag::EmphasisClose | DocFlag::Bold | DocFlag::Emphasised;

// Which page layout the elements are made for. The earlier layout (zetpress)
// names elements its own way and differs in ten rules, marked "Earlier
// layout, rule N" in the renderer:
//   1. names: prefix and number without "_"; link words count on the page
//      counter;
//   2. default styles on code blocks, inline code (which has no id) and the
//      content of block contexts;
//   3. paragraphs: a p without id and without heading margin; "co_p_" and
//      the level inside a context;
//   4. headings inside a context: "co_he_" and the level;
//   5. footnote references are not displayed inline;
//   6. lists carry a class made of levels and a page number, no indent;
//   7. items close to their list's class and carry no id;
//   8. the document's TOC node: a "toc" nav with one link entry per heading;
//   9. the document's FootnoteList node: an "fn_l" nav holding the
//      footnotes;
//  10. keyword spans carry the key's name as their class.
// Elements without an id take no page number, so the numbers follow from
// where each rule takes one.
enum RenderLayout : u32 {
  RenderLayoutCurrent = 0,
  RenderLayoutEarlier = 1,
};

struct RenderOptions {
  u32 layout;  // RenderLayout
  // Where a page shows the document's title heading (the first title key's
  // h1) and its metadata panel (the header's switch and content); nil or
  // null: in the container, where they stand in the text. The title heading
  // still counts as the container's heading where it stood: the paragraphs
  // after it take its margin.
  HtmlNode *title_region;
  HtmlNode *panel_region;
};

// Renders first and every node after it in document order, up to the end
// of the document root's subtree (of first's own subtree when first is not
// in the document tree: a heading copy or a footnote), into container.
// Both counters are taken by value. toc is the table-of-contents element
// whose entries give headings their ids, or nil. Null options: current.
// In the earlier layout a walk from the document's root renders the
// document's TOC node first (its entries give the body's headings their
// ids) and its FootnoteList node where it lies, at the end.
// Elements go into the context's arena; the context's options give the
// addresses of local links and images.
void render_nodes(PageContext *page, DocNode *first, const ParseResult *document, HtmlNode *container,
                  u64 list_counter, u64 link_counter, HtmlNode *toc, const RenderOptions *options = 0);
// Text for a text node as words are written: "<" as "&lt;", nothing else
// escaped (the text itself when it holds no "<").
String text_as_written(Arena *arena, String text);
// "%S_%llu": a prefix and a number.
String numbered_name(Arena *arena, String prefix, u64 number);

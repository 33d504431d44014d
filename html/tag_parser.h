// The tag parser turns the tokens of a tag text into an element tree. It is
// a context-stack machine: for each token the rules of the top context are
// tried in a fixed order. Malformed text never stops it; each offending
// token adds one error and is skipped. Linear in the number of tokens.
#pragma once

#include "html/tag_lexer.h"
#include "html/tree.h"
#include "foundation/diagnostics.h"

// Link kinds of the link collection.
enum TagLinkKind : u32 {
  TagLinkRemote = 1,
  TagLinkLocal = 2,
};

// A link target found in tag text: its byte range (without a fragment).
struct TagLink {
  TagLink *next;
  TagLink *prev;
  u64 start;
  u64 end;
  u32 kind;
  HtmlNode *element;  // the element that carries the link
};

struct TagLinkList {
  TagLink *first;
  TagLink *last;
  u64 count;
};

// Check mask bits of the structure check.
enum TagCheckMask : u32 {
  TagCheckUnknownTags = 0x4,
  TagCheckUnknownAttributes = 0x8,
  TagCheckParents = 0x10,
};

struct TagParseResult {
  bool ok;
  // The parser itself reported no error, so the tree holds all of the text
  // (the findings of the checks do not count). A text with an error, an
  // HTML comment for one, may have lost part of itself in the tree: a file
  // is never written back from it.
  bool well_formed;
  HtmlNode *root;   // kind 1; its texts are the whole tag text
  HtmlNode *title;  // the first element named "title", or null
  DiagnosticList diagnostics;
  TagLinkList links;
  u32 check_mask;
};

TagParseResult parse_tag_tokens(Arena *arena, String path, String source, TagTokenArray tokens);

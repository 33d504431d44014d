// The ZET document parser: one pass over the lexer's tokens with an explicit
// stack of parse contexts, building the DocNode tree and the lists the page
// builders need. Every byte sequence parses; a token no rule takes is
// reported as unexpected and skipped, and the parse goes on.
//
// The parser is linear in its input: the current token only moves forward,
// every context record is pushed and popped at most once per token that made
// it, and look-aheads are answered by forward-only cursors.
#pragma once

#include "links/url_queue.h"
#include "foundation/diagnostics.h"
#include "zet/lexer.h"
#include "zet/nodes.h"

// Which form of the language is read. The earlier parser of zetpress knows
// no "toc" key, keeps "<" and ">" in inline code as written, submits no URL
// checks, records no wrong file paths (broken links are still marked), and
// adds one TOC and one FootnoteList node to every document.
enum ParseDialect : u32 {
  DialectCurrent = 0,
  DialectEarlier = 1,
};

typedef bool UrlSubmitFunction(UrlCheck check, u64 deadline);

// What a parse needs from the run: the checks to make and where their
// results go. A zero record parses without any check.
struct ParseOptions {
  u32 dialect;                 // ParseDialect
  b32 check_file_paths;        // test local links against the file system
  b32 check_urls;              // submit remote links for checking
  String site_root;            // absolute, ending with a slash
  Arena *wrong_paths_arena;    // where wrong-path diagnostics are allocated
  DiagnosticList *wrong_paths; // the build-wide list of wrong file paths
  UrlSubmitFunction *submit_url;  // null: url_check_submit
};

struct ParseResult {
  StringList output_paths;
  DocNode *root;
  DocNode *document_context;  // the metadata header, or null
  DocNodeList footnotes;
  DocNodeList internal_links;
  DocNodeList local_links;
  DocNodeList remote_links;
  DocNodeList headings;
  DocNode *title;  // the first title keyword, or NIL
  String status;
  String toc;
  DiagnosticList diagnostics;
  b32 ok;
  // Earlier dialect only (NIL otherwise): the table of contents, holding the
  // heading copies, and the footnote list, holding the footnotes; both are
  // the last children of the root.
  DocNode *toc_node;
  DocNode *footnote_list;
};

#define METADATA_KEY_COUNT 13
extern const MetadataKey g_metadata_keys[METADATA_KEY_COUNT];
// The row for a key (compared without regard to letter case) in the
// dialect's table, or null.
const MetadataKey *metadata_key_find(String key, u32 dialect);

ParseResult parse_document(Arena *arena, String path, String source, TokenArray tokens, const ParseOptions *options);
// The document parse driver: lex, parse, print the diagnostics. An empty
// source parses nothing and gives an all-zero result.
ParseResult parse_document_file(Arena *arena, String path, String source, const ParseOptions *options);

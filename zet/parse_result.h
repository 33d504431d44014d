// What a parse of one document is given and what it gives: the options a
// program sets for its form of the language, and the tree with the lists
// the page builders and the link checks need.
#pragma once

#include "foundation/diagnostics.h"
#include "zet/nodes.h"

// What a parse reads and adds. A zero record reads the language as zetbuild
// does; zetpress sets the three flags.
struct ParseOptions {
  String site_root;          // output paths are resolved under it: absolute, ending with a slash
  b32 ignore_toc_key;        // "toc" is no metadata key: its line stays a line of text
  b32 keep_angles_in_code;   // "<" and ">" in inline code stay as written, not "&lt;" and "&gt;"
  b32 add_toc_and_footnote_lists;  // see toc_node and footnote_list below
  // Likely mistakes of the author are reported as warnings (zetbuild's
  // strict runs): unknown header keys, dates that are no dates, a header
  // never closed, output paths that give no page, footnotes and anchors
  // missing or given twice. Without it the parse looks for none of them.
  b32 warn_mistakes;
  // With warn_mistakes: the language names a code fence may carry, in lower
  // case and sorted by bytes; a fence naming another language is reported
  // with the nearest known name. No names: fences are not looked at.
  const String *code_languages;
  u64 code_language_count;
};

// The work a parse did, counted so that tests can check it grows in step
// with the input.
struct ParseWork {
  u64 steps;     // rounds of the parse loop
  u64 contexts;  // parse contexts pushed
  u64 nodes;     // nodes made
  u64 scanned;   // tokens, bytes and nodes passed over by look-aheads and walks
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
  // With add_toc_and_footnote_lists (NIL otherwise): the table of contents,
  // holding the heading copies, and the footnote list, holding the
  // footnotes; both are the last children of the root.
  DocNode *toc_node;
  DocNode *footnote_list;
  ParseWork work;
};

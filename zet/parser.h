// The ZET document parser: one pass over the lexer's tokens with an explicit
// stack of parse contexts, building the DocNode tree and the lists the page
// builders need. Every byte sequence parses; a token no rule takes is
// reported as unexpected and skipped, and the parse goes on. The parse reads
// nothing but its source: checking links against the disk or the network is
// left to the programs (links/link_checks.h).
//
// The parser is linear in its input: the current token only moves forward,
// every context record is pushed and popped at most once per token that made
// it, and look-aheads are answered by forward-only cursors.
#pragma once

#include "zet/lexer.h"
#include "zet/metadata_keys.h"
#include "zet/parse_result.h"

ParseResult parse_document(Arena *arena, String source, TokenArray tokens, const ParseOptions *options);
// The document parse driver: lex and parse. The diagnostics are the
// result's, for the program to print (diag_format names them by the
// document's path). An empty source parses nothing and gives an all-zero
// result.
ParseResult parse_document_text(Arena *arena, String source, const ParseOptions *options);
// The first look at a document, for what it writes: its metadata header,
// title, status and output paths, as parse_document_text gives them. When
// the document opens with a header of plain "key: value" lines and nothing
// after it can add a title, a status or an output path (no such key before
// a colon anywhere), only the header is parsed, and the rest of the result
// covers the header alone; otherwise the whole document is parsed.
ParseResult parse_document_header(Arena *arena, String source, const ParseOptions *options);

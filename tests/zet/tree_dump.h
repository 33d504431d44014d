// Test helpers: a compact, indented dump of a document tree, and a driver
// that parses a source and compares the dump against the expected text.
#pragma once

#include <string>

#include "zet/parser.h"

// One line per node, two spaces of indentation per depth:
//   Kind [L<level>] [{Flag|Flag}] ['text'][+]
// '+' marks SpaceAfter (left out of the flag list), texts show line breaks
// as \n. The File node itself is not shown; its children start at depth 0.
std::string dump_tree(const DocNode *root);
std::string dump_node(const DocNode *node, int depth);
std::string flag_names(u64 flags);

struct ParsedDocument {
  ParseResult result;
  std::string tree;
  std::string diagnostics;  // the printed form of the parser's diagnostics
};

// Parses source (path "t.zet") in the test arena, without printing.
ParsedDocument parse_for_test(const std::string &source, const ParseOptions *options = nullptr);
// The first line where two dumps differ, for failure messages.
std::string first_difference(const std::string &expected, const std::string &actual);
Arena *test_arena();

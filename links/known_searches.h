// The known-searches file ("kn_searchs.txt" in the site root): rules, grouped
// by source site, for cutting page metadata out of linked pages. Read in
// three stages: tokens, a syntax tree with its errors, and the source
// finders interpreted from the tree. Any byte sequence is valid input.
#pragma once

#include "foundation/strings.h"

enum SearchTokenClass : u32 {
  SearchNumber = 0x1,
  SearchWord = 0x2,
  SearchString = 0x4,
  SearchPunctuation = 0x10,
  SearchWhitespace = 0x40,
  SearchLineEnd = 0x80,
  SearchSingleQuoted = 0x100,
  SearchDoubleQuoted = 0x400,
  SearchOther = 0x800,
  SearchUnterminated = 0x1000,
};

struct SearchToken {
  u64 start;
  u64 end;
  u32 token_class;
};

struct SearchTokenArray {
  SearchToken *tokens;
  u64 count;
};

enum SearchNodeKind : u32 {
  SearchNodeError = 1,
  SearchNodeRoot = 2,
  SearchNodeObject = 3,
  SearchNodeKey = 5,
  SearchNodeValue = 6,
};

struct SearchNode {
  u32 kind;
  String text;
  u64 offset;
  SearchNode *parent;
  SearchNode *first_child;
  SearchNode *last_child;
  SearchNode *previous;
  SearchNode *next;
};

extern SearchNode g_search_nil;
inline bool search_node_missing(const SearchNode *node) {
  return node == 0 || node == &g_search_nil || node->kind == 0;
}

struct SearchError {
  SearchError *next;
  SearchNode *node;
  s32 level;  // DiagnosticLevel
  String message;
};

struct SearchErrorList {
  SearchError *first;
  SearchError *last;
  u64 count;
  s32 max_level;
};

struct SearchParse {
  SearchNode *root;
  SearchErrorList errors;
};

enum MetadataType : u32 {
  MetadataDate = 0x2,
  MetadataAuthor = 0x8,
  MetadataNumber = 0x10,
  MetadataBitmap = 0x20,
  MetadataTitle = 0x40,
  MetadataDescription = 0x80,
  MetadataShortDescription = 0x100,
  MetadataTextual = 0x200,
};

struct Searcher {
  Searcher *next;
  StringList start;
  StringList end;
};

struct SearcherList {
  Searcher *first;
  Searcher *last;
  u64 count;
};

struct DataMarker {
  DataMarker *next;
  String prefix;
  u32 types;
  SearcherList searchers;
};

struct DataMarkerList {
  DataMarker *first;
  DataMarker *last;
  u64 count;
};

struct SourceFinder {
  SourceFinder *next;
  StringList urls;
  DataMarkerList data_markers;
};

struct SourceFinderList {
  SourceFinder *first;
  SourceFinder *last;
  u64 count;
};

#define KNOWN_SEARCHES_FILE_NAME "kn_searchs.txt"

// "%S%S" of the site root and the file name.
String known_searches_path(Arena *arena, String site_root);
SearchTokenArray tokenize_known_searches(Arena *arena, String text);
SearchParse parse_known_searches(Arena *arena, String text, SearchTokenArray tokens);
SourceFinderList interpret_known_searches(Arena *arena, SearchNode *root);
// All three stages over a file's text; tokens and tree live in scratch
// memory, the result in the arena.
SourceFinderList known_searches_from_text(Arena *arena, String text);
// Reads "kn_searchs.txt" under the site root (ending in "/"); a missing or
// unreadable file gives an empty list.
SourceFinderList load_known_searches(Arena *arena, String site_root);
u32 metadata_type_from_name(String name);

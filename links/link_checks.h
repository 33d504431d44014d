// The checks of a parsed document's links. The parser reads nothing but its
// source; the programs run these on its result: local links against the
// files under the site root, remote links handed to the URL checks.
#pragma once

#include "foundation/string_map.h"
#include "links/url_queue.h"
#include "zet/parse_result.h"

// Where the wrong file paths of a build are listed.
struct WrongPaths {
  Arena *arena;          // the messages' memory, outliving the document's
  DiagnosticList *list;
  u32 style;             // DiagnosticStyle: how the messages are printed
};

// The spelling of a path under which a run files what it writes: its "."
// parts dropped, each ".." taking away the part before it and runs of
// slashes read as one, so that two spellings of one file meet.
String written_file_key(Arena *arena, String path);

// Marks each local link of the document whose file is missing as broken. A
// file is there when it is on disk or when written (when not null) holds
// it, by written_file_key: the files the run itself writes, so that the
// answer does not depend on which of them are written yet. With a
// wrong-path list, each broken link is also listed there as a warning
// "name:line:column\n\t <resolved path>" (name: the document's file name).
void check_local_links(const ParseResult *result, String path, String source, String site_root,
                       const WrongPaths *wrong_paths, const StringMap *written = 0);
// A document's local links as the checks need them once its tree is gone:
// each link's text and place, in document order.
struct KeptLocalLink {
  KeptLocalLink *next;
  String text;
  u64 offset;
  u64 line;
  u64 column;
};

struct KeptLocalLinks {
  String path;  // the document's
  KeptLocalLink *first;
  KeptLocalLink *last;
  u64 count;
};

// The document's local links, copied into the arena.
KeptLocalLinks keep_local_links(Arena *arena, const ParseResult *result, String path, String source);
// check_local_links on kept links: each one whose file is missing is listed
// in the wrong paths as check_local_links lists it (its subject null).
void check_kept_local_links(const KeptLocalLinks *links, String site_root, const WrongPaths *wrong_paths,
                            const StringMap *written = 0);

// Hands each remote link of the document to submit, in document order,
// located by path, line, column and byte offset; the location's document is
// the result's root and its node the link's word (for a caller that keeps
// the result; one that parses the text again finds the link by its offset).
void submit_remote_links(const ParseResult *result, String path, String source, UrlSubmitFunction *submit);

// Marks the remote links of the document found broken, named by the byte
// offsets their checks were submitted with (in any order): the link's own
// word, never the paragraph or line that starts at the same byte.
void mark_broken_links(const ParseResult *result, const u64 *offsets, u64 count);

// Diagnostics: what a check found, with a level, a message and the subject
// it is about. The subject's source offset is taken when the diagnostic is
// added, so the printer needs only the source text to turn it into a line
// and a column. The document parser, the tag parser and the programs' own
// checks all report this way.
#pragma once

#include "foundation/strings.h"

enum DiagnosticLevel : s32 {
  DiagnosticNote = 1,
  DiagnosticWarning = 2,
  DiagnosticError = 3,
  DiagnosticFatal = 5,
};

struct Diagnostic {
  Diagnostic *next;
  const void *subject;  // a document node, an element of the tag parser, ...
  u64 offset;           // the subject's byte offset in its source
  s32 level;            // DiagnosticLevel
  String message;
};

struct DiagnosticList {
  Diagnostic *first;
  Diagnostic *last;
  u64 count;
  s32 max_level;
};

// Appends a diagnostic about a subject at a source offset.
void diag_add(Arena *arena, DiagnosticList *list, const void *subject, u64 offset, s32 level, String message);
// Links other's diagnostics after target's and clears other.
void diag_merge(DiagnosticList *target, DiagnosticList *other);
// Merges two lists that are each in the order of their offsets into
// target, in that order (target's first where offsets are equal), and
// clears other.
void diag_merge_by_offset(DiagnosticList *target, DiagnosticList *other);
// "note", "warning", "error", "fatal error"; empty for any other level.
String diag_level_name(s32 level);

// How diagnostics are printed: three lines each (the level name, the
// message, "path:line:column"), or one line each, as editors and CI
// annotations read them: "path:line:column: error: message".
enum DiagnosticStyle : u32 {
  DiagnosticThreeLines = 0,
  DiagnosticOneLine = 1,
};

// The style an option names: "line" for one line each, "three" (or
// nothing) for three; false for any other text.
bool diagnostic_style_from_text(String text, u32 *style);

// Every diagnostic of the list in the style, located in the source, as one
// String.
String diag_format(Arena *arena, u32 style, String path, String source, const DiagnosticList *list);
// The same lines written to the console.
void diag_print(u32 style, String path, String source, const DiagnosticList *list);
// One diagnostic at a place that is no position in a text (a file, the
// command line): the level and message, then the place on its own line; or
// "place: level: message".
String diag_format_at(Arena *arena, u32 style, String place, s32 level, String message);

// Line and column of an offset, counted from 1, for a run of offsets that
// mostly go forward: each call continues from the previous one when it can,
// so locating every diagnostic or link of a document costs one pass.
struct LineCursor {
  String source;
  u64 position;
  u64 line;
  u64 line_start;
};
LineCursor line_cursor(String source);
LineColumn line_cursor_locate(LineCursor *cursor, u64 offset);

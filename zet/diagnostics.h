// Diagnostics: what a check of the front end found, with a level, a message
// and the subject it is about. The subject's source offset is taken when the
// diagnostic is added, so the printer needs only the source text to turn it
// into a line and a column.
#pragma once

#include "foundation/strings.h"

struct DocNode;

enum DiagnosticLevel : s32 {
  DiagnosticNote = 1,
  DiagnosticWarning = 2,
  DiagnosticError = 3,
  DiagnosticFatal = 5,
};

struct Diagnostic {
  Diagnostic *next;
  const void *subject;  // a DocNode, or an element of the tag parser
  u64 offset;           // the subject's byte offset in its source
  s32 severity;
  String message;
};

struct DiagnosticList {
  Diagnostic *head;
  Diagnostic *tail;
  u64 count;
  s32 max_severity;
};

// Appends a diagnostic about a document node (its offset locates it).
void diag_add(Arena *arena, DiagnosticList *list, const DocNode *subject, s32 severity, String message);
// Appends a diagnostic about any subject at a given source offset.
void diag_add_at(Arena *arena, DiagnosticList *list, const void *subject, u64 offset, s32 severity, String message);
// Links other's diagnostics after target's and clears other.
void diag_merge(DiagnosticList *target, DiagnosticList *other);
// "note", "warning", "error", "fatal error"; empty for any other level.
String diag_level_name(s32 severity);
// Three lines per diagnostic: the level name, the message, "path:line:column".
void diag_print(String path, String source, const DiagnosticList *list);
// The same lines as one String (what diag_print writes).
String diag_format(Arena *arena, String path, String source, const DiagnosticList *list);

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

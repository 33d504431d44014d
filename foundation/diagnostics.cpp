/*
 * Collects messages tied to byte offsets in linked lists, combines such lists, and turns them into
 * text with line and column numbers. Formatting a list shares one LineCursor, which remembers
 * where the last lookup stopped, so a list in offset order costs a single pass over the source.
 * The parts are built in scratch memory, which requires an installed thread context.
 */
#include "foundation/diagnostics.h"

#include "foundation/format.h"

// The message's bytes are not copied, so they must live as long as the list.
void diag_add(Arena *arena, DiagnosticList *list, const void *subject, u64 offset, s32 level, String message) {
  Diagnostic *diagnostic = PUSH_STRUCT(arena, Diagnostic);
  diagnostic->subject = subject;
  diagnostic->offset = offset;
  diagnostic->level = level;
  diagnostic->message = message;
  SLL_QUEUE_PUSH(list->first, list->last, diagnostic);
  list->count += 1;
  if (level > list->max_level) list->max_level = level;
}

// Relinks the nodes without copying them and leaves other empty, so the arena behind other must
// outlive target.
void diag_merge(DiagnosticList *target, DiagnosticList *other) {
  if (target->first == 0) {
    *target = *other;
  } else if (other->first != 0) {
    target->last->next = other->first;
    target->last = other->last;
    target->count += other->count;
    target->max_level = MAX(target->max_level, other->max_level);
  }
  *other = DiagnosticList{};
}

// Both lists must already ascend by offset, since just their fronts are compared. On equal offsets
// target goes first: 3, 9 merged with 3, 5 gives target's 3, other's 3, then 5 and 9.
void diag_merge_by_offset(DiagnosticList *target, DiagnosticList *other) {
  Diagnostic head = {};
  Diagnostic *tail = &head;
  Diagnostic *a = target->first, *b = other->first;
  while (a && b) {
    Diagnostic **smaller = b->offset < a->offset ? &b : &a;
    tail->next = *smaller;
    tail = *smaller;
    *smaller = (*smaller)->next;
  }
  tail->next = a ? a : b;
  // The rest of target keeps its last; the rest of other brings its own.
  if (!a) target->last = b ? other->last : (tail == &head ? 0 : tail);
  target->first = head.next;
  target->count += other->count;
  target->max_level = MAX(target->max_level, other->max_level);
  *other = DiagnosticList{};
}

String diag_level_name(s32 level) {
  switch (level) {
    case DiagnosticNote: return S("note");
    case DiagnosticWarning: return S("warning");
    case DiagnosticError: return S("error");
    case DiagnosticFatal: return S("fatal error");
    default: return String{};
  }
}

LineCursor line_cursor(String source) {
  return LineCursor{source, 0, 1, 0};
}

LineColumn line_cursor_locate(LineCursor *cursor, u64 offset) {
  u64 end = MIN(offset, cursor->source.size);
  if (end < cursor->position) *cursor = line_cursor(cursor->source);
  const u8 *data = cursor->source.data;
  for (u64 i = cursor->position; i < end;) {
    const u8 *feed = (const u8 *)memchr(data + i, '\n', end - i);
    if (!feed) break;
    i = (u64)(feed - data) + 1;
    cursor->line += 1;
    cursor->line_start = i;
  }
  cursor->position = end;
  return LineColumn{cursor->line, end - cursor->line_start + 1};
}

// Unknown text returns false and leaves style untouched.
bool diagnostic_style_from_text(String text, u32 *style) {
  if (text.size == 0 || string_equal(text, S("three"))) {
    *style = DiagnosticThreeLines;
    return true;
  }
  if (!string_equal(text, S("line"))) return false;
  *style = DiagnosticOneLine;
  return true;
}

static String diag_lines(Arena *arena, u32 style, String path, LineCursor *cursor, const Diagnostic *diagnostic) {
  LineColumn at = line_cursor_locate(cursor, diagnostic->offset);
  if (style == DiagnosticOneLine) {
    return string_format(arena, "%S:%lld:%lld: %S: %S\n", path, (long long)at.line, (long long)at.column,
                         diag_level_name(diagnostic->level), diagnostic->message);
  }
  return string_format(arena, "%S: \ntoken: %S\n%S:%lld:%lld\n", diag_level_name(diagnostic->level),
                       diagnostic->message, path, (long long)at.line, (long long)at.column);
}

String diag_format(Arena *arena, u32 style, String path, String source, const DiagnosticList *list) {
  // The caller's arena may itself be a scratch arena, as in diag_print; sharing it would let
  // scratch_end roll back the text just joined.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  LineCursor cursor = line_cursor(source);
  for (const Diagnostic *d = list->first; d; d = d->next) {
    list_push(scratch.arena, &pieces, diag_lines(scratch.arena, style, path, &cursor, d));
  }
  JoinParts parts = {};
  String text = string_join(arena, &pieces, &parts);
  scratch_end(scratch);
  return text;
}

void diag_print(u32 style, String path, String source, const DiagnosticList *list) {
  if (list->count == 0) return;
  ArenaMark scratch = scratch_begin();
  console_write(diag_format(scratch.arena, style, path, source, list));
  scratch_end(scratch);
}

// Takes the place as ready text, so no source is scanned for a line.
String diag_format_at(Arena *arena, u32 style, String place, s32 level, String message) {
  if (style == DiagnosticOneLine) return string_format(arena, "%S: %S: %S\n", place, diag_level_name(level), message);
  return string_format(arena, "%S: \ntoken: %S\n%S\n", diag_level_name(level), message, place);
}

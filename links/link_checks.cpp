#include "links/link_checks.h"

#include "foundation/format.h"
#include "foundation/link_paths.h"
#include "platform/files.h"

String written_file_key(Arena *arena, String path) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList parts = string_split_by(scratch.arena, path, S("/\\"), 0);
  StringList resolved = resolve_dots(scratch.arena, &parts);
  bool rooted = path.size && char_is_slash(path.data[0]);
  JoinParts slashes = {rooted ? S("/") : String{}, S("/"), String{}};
  String key = string_join(arena, &resolved, &slashes);
  scratch_end(scratch);
  return key;
}

static bool is_written(const StringMap *written, String path) {
  if (!written) return false;
  ArenaMark scratch = scratch_begin();
  bool found = string_map_get(written, written_file_key(scratch.arena, path)) != 0;
  scratch_end(scratch);
  return found;
}

void check_local_links(const ParseResult *result, String path, String source, String site_root,
                       const WrongPaths *wrong_paths, const StringMap *written) {
  LineCursor cursor = line_cursor(source);
  String name = file_name(path);
  for (DocNodeRef *ref = result->local_links.first; ref; ref = ref->next) {
    DocNode *link = ref->node;
    ArenaMark scratch = scratch_begin_avoiding(wrong_paths ? wrong_paths->arena : 0);
    String resolved = site_file_path(scratch.arena, link->text, PathDrive, site_root);
    if (resolved.size && (is_written(written, resolved) || file_exists(resolved))) {
      link->flags |= DocFlag::LinkLocal;
    } else {
      link->flags |= DocFlag::LinkBroken;
      if (wrong_paths) {
        LineColumn at = line_cursor_locate(&cursor, link->offset);
        String message = string_format(wrong_paths->arena, "%S:%lld:%lld\n\t %S", name, (long long)at.line,
                                       (long long)at.column, resolved);
        diag_add(wrong_paths->arena, wrong_paths->list, link, link->offset, DiagnosticWarning, message);
      }
    }
    scratch_end(scratch);
  }
}

void submit_remote_links(const ParseResult *result, String path, String source, UrlSubmitFunction *submit) {
  LineCursor cursor = line_cursor(source);
  for (DocNodeRef *ref = result->remote_links.first; ref; ref = ref->next) {
    DocNode *link = ref->node;
    LineColumn at = line_cursor_locate(&cursor, link->offset);
    UrlCheck check = {};
    check.url = link->text;
    check.location = LinkLocation{path, at.line, at.column, link->offset, result->root, link};
    submit(check, DEADLINE_NONE);
  }
}

static bool offset_listed(u64 offset, const u64 *offsets, u64 count) {
  for (u64 i = 0; i < count; ++i) {
    if (offsets[i] == offset) return true;
  }
  return false;
}

void mark_broken_links(const ParseResult *result, const u64 *offsets, u64 count) {
  if (count == 0) return;
  for (DocNodeRef *ref = result->remote_links.first; ref; ref = ref->next) {
    if (offset_listed(ref->node->offset, offsets, count)) ref->node->flags |= DocFlag::LinkBroken;
  }
}

/*
 * Resolves each local link to a path under the site root and looks for it among the files the run
 * writes, then on disk; a miss can add a warning to a list. check_local_links works on the live
 * tree and also flags the nodes, while keep_local_links and check_kept_local_links split the work
 * so the test can run after the tree is gone. Remote links are only handed on with their place;
 * their verdict comes back later as byte offsets for mark_broken_links.
 */
#include "links/link_checks.h"

#include "foundation/format.h"
#include "foundation/link_paths.h"
#include "platform/files.h"

// For example, "a/./b//../c.html" and "a\c.html" both give "a/c.html".
String written_file_key(Arena *arena, String path) {
  // The key must outlive scratch_end, so the scratch may not be the caller's arena; is_written
  // does pass a scratch arena here.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList parts = string_split_by(scratch.arena, path, S("/\\"), 0);
  StringList resolved = resolve_dots(scratch.arena, &parts);
  // A leading slash goes back on as the join's prefix, which keeps "/a" and "a" apart. The size
  // test comes first because an empty path has no first byte.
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

// The file a local link names, when it is there: on disk or among the
// files the run writes.
static bool local_file_exists(String resolved, const StringMap *written) {
  // A link that resolves to nothing counts as missing without any lookup. The map is asked before
  // the disk, so a file the run has yet to write is enough.
  return resolved.size && (is_written(written, resolved) || file_exists(resolved));
}

// "name:line:column\n\t <resolved path>", or in one line
// "path:line:column: warning: local file not found: <resolved path>".
static void list_wrong_path(const WrongPaths *wrong_paths, const void *subject, String path, u64 offset,
                            LineColumn at, String resolved) {
  // The text is built in the list's arena because resolved lives in a scratch that the caller ends
  // right afterwards.
  String message;
  if (wrong_paths->style == DiagnosticOneLine) {
    message = string_format(wrong_paths->arena, "%S:%lld:%lld: warning: local file not found: %S", path,
                            (long long)at.line, (long long)at.column, resolved);
  } else {
    message = string_format(wrong_paths->arena, "%S:%lld:%lld\n\t %S", file_name(path), (long long)at.line,
                            (long long)at.column, resolved);
  }
  diag_add(wrong_paths->arena, wrong_paths->list, subject, offset, DiagnosticWarning, message);
}

void check_local_links(const ParseResult *result, String path, String source, String site_root,
                       const WrongPaths *wrong_paths, const StringMap *written) {
  LineCursor cursor = line_cursor(source);
  for (DocNodeRef *ref = result->local_links.first; ref; ref = ref->next) {
    DocNode *link = ref->node;
    // Warnings are pushed to the list's arena while this scratch is open; sharing one arena would
    // let scratch_end take them back.
    ArenaMark scratch = scratch_begin_avoiding(wrong_paths ? wrong_paths->arena : 0);
    String resolved = site_file_path(scratch.arena, link->text, PathDrive, site_root);
    if (local_file_exists(resolved, written)) {
      link->flags |= DocFlag::LinkLocal;
    } else {
      link->flags |= DocFlag::LinkBroken;
      if (wrong_paths) {
        // Line and column are worked out only for links that get listed.
        LineColumn at = line_cursor_locate(&cursor, link->offset);
        list_wrong_path(wrong_paths, link, path, link->offset, at, resolved);
      }
    }
    scratch_end(scratch);
  }
}

KeptLocalLinks keep_local_links(Arena *arena, const ParseResult *result, String path, String source) {
  KeptLocalLinks links = {};
  // The path is not copied, unlike the link texts, so the caller's string must live as long as the
  // result.
  links.path = path;
  LineCursor cursor = line_cursor(source);
  for (DocNodeRef *ref = result->local_links.first; ref; ref = ref->next) {
    KeptLocalLink *kept = PUSH_STRUCT(arena, KeptLocalLink);
    // The place is fixed now because check_kept_local_links gets no source to count lines in.
    LineColumn at = line_cursor_locate(&cursor, ref->node->offset);
    *kept = KeptLocalLink{0, string_copy(arena, ref->node->text), ref->node->offset, at.line, at.column};
    SLL_QUEUE_PUSH(links.first, links.last, kept);
    links.count += 1;
  }
  return links;
}

// With no node left there is nothing to flag, so the list is the only output and wrong_paths may
// not be null here.
void check_kept_local_links(const KeptLocalLinks *links, String site_root, const WrongPaths *wrong_paths,
                            const StringMap *written) {
  for (KeptLocalLink *link = links->first; link; link = link->next) {
    ArenaMark scratch = scratch_begin_avoiding(wrong_paths->arena);
    String resolved = site_file_path(scratch.arena, link->text, PathDrive, site_root);
    if (!local_file_exists(resolved, written)) {
      list_wrong_path(wrong_paths, 0, links->path, link->offset, LineColumn{link->line, link->column}, resolved);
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
    // The offset is what mark_broken_links later matches, so it must be the node's own.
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

// With offsets {40, 7} and remote links at 7, 19 and 40, the first and last are marked. Other
// flags on the node stay as they are.
void mark_broken_links(const ParseResult *result, const u64 *offsets, u64 count) {
  if (count == 0) return;
  for (DocNodeRef *ref = result->remote_links.first; ref; ref = ref->next) {
    if (offset_listed(ref->node->offset, offsets, count)) ref->node->flags |= DocFlag::LinkBroken;
  }
}

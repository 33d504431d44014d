/*
 * Turns link texts into page addresses or file paths by bringing them to one form first. The site
 * root is cut off if the text contains it at the start, a leading "/" is ensured and, for local
 * results, the "html" folder is put in front where it is absent. The root is then joined on again,
 * so links written with and without it end up alike. Intermediate texts live in a scratch arena,
 * and the result is built in the caller's.
 */
#include "foundation/link_paths.h"

#include "foundation/format.h"

static bool is_dropped_lead(u8 c) { return c == '.' || char_is_slash(c) || char_is_space(c); }

// Leading dots, slashes and blanks go; letters, digits and every other byte
// start the path ("2024/a.jpg" and "_drafts/a.html" keep their first folder).
static String drop_leading_dots_and_slashes(String text) {
  u64 i = 0;
  while (i < text.size && is_dropped_lead(text.data[i])) ++i;
  return string_skip(text, i);
}

static String without_leading_slashes(String s) {
  u64 i = 0;
  while (i < s.size && s.data[i] == '/') ++i;
  return string_skip(s, i);
}

// The site root is matched as written or without its leading "/" bytes,
// since the link may have lost them with the other leading bytes.
static String cut_site_root(String text, String site_root) {
  if (site_root.size && string_starts_with(text, site_root, MatchCaseInsensitive)) {
    return string_skip(text, site_root.size);
  }
  String bare_root = without_leading_slashes(site_root);
  if (bare_root.size && string_starts_with(text, bare_root, MatchCaseInsensitive)) {
    return string_skip(text, bare_root.size);
  }
  return text;
}

static String with_leading_slash(Arena *arena, String text) {
  if (text.size && text.data[0] == '/') return text;
  return string_format(arena, "/%S", text);
}

// Expects a leading "/", which string_skip removes: "/a.html" becomes "/html/a.html". A path with
// "/html/" anywhere in it stays as it is.
static String under_html_folder(Arena *arena, String text) {
  if (string_find(text, S("/html/"), 0, 0) < text.size) return text;
  return string_format(arena, "/html/%S", string_skip(text, 1));
}

static String joined_under_site_root(Arena *arena, String site_root, String path) {
  // The scratch arena must differ from the one that receives the result, or scratch_end would
  // release the result too.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = join_site_root(scratch.arena, site_root, path, PathDrive);
  JoinParts parts = {S(""), S("/"), S("")};
  String result = string_join(arena, &pieces, &parts);
  scratch_end(scratch);
  return result;
}

String resolve_link(Arena *arena, String text, String site_root, bool deploy) {
  if (text.size == 0) return String{};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = string_replace_all(scratch.arena, text, S("file:///"), S(""));
  path = drop_leading_dots_and_slashes(path);
  path = cut_site_root(path, site_root);
  path = with_leading_slash(scratch.arena, path);
  String result;
  if (deploy) {
    result = string_replace_all(arena, path, S("html/"), S(""));
  } else {
    path = under_html_folder(scratch.arena, path);
    String file_path = joined_under_site_root(scratch.arena, site_root, path);
    // A root that starts with "/" supplies the third slash of "file:///".
    bool rooted = file_path.size && file_path.data[0] == '/';
    result = string_format(arena, rooted ? "file://%S" : "file:///%S", file_path);
  }
  scratch_end(scratch);
  return result;
}

String site_file_path(Arena *arena, String text, u32 wanted_kind, String site_root) {
  if (text.size == 0 || path_kind(text) == wanted_kind) return String{};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = strip_quotes(text);
  path = cut_site_root(path, site_root);
  path = with_leading_slash(scratch.arena, path);
  path = under_html_folder(scratch.arena, path);
  String result = joined_under_site_root(arena, site_root, path);
  scratch_end(scratch);
  return result;
}

StringList join_site_root(Arena *arena, String site_root, String path, u32 wanted_kind) {
  StringList pieces = {};
  if (path_kind(path) == wanted_kind) {
    list_push(arena, &pieces, path);
    return pieces;
  }
  String root = site_root;
  // Cuts the slash at the end of the root, and the next line the one at the start of the path,
  // because the join supplies one between them: "/srv/site" and "html/a.html".
  if (root.size && char_is_slash(root.data[root.size - 1])) root = parent_folder(root);
  if (path.size && char_is_slash(path.data[0])) path = string_skip(path, 1);
  list_push(arena, &pieces, root);
  list_push(arena, &pieces, path);
  return pieces;
}

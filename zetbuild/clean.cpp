/*
 * Compares the list of files a run produced under html/ with the list an earlier run saved there,
 * and deletes those found only in the older one. The produced list is built first, from page
 * records, the index path and the other files, as distinct paths relative to html/. The removal
 * step then parses the saved manifest, looks up its paths in a hash set of the produced ones and
 * deletes the rest. Last, the new list replaces the manifest, so the old one has to be read before
 * that write. All strings and sets are made in the caller's arena.
 */
#include "zetbuild/clean.h"

#include "foundation/format.h"
#include "platform/files.h"
#include "site/page.h"
#include "site/page_writer.h"

// Compared byte for byte when a manifest is read: after a change to this text, manifests already
// on disk are refused and the next run removes nothing.
static const String kManifestHeader = S("zetbuild manifest 1");

String clean_manifest_path(Arena *arena, String site_root) {
  return string_format(arena, "%Shtml/.zetbuild-manifest", site_root);
}

// The join ends the text with a line feed as well as separating the lines, and the reader depends
// on that to detect a truncated file. With no paths the text is the header line alone, which still
// reads back as a valid, empty manifest.
String clean_manifest_text(Arena *arena, const StringList *paths) {
  StringList lines = {};
  list_push(arena, &lines, kManifestHeader);
  for (StringNode *path = paths->first; path; path = path->next) list_push(arena, &lines, path->string);
  JoinParts join = {{}, S("\n"), S("\n")};
  return string_join(arena, &lines, &join);
}

// A listed path stays below html/: not absolute, no "." or ".." names, no
// empty names, no bytes that a path of ours never holds.
static bool listed_path_is_sound(String path) {
  if (path.size == 0 || path.data[0] == '/') return false;
  u64 start = 0;
  // Runs one step past the last byte so that the final name is checked like those before a slash.
  // For "a/../b", i = 1 yields "a" and i = 4 yields "..", which is refused; "a/" is refused at i =
  // 2, where the name is empty.
  for (u64 i = 0; i <= path.size; ++i) {
    if (i < path.size && (path.data[i] == 0 || path.data[i] == '\r' || path.data[i] == '\\')) return false;
    if (i < path.size && path.data[i] != '/') continue;
    String name = substring(path, IndexRange{start, i});
    if (name.size == 0 || string_equal(name, S(".")) || string_equal(name, S(".."))) return false;
    start = i + 1;
  }
  return true;
}

// On false, the list may already hold the paths before the bad line, so a caller must use it only
// on true. One unsound line rejects the whole manifest.
bool clean_manifest_paths(Arena *arena, String text, StringList *paths) {
  *paths = StringList{};
  // A manifest cut short does not end with its line feed.
  if (text.size == 0 || text.data[text.size - 1] != '\n') return false;
  static const u8 newline = '\n';
  // The final line feed is cut off first, since keeping empty pieces would otherwise yield an
  // empty last path and refuse every manifest. Blank lines in the middle are kept, and so refused.
  StringList lines = string_split(arena, string_prefix(text, text.size - 1), &newline, 1, SplitKeepEmpty);
  if (!lines.first || !string_equal(lines.first->string, kManifestHeader)) return false;
  for (StringNode *line = lines.first->next; line; line = line->next) {
    if (!listed_path_is_sound(line->string)) return false;
    list_push(arena, paths, line->string);
  }
  return true;
}

// An open-addressed set of paths, so that a site of many pages is compared
// in one pass.
struct PathSet {
  String *slots;
  u64 mask;
};

// The size is a power of two so that the mask can replace a modulo, and at least twice the count
// so that a probe always meets a free slot. A count of 20 goes 16, 32, 64, with mask 63. Slots
// must start with null data, which marks them free.
static PathSet path_set_make(Arena *arena, u64 count) {
  u64 size = 16;
  while (size < count * 2) size *= 2;
  return PathSet{PUSH_ARRAY(arena, String, size), size - 1};
}

// Gives the slot that holds the path or, when it is absent, the free slot where it belongs;
// callers tell the two apart by the slot's data. It ends only while a slot is free, so no more
// paths may be added than the set was made for.
static u64 path_set_slot(const PathSet *set, String path) {
  u64 slot = string_hash(path) & set->mask;
  while (set->slots[slot].data && !string_equal(set->slots[slot], path)) slot = (slot + 1) & set->mask;
  return slot;
}

// False when the path was in the set already.
static bool path_set_add(PathSet *set, String path) {
  u64 slot = path_set_slot(set, path);
  if (set->slots[slot].data) return false;
  set->slots[slot] = path;
  return true;
}

static bool path_set_has(const PathSet *set, String path) { return set->slots[path_set_slot(set, path)].data != 0; }

// Paths outside the folder, or equal to it, are dropped silently. The prefix is matched as text:
// with "site/html/", "site/html/a/b.html" becomes "a/b.html".
static void push_below_html(Arena *arena, StringList *paths, String html_folder, String path) {
  if (path.size > html_folder.size && string_starts_with(path, html_folder)) {
    list_push(arena, paths, string_skip(path, html_folder.size));
  }
}

// The paths in their first order, each once (a page published to the index
// page's path is also the index page).
static StringList distinct_paths(Arena *arena, const StringList *paths) {
  PathSet seen = path_set_make(arena, paths->count);
  StringList distinct = {};
  for (StringNode *path = paths->first; path; path = path->next) {
    if (path_set_add(&seen, path->string)) list_push(arena, &distinct, path->string);
  }
  return distinct;
}

StringList clean_produced_paths(Arena *arena, String site_root, const PageList *pages, String index_path,
                                const StringList *other_files) {
  String html_folder = string_format(arena, "%Shtml/", site_root);
  StringList paths = {};
  for (PageNode *node = pages->first; node; node = node->next) {
    String path = node->page->output_path;
    push_below_html(arena, &paths, html_folder, path);
    if (string_equal(file_extension(path), S("html"))) {
      push_below_html(arena, &paths, html_folder, raw_page_path(arena, path));
    }
  }
  // Added even when no page record has this path, so an index page listed by the old manifest is
  // not taken for stale.
  push_below_html(arena, &paths, html_folder, index_path);
  for (StringNode *file = other_files->first; file; file = file->next) {
    push_below_html(arena, &paths, html_folder, file->string);
  }
  return distinct_paths(arena, &paths);
}

static u64 remove_stale_files(Arena *arena, String html_folder, const StringList *listed, const StringList *produced) {
  PathSet current = path_set_make(arena, produced->count);
  for (StringNode *path = produced->first; path; path = path->next) path_set_add(&current, path->string);
  u64 removed = 0;
  for (StringNode *path = listed->first; path; path = path->next) {
    if (path_set_has(&current, path->string)) continue;
    String file = string_format(arena, "%S%S", html_folder, path->string);
    FileProperties properties = path_properties(file);
    // A listed file may be gone already, or a folder may now have its name; neither is touched or
    // counted.
    if (properties.is_folder || !file_exists(file)) continue;
    if (!file_delete(file)) continue;
    console_print("  removed %.*s\n", (int)file.size, (const char *)file.data);
    removed += 1;
  }
  return removed;
}

// A missing or refused manifest still leads to the write at the end, which gives the next run a
// list to compare with. The result reflects that write alone, not the deletions.
bool clean_stale_pages(Arena *arena, String site_root, const StringList *produced) {
  String html_folder = string_format(arena, "%Shtml/", site_root);
  String manifest = clean_manifest_path(arena, site_root);
  if (!file_exists(manifest)) {
    console_print("  clean: no manifest from an earlier run, nothing removed.\n");
  } else {
    StringList listed = {};
    if (clean_manifest_paths(arena, file_read_all(arena, manifest), &listed)) {
      u64 removed = remove_stale_files(arena, html_folder, &listed, produced);
      console_print("  clean: %llu stale file(s) removed.\n", (unsigned long long)removed);
    } else {
      console_print("  clean: %.*s is not a manifest of this program, nothing removed.\n", (int)manifest.size,
                    (const char *)manifest.data);
    }
  }
  FileError error = 0;
  if (file_write_all(manifest, clean_manifest_text(arena, produced), WriteFileReplace | WriteFileMakeFolders, &error)) {
    return true;
  }
  console_write(unwritten_line(arena, manifest, error));
  return false;
}

/*
 * Serialises an element tree to HTML, writes it to disk, and words the console lines for files
 * that failed. page_write gathers the serialiser's pieces and hands them to page_write_pieces,
 * which also takes ready-made ones, while page_write_reported joins the page into one text first.
 * Each leaves the reason of a failure in the context, but of the three only page_write_reported
 * counts it in output_failures, so callers of the other two have to report failures themselves.
 */
#include "site/page_writer.h"

#include "foundation/format.h"
#include "html/serialise.h"
#include "platform/files.h"

String unwritten_line(Arena *arena, String path, FileError error) {
  String reason = file_error_text(error);
  if (reason.size == 0) return string_format(arena, "  could not write %S\n", path);
  return string_format(arena, "  could not write %S (%S)\n", path, reason);
}

String unreadable_line(Arena *arena, String path, FileError error) {
  return string_format(arena, "  could not read %S (%S)\n", path, file_error_text(error));
}

void report_unwritten(PageContext *context, String path, FileError error) {
  ArenaMark scratch = scratch_begin();
  console_write(unwritten_line(scratch.arena, path, error));
  scratch_end(scratch);
  context->output_failures += 1;
}

// The list keeps the line, so the arena has to live as long as the list. The failure is counted
// now, not when the line is printed.
void note_unwritten(PageContext *context, Arena *arena, StringList *lines, String path, FileError error) {
  list_push(arena, lines, unwritten_line(arena, path, error));
  context->output_failures += 1;
}

void report_missing_template(PageContext *context, String path) {
  console_print("  missing or empty template: %.*s\n", (int)path.size, (const char *)path.data);
  context->output_failures += 1;
}

String page_text(Arena *arena, PageRecord *page) {
  String text = html_serialise_text(arena, page->root);
  if (!html_is_nil(page->root)) {
    page->root->text = text;
    page->root->source_text = text;
  }
  return text;
}

bool page_write(PageContext *context, PageRecord *page) {
  ASSERT(string_equal(file_extension(page->output_path), S("html")));
  StringList pieces = {};
  html_serialise(context->arena, page->root, &pieces);
  String *array = PUSH_ARRAY_NO_ZERO(context->arena, String, pieces.count + 1);
  u64 count = 0;
  for (StringNode *piece = pieces.first; piece; piece = piece->next) array[count++] = piece->string;
  return page_write_pieces(context, page->output_path, array, count);
}

bool page_write_pieces(PageContext *context, String path, const String *pieces, u64 count) {
  u64 size = 0;
  for (u64 i = 0; i < count; ++i) size += pieces[i].size;
  // The hint comes from the page before, so it is read before the outcome below replaces it. A
  // write that fails or replaces a file turns the hint off for the next page.
  u32 flags = WriteFileMakeFolders | (context->last_page_made ? (u32)WriteFileLikelyNew : 0u);
  WriteOutcome outcome = file_replace_pieces(path, pieces, count, flags, &context->write_error);
  context->last_page_made = outcome == WriteOutcomeMade;
  // A page of zero bytes counts as not written, even when the file operation itself succeeded.
  return outcome != WriteOutcomeFailed && size > 0;
}

bool page_write_reported(PageContext *context, PageRecord *page) {
  ASSERT(string_equal(file_extension(page->output_path), S("html")));
  String text = page_text(context->arena, page);
  bool written = file_write_all(page->output_path, text, WriteFileReplace | WriteFileMakeFolders, &context->write_error);
  if (!written) report_unwritten(context, page->output_path, context->write_error);
  return written;
}

String path_without_dots(Arena *arena, String path) {
  // The result goes into the caller's arena, which may itself be a scratch arena, as in
  // path_inside_folder. Sharing it here would let scratch_end drop the result.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList parts = split_path(scratch.arena, path);
  StringList resolved = resolve_dots(scratch.arena, &parts);
  JoinParts slash = {String{}, S("/"), String{}};
  String result = string_join(arena, &resolved, &slash);
  scratch_end(scratch);
  return result;
}

// ".." parts that find nothing to take away would be dropped by the dot
// rule; such a path climbs out of every folder it names.
static bool climbs_above_start(String path) {
  ArenaMark scratch = scratch_begin();
  StringList parts = split_path(scratch.arena, path);
  // Counts the named parts still standing. "/a/../b" goes 1, 2, 1, 2 and passes; "/a/../../b"
  // falls to 0 and climbs, and so does a relative "a/..".
  s64 depth = 0;
  bool climbs = false;
  for (StringNode *part = parts.first; part; part = part->next) {
    if (string_equal(part->string, S("."))) continue;
    if (string_equal(part->string, S(".."))) {
      depth -= 1;
      if (depth < 1) climbs = true;  // the first part ("" of a rooted path) stays
    } else {
      depth += 1;
    }
  }
  scratch_end(scratch);
  return climbs;
}

bool path_inside_folder(String path, String folder) {
  if (path.size == 0 || folder.size == 0 || climbs_above_start(path)) return false;
  ArenaMark scratch = scratch_begin();
  String resolved = path_without_dots(scratch.arena, path);
  String root = path_without_dots(scratch.arena, folder);
  // Without the closing slash, a folder "/site" would also match the start of "/site2/x.html".
  if (root.size == 0 || !char_is_slash(root.data[root.size - 1])) root = string_format(scratch.arena, "%S/", root);
  // Strictly longer, so the folder itself does not count as inside.
  bool inside = resolved.size > root.size && string_match(root, resolved, MatchLongerRight | MatchSlashInsensitive);
  scratch_end(scratch);
  return inside;
}

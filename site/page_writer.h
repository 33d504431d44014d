// The page writer: an element tree serialised and written whole to its
// output path, and the console lines for output files that failed.
#pragma once

#include "site/records.h"

// Serialises the page into the arena and writes it to the output path, in
// one gathered write of the serialiser's pieces (never joined into one
// text), replacing any file there in one step (platform/files.h) and making
// missing folders. The output path must end in "html". True when written;
// a failed write leaves its reason in context->write_error.
// Pages come in runs: after a page written to a path that named no file,
// the next one is expected to be new too (a fresh output tree), so its file
// is made at once instead of looked for first.
bool page_write(PageContext *context, PageRecord *page);
// A page already serialised, as pieces written in order, in the same way.
bool page_write_pieces(PageContext *context, String path, const String *pieces, u64 count);
// The serialised page, also kept in its root (text and source_text);
// nothing is written.
String page_text(Arena *arena, PageRecord *page);
// page_text into the context's arena, then written as page_write does; a
// page that could not be written is reported. The text stays in the root.
bool page_write_reported(PageContext *context, PageRecord *page);

// "  could not write <path> (<reason>)" and a line end, the reason in the
// system's words (file_error_text); without it when error is 0.
String unwritten_line(Arena *arena, String path, FileError error);
// The lines below count a failure in the context: the run will fail.
// The unwritten_line on standard output.
void report_unwritten(PageContext *context, String path, FileError error);
// The same line kept for later in a list.
void note_unwritten(PageContext *context, Arena *arena, StringList *lines, String path, FileError error);
// "  could not read <path> (<reason>)" and a line end, for a document or
// folder that exists but cannot be read.
String unreadable_line(Arena *arena, String path, FileError error);
// "  missing or empty template: <path>".
void report_missing_template(PageContext *context, String path);

// The path with "." dropped and each ".." taking away the part before it.
String path_without_dots(Arena *arena, String path);
// True when the path, its dots resolved, lies under the folder (which ends
// in a slash). A path that climbs above its first part never does.
bool path_inside_folder(String path, String folder);

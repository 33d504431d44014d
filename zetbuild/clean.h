// Stale pages. With `clean`, a run keeps a manifest of the pages and raw
// views it produced under html/, and removes the files that the previous
// manifest lists and this run no longer produces: the pages of deleted or
// drafted documents, and those left behind by a changed output path. A file
// that no manifest of ours lists is never removed, so files an author put
// under html/ by hand are safe. A missing or damaged manifest removes
// nothing and says so.
//
// The manifest is html/.zetbuild-manifest: a header line, then one path
// per line, relative to html/. Its leading dot and its name without ".html"
// keep any page from having its name.
#pragma once

#include "site/records.h"

// "<site root>html/.zetbuild-manifest"
String clean_manifest_path(Arena *arena, String site_root);

// The manifest's text for these paths (relative to html/).
String clean_manifest_text(Arena *arena, const StringList *paths);
// The paths a manifest lists; false when the text is not a manifest of ours
// or lists a path that could lead outside html/.
bool clean_manifest_paths(Arena *arena, String text, StringList *paths);

// What the run produced under html/, relative to it: every page, the raw
// view of every ".html" page, the index page, and the other files it wrote
// (absolute paths: the feeds and the sitemap).
StringList clean_produced_paths(Arena *arena, String site_root, const PageList *pages, String index_path,
                                const StringList *other_files);

// Removes the stale files, prints a line for each and a closing line, and
// writes the new manifest. Returns false when the manifest could not be
// written (its line is printed).
bool clean_stale_pages(Arena *arena, String site_root, const StringList *produced);

// The index page "html/index.html": every published page listed under the
// name of the folder it was written to. A document published to that path
// is the base of the index page and gets the list in its left column.
#pragma once

#include "site/records.h"

// "%Shtml/index.html" under the site root.
String index_page_path(Arena *arena, String site_root);
// The index page in memory: the base page (the last one written to the
// index path, completed into the skeleton with only what it lacks, else a
// new page with the title "Veltara | Home", whose head links to the
// context's feeds) and one list per folder, in the order of the folders
// given. Page titles are listed as text, written as the renderer writes
// words.
PageRecord *build_index_page(PageContext *context, const PageList *pages, const StringList *folders);
// build_index_page, then the page writer; false (reported) when the page
// could not be written.
bool write_index_page(PageContext *context, const PageList *pages, const StringList *folders);
// The name of the folder that holds a page's output path.
String page_folder_name(String output_path);

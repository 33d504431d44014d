// The HTML intake of zetpress: a finished HTML page is parsed with the
// structure check and the link collection, its local links are tested
// against the file system and its remote links queued for checking. The
// page is later written back in place, once its checks have finished.
#pragma once

#include "links/known_searches.h"
#include "zetpress/press_records.h"

// Parses the page, checks its links and adds it to the page list. Remote
// links are submitted when the HTTP service runs; those that a source
// finder matches ask for the response body.
PressPage *press_html_page(PressRun *run, String path, String text);

// An HTML page whose tags have errors (an HTML comment is one) may have
// lost part of itself in its tree, so it is never written back: the line
// "left as written, <reason>: <path>" on standard output names it, and the
// run will fail.
void report_left_as_written(PressRun *run, String path, String text);

// Checks the links of a page in order; missing local files (under the site
// root for a rooted target) go to the page's problem list. Returns the
// number of remote checks submitted.
u64 check_page_links(Arena *arena, PressPage *page, String site_root, bool remote, bool local,
                     const SourceFinderList *finders);

// The file a local link target names: the target cut at its first "#",
// taken under the site root when it starts with a slash and under the
// page's folder otherwise. Empty for a target that names no file (an empty
// target, or an address with a scheme such as "mailto:").
String local_link_file(Arena *arena, String target, String page_path, String site_root);

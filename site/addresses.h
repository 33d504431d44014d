// Addresses written into pages, with the run's site root and deploy mode
// taken from the run-wide records, and the files those addresses name.
#pragma once

#include "foundation/strings.h"

// The site root of the run: the run settings', else the site state's.
String run_site_root(void);
bool run_deploys(void);
// resolve_link with the run's settings.
String page_address(Arena *arena, String text);
// An address an author wrote in a template or a shared stylesheet: remote
// URLs, data: and mailto: addresses and fragments stay as written (the site
// rules would turn them into paths under the site); the rest is resolved.
String author_address(Arena *arena, String text);
// The file a local link names: the link resolved under the site as
// site_file_path does; the text as written when that gives nothing.
String page_address_file(Arena *arena, String text);

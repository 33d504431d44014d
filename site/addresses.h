// Addresses written into pages, with the site root and deploy mode of the
// run's options, and the files those addresses name.
#pragma once

#include "site/records.h"

// resolve_link with the run's site root and mode.
String page_address(Arena *arena, const SiteOptions *options, String text);
// An address an author wrote in a template or a shared stylesheet: remote
// URLs, data: and mailto: addresses and fragments stay as written (the site
// rules would turn them into paths under the site); the rest is resolved.
// A file:// address into the html/ folder of another site root (written
// by a local build before the site was moved or copied) is resolved as the
// server path after that folder, so it leads into this site's html/.
String author_address(Arena *arena, const SiteOptions *options, String text);
// The file a local link names: the link resolved under the site as
// site_file_path does; the text as written when that gives nothing.
String page_address_file(Arena *arena, const SiteOptions *options, String text);

// The addresses written into pages. In local mode a link becomes a file://
// address under the site root; in deploy mode a server-root path without the
// "html" folder. The site root is absolute and ends with a slash.
#pragma once

#include "foundation/strings.h"

// Empty text gives an empty result.
String resolve_link(Arena *arena, String text, String site_root, bool deploy);
// The file path of a local link under the site; empty when the text is empty
// or already of the wanted PathKind.
String site_file_path(Arena *arena, String text, u32 wanted_kind, String site_root);
// The pieces that, joined with "/", give the path under the site root; a
// path of the wanted PathKind is the one piece.
StringList join_site_root(Arena *arena, String site_root, String path, u32 wanted_kind);

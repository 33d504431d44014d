// The site kit: the files every page links to besides the site's own
// (the text fonts Figtree and Fira Code, the icon font "IconFont", the
// stylesheets fonts.css and icons.css that declare them, the favicon, and the
// fonts' licenses). scripts/make_kit.sh makes them from pinned packages into
// site/kit/; the build turns that folder into a table of byte arrays, so the
// programs carry the kit without files beside them.
#pragma once

#include "foundation/strings.h"

// A file carried in the program.
struct EmbeddedFile {
  StringLiteral path;  // relative, "/" separated
  const u8 *bytes;
  u64 size;
};

struct EmbeddedFiles {
  const EmbeddedFile *rows;
  u64 count;
};

inline String embedded_bytes(const EmbeddedFile &file) { return string_of(file.bytes, file.size); }

// The kit's files, paths relative to a site's html/ folder, in path order.
EmbeddedFiles kit_files(void);
// The kit file at a path under html/, or null.
const EmbeddedFile *kit_file(String path);

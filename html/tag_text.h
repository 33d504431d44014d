// The tag parse driver: lexes and parses a tag text, runs the checks the
// caller asks for and prints the diagnostics.
#pragma once

#include "html/tag_parser.h"

enum TagParseMode : u32 {
  TagParseCheckStructure = 0x1,
  TagParseCollectLinks = 0x2,
  // 0x4, 0x8 and 0x10 become the structure check's mask (TagCheckMask).
  TagParseQuiet = 0x80,    // no printing
  TagParseOneLine = 0x100,  // diagnostics printed one line each (DiagnosticOneLine)
};

// An empty source gives an empty result (not ok, root nil, well formed).
TagParseResult parse_tag_text(Arena *arena, String path, String source, u32 mode);

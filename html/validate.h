// Checks over a parsed tag text: the structure check (tags, attributes and
// parents against the schema) and the link collection (the targets of
// link-type attributes). Both add their findings to the result's
// diagnostics with level 3.
#pragma once

#include "html/tag_parser.h"

void check_tag_structure(Arena *arena, TagParseResult *result);
void collect_tag_links(Arena *arena, TagParseResult *result);

// The keys of a context block's "key: value" lines (the metadata header and
// any other block): one row per key with its number, its group, whether the
// page shows it, the style its value takes and its icon.
#pragma once

#include "foundation/strings.h"
#include "zet/icon_numbers.h"

enum MetadataKeyNumber : u32 {
  KeyTitle = 1,
  KeyAuthor = 2,
  KeyAuthorLink = 3,
  KeyOutputPath = 4,
  KeyCreationDate = 5,
  KeyIncludes = 6,
  KeyLastModificationDate = 7,
  KeyRemark = 8,
  KeyExcerpt = 9,
  KeySummary = 10,
  KeyCategory = 11,
  KeyStatus = 12,
  KeyToc = 13,
};

// One bit per group of keys; the two dates share theirs.
enum MetadataGroup : u64 {
  MetadataGroupTitle = 0x2,
  MetadataGroupAuthorLink = 0x80,
  MetadataGroupDate = 0x1000,
  MetadataGroupAuthor = 0x8000,
  MetadataGroupRemark = 0x10000,
  MetadataGroupExcerpt = 0x20000,
  MetadataGroupSummary = 0x40000,
  MetadataGroupCategory = 0x80000,
  MetadataGroupIncludes = 0x100000,
  MetadataGroupStatus = 0x200000,
  MetadataGroupOutputPath = 0x400000,
  MetadataGroupToc = 0x800000,
};

// One row of the table; a keyword node keeps its own copy.
struct MetadataKey {
  StringLiteral key;
  u32 number;        // MetadataKeyNumber
  u64 group;         // MetadataGroup
  u32 hidden;        // 1: the page does not show the line
  u64 value_flags;   // DocFlag bits of the value's style
  u32 icon;          // IconNumber
};

#define METADATA_KEY_COUNT 13
extern const MetadataKey g_metadata_keys[METADATA_KEY_COUNT];

// The row for a key (compared without regard to letter case), or null. The
// "toc" key is known only when asked for.
const MetadataKey *metadata_key_find(String key, bool knows_toc_key);
// The known key nearest to an unknown one when it is close enough to be a
// slip of the keyboard (compared without regard to letter case); empty
// otherwise.
String metadata_key_nearest(String key, bool knows_toc_key);

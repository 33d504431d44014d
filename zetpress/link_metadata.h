// Link metadata: text cut out of a linked page's body by the rules of the
// known-searches file and shown next to the link. A link's URL picks a
// source finder (an exact address beats a bare host); each data marker of
// that finder yields one item, found by chains of start and end markers.
#pragma once

#include "links/known_searches.h"
#include "zetpress/press_records.h"

struct UrlTable;

// Set on an item when at least one searcher found no text.
#define METADATA_MISSING 0x400u

struct MetadataItem {
  MetadataItem *next;
  u32 flags;    // the data marker's types, plus METADATA_MISSING
  String text;  // the prefix, then the text found
};

struct MetadataItemList {
  MetadataItem *first;
  MetadataItem *last;
  u64 count;
};

struct LinkMetadata {
  LinkMetadata *next;
  u64 url_hash;  // string_hash of the link's URL
  MetadataItemList items;
};

struct LinkMetadataList {
  LinkMetadata *first;
  LinkMetadata *last;
  u64 count;
};

// The finder whose url names the link's address exactly (the last such
// finder), else the first whose url is the link's host, else null.
const SourceFinder *match_source_finder(String url, const SourceFinderList *finders);
MetadataItemList extract_metadata(Arena *arena, const SourceFinder *finder, String body);
// The records of the page's remote links whose checks returned a body that
// a finder matches; the bodies are read from the URL table.
LinkMetadataList collect_link_metadata(Arena *arena, const PressPage *page, const SourceFinderList *finders,
                                       UrlTable *table);
// One "metadata" span per item, appended as the last child of the link
// element's parent; an item with METADATA_MISSING also gets the class
// "missing-metadata".
void apply_metadata(Arena *arena, PressPage *page, const LinkMetadataList *records);

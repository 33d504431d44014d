/*
 * Cuts short texts out of the bodies of linked pages and shows them beside the links. Remote links
 * are looked up in the URL table, a finder is picked for the address and its markers cut the items
 * from the body; the records are then matched to links by the hash of the URL text. Collecting
 * must follow the remote checks, since a link without a stored body yields no record.
 */
#include "zetpress/link_metadata.h"

#include "foundation/format.h"
#include "foundation/url.h"
#include "links/url_table.h"

//------------------------------------------------------------------------------
// Matching

const SourceFinder *match_source_finder(String url, const SourceFinderList *finders) {
  UrlParts link = url_parts(url);
  // Parsing the host as an address of its own lets one comparison serve for both kinds of match.
  UrlParts host_alone = url_parts(link.host);
  const SourceFinder *exact = 0;
  const SourceFinder *host = 0;
  for (const SourceFinder *finder = finders->first; finder; finder = finder->next) {
    for (StringNode *node = finder->urls.first; node; node = node->next) {
      UrlParts parts = url_parts(node->string);
      if (url_same_target(parts, link)) {
        exact = finder;
        // Leaves just this finder's urls; the outer loop goes on, so a later exact match replaces
        // this one, while the first host match is kept.
        break;
      }
      if (!host && url_same_target(parts, host_alone)) host = finder;
    }
  }
  return exact ? exact : host;
}

//------------------------------------------------------------------------------
// Extraction

// Finds the markers one after another, each from where the previous one was
// found; a marker not found counts as found at the end of the body. Gives
// where the last one was found, or `from` when there are none.
static u64 find_chained(String body, const StringList *markers, u64 from, u64 *last_size) {
  u64 position = from;
  *last_size = 0;
  for (StringNode *node = markers->first; node; node = node->next) {
    position = string_find(body, node->string, position, 0);
    *last_size = node->string.size;
  }
  return position;
}

// The text one searcher encloses; empty when it finds none.
static String searcher_text(const Searcher *searcher, String body) {
  u64 marker_size = 0;
  u64 begin = 0;
  // The start is moved past the last start marker. With the start marker "[" and the end marker
  // "]", the body "ab[cd]" gives begin 3 and end 5, so "cd". Without start markers the text begins
  // at 0, without end markers it runs to the end of the body.
  if (searcher->start.count) begin = find_chained(body, &searcher->start, 0, &marker_size) + marker_size;
  u64 end = body.size;
  if (searcher->end.count) end = find_chained(body, &searcher->end, MIN(begin, body.size), &marker_size);
  // A start marker that is not found puts begin beyond the body, so both ends are clamped, which
  // leaves an empty text.
  begin = MIN(begin, body.size);
  end = MIN(end, body.size);
  return substring(body, index_range(begin, end));
}

static MetadataItem *item_from_marker(Arena *arena, const DataMarker *marker, String body) {
  MetadataItem *item = PUSH_STRUCT(arena, MetadataItem);
  item->flags = marker->types;
  String found = {};
  for (const Searcher *searcher = marker->searchers.first; searcher; searcher = searcher->next) {
    found = searcher_text(searcher, body);
    if (found.size) break;
    // Each searcher that fails before one succeeds sets the flag, so an item can have both a text
    // and the missing mark.
    item->flags |= METADATA_MISSING;
  }
  item->text = string_format(arena, "%S%S", marker->prefix, found);
  return item;
}

MetadataItemList extract_metadata(Arena *arena, const SourceFinder *finder, String body) {
  MetadataItemList items = {};
  for (const DataMarker *marker = finder->data_markers.first; marker; marker = marker->next) {
    MetadataItem *item = item_from_marker(arena, marker, body);
    SLL_QUEUE_PUSH(items.first, items.last, item);
    items.count += 1;
  }
  return items;
}

LinkMetadataList collect_link_metadata(Arena *arena, const PressPage *page, const SourceFinderList *finders,
                                       UrlTable *table) {
  LinkMetadataList records = {};
  if (!table || !finders->count) return records;
  for (PressLink *link = page->links.first; link; link = link->next) {
    if (link->kind != TagLinkRemote) continue;
    String url = press_link_text(page, link);
    UrlLookup entry = url_lookup(table, arena, url);
    if (!entry.found || entry.body.size == 0) continue;
    const SourceFinder *finder = match_source_finder(url, finders);
    if (!finder) continue;
    MetadataItemList items = extract_metadata(arena, finder, entry.body);
    if (!items.count) continue;
    LinkMetadata *record = PUSH_STRUCT(arena, LinkMetadata);
    record->url_hash = string_hash(url);
    record->items = items;
    SLL_QUEUE_PUSH(records.first, records.last, record);
    records.count += 1;
  }
  return records;
}

//------------------------------------------------------------------------------
// Applying

static const LinkMetadata *record_for_hash(const LinkMetadataList *records, u64 hash) {
  for (const LinkMetadata *record = records->first; record; record = record->next) {
    // A URL linked twice has two records with the same hash; the first serves both links.
    if (record->url_hash == hash) return record;
  }
  return 0;
}

// The text comes from a remote page and is written into ours as it is
// stored, so markup characters are escaped.
static String escape_markup(Arena *arena, String text) {
  // Ampersands go first; later, those of the entities just written would be escaped again.
  String escaped = string_replace_all(arena, text, S("&"), S("&amp;"));
  escaped = string_replace_all(arena, escaped, S("<"), S("&lt;"));
  return string_replace_all(arena, escaped, S(">"), S("&gt;"));
}

void apply_metadata(Arena *arena, PressPage *page, const LinkMetadataList *records) {
  for (PressLink *link = page->links.first; link; link = link->next) {
    const LinkMetadata *record = record_for_hash(records, string_hash(press_link_text(page, link)));
    if (!record || html_is_nil(link->element)) continue;
    for (const MetadataItem *item = record->items.first; item; item = item->next) {
      HtmlNode *span = element_new_by_id(arena, TagIdSpan, escape_markup(arena, item->text));
      class_add(arena, span, S("metadata"));
      if (item->flags & METADATA_MISSING) class_add(arena, span, S("missing-metadata"));
      // Spans of two links in one parent gather behind both links, in link order.
      html_append(link->element->parent, span);
    }
  }
}

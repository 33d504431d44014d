/*
 * Matches a key against one constant table and can name the closest known key for one that is not
 * there. Both functions walk the same rows and pass over the toc row unless the caller knows that
 * key, so they agree on which keys exist. A found row is a pointer into the table, not a copy, and
 * stays valid for the whole run.
 */
#include "zet/metadata_keys.h"

#include "foundation/nearest_name.h"
#include "zet/nodes.h"

// Key, number, group, hidden, value style flags, icon. Searched in this
// order.
constexpr MetadataKey g_metadata_keys[] = {
    {"author", KeyAuthor, MetadataGroupAuthor, 0, 0, IconUser},
    {"author_link", KeyAuthorLink, MetadataGroupAuthorLink, 0, 0, IconAt},
    {"output_path", KeyOutputPath, MetadataGroupOutputPath, 1, 0, IconNil},
    {"creation_date", KeyCreationDate, MetadataGroupDate, 0, DocFlag::Emphasised, IconCalendar},
    {"last_modification_date", KeyLastModificationDate, MetadataGroupDate, 0, DocFlag::Emphasised, IconCalendar},
    {"remark", KeyRemark, MetadataGroupRemark, 0, 0, IconComment},
    {"includes", KeyIncludes, MetadataGroupIncludes, 1, 0, IconNil},
    {"title", KeyTitle, MetadataGroupTitle, 0, DocFlag::Bold, IconNil},
    {"status", KeyStatus, MetadataGroupStatus, 1, 0, IconNil},
    {"excerpt", KeyExcerpt, MetadataGroupExcerpt, 0, 0, IconNil},
    {"summary", KeySummary, MetadataGroupSummary, 0, 0, IconQuote},
    {"toc", KeyToc, MetadataGroupToc, 1, 0, IconMenu},
    {"category", KeyCategory, MetadataGroupCategory, 0, DocFlag::Emphasised, IconTag},
};
// metadata_key_nearest fills an array of METADATA_KEY_COUNT names from these rows, so the two
// sizes must agree.
static_assert(ARRAY_COUNT(g_metadata_keys) == METADATA_KEY_COUNT, "the declared row count");

const MetadataKey *metadata_key_find(String key, bool knows_toc_key) {
  for (const MetadataKey &row : g_metadata_keys) {
    if (!knows_toc_key && row.number == KeyToc) continue;
    if (string_match(key, string_from_literal(row.key), MatchCaseInsensitive)) return &row;
  }
  return 0;
}

String metadata_key_nearest(String key, bool knows_toc_key) {
  String names[METADATA_KEY_COUNT];
  u64 count = 0;
  for (const MetadataKey &row : g_metadata_keys) {
    // Without toc, 12 of the 13 slots are filled; count keeps the unused last one out of the
    // search.
    if (knows_toc_key || row.number != KeyToc) names[count++] = string_from_literal(row.key);
  }
  return nearest_name(key, names, count, MatchCaseInsensitive);
}

// What a zetbuild run gives the feeds and the sitemap (site/feeds.h) when
// the site's address is known: each written page's feed record taken from
// its document, and the files written after the index page.
#pragma once

#include "site/feeds.h"
#include "site/records.h"

// The feed record of a page a document writes at output_path (absolute):
// its title as the page shows it, its path relative to the site's html/
// folder, and the texts of the metadata header's keys.
FeedPage feed_page_of(Arena *arena, const DocumentRecord *document, String output_path, String site_root);
// The plan of a run that writes one document only: the feeds that are on
// disk already, the site feed and those of the folders of the given pages.
FeedPlan feed_plan_on_disk(Arena *arena, String site_root, const FeedPageList *pages);
// The paths (absolute) of the files the plan and the pages make: the feeds,
// then the sitemap.
StringList feed_file_paths(Arena *arena, String site_root, const FeedPlan *plan, const FeedPageList *pages);

// Writes every feed and the sitemap under html/; a file that cannot be
// written is reported and counted in the context.
void write_site_feeds(PageContext *context, const FeedSite *site, const FeedPageList *pages);

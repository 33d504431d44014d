// Atom feeds and the sitemap of a site whose public address is known.
//
// A site given an address (site_url, the address of its html/ folder) gets
// html/feed.xml for the whole site, a feed.xml in every folder below html/
// that directly holds a dated page, and html/sitemap.xml. Everything here is
// a function of the site's settings and of the pages a run wrote, in file
// order: no clock and no file is read, so a site gives the same bytes on
// every run, and the caller writes the files.
//
// A page is an entry when its creation date is a real calendar date; a
// feed holds the 20 newest of its entries, pages of the same day in file
// order. A feed without entries is not made.
#pragma once

#include "foundation/text.h"
#include "html/tree.h"

// The site's address and the names its feeds carry, defaults applied.
struct FeedSite {
  String site_url;     // ends with "/"
  String site_title;
  String site_author;
};

// What the feeds and the sitemap take of one page written in the run. Texts
// are plain text, as the page shows them; nothing is escaped yet.
struct FeedPage {
  String title;
  String output_path;  // relative to html/: "blog/a.html"
  String creation_date;  // the metadata values as written; empty when absent
  String last_modification_date;
  String author;
  String summary;
  String excerpt;
  StringList categories;
};

struct FeedPageNode {
  FeedPageNode *next;
  FeedPage page;
};

struct FeedPageList {
  FeedPageNode *first;
  FeedPageNode *last;
  u64 count;
};

// One file to write: its path relative to html/ and its bytes.
struct SiteFile {
  String path;
  String bytes;
};

struct SiteFileNode {
  SiteFileNode *next;
  SiteFile file;
};

struct SiteFileList {
  SiteFileNode *first;
  SiteFileNode *last;
  u64 count;
};

// Which feeds a run writes: known once every page of the run is known.
struct FeedPlan {
  b32 site_feed;
  StringList folders;  // relative to html/, no trailing "/"; in file order of their first entry
};

// A feed a page's head points to.
struct FeedLink {
  String href;   // absolute
  String title;  // the feed's title
};

struct PageFeedLinks {
  FeedLink links[2];  // the site feed, then the page's folder feed
  u32 count;
};

// An absolute http or https address with a host, and nothing a URL cannot
// hold (no blanks, no control characters).
bool site_url_is_valid(String url);
// The settings of a site from the values given: the address gets a
// trailing "/"; an empty title is the address's host, an empty author the
// title.
FeedSite feed_site_make(Arena *arena, String site_url, String site_title, String site_author);

// "2024-01-05T00:00:00Z".
String rfc3339_from_date(Arena *arena, DateTime date);

void feed_page_list_push(Arena *arena, FeedPageList *list, const FeedPage *page);

FeedPlan feed_plan_from_pages(Arena *arena, const FeedPageList *pages);
// The feeds the page written at the output path (relative to html/) links
// to in its head: the site feed and its folder's feed, those of them the
// plan writes.
PageFeedLinks page_feed_links(Arena *arena, const FeedSite *site, const FeedPlan *plan, String output_path);
// `<link rel="alternate" type="application/atom+xml" title=... href=...>`,
// its values stored escaped as element texts are.
HtmlNode *feed_link_element(Arena *arena, const FeedLink *link);

// The path relative to "html/" under the site root; empty for a path
// outside that folder.
String site_relative_path(String output_path, String site_root);
// The plan's alternate links for the page at output_path (absolute), put in
// its head right after the charset meta (at the front when there is none).
void add_feed_links(Arena *arena, const FeedSite *site, const FeedPlan *plan, HtmlNode *head, String output_path,
                    String site_root);

// Every feed of the site, then the sitemap, each only when it has an entry.
// The feeds are "feed.xml" first, then the folder feeds in the plan's order.
// A page listed twice under one output path counts once, as the later of
// the two (the one the run left on disk), at the place of the later one.
SiteFileList site_feed_files(Arena *arena, const FeedSite *site, const FeedPageList *pages);

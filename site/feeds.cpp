/*
 * Turns the list of written pages into Atom feeds, a sitemap and the head links that announce the
 * feeds. Pages are first reduced to one record per output path, then the dated ones are sorted
 * newest first and grouped by folder. The plan that decides which links a page gets and the files
 * themselves both come from this same grouping, so both must be given the same page list to agree.
 * XML is gathered as pieces in a scratch arena and joined into the caller's arena before the
 * scratch ends. No state is kept between calls.
 */
#include "site/feeds.h"

#include <algorithm>

#include "foundation/format.h"
#include "html/escape.h"

// A reader polls a feed and keeps what it has seen: the newest entries do.
static constexpr u64 g_feed_entry_limit = 20;

// ============================================================================
// Site address
// ============================================================================

static bool has_scheme(String url, String scheme) { return string_starts_with(url, scheme, MatchCaseInsensitive); }

// The text after "http://" or "https://"; empty when the address has
// neither.
static String after_scheme(String url) {
  if (has_scheme(url, S("http://"))) return string_skip(url, 7);
  if (has_scheme(url, S("https://"))) return string_skip(url, 8);
  return String{};
}

// The index of the first byte of s that is in bytes. Without a match it is s.size, so
// string_prefix up to it takes the whole text and string_skip from it leaves nothing; callers rely
// on this instead of testing for a miss.
static u64 first_of(String s, String bytes) {
  for (u64 i = 0; i < s.size; ++i) {
    if (memchr(bytes.data, s.data[i], bytes.size)) return i;
  }
  return s.size;
}

static bool is_hex_digit(u8 c) { return char_is_digit(c) || (char_lower(c) >= 'a' && char_lower(c) <= 'f'); }

// Bytes from 0x80 up belong to UTF-8 characters, so a name in another script passes without being
// decoded. "@" is not accepted, which is how an address with a user name fails.
static bool is_host_byte(u8 c) { return char_is_letter(c) || char_is_digit(c) || c == '-' || c == '.' || c >= 0x80; }

// A name or an address in brackets, then an optional port.
static bool is_valid_authority(String authority) {
  String host = authority;
  String port = String{};
  if (authority.size && authority.data[0] == '[') {
    // string_find gives the size when there is no "]", and a close below 2 means empty brackets.
    // For "[::1]:8080" close is 4, the rest is ":8080" and the port "8080".
    u64 close = string_find(authority, S("]"), 0, 0);
    if (close == authority.size || close < 2) return false;
    for (u64 i = 1; i < close; ++i) {
      if (!is_hex_digit(authority.data[i]) && authority.data[i] != ':' && authority.data[i] != '.') return false;
    }
    String rest = string_skip(authority, close + 1);
    // After the bracket only a port may follow: "[::1]x" fails here and "[::1]:" fails below for
    // its empty port.
    if (rest.size && rest.data[0] != ':') return false;
    port = rest.size ? string_skip(rest, 1) : String{};
    if (rest.size && port.size == 0) return false;
  } else {
    // The first colon splits host and port: "localhost:8080" gives "localhost" and "8080".
    // Anything further, as in "a:1:2" or "user:pw@host", lands in the port and fails its digit
    // check.
    u64 colon = string_find(authority, S(":"), 0, 0);
    host = string_prefix(authority, colon);
    if (colon < authority.size) {
      port = string_skip(authority, colon + 1);
      if (port.size == 0) return false;
    }
    if (host.size == 0 || host.data[0] == '.' || host.data[0] == '-') return false;
    for (u64 i = 0; i < host.size; ++i) {
      if (!is_host_byte(host.data[i])) return false;
    }
  }
  // An empty port gets here only when no colon was written, and then the loop has nothing to
  // refuse.
  for (u64 i = 0; i < port.size; ++i) {
    if (!char_is_digit(port.data[i])) return false;
  }
  return true;
}

// Bytes no address may hold as they are (RFC 3986 and 3987); a "%" must
// start an escape of two hex digits.
static bool is_valid_path(String path) {
  for (u64 i = 0; i < path.size; ++i) {
    u8 c = path.data[i];
    // The count of 11 covers the listed bytes without the literal's terminator. "?" and "#" are
    // among them, which keeps queries and fragments out.
    if (c <= 0x20 || c == 0x7F || memchr("\"<>\\^`{|}?#", c, 11)) return false;
    // The length is tested before the two digits are read: in "/a%2" the "%" is at 2 and the size
    // is 4, so the escape is refused without reading past the end.
    if (c == '%' && (i + 2 >= path.size || !is_hex_digit(path.data[i + 1]) || !is_hex_digit(path.data[i + 2]))) {
      return false;
    }
  }
  return true;
}

// The address of a folder: no user name, no query, no fragment.
bool site_url_is_valid(String url) {
  String rest = after_scheme(url);
  if (rest.size == 0) return false;
  u64 slash = first_of(rest, S("/"));
  return is_valid_authority(string_prefix(rest, slash)) && is_valid_path(string_skip(rest, slash));
}

// The host of an address: after the scheme, without the port.
static String url_host(String url) {
  // Any scheme will do here, unlike in after_scheme; an address without "://" has no host and
  // gives an empty text.
  u64 scheme_end = string_find(url, S("://"), 0, 0);
  if (scheme_end == url.size) return String{};
  String rest = string_skip(url, scheme_end + 3);
  String authority = string_prefix(rest, first_of(rest, S("/?#")));
  if (authority.size && authority.data[0] == '[') {
    u64 close = string_find(authority, S("]"), 0, 0);
    // The brackets stay part of the host, since the colons inside them do not start a port:
    // "[::1]:80" gives "[::1]".
    return close < authority.size ? string_prefix(authority, close + 1) : authority;
  }
  return string_prefix(authority, first_of(authority, S(":")));
}

FeedSite feed_site_make(Arena *arena, String site_url, String site_title, String site_author) {
  FeedSite site = {};
  String url = trim(site_url);
  bool slash = url.size && url.data[url.size - 1] == '/';
  site.site_url = slash ? string_copy(arena, url) : string_format(arena, "%S/", url);
  String title = trim(site_title);
  site.site_title = string_copy(arena, title.size ? title : url_host(url));
  String author = trim(site_author);
  site.site_author = author.size ? string_copy(arena, author) : site.site_title;
  return site;
}

// ============================================================================
// Dates
// ============================================================================

String rfc3339_from_date(Arena *arena, DateTime date) {
  // The fields are printed as they stand with "Z" after them, without a time zone conversion. A
  // date without a time of day comes out as midnight: "2024-03-05T00:00:00Z".
  return string_format(arena, "%04u-%02u-%02uT%02u:%02u:%02uZ", (u32)date.year, (u32)date.month, (u32)date.day,
                       (u32)date.hour, (u32)date.minute, (u32)date.second);
}

static String w3c_date_from_date(Arena *arena, DateTime date) {
  return string_format(arena, "%04u-%02u-%02u", (u32)date.year, (u32)date.month, (u32)date.day);
}

// A number that orders dates as time does (dates from documents have no
// time of day).
static u64 date_key(DateTime date) { return ((u64)date.year * 13 + date.month) * 32 + date.day; }

// ============================================================================
// Pages, entries and folders
// ============================================================================

void feed_page_list_push(Arena *arena, FeedPageList *list, const FeedPage *page) {
  FeedPageNode *node = PUSH_STRUCT(arena, FeedPageNode);
  // The record is copied but not the texts it points to, so those must live as long as the list is
  // used.
  node->page = *page;
  SLL_QUEUE_PUSH(list->first, list->last, node);
  list->count += 1;
}

// The folder a page is written to, relative to html/; empty for html/
// itself.
static String page_folder(String output_path) {
  // The last slash ends the folder: "docs/api/index.html" gives "docs/api", and "index.html" gives
  // an empty text. The result is a view into output_path, not a copy.
  u64 slash = string_find(output_path, S("/"), 0, FindLast);
  return slash < output_path.size ? string_prefix(output_path, slash) : String{};
}

// Texts compared byte by byte: below 0 when a comes first.
static int byte_order(String a, String b) {
  // memcmp runs only when both texts have bytes, since an empty one may have no data pointer. When
  // the shared length is equal the shorter text comes first: "ab" before "abc".
  int order = a.size && b.size ? memcmp(a.data, b.data, MIN(a.size, b.size)) : 0;
  if (order != 0) return order;
  return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
}

// A page the run wrote, with what its entry needs; `entry` is false for a
// page without a real creation date.
struct SitePage {
  // Points into the caller's list, which must outlive this record.
  const FeedPage *page;
  u64 index;  // in file order
  String folder;
  DateTime published;
  DateTime updated;  // the last modification date, else published; zero when neither is real
  b32 entry;
};

struct SitePages {
  SitePage *at;
  u64 count;
};

static SitePage site_page_of(const FeedPage *page, u64 index) {
  SitePage site_page = {};
  site_page.page = page;
  site_page.index = index;
  site_page.folder = page_folder(page->output_path);
  DateTime modified = {};
  bool modified_real = real_date_from_text(page->last_modification_date, &modified);
  site_page.entry = real_date_from_text(page->creation_date, &site_page.published);
  // A page with only a modification date still gets a date in the sitemap, though entry is false
  // and no feed lists it.
  site_page.updated = modified_real ? modified : site_page.published;
  return site_page;
}

// The pages in file order, each output path once (the later page stands
// where it stands), pages without a path left out.
static SitePages site_pages_of(Arena *arena, const FeedPageList *pages) {
  // Callers pass their own scratch arena as the result's arena, so the working arrays must come
  // from a different one; ending this scratch would otherwise take the result with it.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  const FeedPage **listed = PUSH_ARRAY(scratch.arena, const FeedPage *, pages->count);
  u64 *by_path = PUSH_ARRAY(scratch.arena, u64, pages->count);
  u64 count = 0;
  for (FeedPageNode *node = pages->first; node; node = node->next) {
    if (node->page.output_path.size == 0) continue;
    listed[count] = &node->page;
    by_path[count] = count;
    count += 1;
  }
  // Sorting positions instead of pages keeps the file order in listed. Equal paths become
  // neighbours, and the tie on position puts the latest last; std::sort alone would not keep that
  // order.
  std::sort(by_path, by_path + count, [&](u64 a, u64 b) {
    int order = byte_order(listed[a]->output_path, listed[b]->output_path);
    return order != 0 ? order < 0 : a < b;
  });
  b32 *replaced = PUSH_ARRAY(scratch.arena, b32, count);
  // Each of several equal paths but the last is marked. For the pages a, b, a the sorted positions
  // are 0, 2, 1, so position 0 is dropped and b, a remain. Writing the bound as i + 1 also keeps
  // an empty list from wrapping below zero.
  for (u64 i = 0; i + 1 < count; ++i) {
    if (string_equal(listed[by_path[i]]->output_path, listed[by_path[i + 1]]->output_path)) replaced[by_path[i]] = 1;
  }
  SitePages result = {PUSH_ARRAY(arena, SitePage, count), 0};
  for (u64 i = 0; i < count; ++i) {
    if (replaced[i]) continue;
    // The index counts kept pages, so it has no gaps and is unique, which the later sorts use to
    // break ties.
    result.at[result.count] = site_page_of(listed[i], result.count);
    result.count += 1;
  }
  scratch_end(scratch);
  return result;
}

// Newest publication first; pages of the same day keep their file order. As no two indexes are
// equal, the order does not depend on how std::sort treats ties.
static bool is_newer_entry(const SitePage *a, const SitePage *b) {
  // The factors 13 and 32 exceed the largest month and day, so a later date always has the larger
  // key: 2024-02-29 gives 842077 and 2024-03-01 gives 842081.
  u64 key_a = date_key(a->published);
  u64 key_b = date_key(b->published);
  if (key_a != key_b) return key_a > key_b;
  return a->index < b->index;
}

// A folder whose feed is written and its entries, newest first.
struct FolderEntries {
  String folder;  // empty: the whole site
  // Pointers into the SitePages array. The folders' lists are slices of one shared array, so
  // neither array may go away before the files are written.
  SitePage **entries;
  u64 count;
  u64 first_index;  // of its first page in file order
};

// The site's list may be empty, but a folder is present only if it has at least one entry;
// feed_file depends on that when it reads the first one.
struct FeedSet {
  FolderEntries site;
  FolderEntries *folders;
  u64 folder_count;
};

// The entries of the site, newest first, and those of every folder, the
// folders in file order of their first entry.
static FeedSet feed_set_of(Arena *arena, const SitePages *pages) {
  FeedSet set = {};
  SitePage **entries = PUSH_ARRAY(arena, SitePage *, pages->count);
  u64 count = 0;
  for (u64 i = 0; i < pages->count; ++i) {
    if (pages->at[i].entry) entries[count++] = &pages->at[i];
  }
  std::sort(entries, entries + count, is_newer_entry);
  set.site = FolderEntries{String{}, entries, count, 0};

  // The entries again, grouped by folder, each group newest first.
  SitePage **grouped = PUSH_ARRAY(arena, SitePage *, count);
  u64 grouped_count = 0;
  for (u64 i = 0; i < count; ++i) {
    // Pages directly in html/ have no folder and appear only in the site's feed. A group for them
    // would be written to the same "feed.xml".
    if (entries[i]->folder.size) grouped[grouped_count++] = entries[i];
  }
  // The folder order here only brings equal folders together; the newest-first order within each
  // is what the feeds use.
  std::sort(grouped, grouped + grouped_count, [](const SitePage *a, const SitePage *b) {
    int order = byte_order(a->folder, b->folder);
    return order != 0 ? order < 0 : is_newer_entry(a, b);
  });
  FolderEntries *folders = PUSH_ARRAY(arena, FolderEntries, grouped_count);
  u64 folder_count = 0;
  // Each round takes one run of equal folders. Only exact matches join, so a page in "docs/api" is
  // not an entry of the feed of "docs".
  for (u64 i = 0; i < grouped_count;) {
    u64 end = i + 1;
    while (end < grouped_count && string_equal(grouped[end]->folder, grouped[i]->folder)) ++end;
    // The run is ordered by date, so its earliest page in file order can be anywhere and has to be
    // searched for.
    u64 first_index = grouped[i]->index;
    for (u64 k = i; k < end; ++k) first_index = MIN(first_index, grouped[k]->index);
    folders[folder_count++] = FolderEntries{grouped[i]->folder, grouped + i, end - i, first_index};
    i = end;
  }
  // Puts the folders back into file order. A page belongs to one folder, so no two first indexes
  // are equal.
  std::sort(folders, folders + folder_count,
            [](const FolderEntries &a, const FolderEntries &b) { return a.first_index < b.first_index; });
  set.folders = folders;
  set.folder_count = folder_count;
  return set;
}

FeedPlan feed_plan_from_pages(Arena *arena, const FeedPageList *pages) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  SitePages site_pages = site_pages_of(scratch.arena, pages);
  FeedSet set = feed_set_of(scratch.arena, &site_pages);
  FeedPlan plan = {};
  plan.site_feed = set.site.count > 0;
  // The folder names are views into the pages' paths; the copies let the plan outlive the page
  // list and the scratch.
  for (u64 i = 0; i < set.folder_count; ++i) list_push(arena, &plan.folders, string_copy(arena, set.folders[i].folder));
  scratch_end(scratch);
  return plan;
}

// ============================================================================
// Addresses
// ============================================================================

// Bytes a path keeps as they are; every other byte is written "%XX".
static bool is_path_byte(u8 c) {
  // "%" is not in the set, so a file name's own percent sign is encoded: "100%.html" becomes
  // "100%25.html". "?" and "#" are encoded too, or the rest of the name would be read as a query
  // or fragment.
  return char_is_letter(c) || char_is_digit(c) || (c && memchr("-._~!$&'()*+,;=:@/", c, 18));
}

static String encoded_path(Arena *arena, String path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // Room for the worst case, three bytes for each one, and a terminator that the size does not
  // count.
  u8 *out = PUSH_ARRAY_NO_ZERO(arena, u8, path.size * 3 + 1);
  u64 size = 0;
  for (u64 i = 0; i < path.size; ++i) {
    u8 c = path.data[i];
    if (is_path_byte(c)) {
      out[size++] = c;
    } else {
      out[size++] = '%';
      out[size++] = (u8)hex[c >> 4];
      out[size++] = (u8)hex[c & 15];
    }
  }
  out[size] = 0;
  return String{out, size};
}

// The absolute address of a path relative to html/.
static String site_address(Arena *arena, const FeedSite *site, String path) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  // Only the path is encoded. The site's address is already in its final form, and encoding it
  // again would turn "%20" into "%2520".
  String address = string_format(arena, "%S%S", site->site_url, encoded_path(scratch.arena, path));
  scratch_end(scratch);
  return address;
}

// The path of the feed's file, not yet encoded; site_address does that when the path becomes an
// address.
static String feed_path(Arena *arena, String folder) {
  return folder.size ? string_format(arena, "%S/feed.xml", folder) : S("feed.xml");
}

static String feed_title(Arena *arena, const FeedSite *site, String folder) {
  return folder.size ? string_format(arena, "%S - %S", site->site_title, folder) : site->site_title;
}

static bool plan_has_folder(const FeedPlan *plan, String folder) {
  for (StringNode *node = plan->folders.first; node; node = node->next) {
    if (string_equal(node->string, folder)) return true;
  }
  return false;
}

// Gives at most two links, the site's feed first and then that of the page's own folder. A page
// needs no entry itself to get them. With an empty output_path only the site's feed can be linked.
PageFeedLinks page_feed_links(Arena *arena, const FeedSite *site, const FeedPlan *plan, String output_path) {
  PageFeedLinks links = {};
  if (plan->site_feed) {
    links.links[links.count++] = FeedLink{site_address(arena, site, S("feed.xml")), site->site_title};
  }
  String folder = page_folder(output_path);
  if (folder.size && plan_has_folder(plan, folder)) {
    String href = site_address(arena, site, feed_path(arena, folder));
    links.links[links.count++] = FeedLink{href, feed_title(arena, site, folder)};
  }
  return links;
}

HtmlNode *feed_link_element(Arena *arena, const FeedLink *link) {
  HtmlNode *element = element_new_by_id(arena, TagIdLink, String{});
  attribute_set(arena, element, AttributeIdRel, S("alternate"));
  attribute_set(arena, element, AttributeIdType, S("application/atom+xml"));
  // Title and address come from outside and may hold "&" or quotes, so they are escaped before
  // they become attribute values.
  attribute_set(arena, element, AttributeIdTitle, markup_escape(arena, link->title));
  attribute_set(arena, element, AttributeIdHref, markup_escape(arena, link->href));
  return element;
}

// ============================================================================
// Writing XML
// ============================================================================

struct XmlOut {
  Arena *arena;  // scratch: the pieces until they are joined
  StringList pieces;
};

static void put(XmlOut *out, String text) { list_push(out->arena, &out->pieces, text); }

// "<name>text</name>" on its own line, the text escaped.
static void put_text_element(XmlOut *out, String indent, const char *name, String text) {
  list_push_format(out->arena, &out->pieces, "%S<%s>%S</%s>\n", indent, name, xml_escape(out->arena, text), name);
}

// Only the address is escaped, so rel and type must be texts that need none. The escaping matters
// even after encoded_path, which leaves "&" as it is.
static void put_link(XmlOut *out, String indent, const char *rel, const char *type, String href) {
  list_push_format(out->arena, &out->pieces, "%S<link rel=\"%s\" type=\"%s\" href=\"%S\"/>\n", indent, rel, type,
                   xml_escape(out->arena, href));
}

static void put_author(XmlOut *out, String indent, String name) {
  list_push_format(out->arena, &out->pieces, "%S<author><name>%S</name></author>\n", indent,
                   xml_escape(out->arena, name));
}

static String joined(Arena *arena, XmlOut *out) { return string_join(arena, &out->pieces, 0); }

static const String g_xml_declaration = S("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

// ============================================================================
// Feeds
// ============================================================================

static void put_entry(XmlOut *out, const FeedSite *site, const SitePage *entry) {
  const FeedPage *page = entry->page;
  Arena *arena = out->arena;
  String indent = S("    ");
  // The address is both link and id. A page that moves therefore becomes a new entry to a feed
  // reader.
  String address = site_address(arena, site, page->output_path);
  put(out, S("  <entry>\n"));
  put_text_element(out, indent, "title", trim(page->title));
  put_link(out, indent, "alternate", "text/html", address);
  put_text_element(out, indent, "id", address);
  put_text_element(out, indent, "published", rfc3339_from_date(arena, entry->published));
  put_text_element(out, indent, "updated", rfc3339_from_date(arena, entry->updated));
  String author = trim(page->author);
  // Without an author of its own an entry takes the feed's, as Atom provides, and feed_file writes
  // that one for each feed.
  if (author.size) put_author(out, indent, author);
  String summary = trim(page->summary);
  // The excerpt stands in for a missing summary; when both are blank the element is left out.
  if (summary.size == 0) summary = trim(page->excerpt);
  if (summary.size) put_text_element(out, indent, "summary", summary);
  for (StringNode *category = page->categories.first; category; category = category->next) {
    String name = trim(category->string);
    if (name.size == 0) continue;
    list_push_format(arena, &out->pieces, "%S<category term=\"%S\"/>\n", indent, xml_escape(arena, name));
  }
  put(out, S("  </entry>\n"));
}

// The feed of a folder (or of the whole site) with its newest entries.
static SiteFile feed_file(Arena *arena, const FeedSite *site, const FolderEntries *feed) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  XmlOut out = {scratch.arena, {}};
  // The entries are newest first, so cutting the list keeps the latest: of 25 the first 20 are
  // written.
  u64 count = MIN(feed->count, g_feed_entry_limit);
  // Needs at least one entry, which both call paths in site_feed_files ensure. The search covers
  // just the entries written, and must look at each because they are ordered by publication: an
  // old page changed yesterday may hold the latest date.
  DateTime updated = feed->entries[0]->updated;
  for (u64 i = 1; i < count; ++i) {
    if (date_key(feed->entries[i]->updated) > date_key(updated)) updated = feed->entries[i]->updated;
  }
  String path = feed_path(scratch.arena, feed->folder);
  String self = site_address(scratch.arena, site, path);
  String indent = S("  ");
  put(&out, g_xml_declaration);
  put(&out, S("<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"));
  put_text_element(&out, indent, "title", feed_title(scratch.arena, site, feed->folder));
  put_author(&out, indent, site->site_author);
  put_link(&out, indent, "self", "application/atom+xml", self);
  put_text_element(&out, indent, "updated", rfc3339_from_date(scratch.arena, updated));
  put_text_element(&out, indent, "id", self);
  for (u64 i = 0; i < count; ++i) put_entry(&out, site, feed->entries[i]);
  put(&out, S("</feed>\n"));
  // The path may lie in the scratch arena and the pieces do, so both results are made in the
  // caller's arena before the scratch ends.
  SiteFile file = {string_copy(arena, path), joined(arena, &out)};
  scratch_end(scratch);
  return file;
}

// ============================================================================
// Sitemap
// ============================================================================

static SiteFile sitemap_file(Arena *arena, const FeedSite *site, const SitePages *pages) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  XmlOut out = {scratch.arena, {}};
  put(&out, g_xml_declaration);
  put(&out, S("<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"));
  // Takes in undated pages too, in file order, unlike the feeds.
  for (u64 i = 0; i < pages->count; ++i) {
    const SitePage *page = &pages->at[i];
    put(&out, S("  <url>\n"));
    put_text_element(&out, S("    "), "loc", site_address(scratch.arena, site, page->page->output_path));
    // A zero year marks a page with no real date, which is listed without a lastmod.
    if (page->updated.year) {
      put_text_element(&out, S("    "), "lastmod", w3c_date_from_date(scratch.arena, page->updated));
    }
    put(&out, S("  </url>\n"));
  }
  put(&out, S("</urlset>\n"));
  SiteFile file = {S("sitemap.xml"), joined(arena, &out)};
  scratch_end(scratch);
  return file;
}

// ============================================================================
// All files
// ============================================================================

static void file_list_push(Arena *arena, SiteFileList *list, SiteFile file) {
  SiteFileNode *node = PUSH_STRUCT(arena, SiteFileNode);
  node->file = file;
  SLL_QUEUE_PUSH(list->first, list->last, node);
  list->count += 1;
}

// Writes the site's feed, the folders' feeds and the sitemap, in that order. Pages without a
// creation date yield a sitemap alone, and an empty list yields no files.
SiteFileList site_feed_files(Arena *arena, const FeedSite *site, const FeedPageList *pages) {
  SiteFileList files = {};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  SitePages site_pages = site_pages_of(scratch.arena, pages);
  FeedSet set = feed_set_of(scratch.arena, &site_pages);
  if (set.site.count) file_list_push(arena, &files, feed_file(arena, site, &set.site));
  for (u64 i = 0; i < set.folder_count; ++i) file_list_push(arena, &files, feed_file(arena, site, &set.folders[i]));
  if (site_pages.count) file_list_push(arena, &files, sitemap_file(arena, site, &site_pages));
  scratch_end(scratch);
  return files;
}

// For the root "out/", the path "out/html/docs/a.html" gives "docs/a.html", a view into
// output_path. The root must be empty or end in a slash because "html/" is appended directly. A
// path outside that folder, or the folder itself, gives an empty text. After the scratch ends only
// html's size is used, no longer its bytes.
String site_relative_path(String output_path, String site_root) {
  ArenaMark scratch = scratch_begin();
  String html = string_format(scratch.arena, "%Shtml/", site_root);
  bool inside = output_path.size > html.size && string_starts_with(output_path, html);
  scratch_end(scratch);
  return inside ? string_skip(output_path, html.size) : String{};
}

// ---- Head links ----

static HtmlNode *charset_meta(HtmlNode *head) {
  const AttributeRow *charset = attribute_by_name(S("charset"));
  if (!charset) return html_nil();
  for (HtmlNode *child = first_element_child(head); !html_is_nil(child); child = child->next) {
    if (html_is_element(child) && html_tag_id(child) == TagIdMeta && !html_is_nil(attribute_find(child, charset->id))) {
      return child;
    }
  }
  return html_nil();
}

// Puts the feed links right after the charset declaration, which HTML wants within the first 1024
// bytes of a page, or at the front of the head when there is none. Moving after to each new link
// keeps the site's feed ahead of the folder's; inserting both at the same spot would reverse them.
void add_feed_links(Arena *arena, const FeedSite *site, const FeedPlan *plan, HtmlNode *head, String output_path,
                    String site_root) {
  if (html_is_nil(head)) return;
  PageFeedLinks links = page_feed_links(arena, site, plan, site_relative_path(output_path, site_root));
  HtmlNode *after = charset_meta(head);
  for (u32 i = 0; i < links.count; ++i) {
    HtmlNode *link = feed_link_element(arena, &links.links[i]);
    if (html_is_nil(after)) {
      html_insert(head, link, HtmlInsertContentFront);
    } else {
      html_insert(after, link, HtmlInsertAfter);
    }
    after = link;
  }
}

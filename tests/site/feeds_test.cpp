// Atom feeds, the sitemap and the head links of a site with an address.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "site/feeds.h"
#include "tests/site/render_test_support.h"

namespace {

// A page as a document gives it; drafts are rows the build run leaves out.
struct PageRow {
  // Path below the output folder. The tests expect its folder to decide which folder feed lists
  // the page, and it is appended to the site's address.
  const char *output_path;
  const char *title;
  // Kept as written, valid or not; a page whose creation date is not a real date gets no feed
  // entry.
  const char *creation_date;
  // Empty when the page was not changed. When it is later than the creation date, it is the date
  // shown as updated and as lastmod.
  const char *last_modification_date;
  // When empty, the entry has no author element and the author of the feed stands for it.
  const char *author;
  const char *summary;
  // Used as the entry's summary only when summary is empty: "Unused" of the first post must not
  // show up, while the second post shows its excerpt.
  const char *excerpt;
  const char *categories;  // ";" between names
  bool draft;
};

// Two folders and the site's own: dated, undated, wrongly dated, drafted
// and categorised pages, two of them of the same day.
const PageRow kSite[] = {
    {"index.html", "Home", "", "", "", "", "", "", false},
    {"blog/a.html", "First post", "2024-01-05", "2024/03/10", "Ann", "What the first post says.", "Unused",
     "news;zet", false},
    {"blog/b.html", "Second post", "2024-03-01", "", "", "", "Only an excerpt", "", false},
    {"blog/c.html", "Wrong date", "2024-02-30", "", "", "", "", "", false},
    {"blog/draft.html", "Draft", "2024-06-01", "", "", "", "", "", true},
    {"notes/d.html", "Fish & <chips> à la française", "2024.1.5", "", "Zoë", "", "", "food", false},
    {"notes/e.html", "Undated note", "", "", "", "", "", "", false},
};

// Turns a row into the page record the feed code takes. Dates are passed on as text, because
// judging them is part of what is tested. The category list is split into the arena, so the page
// must not be used after that arena ends.
FeedPage feed_page_of(Arena *arena, const PageRow &row) {
  FeedPage page = {};
  page.output_path = string_from_cstring(row.output_path);
  page.title = string_from_cstring(row.title);
  page.creation_date = string_from_cstring(row.creation_date);
  page.last_modification_date = string_from_cstring(row.last_modification_date);
  page.author = string_from_cstring(row.author);
  page.summary = string_from_cstring(row.summary);
  page.excerpt = string_from_cstring(row.excerpt);
  page.categories = string_split_by(arena, string_from_cstring(row.categories), S(";"), 0);
  return page;
}

// The array's length is deduced, so kSite and the small tables inside tests go through the same
// function. Row order is kept, and the expectations depend on it: the sitemap follows it, and so
// do entries of the same day.
template <u64 N>
FeedPageList pages_of(Arena *arena, const PageRow (&rows)[N]) {
  FeedPageList pages = {};
  for (const PageRow &row : rows) {
    if (row.draft) continue;
    FeedPage page = feed_page_of(arena, row);
    feed_page_list_push(arena, &pages, &page);
  }
  return pages;
}

// The address has no final slash and the title holds "<" and ">", so that both completing the
// address and escaping the title are exercised. With the author left empty, the title is expected
// in the author's place.
FeedSite example_site(Arena *arena) {
  return feed_site_make(arena, S("https://example.org/~me"), S("Ann's <notes>"), String{});
}

// The files by path, and their order.
struct Files {
  // Kept beside the map because the map sorts its keys: it would put "blog/feed.xml" before
  // "feed.xml" and hide the order the files were given in.
  std::vector<std::string> order;
  std::map<std::string, std::string> bytes;
};

// Copies paths and bytes into std::string, so the result stays usable after the arena is ended. A
// path given twice would appear twice in order but once in bytes.
Files files_of(const SiteFileList &list) {
  Files files;
  for (SiteFileNode *node = list.first; node; node = node->next) {
    files.order.push_back(std_of(node->file.path));
    files.bytes[std_of(node->file.path)] = std_of(node->file.bytes);
  }
  return files;
}

Files site_files(Arena *arena, const FeedSite &site, const FeedPageList &pages) {
  return files_of(site_feed_files(arena, &site, &pages));
}

}  // namespace

TEST(Feeds, SiteOfTwoFolders) {
  ArenaMark scratch = scratch_begin();
  FeedSite site = example_site(scratch.arena);
  FeedPageList pages = pages_of(scratch.arena, kSite);
  Files files = site_files(scratch.arena, site, pages);
  // The site's feed comes first, then one per folder with a dated page, then the sitemap. The page
  // at the top, index.html, brings no folder feed.
  EXPECT_EQ(files.order, (std::vector<std::string>{"feed.xml", "blog/feed.xml", "notes/feed.xml", "sitemap.xml"}));

  // Newest first, the two pages of 5 January in file order; the feed's
  // date is the latest change among its entries.
  EXPECT_EQ(files.bytes["feed.xml"],
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
            "  <title>Ann's &lt;notes&gt;</title>\n"
            "  <author><name>Ann's &lt;notes&gt;</name></author>\n"
            "  <link rel=\"self\" type=\"application/atom+xml\" href=\"https://example.org/~me/feed.xml\"/>\n"
            "  <updated>2024-03-10T00:00:00Z</updated>\n"
            "  <id>https://example.org/~me/feed.xml</id>\n"
            "  <entry>\n"
            "    <title>Second post</title>\n"
            "    <link rel=\"alternate\" type=\"text/html\" href=\"https://example.org/~me/blog/b.html\"/>\n"
            "    <id>https://example.org/~me/blog/b.html</id>\n"
            "    <published>2024-03-01T00:00:00Z</published>\n"
            "    <updated>2024-03-01T00:00:00Z</updated>\n"
            "    <summary>Only an excerpt</summary>\n"
            "  </entry>\n"
            "  <entry>\n"
            "    <title>First post</title>\n"
            "    <link rel=\"alternate\" type=\"text/html\" href=\"https://example.org/~me/blog/a.html\"/>\n"
            "    <id>https://example.org/~me/blog/a.html</id>\n"
            "    <published>2024-01-05T00:00:00Z</published>\n"
            "    <updated>2024-03-10T00:00:00Z</updated>\n"
            "    <author><name>Ann</name></author>\n"
            "    <summary>What the first post says.</summary>\n"
            "    <category term=\"news\"/>\n"
            "    <category term=\"zet\"/>\n"
            "  </entry>\n"
            "  <entry>\n"
            "    <title>Fish &amp; &lt;chips&gt; à la française</title>\n"
            "    <link rel=\"alternate\" type=\"text/html\" href=\"https://example.org/~me/notes/d.html\"/>\n"
            "    <id>https://example.org/~me/notes/d.html</id>\n"
            "    <published>2024-01-05T00:00:00Z</published>\n"
            "    <updated>2024-01-05T00:00:00Z</updated>\n"
            "    <author><name>Zoë</name></author>\n"
            "    <category term=\"food\"/>\n"
            "  </entry>\n"
            "</feed>\n");

  // A folder feed holds the folder's own entries under its own title.
  std::string notes = files.bytes["notes/feed.xml"];
  // The title gets the folder's name appended, while the author stays the site's. The undated
  // e.html adds nothing, so the feed's date is that of d.html, 2024-01-05.
  EXPECT_NE(notes.find("  <title>Ann's &lt;notes&gt; - notes</title>\n"
                       "  <author><name>Ann's &lt;notes&gt;</name></author>\n"
                       "  <link rel=\"self\" type=\"application/atom+xml\" "
                       "href=\"https://example.org/~me/notes/feed.xml\"/>\n"
                       "  <updated>2024-01-05T00:00:00Z</updated>\n"
                       "  <id>https://example.org/~me/notes/feed.xml</id>\n"),
            std::string::npos)
      << notes;
  std::string blog = files.bytes["blog/feed.xml"];
  // The date comes from the first post, changed on 2024-03-10, though it is listed second: entries
  // are sorted by creation, while the feed's date looks at changes.
  EXPECT_NE(blog.find("<updated>2024-03-10T00:00:00Z</updated>\n  <id>https://example.org/~me/blog/feed.xml</id>"),
            std::string::npos)
      << blog;
  // Gathers the entry ids of both folder feeds, to show that each dated page is in the feed of its
  // own folder and in no other. The page dated 30 February and the undated note appear in neither.
  std::vector<std::string> ids;
  for (const std::string &path : {std::string("blog/feed.xml"), std::string("notes/feed.xml")}) {
    const std::string &text = files.bytes[path];
    // Starting at the first entry passes over the feed's own id, which stands before it.
    for (size_t at = text.find("<entry>"); at != std::string::npos; at = text.find("<entry>", at + 1)) {
      // 4 is the length of "<id>", so start is the first character of the address.
      size_t start = text.find("<id>", at) + 4;
      ids.push_back(text.substr(start, text.find("</id>", start) - start));
    }
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"https://example.org/~me/blog/b.html", "https://example.org/~me/blog/a.html",
                                           "https://example.org/~me/notes/d.html"}));

  // Every page written, the drafted one is not; the later date of each.
  EXPECT_EQ(files.bytes["sitemap.xml"],
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url>\n    <loc>https://example.org/~me/index.html</loc>\n  </url>\n"
            "  <url>\n    <loc>https://example.org/~me/blog/a.html</loc>\n    <lastmod>2024-03-10</lastmod>\n  </url>\n"
            "  <url>\n    <loc>https://example.org/~me/blog/b.html</loc>\n    <lastmod>2024-03-01</lastmod>\n  </url>\n"
            "  <url>\n    <loc>https://example.org/~me/blog/c.html</loc>\n  </url>\n"
            "  <url>\n    <loc>https://example.org/~me/notes/d.html</loc>\n"
            "    <lastmod>2024-01-05</lastmod>\n  </url>\n"
            "  <url>\n    <loc>https://example.org/~me/notes/e.html</loc>\n  </url>\n"
            "</urlset>\n");

  // A second run, in other memory, gives the same bytes.
  ArenaMark other = scratch_begin_avoiding(scratch.arena);
  FeedSite site_again = example_site(other.arena);
  FeedPageList pages_again = pages_of(other.arena, kSite);
  Files again = site_files(other.arena, site_again, pages_again);
  EXPECT_EQ(again.order, files.order);
  // Equal bytes from another arena show that nothing in the output depends on addresses in memory
  // or on what an earlier run left behind.
  EXPECT_EQ(again.bytes, files.bytes);
  scratch_end(other);
  scratch_end(scratch);
}

TEST(Feeds, TwentyNewestEntriesPerFeed) {
  ArenaMark scratch = scratch_begin();
  // With no title given, the host name "example.org" has to serve as title.
  FeedSite site = feed_site_make(scratch.arena, S("http://example.org/"), String{}, String{});
  FeedPageList pages = {};
  // 25 pages against a limit of 20 leave out the five oldest, those of days 1 to 5.
  for (int day = 1; day <= 25; ++day) {
    FeedPage page = {};
    page.output_path = string_format(scratch.arena, "log/%d.html", day);
    page.title = page.output_path;
    // Days below 10 are written with one digit, as "2024-01-5", and must still sort as dates: as
    // text, "2024-01-5" would come after "2024-01-25".
    page.creation_date = string_format(scratch.arena, "2024-01-%d", day);
    // The oldest page was changed last; it is no entry any more.
    if (day == 1) page.last_modification_date = S("2025-01-01");
    feed_page_list_push(scratch.arena, &pages, &page);
  }
  Files files = site_files(scratch.arena, site, pages);
  // All pages lie in the folder log, so the site's feed and the folder's feed must hold the same
  // twenty entries.
  for (const char *path : {"feed.xml", "log/feed.xml"}) {
    const std::string &text = files.bytes[path];
    std::vector<std::string> titles;
    for (size_t at = text.find("<entry>"); at != std::string::npos; at = text.find("<entry>", at + 1)) {
      // Searching from the entry on skips the feed's own title; 7 is the length of "<title>".
      size_t start = text.find("<title>", at) + 7;
      titles.push_back(text.substr(start, text.find("</title>", start) - start));
    }
    // An assertion that stops the test, since front and back must not be called on an empty
    // vector.
    ASSERT_EQ(titles.size(), 20u) << path;
    EXPECT_EQ(titles.front(), "log/25.html");
    EXPECT_EQ(titles.back(), "log/6.html");
    // The closing tag is left out so that one search fits both feeds, as a folder feed has the
    // folder's name after the site title.
    EXPECT_NE(text.find("<title>example.org"), std::string::npos);
    // The change on 2025-01-01 belongs to day 1, which fell out of the list, so it must not set
    // the date. The id right after the date pins the match to the feed's head, because in an entry
    // the id comes before the dates.
    EXPECT_NE(text.find("<updated>2024-01-25T00:00:00Z</updated>\n  <id>"), std::string::npos) << path;
  }
  scratch_end(scratch);
}

TEST(Feeds, NoFeedWithoutAnEntry) {
  ArenaMark scratch = scratch_begin();
  FeedSite site = example_site(scratch.arena);
  FeedPageList undated = {};
  for (const char *path : {"index.html", "blog/x.html"}) {
    FeedPage page = {};
    page.output_path = string_from_cstring(path);
    // Text that is no date at all counts the same as having no date.
    page.creation_date = S("someday");
    feed_page_list_push(scratch.arena, &undated, &page);
  }
  // A page needs no date to be in the sitemap, so that file is still given when there is no feed.
  EXPECT_EQ(site_files(scratch.arena, site, undated).order, std::vector<std::string>{"sitemap.xml"});
  FeedPlan plan = feed_plan_from_pages(scratch.arena, &undated);
  EXPECT_FALSE(plan.site_feed);
  EXPECT_EQ(plan.folders.count, 0u);
  // The plan has to agree with the files: a page may not link to a feed that is not written.
  EXPECT_EQ(page_feed_links(scratch.arena, &site, &plan, S("blog/x.html")).count, 0u);
  FeedPageList none = {};
  // Without pages there is not even an empty sitemap.
  EXPECT_EQ(site_files(scratch.arena, site, none).order.size(), 0u);
  scratch_end(scratch);
}

// Mended output paths: two documents that wrote one path leave the later
// page on disk; it alone is listed, where it came in the run.
TEST(Feeds, AnOutputPathWrittenTwiceCountsOnce) {
  ArenaMark scratch = scratch_begin();
  FeedSite site = example_site(scratch.arena);
  const PageRow rows[] = {
      {"a.html", "Earlier", "2024-01-01", "", "", "", "", "", false},
      {"b.html", "B", "", "", "", "", "", "", false},
      {"a.html", "Later", "2024-01-02", "", "", "", "", "", false},
  };
  Files files = site_files(scratch.arena, site, pages_of(scratch.arena, rows));
  const std::string &sitemap = files.bytes["sitemap.xml"];
  // The rows come as a, b, a. The path takes the place of its second writing, so b is listed
  // before it.
  EXPECT_LT(sitemap.find("/b.html"), sitemap.find("/a.html"));
  // First and last match being the same position means that the path occurs exactly once.
  EXPECT_EQ(sitemap.find("/a.html"), sitemap.rfind("/a.html"));
  EXPECT_NE(files.bytes["feed.xml"].find("<title>Later</title>"), std::string::npos);
  EXPECT_EQ(files.bytes["feed.xml"].find("Earlier"), std::string::npos);
  scratch_end(scratch);
}

TEST(Feeds, AddressesAreEscapedFolderNamesAreNot) {
  ArenaMark scratch = scratch_begin();
  FeedSite site = example_site(scratch.arena);
  // The name holds a space, two letters outside ASCII and a percent sign. In an address these
  // become %20, %C3%A9 for the two UTF-8 bytes of each é, and %25.
  const PageRow rows[] = {
      {"my notes/été 100%.html", "T", "2024-01-01", "", "", "", "", "", false},
  };
  FeedPageList pages = pages_of(scratch.arena, rows);
  Files files = site_files(scratch.arena, site, pages);
  // Paths of files are names on disk and keep their plain spelling; only addresses inside the
  // files are escaped.
  EXPECT_EQ(files.order, (std::vector<std::string>{"feed.xml", "my notes/feed.xml", "sitemap.xml"}));
  const std::string &feed = files.bytes["my notes/feed.xml"];
  // The folder's name in the title is text for a reader, so its space is not turned into %20.
  EXPECT_NE(feed.find("<title>Ann's &lt;notes&gt; - my notes</title>"), std::string::npos);
  EXPECT_NE(feed.find("href=\"https://example.org/~me/my%20notes/feed.xml\""), std::string::npos);
  EXPECT_NE(feed.find("<id>https://example.org/~me/my%20notes/%C3%A9t%C3%A9%20100%25.html</id>"), std::string::npos);
  scratch_end(scratch);
}

TEST(Feeds, HeadLinksOfAPage) {
  ArenaMark scratch = scratch_begin();
  FeedSite site = example_site(scratch.arena);
  FeedPageList pages = pages_of(scratch.arena, kSite);
  // The plan is made once from all pages, and the links of each page are then looked up in it.
  FeedPlan plan = feed_plan_from_pages(scratch.arena, &pages);
  EXPECT_TRUE(plan.site_feed);
  struct Case {
    const char *output_path;
    std::vector<std::string> hrefs;
  };
  // blog/c.html is no entry itself, yet links to its folder's feed because other pages gave the
  // folder one. The folder misc has no feed, and blog/2024 does not take over the feed of blog.
  // Neither of the two pages there is in kSite: the links depend on the path and the plan alone.
  const Case cases[] = {
      {"blog/c.html", {"https://example.org/~me/feed.xml", "https://example.org/~me/blog/feed.xml"}},
      {"notes/e.html", {"https://example.org/~me/feed.xml", "https://example.org/~me/notes/feed.xml"}},
      {"index.html", {"https://example.org/~me/feed.xml"}},
      {"misc/x.html", {"https://example.org/~me/feed.xml"}},
      {"blog/2024/x.html", {"https://example.org/~me/feed.xml"}},
  };
  for (const Case &c : cases) {
    PageFeedLinks links = page_feed_links(scratch.arena, &site, &plan, string_from_cstring(c.output_path));
    std::vector<std::string> hrefs;
    for (u32 i = 0; i < links.count; ++i) hrefs.push_back(std_of(links.links[i].href));
    EXPECT_EQ(hrefs, c.hrefs) << c.output_path;
  }
  PageFeedLinks links = page_feed_links(scratch.arena, &site, &plan, S("notes/d.html"));
  // Stops the test if the second link is not there, because it is read next. It is the folder's
  // link, as the site's comes first.
  ASSERT_EQ(links.count, 2u);
  EXPECT_EQ(html_of(scratch.arena, feed_link_element(scratch.arena, &links.links[1])),
            "<link rel=\"alternate\"  type=\"application/atom+xml\"  title=\"Ann's &lt;notes&gt; - notes\"  "
            "href=\"https://example.org/~me/notes/feed.xml\" >");
  scratch_end(scratch);
}

TEST(Feeds, RealDates) {
  struct Case {
    const char *text;
    const char *rfc3339;  // null: not a real date
  };
  // The separators "-", "/", "." and ":" are taken, with a year of four digits and a month and day
  // of one or two. Spaces are allowed around the whole and before a separator, but not after one.
  // The day must exist: 2000 is a leap year, being divisible by 400, while 1900 is not. A time or
  // other text behind the date makes it no date.
  const Case cases[] = {
      {"2024-01-05", "2024-01-05T00:00:00Z"},
      {"2024/1/5", "2024-01-05T00:00:00Z"},
      {"2024.12.31", "2024-12-31T00:00:00Z"},
      {"2024:02:29", "2024-02-29T00:00:00Z"},
      {" 2000-02-29 ", "2000-02-29T00:00:00Z"},
      {"2024 -03 -07", "2024-03-07T00:00:00Z"},
      {"2023-02-29", nullptr},
      {"1900-02-29", nullptr},
      {"2024-04-31", nullptr},
      {"2024-13-01", nullptr},
      {"2024-00-10", nullptr},
      {"2024-01-00", nullptr},
      {"0000-01-01", nullptr},
      {"24-01-05", nullptr},
      {"02024-01-05", nullptr},
      {"2024-001-05", nullptr},
      {"2024-01", nullptr},
      {"2024", nullptr},
      {"", nullptr},
      {"2024-01-05-", nullptr},
      {"2024-01-05 10:30", nullptr},
      {"2024-01-05T10:30:00Z", nullptr},
      {"2024- 01-05", nullptr},
      {"2024-1a-05", nullptr},
      {"2024--05", nullptr},
  };
  ArenaMark scratch = scratch_begin();
  for (const Case &c : cases) {
    DateTime date = {};
    bool real = real_date_from_text(string_from_cstring(c.text), &date);
    EXPECT_EQ(real, c.rfc3339 != nullptr) << "'" << c.text << "'";
    if (real && c.rfc3339) {
      // A date carries no time of day, so it is written as midnight UTC.
      EXPECT_EQ(std_of(rfc3339_from_date(scratch.arena, date)), c.rfc3339) << c.text;
    } else {
      // The date was zeroed before the call, so a year of 0 shows that a refused text leaves no
      // half-read year behind, even for "2024-04-31", where the year itself is fine.
      EXPECT_EQ(date.year, 0u) << c.text;
    }
  }
  scratch_end(scratch);
}

TEST(Feeds, SiteAddressAndDefaults) {
  struct Case {
    const char *url;
    bool valid;
  };
  // Accepted are http and https in either case, with a host, an optional port of digits and a
  // path. Spaces must be escaped, and "%" needs two hex digits, so "a%2/" is refused. Page paths
  // are appended to the address, which a query or fragment would make impossible. A user name, an
  // empty host or port and a host starting with a dot are refused too.
  const Case cases[] = {
      {"https://example.org/", true},
      {"http://example.org", true},
      {"HTTPS://Example.org:8443/~me/site/", true},
      {"https://[2001:db8::1]:8080/", true},
      {"https://bücher.example/blog/", true},
      {"https://example.org/a%20b/", true},
      {"example.org", false},
      {"ftp://example.org/", false},
      {"https://", false},
      {"https:///path/", false},
      {"https://exa mple.org/", false},
      {"https://example.org/a b/", false},
      {"https://example.org/a%2/", false},
      {"https://example.org/?page=1", false},
      {"https://example.org/#top", false},
      {"https://example.org:/", false},
      {"https://example.org:80a/", false},
      {"https://user@example.org/", false},
      {"https://.example.org/", false},
  };
  for (const Case &c : cases) EXPECT_EQ(site_url_is_valid(string_from_cstring(c.url)), c.valid) << c.url;

  ArenaMark scratch = scratch_begin();
  // The address gets its final slash and keeps its capitals. The title falls back to the host
  // without the port, and the author to the title.
  FeedSite plain = feed_site_make(scratch.arena, S("https://Example.org:8443/~me/site"), String{}, String{});
  EXPECT_EQ(std_of(plain.site_url), "https://Example.org:8443/~me/site/");
  EXPECT_EQ(std_of(plain.site_title), "Example.org");
  EXPECT_EQ(std_of(plain.site_author), "Example.org");
  FeedSite named = feed_site_make(scratch.arena, S("https://example.org/"), S("Notes"), S("Ann Other"));
  EXPECT_EQ(std_of(named.site_url), "https://example.org/");
  EXPECT_EQ(std_of(named.site_title), "Notes");
  EXPECT_EQ(std_of(named.site_author), "Ann Other");
  // The host of an IPv6 address keeps its brackets, and the colons inside them are not taken for
  // the start of the port.
  EXPECT_EQ(std_of(feed_site_make(scratch.arena, S("http://[::1]:8080/x"), String{}, S("")).site_title), "[::1]");
  scratch_end(scratch);
}

// The files as a reader and a search engine take them: written to a folder,
// read by Debian's feed parser and checked by xmllint.
TEST(FeedTools, FeedParserAndXmllintAcceptTheFiles) {
  const char *python = "/usr/bin/python3";
  // Importing the module is the test for its presence: the command exits with a nonzero status
  // when Python or feedparser cannot be found, and the test is then skipped instead of failing.
  if (run_command(std::string(python) + " -c 'import feedparser'").exit_status != 0) {
    GTEST_SKIP() << "feedparser is missing: install the Debian package python3-feedparser";
  }
  if (!path_exists("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint is missing: install the Debian package libxml2-utils";
  ArenaMark scratch = scratch_begin();
  FeedSite site = example_site(scratch.arena);
  FeedPageList pages = pages_of(scratch.arena, kSite);
  SiteFileList files = site_feed_files(scratch.arena, &site, &pages);
  std::string html = make_temp_dir("feeds") + "/html";
  std::string feeds;
  for (SiteFileNode *node = files.first; node; node = node->next) {
    std::string path = html + "/" + std_of(node->file.path);
    write_text_file(path, std_of(node->file.bytes));
    // Each feed path is put in quotes with a space before it, ready to be appended to a command.
    // The sitemap is left out because it is not a feed. The order of the files is kept, and the
    // expected output below follows it.
    if (std_of(node->file.path) != "sitemap.xml") feeds += " '" + path + "'";
  }
  // The bytes are on disk and the paths are in std::string by now, so nothing further needs the
  // arena.
  scratch_end(scratch);

  RunResult parsed = run_command(std::string(python) + " '" + source_dir() + "/tests/site/read_feeds.py'" + feeds);
  ASSERT_EQ(parsed.exit_status, 0) << parsed.output;
  // One line for each feed, then one for each entry with title, address, published and updated
  // dates, author, summary and categories. The parser has undone the escaping, so "Ann's <notes>"
  // reads as it was given to feed_site_make. The second post's author field is empty because its
  // entry names none.
  EXPECT_EQ(parsed.output,
            "feed Ann's <notes> by Ann's <notes> https://example.org/~me/feed.xml updated 2024-03-10T00:00:00Z\n"
            "  Second post | https://example.org/~me/blog/b.html | 2024-03-01T00:00:00Z 2024-03-01T00:00:00Z |  | "
            "Only an excerpt | \n"
            "  First post | https://example.org/~me/blog/a.html | 2024-01-05T00:00:00Z 2024-03-10T00:00:00Z | Ann | "
            "What the first post says. | news,zet\n"
            "  Fish & <chips> à la française | https://example.org/~me/notes/d.html | 2024-01-05T00:00:00Z "
            "2024-01-05T00:00:00Z | Zoë |  | food\n"
            "feed Ann's <notes> - blog by Ann's <notes> https://example.org/~me/blog/feed.xml updated "
            "2024-03-10T00:00:00Z\n"
            "  Second post | https://example.org/~me/blog/b.html | 2024-03-01T00:00:00Z 2024-03-01T00:00:00Z |  | "
            "Only an excerpt | \n"
            "  First post | https://example.org/~me/blog/a.html | 2024-01-05T00:00:00Z 2024-03-10T00:00:00Z | Ann | "
            "What the first post says. | news,zet\n"
            "feed Ann's <notes> - notes by Ann's <notes> https://example.org/~me/notes/feed.xml updated "
            "2024-01-05T00:00:00Z\n"
            "  Fish & <chips> à la française | https://example.org/~me/notes/d.html | 2024-01-05T00:00:00Z "
            "2024-01-05T00:00:00Z | Zoë |  | food\n");

  std::string sitemap = "'" + html + "/sitemap.xml'";
  // With --noout the files are only parsed, so the exit status tells whether the sitemap and all
  // the feeds are well-formed XML.
  RunResult well_formed = run_command("/usr/bin/xmllint --noout " + sitemap + feeds);
  EXPECT_EQ(well_formed.exit_status, 0) << well_formed.output;
  // Asks for the root element's namespace as the parser sees it, which a search in the text would
  // not prove.
  RunResult name_space = run_command("/usr/bin/xmllint --xpath 'namespace-uri(/*)' " + sitemap);
  EXPECT_EQ(name_space.output, "http://www.sitemaps.org/schemas/sitemap/0.9\n");
  // The elements are in a default namespace, and a plain name in XPath 1.0 matches only elements
  // without one, hence the comparison by local-name().
  RunResult locations = run_command(
      "/usr/bin/xmllint --xpath \"count(/*[local-name()='urlset']/*[local-name()='url']/*[local-name()='loc'])\" " +
      sitemap);
  // kSite has seven rows, and one is a draft, which leaves six addresses.
  EXPECT_EQ(locations.output, "6\n");
}

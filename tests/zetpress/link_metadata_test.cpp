// Link metadata: which source finder a link picks, what the data markers
// cut out of a body, and where the spans land in the page.
#include <gtest/gtest.h>

#include "html/serialise.h"
#include "html/tag_text.h"
#include "links/link_report.h"
#include "tests/support/test_support.h"
#include "zetpress/html_intake.h"
#include "zetpress/link_metadata.h"
#include "zetpress/report_line.h"

namespace {

SourceFinderList finders_of(Arena *arena, const std::string &text) {
  return known_searches_from_text(arena, str_of(text));
}

// Names a finder by its addresses, joined with "|", so that a match can be compared as text. Null
// gives "none", which differs from the empty text of a finder without addresses.
std::string finder_urls(const SourceFinder *finder) {
  if (!finder) return "none";
  std::string urls;
  for (StringNode *node = finder->urls.first; node; node = node->next) {
    if (!urls.empty()) urls += "|";
    urls += std_of(node->string);
  }
  return urls;
}

// Writes one line per item, flags in hex and then the text, so that order, flags and number of
// items are all checked by one string comparison. An empty list gives an empty string.
std::string dump_items(const MetadataItemList &items) {
  std::string out;
  for (MetadataItem *item = items.first; item; item = item->next) {
    // Room to spare: "0x", at most eight hex digits, a space and the terminator take 12 bytes.
    char flags[32];
    snprintf(flags, sizeof flags, "0x%x ", item->flags);
    out += flags + std_of(item->text) + "\n";
  }
  return out;
}

}  // namespace

TEST(LinkMetadata, MatchPrefersAnExactAddressOverTheHost) {
  ArenaMark scratch = scratch_begin();
  SourceFinderList finders = finders_of(scratch.arena,
                                        "source_finders: [\n"
                                        "  {urls: [\"127.0.0.1\"]},\n"
                                        "  {urls: [\"https://127.0.0.1:4443/page\"]},\n"
                                        "  {urls: [\"https://other.test/\"]},\n"
                                        "  {urls: [\"https://127.0.0.1:4443/twice\"]},\n"
                                        "  {urls: [\"https://127.0.0.1:4443/twice/\"]}\n"
                                        "]\n");
  // Stops here if a finder was lost in reading, since each case below would then fail for the
  // wrong reason.
  ASSERT_EQ(finders.count, 5u);
  struct Case {
    const char *url;
    const char *finder;
  } cases[] = {
      {"https://127.0.0.1:4443/page", "https://127.0.0.1:4443/page"},
      {"https://127.0.0.1:4443/other", "127.0.0.1"},
      {"http://127.0.0.1/", "127.0.0.1"},
      {"https://www.other.test", "https://other.test/"},
      {"https://nowhere.test/page", "none"},
      {"https://127.0.0.1:4443/twice", "https://127.0.0.1:4443/twice/"},  // a later exact match wins
  };
  for (const Case &c : cases) {
    EXPECT_EQ(finder_urls(match_source_finder(str_of(c.url), &finders)), c.finder) << c.url;
  }
  scratch_end(scratch);
}

// Each marker gives one item, its prefix followed by the cut text. In "xxAhelloByy" the starts "x"
// and "A" are found at 0 and 2, so the cut begins at 3; the ends "l" and "B" are found at 5 and 8,
// so it stops before 8 and yields "hello". In "AxxB" no "A" follows the "x", the chain fails and
// only the prefix is left.
TEST(LinkMetadata, ExtractsWithChainedMarkers) {
  struct Case {
    const char *name;
    const char *markers;  // the data_markers list of one finder
    const char *body;
    // The dump_items form of the result. The types give 0x8 for author and 0x40 for Title, and a
    // searcher that fails adds 0x400, even if a later one succeeds: 0x8 with 0x400 is 0x408. A
    // marker without searchers has nothing that can fail and keeps 0x0.
    const char *items;
  } cases[] = {
      {"start and end", "{prefix: \"By:\", types: [\"author\"], searchers: [{start: \"A\", end: \"B\"}]}", "xxAhelloByy",
       "0x8 By:hello\n"},
      {"first searcher finds nothing",
       "{prefix: \"By:\", types: [\"author\"], searchers: [{start: \"Q\", end: \"B\"}, {start: \"A\", end: \"B\"}]}",
       "xxAhelloByy", "0x408 By:hello\n"},
      {"no searcher succeeds", "{prefix: \"T:\", types: [\"Title\"], searchers: [{start: \"Q\"}]}", "xxAhelloByy",
       "0x440 T:\n"},
      {"no searchers", "{prefix: \"T:\"}", "xxAhelloByy", "0x0 T:\n"},
      {"chained starts", "{prefix: \"\", searchers: [{start: \"x\", start: \"A\", end: \"l\", end: \"B\"}]}", "xxAhelloByy",
       "0x0 hello\n"},
      {"start chain searched from the previous find", "{prefix: \"p\", searchers: [{start: \"x\", start: \"A\"}]}",
       "AxxB", "0x400 p\n"},
      {"no end marker runs to the end", "{prefix: \"\", searchers: [{start: \"A\"}]}", "xxAhelloByy", "0x0 helloByy\n"},
      {"missing end counts as the end", "{prefix: \"\", searchers: [{start: \"A\", end: \"Z\"}]}", "xxAhi", "0x0 hi\n"},
      {"two markers in order",
       "{prefix: \"a:\", searchers: [{start: \"A\", end: \"B\"}]}, {prefix: \"b:\", searchers: [{start: \"B\"}]}",
       "xxAhelloByy", "0x0 a:hello\n0x0 b:yy\n"},
  };
  for (const auto &c : cases) {
    ArenaMark scratch = scratch_begin();
    // The markers go between the list brackets as they stand, so a case may hold several,
    // separated by commas. The std::string at the front is needed because two character pointers
    // cannot be added.
    std::string text = std::string("source_finders: [{urls: [\"h.test\"], data_markers: [") + c.markers + "]}]";
    SourceFinderList finders = finders_of(scratch.arena, text);
    // The next check uses finders.first, so a marker list that did not parse has to end the test
    // here.
    ASSERT_EQ(finders.count, 1u) << c.name;
    EXPECT_EQ(dump_items(extract_metadata(scratch.arena, finders.first, str_of(c.body))), c.items) << c.name;
    scratch_end(scratch);
  }
}

// The spans become the last children of the link's paragraph, behind the bold text and not
// directly behind the link. They keep the order of the record's items, and their text is escaped
// on output.
TEST(LinkMetadata, SpansGoAfterTheLinkInItsParent) {
  ArenaMark scratch = scratch_begin();
  std::string html = "<p><a href=\"https://a.test/x\">a</a> <b>text</b></p><p><a href=\"https://b.test/\">b</a></p>";
  PressPage page = {};
  page.source = str_of(html);
  // The loop below depends on the link list that the collecting flag asks for.
  page.tree = parse_tag_text(scratch.arena, S("p.html"), page.source, TagParseCollectLinks | TagParseQuiet);
  for (TagLink *link = page.tree.links.first; link; link = link->next) {
    // page.links is filled by hand from the parsed links, and each entry keeps its element, the
    // place in the tree where the spans belong.
    press_link_push(scratch.arena, &page.links, IndexRange{link->start, link->end}, link->kind, link->element);
  }
  ASSERT_EQ(page.links.count, 2u);
  // The items are built back to front, because "found" points to "missing" as its next item. The
  // list therefore runs found, missing.
  MetadataItem missing = {0, METADATA_MISSING, S("By:")};
  MetadataItem found = {&missing, 0x8, S("T:<i>&")};
  // A record belongs to a link through the hash of its address, so this string must equal the
  // first href exactly. The second link has no record and must come out without spans.
  LinkMetadata record = {0, string_hash(S("https://a.test/x")), {&found, &missing, 2}};
  LinkMetadataList records = {&record, &record, 1};
  apply_metadata(scratch.arena, &page, &records);
  StringList pieces = {};
  html_serialise(scratch.arena, page.tree.root, &pieces);
  EXPECT_EQ(std_of(string_join(scratch.arena, &pieces, 0)),
            "<p><a href=\"https://a.test/x\" >a</a> <b>text</b><span class=\"metadata\" >T:&lt;i&gt;&amp;</span>"
            "<span class=\"metadata missing-metadata\" >By:</span></p><p><a href=\"https://b.test/\" >b</a></p>");
  scratch_end(scratch);
}

// The status code is there in all cases, even as 0. The time appears only when it is not 0, "timed
// out" only for a timeout, and the redirect only for the moved link. The first case has a final
// address too, equal to its own, and shows no redirect.
TEST(ReportLine, AddsEachPartOnlyWhenItApplies) {
  struct Case {
    const char *name;
    u32 status_code;
    u64 elapsed;
    u32 failure;
    const char *final_url;
    u32 kind;
    const char *line;
  } cases[] = {
      {"not found", 404, 87, FailureNone, "https://a.test/x", LinkFailed,
       "url: https://a.test/x \n\tstatus_code: 404\n\ttimestamp: 87ms"},
      {"no answer, no time", 0, 0, FailureTimeout, "", LinkFailed, "url: https://a.test/x \n\tstatus_code: 0\n\ttimed out"},
      {"moved", 503, 5, FailureNone, "https://b.test/y", LinkMoved,
       "url: https://a.test/x \n\tstatus_code: 503\n\ttimestamp: 5ms\n\tredirect:  https://b.test/y"},
  };
  for (const auto &c : cases) {
    ArenaMark scratch = scratch_begin();
    LinkReportEntry entry = {};
    entry.kind = c.kind;
    entry.url = S("https://a.test/x");
    // The location is filled in, but the expected lines do not contain it.
    entry.location = LinkLocation{S("p.html"), 1, 1};
    entry.status_code = c.status_code;
    entry.elapsed = c.elapsed;
    entry.failure = c.failure;
    entry.final_url = string_from_cstring(c.final_url);
    EXPECT_EQ(std_of(press_report_line(scratch.arena, &entry)), c.line) << c.name;
    scratch_end(scratch);
  }
}

// Relative targets are put behind the page's folder, with "./" for a page that has none, and ".."
// is kept, not resolved. A leading slash means the site root, so "/css/a.css" becomes
// "site/css/a.css" without a doubled slash. The fragment is cut off. A drive letter is not
// mistaken for a scheme.
TEST(LocalLinks, NameTheFileUnderThePageOrTheSiteRoot) {
  struct Case {
    const char *target;
    const char *page;
    // Empty when the target names no local file: a fragment alone, or a scheme such as mailto or
    // http, even if the host is localhost.
    const char *file;
  } cases[] = {
      {"b.html", "site/x/a.html", "site/x/b.html"},
      {"b.html#top", "site/x/a.html", "site/x/b.html"},
      {"../css/a.css", "site/x/a.html", "site/x/../css/a.css"},
      {"/css/a.css", "site/x/a.html", "site/css/a.css"},
      {"file:///srv/a.html", "site/x/a.html", "/srv/a.html"},
      {"C:/x/y.png", "site/x/a.html", "C:/x/y.png"},
      {"b.html", "a.html", "./b.html"},
      {"#top", "site/x/a.html", ""},
      {"mailto:someone@example.test", "site/x/a.html", ""},
      {"http://localhost/x", "site/x/a.html", ""},
  };
  for (const auto &c : cases) {
    ArenaMark scratch = scratch_begin();
    EXPECT_EQ(std_of(local_link_file(scratch.arena, str_of(c.target), str_of(c.page), S("site/"))), c.file) << c.target;
    scratch_end(scratch);
  }
}

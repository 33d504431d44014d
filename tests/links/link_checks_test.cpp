// The checks the programs run on a parse result's links: local links
// against the files of the site, remote links handed to the URL checks and
// marked broken by their offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/link_checks.h"
#include "tests/support/test_support.h"
#include "tests/zet/tree_dump.h"

namespace {

std::vector<const DocNode *> nodes_of(const DocNodeList &list) {
  std::vector<const DocNode *> nodes;
  for (DocNodeRef *r = list.first; r; r = r->next) nodes.push_back(r->node);
  return nodes;
}

// Filled by capture_submit, which is passed as a plain function and has no other place to put its
// results. Tests clear it before they submit, or links of an earlier test would be counted.
std::vector<UrlCheck> g_submitted;

bool capture_submit(UrlCheck check, u64 deadline) {
  g_submitted.push_back(check);
  return true;
}

struct Site {
  std::string root;  // with a trailing slash
  String site_root;
  ParseOptions options = {};
};

// Makes a site with one real file. A link "/img/a.png" is looked up under the root's html folder,
// so it resolves, while "/img/missing.png" does not.
Site make_site() {
  Site site;
  site.root = make_temp_dir("zet_site") + "/";
  write_text_file(site.root + "html/img/a.png", "png");
  // The copy in the test arena does not depend on the buffer of site.root, which may move when the
  // site is returned.
  site.site_root = string_copy(test_arena(), str_of(site.root));
  site.options.site_root = site.site_root;
  return site;
}

const char *kLinkedDocument = "Img \"/img/a.png\" and\n  \"/img/missing.png\" \"https://example.org/a\"\n";

u64 broken_links(const ParseResult &result) {
  u64 broken = 0;
  // The comparison turns the flag into 0 or 1; adding the masked value itself would count by the
  // bit's weight.
  for (const DocNode *n : nodes_of(result.local_links)) broken += (n->flags & DocFlag::LinkBroken) != 0;
  return broken;
}

TEST(LinkChecks, TheParseChecksNothing) {
  Site site = make_site();
  // The parse is given the site root and still leaves the missing image unmarked, since looking at
  // files is left to check_local_links.
  ParsedDocument parsed = parse_for_test(kLinkedDocument, &site.options);
  EXPECT_EQ(parsed.result.local_links.count, 2u);
  EXPECT_EQ(parsed.result.remote_links.count, 1u);
  EXPECT_EQ(broken_links(parsed.result), 0u);
}

TEST(LinkChecks, WrongLocalPathsAreWarningsAndRemoteLinksAreSubmitted) {
  Site site = make_site();
  ParsedDocument parsed = parse_for_test(kLinkedDocument, &site.options);
  String source = string_from_cstring(kLinkedDocument);
  DiagnosticList list = {};
  WrongPaths wrong = {test_arena(), &list};
  check_local_links(&parsed.result, S("docs/t.zet"), source, site.site_root, &wrong);
  std::vector<const DocNode *> local = nodes_of(parsed.result.local_links);
  ASSERT_EQ(local.size(), 2u);
  // Masking with both flags checks in one step that the link is local and that it is not broken.
  EXPECT_EQ(local[0]->flags & (DocFlag::LinkLocal | DocFlag::LinkBroken), (u64)DocFlag::LinkLocal);
  EXPECT_TRUE(local[1]->flags & DocFlag::LinkBroken);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(list.max_level, DiagnosticWarning);
  EXPECT_EQ(list.first->subject, local[1]);
  // The warning names the document without its folder, then line and column, then the full path
  // that was tried. The submitted location further down keeps the folder.
  EXPECT_EQ(std_of(list.first->message), "t.zet:2:3\n\t " + site.root + "html/img/missing.png");
  EXPECT_EQ(parsed.result.diagnostics.count, 0u);  // not in the document's own list

  g_submitted.clear();
  submit_remote_links(&parsed.result, S("docs/t.zet"), source, capture_submit);
  ASSERT_EQ(g_submitted.size(), 1u);
  const UrlCheck &check = g_submitted[0];
  EXPECT_EQ(std_of(check.url), "https://example.org/a");
  EXPECT_EQ(check.read_body, 0u);
  EXPECT_EQ(std_of(check.location.path), "docs/t.zet");
  EXPECT_EQ(check.location.line, 2u);
  // Lines and columns count from 1, offsets from 0, and the position is that of the opening quote.
  EXPECT_EQ(check.location.column, 22u);
  EXPECT_EQ(check.location.offset, 42u);
  EXPECT_EQ(check.location.document, parsed.result.root);
  EXPECT_EQ(check.location.node, parsed.result.remote_links.first->node);
}

// A broken remote link, found again by its offset in a second parse of the
// text, marks its own word, also when the link opens a line and its
// paragraph starts at the same byte; the other links stay as they are.
TEST(LinkChecks, ABrokenRemoteLinkMarksItsOwnWord) {
  const char *cases[] = {
      "Links\n  see \"https://example.org/a\" here and \"https://example.org/b\"\n",
      "Links\n  \"https://example.org/a\" opens the line\n\n  \"https://example.org/b\" too\n",
      "Links\n  - \"https://example.org/a\" opens a list item\n  - \"https://example.org/b\"\n",
  };
  for (const char *source : cases) {
    ParsedDocument first = parse_for_test(source);
    g_submitted.clear();
    submit_remote_links(&first.result, S("t.zet"), string_from_cstring(source), capture_submit);
    ASSERT_EQ(g_submitted.size(), 2u) << source;
    ParsedDocument parsed = parse_for_test(source);
    // Only the first link's offset is passed on, as an array of one, so the second link must stay
    // unmarked.
    u64 broken = g_submitted[0].location.offset;
    mark_broken_links(&parsed.result, &broken, 1);
    DocNode *link = parsed.result.remote_links.first->node;
    EXPECT_TRUE(link->flags & DocFlag::LinkBroken) << source;
    u64 marked = 0;
    // Walks the whole tree instead of the link list: a paragraph that starts at the same byte as
    // its link would be found here as a second marked node.
    for (DocNode *node = parsed.result.root; !node_is_nil(node); node = node_preorder_next(node, parsed.result.root).next) {
      if (node->flags & DocFlag::LinkBroken) ++marked;
    }
    EXPECT_EQ(marked, 1u) << source;
  }
}

TEST(LinkChecks, WithoutAWrongPathListBrokenLinksAreOnlyMarked) {
  Site site = make_site();
  ParsedDocument parsed = parse_for_test(kLinkedDocument, &site.options);
  // With null for the list there is nowhere to put warnings, but the flags are still set on the
  // nodes.
  check_local_links(&parsed.result, S("t.zet"), string_from_cstring(kLinkedDocument), site.site_root, nullptr);
  std::vector<const DocNode *> local = nodes_of(parsed.result.local_links);
  ASSERT_EQ(local.size(), 2u);
  EXPECT_FALSE(local[0]->flags & DocFlag::LinkBroken);
  EXPECT_TRUE(local[1]->flags & DocFlag::LinkBroken);
}

}  // namespace

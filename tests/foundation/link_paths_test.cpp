/*
 * Checks how link texts written in a page are mapped onto a site folder. resolve_link gives a file
 * address for viewing locally or a rooted address for the deployed site, site_file_path gives the
 * path on disk, and join_site_root gives the pieces of a path below the root. All cases share one
 * root, and results are compared before their scratch memory is given back.
 */
#include <gtest/gtest.h>

#include "foundation/link_paths.h"
#include "tests/support/test_support.h"

namespace {

const String kRoot = S("/srv/site/");

// local is the result with the last argument of resolve_link false, deploy the one with it true.
struct LinkCase {
  const char *text;
  const char *local;
  const char *deploy;
};

// The html folder is part of the local address and is left out of the deployed one. A text that
// already holds the root, in any of the shown letter cases, does not get it twice. An html folder
// further down counts as well: /x/html/y gains no second one locally and becomes /x/y when
// deployed. An https text is joined like any relative path.
const LinkCase kLinkCases[] = {
    {"blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"/blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"../blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"html/blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"/srv/site/html/blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"file:///srv/site/html/blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"/SRV/Site/html/blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"/srv/site/", "file:///srv/site/html/", "/"},
    {"/x/html/y", "file:///srv/site/x/html/y", "/x/y"},
    {"2024/photo.jpg", "file:///srv/site/html/2024/photo.jpg", "/2024/photo.jpg"},
    {"_drafts/a.html", "file:///srv/site/html/_drafts/a.html", "/_drafts/a.html"},
    {" \t./blog/a.html", "file:///srv/site/html/blog/a.html", "/blog/a.html"},
    {"...", "file:///srv/site/html/", "/"},
    {"word", "file:///srv/site/html/word", "/word"},
    {"https://site.test/x", "file:///srv/site/html/https://site.test/x", "/https://site.test/x"},
};

TEST(ResolveLink, LocalAndDeployAddresses) {
  for (const LinkCase &c : kLinkCases) {
    ArenaMark scratch = scratch_begin();
    String text = string_from_cstring(c.text);
    EXPECT_EQ(std_of(resolve_link(scratch.arena, text, kRoot, false)), c.local) << c.text;
    EXPECT_EQ(std_of(resolve_link(scratch.arena, text, kRoot, true)), c.deploy) << c.text;
    scratch_end(scratch);
  }
}

// Empty text stays empty instead of becoming the site's start address, which is what "..." gives.
TEST(ResolveLink, EmptyTextGivesEmpty) {
  ArenaMark scratch = scratch_begin();
  EXPECT_EQ(resolve_link(scratch.arena, String{}, kRoot, false).size, 0u);
  EXPECT_EQ(resolve_link(scratch.arena, String{}, kRoot, true).size, 0u);
  EXPECT_EQ(site_file_path(scratch.arena, String{}, PathDrive, kRoot).size, 0u);
  scratch_end(scratch);
}

// Quotes around the text are dropped, and the root is recognised even without its leading slash. A
// path under the root but outside html gets html put in: shared/x.css ends up in html/shared. A
// path on a drive gives an empty result.
TEST(SiteFilePath, PathsUnderTheSite) {
  struct Case {
    const char *text;
    const char *path;
  } cases[] = {
      {"img/a.png", "/srv/site/html/img/a.png"},
      {"\"img/a.png\"", "/srv/site/html/img/a.png"},
      {"'img/a.png'", "/srv/site/html/img/a.png"},
      {"/img/a.png", "/srv/site/html/img/a.png"},
      {"/srv/site/html/img/a.png", "/srv/site/html/img/a.png"},
      {"srv/site/html/img/a.png", "/srv/site/html/img/a.png"},
      {"/srv/site/shared/x.css", "/srv/site/html/shared/x.css"},
      {"C:/pics/a.png", ""},
  };
  for (const auto &c : cases) {
    ArenaMark scratch = scratch_begin();
    EXPECT_EQ(std_of(site_file_path(scratch.arena, string_from_cstring(c.text), PathDrive, kRoot)), c.path) << c.text;
    scratch_end(scratch);
  }
}

// The root loses its final slash and the path its first, so joining the two with one slash doubles
// none.
TEST(JoinSiteRoot, RootWithoutSeparatorThenPath) {
  ArenaMark scratch = scratch_begin();
  StringList pieces = join_site_root(scratch.arena, kRoot, S("/html/a.html"), PathDrive);
  ASSERT_EQ(pieces.count, 2u);
  EXPECT_EQ(std_of(pieces.first->string), "/srv/site");
  EXPECT_EQ(std_of(pieces.last->string), "html/a.html");
  scratch_end(scratch);
}

}  // namespace

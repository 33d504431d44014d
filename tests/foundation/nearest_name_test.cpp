// The nearest known name for a misspelt one: the edit distance (a swap of
// neighbours counts one edit) and the closeness rule of "did you mean".
#include <gtest/gtest.h>

#include "foundation/nearest_name.h"
#include "tests/support/test_support.h"

TEST(NearestName, EditDistance) {
  struct Case {
    const char *a, *b;
    u32 flags;
    u64 distance;
  } cases[] = {
      {"", "", 0, 0},           {"", "abc", 0, 3},          {"title", "title", 0, 0},
      {"titel", "title", 0, 1}, {"deploi", "deploy", 0, 1}, {"auther", "author", 0, 1},
      {"tile", "title", 0, 1},  {"titlee", "title", 0, 1},  {"ROOT_P", "root_p", 0, 5},
      {"ROOT_P", "root_p", MatchCaseInsensitive, 0},        {"abc", "cba", 0, 2},
      {"kitten", "sitting", 0, 3},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(edit_distance(string_from_cstring(c.a), string_from_cstring(c.b), c.flags), c.distance)
        << c.a << " / " << c.b;
  }
}

TEST(NearestName, OnlyCloseNamesAreOffered) {
  const String names[] = {S("targ_p"), S("root_p"), S("deploy"), S("js"), S("dev_js"), S("strict"), S("title"),
                          S("creation_date")};
  struct Case {
    const char *name;
    const char *nearest;
  } cases[] = {
      {"deploi", "deploy"},   {"ROOT_P", "root_p"},   {"stirct", "strict"},
      {"jss", "js"},          {"titel", "title"},     {"creation-date", "creation_date"},
      {"creatoin_dat", "creation_date"},              {"x", ""},
      {"flavour", ""},        {"", ""},               {"dev", ""},
      // A long name is turned down without comparing it byte by byte.
      {"deployyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", ""},
  };
  for (const Case &c : cases) {
    String nearest = nearest_name(string_from_cstring(c.name), names, ARRAY_COUNT(names), MatchCaseInsensitive);
    EXPECT_EQ(std_of(nearest), c.nearest) << c.name;
  }
}

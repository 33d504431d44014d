// Inputs that would take quadratic time (or deep recursion) in a careless
// parser or checker. Each must simply finish; the test's time limit guards
// the rest.
#include "html_test_support.h"

namespace {

// The full length is reserved before the loop, so building an input costs time in step with its
// size: repeat("<div>", 100000) reserves 500,000 bytes once.
std::string repeat(const std::string &piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

TEST(TagPathological, LargeInputsFinish) {
  // The structure check, the link collection and the parent check run over these inputs too, so a
  // slow or deeply recursive check shows up here as well as a slow parser.
  const u32 mode = (u32)TagParseCheckStructure | (u32)TagParseCollectLinks | (u32)TagCheckParents;
  struct Case {
    const char *name;
    std::string input;
  } cases[] = {
      {"deep nesting", repeat("<div>", 100000)},
      {"deep nesting closed", repeat("<div>", 50000) + "x" + repeat("</div>", 50000)},
      {"nested heads", repeat("<head>", 50000)},
      {"many attributes", "<div " + repeat("class=a ", 50000) + ">x</div>"},
      {"many link attributes", "<a " + repeat("href=\"#x\" ", 50000) + ">x</a>"},
      {"many stray <", repeat("<", 100000)},
      {"many mismatched closings", repeat("<p>x</b>", 30000)},
      {"broken quotes", "<p title=" + repeat("\"a<", 50000) + ">"},
      {"unclosed quote", "<p title=\"" + repeat("a", 200000)},
      {"long raw text", "<script>" + repeat("a</b ", 50000) + "</script>"},
  };
  for (const Case &c : cases) {
    HtmlScratch s;
    TagParseResult result = parse_quietly(s.arena(), c.input, mode);
    // Messages are not looked at, since much of the input is broken on purpose; a root of a
    // non-zero kind is enough.
    EXPECT_NE(result.root->kind, 0u) << c.name;
    std::string html = serialised(s.arena(), result.root);
    // Text may come out empty only when the root has no children.
    EXPECT_FALSE(html.empty() && result.root->child_count > 0) << c.name;
  }
}

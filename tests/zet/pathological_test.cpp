// The parser's promise of linear work, checked on pathological inputs: for
// each pattern, an input of n bytes and one of 8n bytes are lexed and
// parsed, and every count of work (tokens, nodes, contexts pushed, loop
// steps, look-ahead scans, bytes of arena memory) may grow at most twice as
// fast as the input. A parser that does quadratic work on a pattern grows
// some count eight times as fast. Nothing here measures time: a hang is
// left to the test's timeout.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/zet/pathological_inputs.h"
#include "zet/parser.h"

namespace {

struct Work {
  u64 bytes;
  u64 tokens;
  u64 nodes;
  u64 contexts;
  u64 steps;
  u64 scanned;
  u64 arena;
};

Work measure(Arena *arena, const std::string &text, const ParseOptions *options) {
  ArenaMark mark = mark_begin(arena);
  String source = string_copy(arena, str_of(text));
  u64 before = arena_pos(arena);
  TokenArray tokens = lex_document(arena, source);
  ParseResult result = parse_document(arena, source, tokens, options);
  Work work = {source.size, tokens.count, result.work.nodes, result.work.contexts, result.work.steps,
               result.work.scanned, arena_pos(arena) - before};
  mark_end(mark);
  return work;
}

struct Count {
  const char *name;
  u64 Work::*field;
};

const Count kCounts[] = {
    {"tokens", &Work::tokens},     {"nodes", &Work::nodes},     {"contexts", &Work::contexts},
    {"steps", &Work::steps},       {"scanned", &Work::scanned}, {"arena bytes", &Work::arena},
};

// At most twice the growth of the input, and a little to spare for counts
// that are near zero.
bool grows_linearly(u64 small, u64 large, u64 small_bytes, u64 large_bytes) {
  return (double)large <= 2.0 * (double)large_bytes / (double)small_bytes * (double)small + 64.0;
}

void expect_linear_work(const ParseOptions *options, const char *form) {
  Arena *arena = arena_create_sized(GB(4), MB(1));
  for (u64 i = 0; i < kPathologicalPatternCount; ++i) {
    const PathologicalPattern &pattern = kPathologicalPatterns[i];
    Work small = measure(arena, pattern.make(pattern.count), options);
    Work large = measure(arena, pattern.make(pattern.count * 8), options);
    ASSERT_GT(large.bytes, 7 * small.bytes) << pattern.name;
    for (const Count &count : kCounts) {
      u64 n = small.*count.field, n8 = large.*count.field;
      EXPECT_TRUE(grows_linearly(n, n8, small.bytes, large.bytes))
          << form << ", " << pattern.name << ": " << count.name << " " << n << " for " << small.bytes << " bytes, "
          << n8 << " for " << large.bytes << " bytes";
    }
  }
  arena_release(arena);
}

TEST(LinearWork, PathologicalInputsAsZetbuildReadsThem) { expect_linear_work(nullptr, "zetbuild"); }

TEST(LinearWork, PathologicalInputsAsZetpressReadsThem) {
  ParseOptions options = {};
  options.ignore_toc_key = 1;
  options.keep_angles_in_code = 1;
  options.add_toc_and_footnote_lists = 1;
  expect_linear_work(&options, "zetpress");
}

// A strict parse checks more (keys, values, references) and reports more.
TEST(LinearWork, PathologicalInputsWithMistakesReported) {
  ParseOptions options = {};
  options.warn_mistakes = 1;
  expect_linear_work(&options, "strict");
}

// The check itself tells a quadratic count from a linear one.
TEST(LinearWork, TheGrowthCheckRejectsQuadraticWork) {
  EXPECT_TRUE(grows_linearly(1000, 8000, 100, 800));
  EXPECT_TRUE(grows_linearly(1000, 15000, 100, 800));
  EXPECT_FALSE(grows_linearly(1000, 64000, 100, 800));
  EXPECT_TRUE(grows_linearly(0, 60, 100, 800));
}

}  // namespace

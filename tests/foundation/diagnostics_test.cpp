// Diagnostics: the list, merging, and the printed form with its lines and
// columns.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/diagnostics.h"
#include "foundation/format.h"
#include "tests/support/test_support.h"

namespace {

// Lists, messages and printed text live in this arena. Each test gets a new fixture, so nothing
// carries over from one test to the next.
struct DiagnosticsTest : testing::Test {
  Arena *arena = arena_create_sized(MB(1), KB(4));
  ~DiagnosticsTest() override { arena_release(arena); }
};

// Offsets count bytes from 0, lines and columns from 1. In the source, offset 4 is the d after the
// line break, so 2:1, and offset 6 is the tab, so 2:3. Printing follows the order of adding, not
// the offsets.
TEST_F(DiagnosticsTest, ThreeLinesWithLevelMessageAndPlace) {
  int subject = 0;
  DiagnosticList list = {};
  diag_add(arena, &list, &subject, 0, DiagnosticError, S("m1"));
  diag_add(arena, &list, &subject, 4, DiagnosticWarning, S("m2"));
  // Level 4 has no label of its own, so nothing is printed before the colon.
  diag_add(arena, &list, &subject, 6, 4, S("m3"));
  diag_add(arena, &list, &subject, 0, DiagnosticNote, S("m4"));
  diag_add(arena, &list, nullptr, 0, DiagnosticFatal, S("m5"));
  EXPECT_EQ(list.count, 5u);
  EXPECT_EQ(list.max_level, DiagnosticFatal);
  EXPECT_EQ(list.first->subject, &subject);
  String source = S("abc\nde\tf");
  std::string formatted = std_of(diag_format(arena, DiagnosticThreeLines, S("dir/p.zet"), source, &list));
  EXPECT_EQ(formatted,
            "error: \ntoken: m1\ndir/p.zet:1:1\n"
            "warning: \ntoken: m2\ndir/p.zet:2:1\n"
            ": \ntoken: m3\ndir/p.zet:2:3\n"
            "note: \ntoken: m4\ndir/p.zet:1:1\n"
            "fatal error: \ntoken: m5\ndir/p.zet:1:1\n");
  EXPECT_EQ(std_of(diag_format(arena, DiagnosticOneLine, S("dir/p.zet"), source, &list)),
            "dir/p.zet:1:1: error: m1\n"
            "dir/p.zet:2:1: warning: m2\n"
            "dir/p.zet:2:3: : m3\n"
            "dir/p.zet:1:1: note: m4\n"
            "dir/p.zet:1:1: fatal error: m5\n");
  // Here the caller gives the place as text, so no line or column is worked out or added.
  EXPECT_EQ(std_of(diag_format_at(arena, DiagnosticOneLine, S("command line"), DiagnosticWarning, S("m"))),
            "command line: warning: m\n");
  EXPECT_EQ(std_of(diag_format_at(arena, DiagnosticThreeLines, S("command line"), DiagnosticWarning, S("m"))),
            "warning: \ntoken: m\ncommand line\n");
}

// Merging moves the nodes and leaves the source list empty. The highest level is kept apart from
// the order: it is 3 from b1, although b2 with level 1 comes last.
TEST_F(DiagnosticsTest, MergeKeepsOrderCountsAndHighestLevel) {
  DiagnosticList a = {}, b = {}, empty = {};
  diag_add(arena, &a, nullptr, 0, 2, S("a"));
  diag_add(arena, &b, nullptr, 0, 3, S("b1"));
  diag_add(arena, &b, nullptr, 0, 1, S("b2"));
  diag_merge(&a, &empty);
  EXPECT_EQ(a.count, 1u);
  diag_merge(&a, &b);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(a.max_level, 3);
  EXPECT_EQ(b.first, nullptr);
  EXPECT_EQ(b.count, 0u);
  EXPECT_EQ(std_of(a.last->message), "b2");
  DiagnosticList target = {};
  // The same address at the head of the target shows that nodes are relinked, not copied.
  Diagnostic *first = a.first;
  diag_merge(&target, &a);
  EXPECT_EQ(target.first, first);
  EXPECT_EQ(target.count, 3u);
  EXPECT_EQ(a.count, 0u);
}

TEST_F(DiagnosticsTest, LineCursorGoesForwardAndStartsAgainWhenAskedBehind) {
  String source = S("ab\ncd\n\nxyz");
  LineCursor cursor = line_cursor(source);
  struct Case {
    u64 offset;
    u64 line;
    u64 column;
  };
  // One cursor serves all cases, so their order matters: 1 after 9 forces a fresh start from the
  // beginning. Offset 6 is the line break of the empty third line, hence 3:1. Offset 100 is held
  // to the size, 10, just behind the z, which gives 4:4.
  const Case cases[] = {{0, 1, 1}, {4, 2, 2}, {6, 3, 1}, {9, 4, 3}, {1, 1, 2}, {100, 4, 4}};
  for (const Case &c : cases) {
    LineColumn at = line_cursor_locate(&cursor, c.offset);
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }
}

// Two lists each in the order of the text become one in that order; at
// the same offset the target's diagnostic comes first.
TEST_F(DiagnosticsTest, MergingByOffsetKeepsTheOrderOfTheText) {
  int subject = 0;
  // Each list must already be sorted by offset. With 5 in both, t5 comes out before o5, and o10
  // follows as the new tail.
  struct Case {
    std::vector<u64> target, other;
    std::string order;  // messages: t<offset> and o<offset>
  } cases[] = {
      {{1, 5, 9}, {2, 5, 10}, "t1 o2 t5 o5 t9 o10"},
      {{}, {3, 4}, "o3 o4"},
      {{3, 4}, {}, "t3 t4"},
      {{}, {}, ""},
      {{7}, {1, 2}, "o1 o2 t7"},
  };
  for (const Case &c : cases) {
    DiagnosticList target = {}, other = {};
    for (u64 at : c.target) diag_add(arena, &target, &subject, at, DiagnosticError, string_format(arena, "t%llu", (unsigned long long)at));
    for (u64 at : c.other) diag_add(arena, &other, &subject, at, DiagnosticWarning, string_format(arena, "o%llu", (unsigned long long)at));
    diag_merge_by_offset(&target, &other);
    std::string order;
    // The walk finds the real tail, to compare with the stored one: it may come from either list,
    // and is null when both are empty.
    Diagnostic *walked_last = nullptr;
    for (Diagnostic *d = target.first; d; d = d->next) {
      order += (order.empty() ? "" : " ") + std_of(d->message);
      walked_last = d;
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(target.last, walked_last) << c.order;
    EXPECT_EQ(target.count, c.target.size() + c.other.size());
    EXPECT_EQ(other.first, nullptr);
  }
}

}  // namespace

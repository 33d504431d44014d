#include <gtest/gtest.h>

#include "foundation/arena.h"

TEST(Arena, AlignmentAndRollback) {
  Arena *arena = arena_create_sized(MB(1), 4096);
  EXPECT_EQ(arena_pos(arena), 64u);
  u8 *a = (u8 *)arena_push(arena, 3, 1);
  u8 *b = (u8 *)arena_push(arena, 8, 8);
  EXPECT_EQ(b - a, 8);  // 3 bytes, then 5 of padding
  arena_pop(arena, 1000);  // larger than the position: unchanged
  EXPECT_EQ(arena_pos(arena), 64u + 16u);
  arena_pop_to(arena, 0);
  EXPECT_EQ(arena_pos(arena), 64u);
  arena_release(arena);
}

TEST(Arena, CommitsInStepsAndChainsBlocks) {
  Arena *arena = arena_create_sized(KB(64), 4096);
  ArenaMark mark = mark_begin(arena);
  // Larger than the reserve size: a block of exactly size + 64 bytes.
  u8 *big = (u8 *)arena_push(arena, KB(200), 8);
  ASSERT_NE(big, nullptr);
  memset(big, 7, KB(200));
  EXPECT_NE(arena->current, arena);
  EXPECT_EQ(arena->current->reserved, KB(200) + 4096);
  u8 *more = (u8 *)arena_push(arena, KB(60), 8);
  memset(more, 1, KB(60));
  u8 *third = (u8 *)arena_push(arena, KB(60), 8);
  memset(third, 1, KB(60));
  u64 blocks = 0;
  for (Arena *b = arena->current; b; b = b->previous) ++blocks;
  EXPECT_GE(blocks, 3u);
  EXPECT_EQ(arena_pos(arena), arena->current->base_position + arena->current->position);
  mark_end(mark);  // back in block 1: later blocks released
  EXPECT_EQ(arena->current, arena);
  EXPECT_EQ(arena_pos(arena), 64u);
  arena_release(arena);
}

// Zeroed pushes clear only memory that was committed before them; memory
// used and given back by a rollback must come back zeroed all the same,
// also when a push spans used and newly committed pages.
TEST(Arena, ZeroedPushesAfterRollbackAreZero) {
  Arena *arena = arena_create_sized(MB(4), KB(16));
  ArenaMark mark = mark_begin(arena);
  u8 *dirty = (u8 *)arena_push(arena, KB(40), 1);
  memset(dirty, 0xAB, KB(40));
  mark_end(mark);
  for (u64 size : {KB(8), KB(40), KB(100)}) {
    u8 *p = (u8 *)arena_push_zero(arena, size, 1);
    ASSERT_NE(p, nullptr);
    u64 nonzero = 0;
    for (u64 i = 0; i < size; ++i) nonzero += p[i] != 0;
    EXPECT_EQ(nonzero, 0u) << size;
    memset(p, 0xCD, size);
    mark_end(mark);
  }
  arena_release(arena);
}

TEST(Arena, ScratchConflicts) {
  ThreadContext *context = context_current();
  ASSERT_NE(context, nullptr);
  ArenaMark first = scratch_acquire(0, 0);
  EXPECT_EQ(first.arena, context->scratch[0]);
  Arena *one[] = {context->scratch[0]};
  EXPECT_EQ(scratch_acquire(one, 1).arena, context->scratch[1]);
  Arena *both[] = {context->scratch[0], context->scratch[1]};
  EXPECT_EQ(scratch_acquire(both, 2).arena, nullptr);
  mark_end(first);
}

TEST(Ring, WrapsAndLimits) {
  u8 ring[8] = {};
  const u8 bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  EXPECT_EQ(ring_write(ring, 8, 6, bytes, 5), 5u);
  const u8 expected[8] = {3, 4, 5, 0, 0, 0, 1, 2};
  EXPECT_EQ(memcmp(ring, expected, 8), 0);
  u8 out[5];
  EXPECT_EQ(ring_read(ring, 8, 14, out, 5), 5u);  // 14 mod 8 = 6
  EXPECT_EQ(memcmp(out, bytes, 5), 0);
  EXPECT_EQ(ring_write(ring, 8, 0, bytes, 20), 8u);
}

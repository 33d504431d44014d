#include "platform/huge_pages.h"

#include <sys/mman.h>

// The header, written when the arena is made, sits in a small page; the
// first push starts at the next huge-page boundary, and only the range from
// there on is advised, so the kernel never turns the header's mostly empty
// range into a huge page.
Arena *arena_create_in_huge_pages(u64 reserve_size, u64 commit_step) {
  Arena *arena = arena_create_sized(reserve_size, commit_step);
  u64 at = (u64)arena + arena_pos(arena);
  u64 boundary = ALIGN_UP_POW2(at, kHugePage);
  madvise((void *)boundary, (u64)arena + arena->reserved - boundary, MADV_HUGEPAGE);
  if (boundary > at) arena_push(arena, boundary - at, 1);
  return arena;
}

void huge_pages_advise_block(Arena *block) { madvise(block, block->reserved, MADV_HUGEPAGE); }

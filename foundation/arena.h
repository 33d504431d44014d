// Arenas: reserved address space committed in steps as the position moves
// forward. Nothing is freed object by object; callers roll back to a mark.
// An arena is a chain of blocks; the first block's header is the arena.
// Positions are absolute over the chain, so a mark taken in one block stays
// valid after later blocks were chained.
#pragma once

#include "foundation/base.h"

struct ArenaParams {
  u64 reserve_size;
  u64 commit_size;
};

struct Arena {
  Arena *previous;
  Arena *current;  // first block only: the block allocations go to now
  u32 flags;
  u32 commit_step;
  u64 reserve_size;  // as requested, used when a further block is chained
  u64 base_position;
  u64 position;
  u64 committed;
  u64 reserved;
};
static_assert(sizeof(Arena) == 64, "arena header is 64 bytes");

#define ARENA_HEADER_SIZE 64ull

struct ArenaMark {
  Arena *arena;
  u64 position;
};

struct ThreadContext {
  Arena *scratch[2];
  u8 name[64];
  u64 name_size;
  u32 is_main;
};

struct SystemInfo {
  u32 logical_processors;
  u64 page_size;
};

extern SystemInfo g_system_info;

Arena *arena_create(ArenaParams params);
Arena *arena_create_sized(u64 reserve_size, u64 commit_size);
void arena_release(Arena *arena);
// The pushes that fit in the block's committed memory are done inline (a
// page builds hundreds of thousands of small nodes); the others, which
// commit more or chain a block, go through the _grow functions.
void *arena_push_grow(Arena *arena, u64 size, u64 alignment);
void *arena_push_zero_grow(Arena *arena, u64 size, u64 alignment);

inline void *arena_push(Arena *arena, u64 size, u64 alignment) {
  Arena *block = arena->current;
  u64 start = ALIGN_UP_POW2(block->position, alignment ? alignment : 1);
  if (start > block->committed || size > block->committed - start) return arena_push_grow(arena, size, alignment);
  block->position = start + size;
  return (u8 *)block + start;
}

// Committed memory may hold old bytes (an arena rolled back keeps its
// pages), so a push inside it is cleared whole.
inline void *arena_push_zero(Arena *arena, u64 size, u64 alignment) {
  Arena *block = arena->current;
  u64 start = ALIGN_UP_POW2(block->position, alignment ? alignment : 1);
  if (start > block->committed || size > block->committed - start) return arena_push_zero_grow(arena, size, alignment);
  block->position = start + size;
  u8 *p = (u8 *)block + start;
  memset(p, 0, size);
  return p;
}
u64 arena_pos(Arena *arena);
void arena_pop_to(Arena *arena, u64 position);
void arena_pop(Arena *arena, u64 amount);
ArenaMark mark_begin(Arena *arena);
void mark_end(ArenaMark mark);

#define PUSH_ARRAY(arena, T, n) ((T *)arena_push_zero((arena), sizeof(T) * (u64)(n), alignof(T)))
#define PUSH_ARRAY_NO_ZERO(arena, T, n) ((T *)arena_push((arena), sizeof(T) * (u64)(n), alignof(T)))
#define PUSH_STRUCT(arena, T) PUSH_ARRAY(arena, T, 1)

ArenaMark scratch_acquire(Arena *const *conflicts, u64 count);
// Convenience forms: no conflict, or one conflict.
ArenaMark scratch_begin(void);
ArenaMark scratch_begin_avoiding(Arena *conflict);
#define scratch_end(mark) mark_end(mark)

ThreadContext *context_create(void);
void context_install(ThreadContext *context);
ThreadContext *context_current(void);
void context_release(ThreadContext *context);
bool is_main_thread(void);

// Byte ring: the caller keeps its own counters and passes them as position.
u64 ring_write(u8 *ring, u64 ring_size, u64 position, const void *bytes, u64 length);
u64 ring_read(const u8 *ring, u64 ring_size, u64 position, void *out, u64 length);

/*
 * Hands out memory by moving a position forward through reserved blocks, and takes it back by
 * returning to a mark. A push that does not fit its block's reservation chains a new block; a
 * rollback releases the blocks that begin at or past the mark. Scratch marks come from the two
 * arenas of the context installed on the thread, so context_install has to come first. The ring
 * functions share no state with the arenas.
 */
#include "foundation/arena.h"

#include "foundation/virtual_memory.h"

SystemInfo g_system_info;

static thread_local ThreadContext *t_context;

static u64 arena_page_size(void) { return g_system_info.page_size ? g_system_info.page_size : 4096; }

// Sizes are rounded up to whole pages, with at least one page committed because the header is
// written there: with 4096-byte pages, a reserve of 100000 and a commit of 5000 become 102400 and
// 8192.
static Arena *arena_block_create(u64 reserve_size, u64 commit_size) {
  u64 page = arena_page_size();
  u64 reserve = ALIGN_UP_POW2(reserve_size, page);
  u64 commit = ALIGN_UP_POW2(commit_size, page);
  if (commit < page) commit = page;
  if (reserve < commit) reserve = commit;
  void *base = memory_reserve(reserve);
  ASSERT(base);
  memory_commit(base, commit);
  Arena *block = (Arena *)base;
  block->previous = 0;
  block->current = block;
  block->flags = 0;
  block->commit_step = (u32)commit_size;
  block->reserve_size = reserve_size;
  block->base_position = 0;
  block->position = ARENA_HEADER_SIZE;
  block->committed = commit;
  block->reserved = reserve;
  return block;
}

Arena *arena_create(ArenaParams params) { return arena_block_create(params.reserve_size, params.commit_size); }

Arena *arena_create_sized(u64 reserve_size, u64 commit_size) {
  return arena_block_create(reserve_size, commit_size);
}

void arena_release(Arena *arena) {
  for (Arena *block = arena->current, *previous = 0; block; block = previous) {
    // The link lies in the block about to be released, so it is read first. The arena's own header
    // goes last, with the first block.
    previous = block->previous;
    memory_release(block);
  }
}

void *arena_push_grow(Arena *arena, u64 size, u64 alignment) {
  if (alignment == 0) alignment = 1;
  Arena *block = arena->current;
  u64 start = ALIGN_UP_POW2(block->position, alignment);
  u64 end = start + size;
  if (end > block->reserved) {
    u64 reserve = block->reserve_size;
    u64 commit = block->commit_step;
    if (size + ARENA_HEADER_SIZE > reserve) reserve = commit = size + ARENA_HEADER_SIZE;
    Arena *next = arena_block_create(reserve, commit);
    // The new block starts where the old reservation ends, not where its pushes stopped, so
    // absolute positions keep rising along the chain.
    next->base_position = block->base_position + block->reserved;
    next->previous = block;
    arena->current = next;
    block = next;
    start = ALIGN_UP_POW2(block->position, alignment);
    end = start + size;
  }
  if (end > block->committed) {
    u64 step = block->commit_step ? block->commit_step : arena_page_size();
    // Division is used because the step need not be a power of two: an end of 5000 with a step of
    // 4096 gives 8192.
    u64 target = (end + step - 1) / step * step;
    if (target > block->reserved) target = block->reserved;
    if (target > block->committed) {
      if (memory_commit((u8 *)block + block->committed, target - block->committed)) {
        block->committed = target;
      }
    }
  }
  if (end > block->committed) return 0;
  block->position = end;
  return (u8 *)block + start;
}

// Memory the system commits comes zeroed, and an arena never gives
// committed memory back; so only the part of a push that was committed
// before it may hold old bytes. Clearing just that part keeps large zeroed
// tables from touching every page at once.
void *arena_push_zero_grow(Arena *arena, u64 size, u64 alignment) {
  Arena *block = arena->current;
  u8 *fresh = (u8 *)block + block->committed;
  u8 *p = (u8 *)arena_push_grow(arena, size, alignment);
  if (!p) return p;
  if (arena->current != block) return p;  // a new block, committed just now
  // With 4096 bytes committed and the position at 4000, a push of 1000 clears 96 bytes. Alignment
  // can carry p past fresh, hence the comparison before subtracting.
  u64 used_before = fresh > p ? MIN(size, (u64)(fresh - p)) : 0;
  memset(p, 0, used_before);
  return p;
}

u64 arena_pos(Arena *arena) {
  Arena *block = arena->current;
  return block->base_position + block->position;
}

void arena_pop_to(Arena *arena, u64 position) {
  if (position < ARENA_HEADER_SIZE) position = ARENA_HEADER_SIZE;
  Arena *block = arena->current;
  // A block filled to its last reserved byte ends at the position where the next one starts, so a
  // position equal to base_position belongs to the earlier block. The first block stays, since it
  // holds the arena header.
  while (block->base_position >= position && block->previous) {
    Arena *previous = block->previous;
    memory_release(block);
    block = previous;
  }
  arena->current = block;
  u64 local = position - block->base_position;
  if (local < ARENA_HEADER_SIZE) local = ARENA_HEADER_SIZE;
  ASSERT(local <= block->position);
  block->position = local;
}

void arena_pop(Arena *arena, u64 amount) {
  u64 position = arena_pos(arena);
  if (amount < position) arena_pop_to(arena, position - amount);
}

ArenaMark mark_begin(Arena *arena) { return ArenaMark{arena, arena_pos(arena)}; }

void mark_end(ArenaMark mark) {
  if (mark.arena) arena_pop_to(mark.arena, mark.position);
}

// Takes the first scratch arena not among the conflicts. A caller that builds its result in some
// arena names it here, so that ending the scratch mark cannot roll the result back.
ArenaMark scratch_acquire(Arena *const *conflicts, u64 count) {
  ThreadContext *context = t_context;
  if (!context) return ArenaMark{0, 0};
  for (Arena *candidate : context->scratch) {
    bool conflicting = false;
    for (u64 i = 0; i < count; ++i) {
      if (conflicts[i] == candidate) conflicting = true;
    }
    if (!conflicting) return mark_begin(candidate);
  }
  return ArenaMark{0, 0};
}

ArenaMark scratch_begin(void) { return scratch_acquire(0, 0); }

ArenaMark scratch_begin_avoiding(Arena *conflict) { return scratch_acquire(&conflict, 1); }

ThreadContext *context_create(void) {
  Arena *first = arena_create_sized(GB(8), 4096);
  Arena *second = arena_create_sized(GB(8), 4096);
  // The context itself lives at the start of the first scratch arena, below
  // every mark the thread can take, so it survives all rollbacks.
  ThreadContext *context = PUSH_STRUCT(first, ThreadContext);
  context->scratch[0] = first;
  context->scratch[1] = second;
  return context;
}

void context_install(ThreadContext *context) { t_context = context; }

ThreadContext *context_current(void) { return t_context; }

void context_release(ThreadContext *context) {
  // Both pointers are copied out first because the context itself lies inside the first arena.
  Arena *first = context->scratch[0];
  Arena *second = context->scratch[1];
  if (t_context == context) t_context = 0;
  arena_release(second);
  arena_release(first);
}

bool is_main_thread(void) { return t_context && t_context->is_main; }

// Wraps by copying in two parts: in a ring of 8, position 14 becomes 6, so 5 bytes go to 6 and 7,
// then 0 to 2. Longer input is cut to ring_size, and the return value tells how much was taken.
u64 ring_write(u8 *ring, u64 ring_size, u64 position, const void *bytes, u64 length) {
  if (ring_size == 0) return 0;
  length = MIN(length, ring_size);
  position %= ring_size;
  const u8 *source = (const u8 *)bytes;
  if (position + length <= ring_size) {
    memcpy(ring + position, source, length);
  } else {
    u64 head = ring_size - position;
    memcpy(ring + position, source, head);
    memcpy(ring, source + head, length - head);
  }
  return length;
}

u64 ring_read(const u8 *ring, u64 ring_size, u64 position, void *out, u64 length) {
  if (ring_size == 0) return 0;
  length = MIN(length, ring_size);
  position %= ring_size;
  u8 *target = (u8 *)out;
  if (position + length <= ring_size) {
    memcpy(target, ring + position, length);
  } else {
    u64 head = ring_size - position;
    memcpy(target, ring + position, head);
    memcpy(target + head, ring, length - head);
  }
  return length;
}

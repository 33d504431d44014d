// Arenas whose memory comes in 2 MiB pages. For stores that are filled
// densely and kept for the whole run: touching a fresh small page costs a
// fault per 4 KiB, which on a virtual machine can cost more than the work
// done with the bytes it holds.
#pragma once

#include "foundation/arena.h"

static const u64 kHugePage = MB(2);

// Every push lands in huge pages; the header stays in a small page of its
// own. commit_step should be a multiple of kHugePage.
Arena *arena_create_in_huge_pages(u64 reserve_size, u64 commit_step);
// Advises a further block of such an arena (chained once the first one's
// reservation is used up).
void huge_pages_advise_block(Arena *block);

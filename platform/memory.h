// Virtual memory: reserve, commit, release, protect. A leaf module (only
// base.h below it) so that the arenas of the foundation layer can use it.
#pragma once

#include "foundation/base.h"

enum MemoryProtect : u32 {
  MemoryReadWrite = 0,
  MemoryReadOnly = 1,
};

// Reserves whole multiples of 1 GiB of address space, nothing committed.
void *memory_reserve(u64 size);
// Commits read-write memory; size is rounded up to the page size.
bool memory_commit(void *address, u64 size);
void memory_release(void *address);
bool memory_protect(void *address, u64 size, MemoryProtect mode);
u64 memory_page_size(void);

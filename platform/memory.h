// Virtual memory: the reserve, commit and release operations the foundation
// layer declares (foundation/virtual_memory.h), plus protection and the page
// size.
#pragma once

#include "foundation/virtual_memory.h"

enum MemoryProtect : u32 {
  MemoryReadWrite = 0,
  MemoryReadOnly = 1,
};

bool memory_protect(void *address, u64 size, MemoryProtect mode);
u64 memory_page_size(void);

// Virtual memory as the arenas use it: address space reserved in whole
// regions, committed in steps, released a region at a time. Declared here so
// that the foundation layer includes nothing above it; the platform layer
// defines these (platform/memory.cpp).
#pragma once

#include "foundation/base.h"

// Reserves whole multiples of 1 GiB of address space, nothing committed.
// Null when the system refuses.
void *memory_reserve(u64 size);
// Commits read-write memory inside a reservation; size is rounded up to the
// page size. Memory committed for the first time reads as zero bytes.
bool memory_commit(void *address, u64 size);
// Gives back the whole reservation that starts at address.
void memory_release(void *address);

#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

// Reservations are remembered with their size so that memory_release can
// unmap the whole region from its start address alone. The header sits in
// the first committed page of a region only for regions we commit; instead we
// keep sizes out of band in a tiny open-addressed table guarded by a spinlock.
#include <atomic>

namespace {

struct Reservation {
  std::atomic<u64> address;
  u64 size;
};

constexpr u64 kReservationSlots = 1u << 16;
Reservation g_reservations[kReservationSlots];

u64 slot_of(u64 address) { return (address >> 30) * 0x9E3779B97F4A7C15ull >> 48; }

void remember(u64 address, u64 size) {
  for (u64 i = slot_of(address);; i = (i + 1) & (kReservationSlots - 1)) {
    u64 expected = 0;
    if (g_reservations[i].address.load(std::memory_order_relaxed) == 0) {
      g_reservations[i].size = size;
      if (g_reservations[i].address.compare_exchange_strong(expected, address)) return;
    }
  }
}

u64 forget(u64 address) {
  for (u64 i = slot_of(address), n = 0; n < kReservationSlots; i = (i + 1) & (kReservationSlots - 1), ++n) {
    if (g_reservations[i].address.load() == address) {
      u64 size = g_reservations[i].size;
      g_reservations[i].address.store(U64_MAX);  // tombstone keeps probe chains intact
      return size;
    }
  }
  return 0;
}

}  // namespace

u64 memory_page_size(void) {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? (u64)page : 4096;
}

void *memory_reserve(u64 size) {
  u64 rounded = ALIGN_UP_POW2(size ? size : 1, GB(1));
  void *p = mmap(0, rounded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return 0;
  remember((u64)p, rounded);
  return p;
}

bool memory_commit(void *address, u64 size) {
  u64 page = memory_page_size();
  return mprotect(address, ALIGN_UP_POW2(size, page), PROT_READ | PROT_WRITE) == 0;
}

void memory_release(void *address) {
  u64 size = forget((u64)address);
  if (size) munmap(address, size);
}

bool memory_protect(void *address, u64 size, MemoryProtect mode) {
  u64 page = memory_page_size();
  int prot = mode == MemoryReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  return mprotect(address, ALIGN_UP_POW2(size, page), prot) == 0;
}

#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

// Reservations are remembered with their size so that memory_release can
// unmap the whole region from its start address alone. Sizes are kept out of
// band in a small open-addressed table: a slot is claimed with a
// compare-and-set (from empty or from a released slot), its size written,
// then its address published, so a lookup never sees a half-written slot.
#include <atomic>

namespace {

constexpr u64 kSlotEmpty = 0;
constexpr u64 kSlotClaimed = 1;       // being filled; never a mapping address
constexpr u64 kSlotReleased = U64_MAX;  // tombstone: keeps probe chains intact

struct Reservation {
  std::atomic<u64> address{kSlotEmpty};
  u64 size = 0;
};

// Zero at load time (constinit): a constructor run at start-up would touch
// every page of the table.
constexpr u64 kReservationSlots = 1u << 16;
constinit Reservation g_reservations[kReservationSlots];

u64 slot_of(u64 address) { return (address >> 30) * 0x9E3779B97F4A7C15ull >> 48; }

bool claim(Reservation *slot) {
  u64 seen = slot->address.load(std::memory_order_relaxed);
  if (seen != kSlotEmpty && seen != kSlotReleased) return false;
  return slot->address.compare_exchange_strong(seen, kSlotClaimed);
}

bool remember(u64 address, u64 size) {
  u64 i = slot_of(address);
  for (u64 n = 0; n < kReservationSlots; ++n, i = (i + 1) & (kReservationSlots - 1)) {
    if (!claim(&g_reservations[i])) continue;
    g_reservations[i].size = size;
    g_reservations[i].address.store(address, std::memory_order_release);
    return true;
  }
  return false;
}

u64 forget(u64 address) {
  u64 i = slot_of(address);
  for (u64 n = 0; n < kReservationSlots; ++n, i = (i + 1) & (kReservationSlots - 1)) {
    u64 seen = g_reservations[i].address.load(std::memory_order_acquire);
    if (seen == kSlotEmpty) return 0;  // never used: the address is not further on
    if (seen == address) {
      u64 size = g_reservations[i].size;
      g_reservations[i].address.store(kSlotReleased, std::memory_order_release);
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
  if (!remember((u64)p, rounded)) {
    munmap(p, rounded);  // table full: 64 Ki live reservations of 1 GiB or more
    return 0;
  }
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

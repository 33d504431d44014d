/*
 * Finds a key by walking from the slot its hash selects to the first match or empty slot, and
 * moves the entries to a table twice as large before that walk could run out of empty slots.
 */
#include "foundation/string_map.h"

static u64 slot_hash(String key) {
  u64 hash = string_hash(key);
  return hash ? hash : 1;
}

StringMap string_map_make(Arena *arena, u64 expected) {
  StringMap map = {};
  map.capacity = 16;
  while (map.capacity < expected * 2) map.capacity *= 2;
  map.slots = PUSH_ARRAY(arena, StringMapSlot, map.capacity);
  return map;
}

// The loop has no end test: it relies on at least one empty slot, which the half-full limit in
// string_map_put keeps.
static StringMapSlot *slot_of(const StringMap *map, String key, u64 hash) {
  u64 mask = map->capacity - 1;
  for (u64 i = hash & mask;; i = (i + 1) & mask) {
    StringMapSlot *slot = &map->slots[i];
    if (slot->hash == 0 || (slot->hash == hash && string_equal(slot->key, key))) return slot;
  }
}

static void grow(Arena *arena, StringMap *map) {
  StringMap bigger = {PUSH_ARRAY(arena, StringMapSlot, map->capacity * 2), map->capacity * 2, map->count};
  for (u64 i = 0; i < map->capacity; ++i) {
    const StringMapSlot *slot = &map->slots[i];
    if (slot->hash) *slot_of(&bigger, slot->key, slot->hash) = *slot;
  }
  *map = bigger;
}

u64 *string_map_put(Arena *arena, StringMap *map, String key, bool *added) {
  if (!map->slots) *map = string_map_make(arena, 8);
  // With 16 slots, a put while 8 keys are stored doubles the table. Pointers returned earlier then
  // still point into the old slots, so a value must not be written through them after another put.
  if ((map->count + 1) * 2 > map->capacity) grow(arena, map);
  u64 hash = slot_hash(key);
  StringMapSlot *slot = slot_of(map, key, hash);
  bool is_new = slot->hash == 0;
  if (is_new) {
    *slot = StringMapSlot{key, hash, 0};
    map->count += 1;
  }
  if (added) *added = is_new;
  return &slot->value;
}

const u64 *string_map_get(const StringMap *map, String key) {
  if (!map->slots) return 0;
  StringMapSlot *slot = slot_of(map, key, slot_hash(key));
  return slot->hash ? &slot->value : 0;
}

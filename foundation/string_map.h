// A map from texts to numbers, built in an arena: open addressing on the
// texts' hashes, doubled when half full (the old slots stay in the arena).
// The map keeps each key as it is given, without a copy: the caller keeps
// the bytes alive as long as the map. Reading from several threads is safe
// while nobody adds.
#pragma once

#include "foundation/strings.h"

struct StringMapSlot {
  String key;
  u64 hash;  // 0: an empty slot (a key whose hash is 0 is stored as 1)
  u64 value;
};

struct StringMap {
  StringMapSlot *slots;
  u64 capacity;  // a power of two
  u64 count;
};

// An empty map with room for about expected keys before it grows.
StringMap string_map_make(Arena *arena, u64 expected);
// The value of the key, added with the value 0 when absent; added (when
// not null) tells which.
u64 *string_map_put(Arena *arena, StringMap *map, String key, bool *added);
// The value of the key, or null when it is absent.
const u64 *string_map_get(const StringMap *map, String key);

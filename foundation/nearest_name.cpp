#include "foundation/nearest_name.h"

static u8 folded(u8 c, u32 flags) { return (flags & MatchCaseInsensitive) ? char_lower(c) : c; }

// The distance of optimal string alignment, row by row: three rows of the
// table, each as long as b plus one.
u64 edit_distance(String a, String b, u32 flags) {
  if (a.size == 0) return b.size;
  if (b.size == 0) return a.size;
  ArenaMark scratch = scratch_begin();
  u64 width = b.size + 1;
  u64 *rows = PUSH_ARRAY_NO_ZERO(scratch.arena, u64, 3 * width);
  u64 *before = rows, *previous = rows + width, *current = rows + 2 * width;
  for (u64 j = 0; j < width; ++j) previous[j] = j;
  for (u64 i = 1; i <= a.size; ++i) {
    current[0] = i;
    u8 ca = folded(a.data[i - 1], flags);
    for (u64 j = 1; j < width; ++j) {
      u8 cb = folded(b.data[j - 1], flags);
      u64 best = previous[j - 1] + (ca == cb ? 0 : 1);
      best = MIN(best, previous[j] + 1);
      best = MIN(best, current[j - 1] + 1);
      bool swapped = i > 1 && j > 1 && ca == folded(b.data[j - 2], flags) && folded(a.data[i - 2], flags) == cb;
      if (swapped) best = MIN(best, before[j - 2] + 1);
      current[j] = best;
    }
    u64 *spare = before;
    before = previous;
    previous = current;
    current = spare;
  }
  u64 distance = previous[b.size];
  scratch_end(scratch);
  return distance;
}

String nearest_name(String name, const String *names, u64 count, u32 flags) {
  String nearest = {};
  u64 nearest_distance = 0;
  for (u64 i = 0; i < count; ++i) {
    u64 limit = MAX(names[i].size / 3, (u64)1);
    // Names that differ in length by more than the limit are farther than
    // it, whatever their bytes: a long name costs nothing to turn down.
    u64 difference = name.size > names[i].size ? name.size - names[i].size : names[i].size - name.size;
    if (difference > limit) continue;
    u64 distance = edit_distance(name, names[i], flags);
    if (distance > limit || (nearest.size && distance >= nearest_distance)) continue;
    nearest = names[i];
    nearest_distance = distance;
  }
  return nearest;
}

// The nearest known name to a misspelt one, for "did you mean" hints: the
// edit distance between two names, and the closest of a list of names when
// it is close enough to be a slip of the keyboard.
#pragma once

#include "foundation/strings.h"

// The fewest single-byte edits that turn a into b: an insertion, a
// deletion, a replacement, or a swap of two neighbouring bytes. With
// MatchCaseInsensitive ASCII letters compare without their case.
u64 edit_distance(String a, String b, u32 flags);

// The name among names nearest to `name` when it is close: at most one edit
// for every three bytes of the known name, and at least one. Of equally
// near names the first is taken. Empty when no name is close.
String nearest_name(String name, const String *names, u64 count, u32 flags);

// Base types and macros shared by every layer. Depends on nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef u32 b32;
typedef double f64;

// The cast comes before the shift, so GB(8) is computed in 64 bits instead of overflowing an int.
#define KB(n) ((u64)(n) << 10)
#define MB(n) ((u64)(n) << 20)
#define GB(n) ((u64)(n) << 30)

// Works on true arrays; given a pointer, it would divide the pointer's size instead.
#define ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))
// One argument is evaluated twice, here and in MAX, so pass nothing with side effects.
#define MIN(a, b) ((a) < (b) ? (a) : (b))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define CLAMP_TOP(a, top) MIN(a, top)
// p must be a nonzero power of two: 100 aligned to 64 gives 163 with its low six bits cleared,
// 128. A p of 0 makes the mask and the result 0, so the arena pushes replace an alignment of 0
// with 1.
#define ALIGN_UP_POW2(x, p) (((x) + (p) - 1) & ~((u64)(p) - 1))

// Internal invariants that only a caller error could break.
#define ASSERT(c)                                                                                  \
  do {                                                                                             \
    if (!(c)) __builtin_trap();                                                                    \
  } while (0)

#define U64_MAX 0xFFFFFFFFFFFFFFFFull
#define DEADLINE_NONE U64_MAX

// Singly linked queue helpers for arena-built lists (first/last/next, or
// another link field).
#define SLL_QUEUE_PUSH_N(f, l, n, next)                                                            \
  do {                                                                                             \
    (n)->next = 0;                                                                                 \
    if ((f) == 0) {                                                                                \
      (f) = (l) = (n);                                                                             \
    } else {                                                                                       \
      (l)->next = (n);                                                                             \
      (l) = (n);                                                                                   \
    }                                                                                              \
  } while (0)
// The push overwrites the node's link, so a node can be in one list per link field; ArgEntry
// carries two.
#define SLL_QUEUE_PUSH(f, l, n) SLL_QUEUE_PUSH_N(f, l, n, next)

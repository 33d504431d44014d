// Shared by the harnesses of this folder. libFuzzer calls
// LLVMFuzzerInitialize once and LLVMFuzzerTestOneInput for every input; the
// replay program (replay_main.cpp) calls the same two functions on stored
// inputs without libFuzzer, so a harness is one source either way.
//
// Inputs stay in the buffer the caller passed, whose size is exact, so a
// read past the end is caught by AddressSanitizer; arena memory is not
// guarded. A harness copies into the arena only where the programs hand
// the parser arena text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "foundation/strings.h"

// The main thread's context, system information and one arena for the
// harness, rolled back after every input.
Arena *fuzz_start(void);

// A broken invariant stops the run as a sanitizer report would, and the
// input is kept as a finding.
#define FUZZ_REQUIRE(condition) \
  do {                          \
    if (!(condition)) __builtin_trap(); \
  } while (0)

inline String fuzz_input(const uint8_t *data, size_t size) { return String{(u8 *)data, size}; }

// True when piece lies inside whole (an empty piece anywhere counts).
inline bool fuzz_view_inside(String piece, String whole) {
  if (piece.size == 0) return true;
  return piece.data >= whole.data && piece.data + piece.size <= whole.data + whole.size;
}

// Pathological ZET inputs: patterns that would make a careless parser slow
// (deep nesting, openers never closed, look-aheads over long lines, one
// block of many headings). Each pattern makes an input from a count of
// repetitions; the input grows in step with the count. The linear-work
// tests and the adversarial benchmark share them.
#pragma once

#include <stdint.h>

#include <string>

struct PathologicalPattern {
  const char *name;
  std::string (*make)(uint64_t count);
  uint64_t count;  // a count that gives about 32 KB
};

extern const PathologicalPattern kPathologicalPatterns[];
extern const uint64_t kPathologicalPatternCount;

// A generated corpus of varied documents, written twice from the same random
// structure: once in ZET and once in Markdown (GitHub dialect), so parsers of
// both languages can be timed on the same content.
#pragma once

#include <stdint.h>

#include <string>

struct Corpus {
  std::string zet;
  std::string markdown;
};

// Documents are added until the ZET text reaches target_bytes.
Corpus generate_corpus(uint64_t target_bytes, uint64_t seed);

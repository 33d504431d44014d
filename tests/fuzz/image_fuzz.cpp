// Image headers: any bytes, read as a JPEG and as a PNG. A PNG size comes
// only from bytes that start with the signature and an IHDR chunk.
#include <string.h>

#include "site/images.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  String input = fuzz_input(data, size);
  ImageDimensions jpeg = jpeg_dimensions_from_bytes(input);
  // A JPEG size needs a start-of-frame marker with its size fields.
  if (jpeg.width || jpeg.height) FUZZ_REQUIRE(size >= 9);
  ImageDimensions png = png_dimensions_from_bytes(input);
  if (png.width || png.height) {
    FUZZ_REQUIRE(size >= 24 && data[0] == 0x89 && memcmp(data + 12, "IHDR", 4) == 0);
  }
  return 0;
}

// Fuzz target of the BMP reader: any bytes give a status, never a fault.
#include <cstddef>
#include <cstdint>

#include "ui/screen/bmp_reader.h"
#include "ui/screen/picture_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cardora::ui::screen;
  std::span<const uint8_t> bytes(data, size);
  // The card's picture box, and a whole screen.
  for (PictureLimits limits : {PictureLimits{151, 181}, PictureLimits{640, 480}}) {
    CheckDecodedPicture(DecodeBmp(bytes, limits), limits);
  }
  return 0;
}

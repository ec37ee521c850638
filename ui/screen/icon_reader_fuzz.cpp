// Fuzz target of the icon readers (own format and Windows icons): any bytes
// give a status, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/screen/icon_reader.h"
#include "ui/screen/picture_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cardora::ui::screen;
  std::span<const uint8_t> bytes(data, size);
  WindowsIcon windows = DecodeWindowsIcon(bytes);
  if (windows.status == kIconOk) {
    CheckDecodedPicture(windows.picture, {kIconMaxDimension, kIconMaxDimension});
    if (windows.transparent.size() != windows.picture.indices.size()) std::abort();
  }
  OwnIcon own = DecodeOwnIcon(bytes);
  if (own.status == kIconOk) {
    DecodedPicture picture = BlockImageToPicture(own.image);
    if (picture.status != kPictureOk) std::abort();  // the reader checked the image's size
    CheckDecodedPicture(picture, {65535, 65535});
  }
  // The same bytes taken as a bare block image.
  DecodedPicture block = BlockImageToPicture(bytes);
  if (block.status == kPictureOk) CheckDecodedPicture(block, {65535, 65535});
  return 0;
}

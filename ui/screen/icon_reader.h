// Readers of the two icon formats: the toolkit's own ".ICN" files (magic
// "qxIH", an image in the display's block-image format) and 4-bit Windows
// icon files (the first image of the directory).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics.h"
#include "ui/screen/picture_image.h"

namespace cardora::ui::screen {

// IconShow's results.
inline constexpr int16_t kIconOk = 0;
inline constexpr int16_t kIconFileMissing = 53;
inline constexpr int16_t kIconBadVersion = 54;
inline constexpr int16_t kIconNotAnIcon = 55;
inline constexpr int16_t kIconNoMemory = 7;

// Own format: a 32-byte header, then n 16-bit words of block image.
namespace own_icon {
inline constexpr char kMagic[4] = {'q', 'x', 'I', 'H'};
inline constexpr uint16_t kVersion = 100;
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kVersionAt = 4;
inline constexpr size_t kKindAt = 6;
inline constexpr size_t kWidthAt = 10;
inline constexpr size_t kHeightAt = 12;
inline constexpr size_t kWordsAt = 14;
}  // namespace own_icon

// Colour numbers (0-15) of an image in the display's block-image format; status kPictureBadHeader
// when the bytes are shorter than the image's own width and height call for.
DecodedPicture BlockImageToPicture(std::span<const uint8_t> image);
// The block image of width x height colour numbers (row by row, top first).
std::vector<uint8_t> PictureToBlockImage(const std::vector<uint8_t>& colours, uint16_t width,
                                         uint16_t height);

struct OwnIcon {
  int16_t status = kIconOk;  // kIconOk, kIconBadVersion or kIconNotAnIcon
  uint16_t kind = 0;
  uint16_t width = 0;  // as the header gives them
  uint16_t height = 0;
  std::vector<uint8_t> image;  // the n words of block image, checked to hold it
};

bool IsOwnIcon(std::span<const uint8_t> file);
OwnIcon DecodeOwnIcon(std::span<const uint8_t> file);

struct WindowsIcon {
  int16_t status = kIconOk;  // kIconOk or kIconNotAnIcon
  int32_t entryWidth = 0;    // the directory entry's size (0 there means 256)
  int32_t entryHeight = 0;
  // The colour values as the file gives them (Windows colour order), with its
  // colour table, rows top first; opaque marks the pixels the icon draws.
  DecodedPicture picture;
  std::vector<uint8_t> transparent;  // the mask bit of each pixel (1 = transparent)
};

bool IsWindowsIcon(std::span<const uint8_t> file);
WindowsIcon DecodeWindowsIcon(std::span<const uint8_t> file);

// Largest icon accepted in either direction.
inline constexpr int32_t kIconMaxDimension = 1024;

}  // namespace cardora::ui::screen

// Icons and pictures on the screen: IconShow (the toolkit's own icons and
// 4-bit Windows icons), PictureShow (PCX, GIF, BMP and icons in a box) and
// DeskTopShow. Files are read, drawn and let go; only IconInfo stays.
#pragma once

#include <cstdint>
#include <string>

namespace cardora::ui::screen {

// Size and kind of the last icon drawn (a Windows icon: its directory entry's
// width and height, kind 1); the one instance is Screen().icon_info
// (screen_state.h).
struct IconInfo {
  int16_t width = 0;
  int16_t height = 0;
  int16_t kind = 0;

  friend bool operator==(const IconInfo&, const IconInfo&) = default;
};

// Results besides 0 and the readers' own negative numbers.
inline constexpr int16_t kShowNoMemory = 7;
inline constexpr int16_t kShowFileMissing = 53;
inline constexpr int16_t kShowBadVersion = 54;    // IconShow: own format, version not 100
inline constexpr int16_t kShowBadPcxHeader = 54;  // PictureShow: the PCX header is unusable
inline constexpr int16_t kShowNotAnIcon = 55;

// Work area the GIF and BMP readers take from the memory services.
inline constexpr int32_t kPictureWorkAreaBytes = 16384;
// Files larger than this are not read (the reader could not hold them).
inline constexpr int64_t kPictureFileLimit = 64 * 1024 * 1024;

// Draws the icon file with its top-left corner at x, y. action 0 PSET,
// 1 PRESET, 2 AND, 3 OR, 4 XOR applies to the own format (other values count
// as 0); action is set back to 0. Returns 0 (also for an empty name, which
// draws nothing), 53 no such file, 54 own format of another version than 100,
// 55 neither format, 7 not enough free memory for the image.
int16_t IconShow(const std::string& file, int x, int y, int16_t& action);
inline int16_t IconShow(const std::string& file, int x, int y, int16_t&& action) {
  return IconShow(file, x, y, action);
}

// Copies IconInfo out.
void IconLastSize(int16_t& width, int16_t& height, int16_t& kind);

// Shows the picture in the box x1, y1 to x2, y2. frame -1 first draws an
// outline from the text column's left edge less 1 (column c = x1 / 8 + 1 to
// the nearest integer, halves to the even one: x = 8 c - 9) and y1 - 1 to
// x2 + 1, y2 + 1 in colour (-1: Outlinecolr). A PCX picture starts at
// x = 8 (c - 1), row y1; GIF and BMP pictures at x1, y1; an icon is IconShow
// at x1, y1. Pictures are drawn in the current palette's colours as
// picture_colours.h says (by value, by the nearest colour of each table
// entry, or dithered within the box). Nothing is drawn outside the box, and
// a picture's rows below it are not decoded. Returns 0, 53 no such file,
// 54 unusable PCX header, 7 no work area for the GIF or BMP reader, a
// negative reader number (PictureStatus) for a picture that is not
// acceptable or damaged (what was valid is drawn), or IconShow's result.
int16_t PictureShow(const std::string& file, int x1, int y1, int x2, int y2, int16_t frame,
                    int32_t colour);

// The desktop: the PCX picture `file` from the screen's top-left corner
// (at most 480 rows), or, when there is no such file or it cannot be shown,
// the whole screen in DeskTopcolr unless that is -1. Returns 0, 53 when the
// file does not exist (the colour is shown), or PictureShow's PCX results.
int16_t DeskTopShow(const std::string& file);

// The path a file the system reads is found under: the name as given, else
// the one entry of its directory that differs only in letter case; for the
// system's own files (its icons and the cover picture) the data directory
// next. Empty when there is none.
std::string PictureFilePath(const std::string& name);

}  // namespace cardora::ui::screen

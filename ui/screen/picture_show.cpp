#include "ui/screen/picture_show.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "isam/services/memory_services.h"
#include "platform/display.h"
#include "platform/host/host_files.h"
#include "ui/screen/bmp_reader.h"
#include "ui/screen/data_directory.h"
#include "ui/screen/drawing.h"
#include "ui/screen/gif_reader.h"
#include "ui/screen/icon_reader.h"
#include "ui/screen/pcx_reader.h"
#include "ui/screen/picture_colours.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::screen {

namespace {

// The system's own files, which are also looked for in the data directory.
constexpr std::array<const char*, 13> kSystemFileNames = {
    "arw01lt.icn", "arw01rt.icn", "QXDNARW.ICN",    "QXLFARW.ICN", "QXRTARW.ICN",
    "QXUPARW.ICN", "QXINFO.ICN",  "QXWARN.ICN",     "QXSTOP.ICN",  "QXEROR.ICN",
    "QXCMB.ICN",   "QXCMBR.ICN",  "MnemoCover.gif",
};

bool SameNameNoCase(const std::string& a, const char* b) {
  size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t n = 0; n < length; ++n) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[n]) != lower(b[n])) return false;
  }
  return true;
}

std::string Trimmed(const std::string& name) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  size_t first = 0;
  size_t last = name.size();
  while (first < last && blank(name[first]))
    ++first;
  while (last > first && blank(name[last - 1]))
    --last;
  return name.substr(first, last - first);
}

// The whole file, at most kPictureFileLimit bytes. 0, 53 when it cannot be
// opened or is not a plain file, 7 when it is larger than the limit.
int16_t ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes) {
  // Opened without waiting, so that a named pipe is refused below instead of
  // blocking the program until some writer appears.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kShowFileMissing;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kShowFileMissing;
  }
  if (info.st_size > kPictureFileLimit) {
    close(fd);
    return kShowNoMemory;
  }
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);  // a file that shrank meanwhile is read as it is now
  close(fd);
  return 0;
}

// A reader's limit from a distance that may be negative or beyond 32 bits.
int32_t LimitOf(int64_t extent) {
  return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, INT32_MAX));
}

int Saturated(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Places are worked out in 64 bits: the caller's coordinates may lie anywhere
// in the int range, and a picture's offsets and sizes are added to them.
struct Rect {
  int64_t left, top, right, bottom;
};

// Writes the kept pixels of a decoded picture whose kept part has its top-left
// corner at x, y, only where `clip` allows, in the colours of the current
// palette. Only the part that shows is coloured (and dithered).
void PutPicture(const DecodedPicture& picture, int64_t x, int64_t y, const Rect& clip) {
  platform::GraphicsScreen& graphics = platform::CurrentDisplay().Graphics();
  Rect screen{0, 0, graphics.Width() - 1, graphics.Height() - 1};
  Rect area{std::max({clip.left, screen.left, x}), std::max({clip.top, screen.top, y}),
            std::min({clip.right, screen.right, x + picture.keptWidth - 1}),
            std::min({clip.bottom, screen.bottom, y + picture.keptHeight - 1})};
  if (area.left > area.right || area.top > area.bottom || !picture.HasPixels()) return;
  PictureRegion region{static_cast<int32_t>(area.left - x), static_cast<int32_t>(area.top - y),
                       static_cast<int32_t>(area.right - area.left + 1),
                       static_cast<int32_t>(area.bottom - area.top + 1)};
  std::vector<uint8_t> colours = PictureScreenColours(picture, graphics.CurrentPalette(), region);
  if (colours.empty()) return;
  std::span<uint8_t> frame = graphics.MutableFramebuffer();
  const int width = graphics.Width();
  for (int32_t row = 0; row < region.height; ++row) {
    for (int32_t column = 0; column < region.width; ++column) {
      if (!picture.IsOpaque(region.left + column, region.top + row)) continue;
      frame[static_cast<size_t>(area.top + row) * width + static_cast<size_t>(area.left + column)] =
          colours[static_cast<size_t>(row) * region.width + column];
    }
  }
}

// Windows icons put their dark grey at 7 and light grey at 8 in some tables;
// this palette has light grey at 7. The two are exchanged for icons whose
// table is in that order, so that each grey shows as itself; icons with the
// usual table (light grey at 7) keep their numbers.
bool ExchangesGreys(const DecodedPicture& icon) {
  auto brightness = [](PictureRgb c) { return c.red + c.green + c.blue; };
  return brightness(icon.palette[7]) < brightness(icon.palette[8]);
}

int16_t ShowWindowsIcon(std::span<const uint8_t> bytes, int x, int y) {
  WindowsIcon icon = DecodeWindowsIcon(bytes);
  if (icon.status != kIconOk) return icon.status;
  const DecodedPicture& picture = icon.picture;
  if (static_cast<int64_t>(picture.indices.size()) * 2 > services::MemFreeConventional()) {
    return kShowNoMemory;
  }
  bool exchange = ExchangesGreys(picture);
  PointerHiddenWhileDrawing pointer;
  platform::GraphicsScreen& graphics = platform::CurrentDisplay().Graphics();
  for (int row = 0; row < picture.height; ++row) {
    int64_t sy = int64_t{y} + row;
    if (sy < 0 || sy >= graphics.Height()) continue;
    for (int column = 0; column < picture.width; ++column) {
      int64_t sx = int64_t{x} + column;
      if (sx < 0 || sx >= graphics.Width()) continue;
      size_t at = static_cast<size_t>(row) * picture.width + column;
      // Opaque pixels are first cleared; coloured pixels are then drawn,
      // opaque or not; transparent black pixels leave the screen alone.
      if (icon.transparent[at] == 0)
        graphics.SetPixel(static_cast<int>(sx), static_cast<int>(sy), 0);
      uint8_t value = picture.indices[at];
      if (value == 0) continue;
      if (exchange && (value == 7 || value == 8)) value = value == 7 ? 8 : 7;
      graphics.SetPixel(static_cast<int>(sx), static_cast<int>(sy), value);
    }
  }
  Screen().icon_info = {static_cast<int16_t>(icon.entryWidth),
                        static_cast<int16_t>(icon.entryHeight), 1};
  return kIconOk;
}

int16_t ShowOwnIcon(std::span<const uint8_t> bytes, int x, int y, int16_t action) {
  // The version is checked before the rest of the file.
  OwnIcon icon = DecodeOwnIcon(bytes);
  if (icon.status != kIconOk) return icon.status;
  if (static_cast<int64_t>(icon.image.size()) > services::MemFreeConventional()) {
    return kShowNoMemory;
  }
  ScreenPut(x, y, icon.image, action);
  Screen().icon_info = {static_cast<int16_t>(icon.width), static_cast<int16_t>(icon.height),
                        static_cast<int16_t>(icon.kind)};
  return kIconOk;
}

// PCX pictures go to whole bytes of the screen: the picture's left edge is
// the start of a text column. Rows from `top`, at most to the clip's bottom.
// kept tells whether the reader kept any pixels to draw.
int16_t ShowPcx(std::span<const uint8_t> bytes, int64_t left, int64_t top, const Rect& clip,
                bool& kept) {
  PictureLimits limits{LimitOf(clip.right - left + 1), LimitOf(clip.bottom - top + 1)};
  DecodedPicture picture = DecodePcx(bytes, limits);
  kept = false;
  if (picture.status != kPictureOk && picture.status != kPictureDamagedData) {
    return kShowBadPcxHeader;
  }
  kept = picture.HasPixels();
  PutPicture(picture, left, top, clip);
  return picture.status;
}

bool SixteenColourMode() {
  return Screen().screen_info.ScreenMode == kScreenMode640x480 ||
         Screen().screen_info.ScreenMode == kScreenMode640x350;
}

int16_t ShowGifOrBmp(std::span<const uint8_t> bytes, bool gif, int x1, int y1, Rect box) {
  int32_t size = kPictureWorkAreaBytes;
  int16_t kind = services::kMemoryConventional;
  int16_t block = services::MemAlloc(size, kind);
  if (block == 0) return kShowNoMemory;
  int16_t status = kPictureOk;
  // The reader's screen ends one short of the last column and row.
  Rect screen{0, 0, Screen().screen_info.ScreenMaxX - 1, Screen().screen_info.ScreenMaxY - 1};
  if (!SixteenColourMode()) {
    status = kPictureBadMode;
  } else if (box.right < screen.left || box.left > screen.right || box.bottom < screen.top ||
             box.top > screen.bottom) {
    status = kPictureBoxOffScreen;
  } else {
    Rect clip{std::max(box.left, screen.left), std::max(box.top, screen.top),
              std::min(box.right, screen.right), std::min(box.bottom, screen.bottom)};
    PictureLimits limits{LimitOf(clip.right - x1 + 1), LimitOf(clip.bottom - y1 + 1)};
    DecodedPicture picture = gif ? DecodeGif(bytes, limits) : DecodeBmp(bytes, limits);
    status = picture.status;
    if (status == kPictureOk || status == kPictureDamagedData) {
      PutPicture(picture, int64_t{x1} + picture.offsetX, int64_t{y1} + picture.offsetY, clip);
    }
  }
  services::MemFree(block);
  return status;
}

}  // namespace

std::string PictureFilePath(const std::string& name) {
  if (name.empty()) return {};
  std::string found = platform::host::HostFindCaseBlind(name);
  if (!found.empty() &&
      platform::host::HostEntryKindOf(found) == platform::host::HostEntryKind::kFile)
    return found;
  size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (const char* own : kSystemFileNames) {
    if (SameNameNoCase(base, own)) return FindDataFile(base);
  }
  return {};
}

int16_t IconShow(const std::string& file, int x, int y, int16_t& action) {
  int16_t putAction = action >= 0 && action <= 4 ? action : 0;
  action = 0;
  std::string name = Trimmed(file);
  if (name.empty()) return kIconOk;
  std::string path = PictureFilePath(name);
  if (path.empty()) return kShowFileMissing;
  std::vector<uint8_t> bytes;
  if (int16_t status = ReadPictureFile(path, bytes); status != 0) return status;
  if (IsOwnIcon(bytes)) return ShowOwnIcon(bytes, x, y, putAction);
  if (IsWindowsIcon(bytes)) return ShowWindowsIcon(bytes, x, y);
  return kShowNotAnIcon;
}

void IconLastSize(int16_t& width, int16_t& height, int16_t& kind) {
  width = Screen().icon_info.width;
  height = Screen().icon_info.height;
  kind = Screen().icon_info.kind;
}

int16_t PictureShow(const std::string& file, int x1, int y1, int x2, int y2, int16_t frame,
                    int32_t colour) {
  std::string path = PictureFilePath(Trimmed(file));
  if (path.empty()) return kShowFileMissing;
  PointerHiddenWhileDrawing pointer;
  std::vector<uint8_t> bytes;
  if (int16_t status = ReadPictureFile(path, bytes); status != 0) return status;

  // The text column nearest to x1, halves to the even one.
  auto column = static_cast<int64_t>(std::nearbyint(x1 / 8.0 + 1.0));
  if (frame == -1) {
    int outline = colour == -1 ? Screen().colour_scheme.Outlinecolr : colour;
    // Corners beyond the int range become its ends, which DrawBox refuses.
    DrawBox(Saturated(column * 8 - 9), Saturated(int64_t{y1} - 1), Saturated(int64_t{x2} + 1),
            Saturated(int64_t{y2} + 1), outline, 0);
  }
  Rect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};

  if (IsOwnIcon(bytes) || IsWindowsIcon(bytes)) {
    int16_t pset = 0;
    return IconShow(path, x1, y1, pset);
  }
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "GIF", 3) == 0) {
    return ShowGifOrBmp(bytes, true, x1, y1, box);
  }
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    return ShowGifOrBmp(bytes, false, x1, y1, box);
  }
  int64_t left = (column - 1) * 8;
  bool kept = false;
  return ShowPcx(bytes, left, box.top, Rect{left, box.top, box.right, box.bottom}, kept);
}

int16_t DeskTopShow(const std::string& file) {
  platform::GraphicsScreen& graphics = platform::CurrentDisplay().Graphics();
  std::string name = Trimmed(file);
  std::string path = name.empty() ? std::string() : platform::host::HostFindCaseBlind(name);
  int16_t status = name.empty() ? 0 : kShowFileMissing;
  if (!path.empty()) {
    std::vector<uint8_t> bytes;
    status = ReadPictureFile(path, bytes);
    if (status == 0) {
      PointerHiddenWhileDrawing pointer;
      Rect screen{0, 0, graphics.Width() - 1, std::min(graphics.Height(), 480) - 1};
      bool kept = false;
      status = ShowPcx(bytes, 0, 0, screen, kept);
      // A damaged picture shows what it kept; one refused whole shows the colour.
      if (status == kPictureOk || (status == kPictureDamagedData && kept)) return status;
    }
  }
  if (Screen().colour_scheme.DeskTopcolr != -1) {
    PointerHiddenWhileDrawing pointer;
    graphics.FilledBox(0, 0, Screen().screen_info.ScreenMaxX, Screen().screen_info.ScreenMaxY,
                       Screen().colour_scheme.DeskTopcolr);
  }
  return status;
}

}  // namespace cardora::ui::screen

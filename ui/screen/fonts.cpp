/*
 * Keeps the selected font as a few values in Screen(): FontSelect turns a number into metrics and
 * a glyph source, and CurrentFont turns that source into a table when asked. FontFileLoad replaces
 * the file's bytes only after a complete read, then runs FontSelect again with the remembered
 * number.
 */
#include "ui/screen/fonts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "platform/host/host_files.h"
#include "ui/screen/data_directory.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::screen {
namespace {

struct Metrics {
  int16_t font_no;
  int16_t char_height;
  int16_t underline_row;
};

constexpr Metrics kFont0{0, 16, 13};
constexpr Metrics k8x14{1, 14, 12};
constexpr Metrics k8x8{4, 8, 8};

// Font `font_no` with its metrics: the built-in glyphs of its height, or the
// font file's table at `file_offset`.
void Apply(int16_t font_no, const Metrics& metrics,
           std::optional<std::size_t> file_offset = std::nullopt) {
  ScreenState& screen = Screen();
  screen.screen_info.FontNo = font_no;
  screen.screen_info.CharHeight = metrics.char_height;
  screen.screen_info.UnderlineRow = metrics.underline_row;
  screen.screen_info.CharWidth = 8;
  // Font 5's table starts at offset 0, so this flag, not the offset, tells a file font from a
  // built-in one.
  screen.fonts.from_file = file_offset.has_value();
  screen.fonts.file_offset = file_offset.value_or(0);
  screen.fonts.height = metrics.char_height;
}

// Reads exactly kFontFileSize bytes from a regular file that is that long.
bool ReadFontFile(const std::string& path, std::array<uint8_t, kFontFileSize>& into) {
  // O_NONBLOCK keeps the open from waiting for a writer if the path names a FIFO; the check for a
  // regular file then turns it down.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool good = false;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size == static_cast<off_t>(kFontFileSize)) {
    std::size_t done = 0;
    // A read may return fewer bytes than asked or be interrupted by a signal, so it is repeated
    // until the buffer is full, the file ends or an error comes.
    while (done < into.size()) {
      const ssize_t got = read(fd, into.data() + done, into.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // The file must end where it said it would.
    uint8_t extra = 0;
    good = done == into.size() && read(fd, &extra, 1) == 0;
  }
  close(fd);
  return good;
}

}  // namespace

int16_t FontSelect(int16_t n) {
  FontMemory& fonts = Screen().fonts;
  // The number is kept even when a fall-back is used: font 5 without a file reports FontNo 4, yet
  // a later load still selects 5.
  fonts.requested = n;
  const bool file = fonts.file_loaded;
  switch (n) {
    case 1:
      Apply(1, k8x14);
      break;
    case 2:
    case 3:
      if (file) {
        Apply(n, k8x14, n == 2 ? kFontFileFirst8x14 : kFontFileSecond8x14);
      } else {
        Apply(1, k8x14);
      }
      break;
    case 4:
      Apply(4, k8x8);
      break;
    case 5:
    case 6:
      if (file) {
        Apply(n, k8x8, n == 5 ? kFontFileFirst8x8 : kFontFileSecond8x8);
      } else {
        Apply(4, k8x8);
      }
      break;
    default:
      if (Screen().screen_info.ScreenMode == kScreenMode640x350) {
        Apply(0, k8x14);
      } else {
        Apply(0, kFont0);
      }
      break;
  }
  return 0;
}

int16_t FontFileLoad(const std::string& directory) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kFontFileName;
  std::string found = platform::host::HostFindCaseBlind(path);
  // Only a missing name leads to the data directory. A file that is found but then turned down
  // ends the load.
  if (found.empty()) found = FindDataFile(kFontFileName);
  if (found.empty()) return kFontFileNotLoaded;

  // Read into a scratch copy so that a bad file leaves the fonts untouched.
  std::array<uint8_t, kFontFileSize> scratch{};
  if (!ReadFontFile(found, scratch)) return kFontFileNotLoaded;
  FontMemory& fonts = Screen().fonts;
  fonts.file = scratch;
  fonts.file_loaded = true;
  FontSelect(fonts.requested);
  return kFontFileLoaded;
}

bool FontFileIsLoaded() {
  return Screen().fonts.file_loaded;
}

platform::FontTable CurrentFont() {
  const FontMemory& fonts = Screen().fonts;
  // The table points into Screen().fonts.file, so a later load changes the glyphs behind it.
  if (fonts.from_file)
    return platform::FontTable{fonts.file.data() + fonts.file_offset, fonts.height};
  switch (fonts.height) {
    case 8:
      return platform::BuiltinFont8x8();
    case 14:
      return platform::BuiltinFont8x14();
    default:
      return platform::BuiltinFont8x16();
  }
}

}  // namespace cardora::ui::screen

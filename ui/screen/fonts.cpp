#include "ui/screen/fonts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/host/host_files.h"
#include "ui/screen/data_directory.h"
#include "ui/screen/toolkit_records.h"

namespace cardora::ui::screen {
namespace {

struct FontMemory {
  std::array<uint8_t, kFontFileSize> file{};
  bool file_loaded = false;
  platform::FontTable current = platform::BuiltinFont8x16();
  int16_t requested = 0;  // the number last asked of FontSelect
};

FontMemory& Fonts() {
  static FontMemory fonts;
  return fonts;
}

struct Metrics {
  int16_t font_no;
  int16_t char_height;
  int16_t underline_row;
};

constexpr Metrics kFont0{0, 16, 13};
constexpr Metrics k8x14{1, 14, 12};
constexpr Metrics k8x8{4, 8, 8};

void Apply(int16_t font_no, const Metrics& metrics, platform::FontTable table) {
  screen_info.FontNo = font_no;
  screen_info.CharHeight = metrics.char_height;
  screen_info.UnderlineRow = metrics.underline_row;
  screen_info.CharWidth = 8;
  Fonts().current = table;
}

platform::FontTable FileTable(std::size_t offset, int height) {
  return platform::FontTable{Fonts().file.data() + offset, height};
}

// Reads exactly kFontFileSize bytes from a regular file that is that long.
bool ReadFontFile(const std::string& path, std::array<uint8_t, kFontFileSize>& into) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool good = false;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size == static_cast<off_t>(kFontFileSize)) {
    std::size_t done = 0;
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
  FontMemory& fonts = Fonts();
  fonts.requested = n;
  const bool file = fonts.file_loaded;
  switch (n) {
    case 1:
      Apply(1, k8x14, platform::BuiltinFont8x14());
      break;
    case 2:
    case 3:
      if (file) {
        Apply(n, k8x14, FileTable(n == 2 ? kFontFileFirst8x14 : kFontFileSecond8x14, 14));
      } else {
        Apply(1, k8x14, platform::BuiltinFont8x14());
      }
      break;
    case 4:
      Apply(4, k8x8, platform::BuiltinFont8x8());
      break;
    case 5:
    case 6:
      if (file) {
        Apply(n, k8x8, FileTable(n == 5 ? kFontFileFirst8x8 : kFontFileSecond8x8, 8));
      } else {
        Apply(4, k8x8, platform::BuiltinFont8x8());
      }
      break;
    default:
      if (screen_info.ScreenMode == kScreenMode640x350) {
        Apply(0, k8x14, platform::BuiltinFont8x14());
      } else {
        Apply(0, kFont0, platform::BuiltinFont8x16());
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
  if (found.empty()) found = FindDataFile(kFontFileName);
  if (found.empty()) return kFontFileNotLoaded;

  // Read into a scratch copy so that a bad file leaves the fonts untouched.
  std::array<uint8_t, kFontFileSize> scratch{};
  if (!ReadFontFile(found, scratch)) return kFontFileNotLoaded;
  FontMemory& fonts = Fonts();
  fonts.file = scratch;
  fonts.file_loaded = true;
  FontSelect(fonts.requested);
  return kFontFileLoaded;
}

bool FontFileIsLoaded() {
  return Fonts().file_loaded;
}

const platform::FontTable& CurrentFont() {
  return Fonts().current;
}

void ResetFonts() {
  Fonts().file_loaded = false;
  FontSelect(0);
}

}  // namespace cardora::ui::screen

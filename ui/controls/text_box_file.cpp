// TextBoxLoadFile: the text box's file mode (text_box.h).
#include "ui/controls/text_box.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host/ascii_text.h"
#include "platform/host/host_files.h"
#include "ui/controls/controls_state.h"

namespace cardora::ui::controls {

namespace {

// Header fields, as byte offsets from 0.
constexpr std::size_t kRecordLengthAt = 8;  // 16-bit
// Both numbers are stored low byte first. The length takes bytes 8 and 9, the count bytes 14 to
// 17.
constexpr std::size_t kRecordCountAt = 14;  // 32-bit

// Starts at the highest byte and shifts each lower one in behind it: 0C 00 gives 12. At most four
// bytes fit the result.
uint32_t LittleEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[i];
  return value;
}

}  // namespace

int16_t TextBoxLoadFile(TextLines& lines) {
  TextBoxParams& p = Controls().text_box_params;
  const std::string name(platform::host::TrimBlanksAndNuls(p.FileName));
  if (name.empty()) return kFileMissing;
  const std::string path = platform::host::HostFindCaseBlind(name);
  if (path.empty() || platform::host::HostEntryKindOf(path) != platform::host::HostEntryKind::kFile)
    return kFileMissing;
  std::ifstream file(path, std::ios::binary);
  if (!file) return kFileRefused;
  unsigned char header[kFileHeaderBytes] = {};
  if (!file.read(reinterpret_cast<char*>(header), kFileHeaderBytes)) return kFileShort;
  const int64_t length = LittleEndian(header + kRecordLengthAt, 2);
  // The count is read as a signed number, so one with the top bit set is negative and becomes 0.
  const int64_t count =
      std::max<int64_t>(0, static_cast<int32_t>(LittleEndian(header + kRecordCountAt, 4)));

  p.FileRecords = static_cast<int32_t>(count);
  // Brings FileFirst into 1 .. count: 40 in a file of 30 records becomes 30. With no records it
  // becomes 1 while last is 0, so the loop doesn't run and lines ends up empty.
  p.FileFirst = static_cast<int32_t>(
      std::clamp<int64_t>(std::min<int64_t>(p.FileFirst, count), 1, INT32_MAX));
  // last is inclusive, so FileBlock 9 from record 5 reads 5 .. 14, ten records. A negative
  // FileBlock counts as 0.
  const int64_t last = std::min<int64_t>(p.FileFirst + std::max<int16_t>(p.FileBlock, 0), count);
  file.seekg(0, std::ios::end);
  const int64_t size = static_cast<int64_t>(file.tellg());
  TextLines loaded;
  loaded.First = p.FileFirst;
  for (int64_t record = p.FileFirst; record <= last; ++record) {
    // A record the file does not hold completely is cut where the file ends.
    const int64_t start = kFileHeaderBytes + (record - 1) * length;
    // Limited by the file's real size, so a header that claims too much can't make the string
    // larger than what is there. A record that starts at or past the end gives an empty line.
    const int64_t there = std::clamp<int64_t>(size - start, 0, length);
    std::string text(static_cast<std::size_t>(there), ' ');
    if (there > 0) {
      // A read that failed before would make seekg fail too, so the stream's state is reset first.
      file.clear();
      file.seekg(start);
      file.read(text.data(), there);
      text.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    }
    loaded.Items.push_back(std::move(text));
  }
  // Reached only after a complete load. The early returns leave lines as the caller had it.
  lines = std::move(loaded);
  platform::CurrentDisplay().Keyboard().Flush();
  return kFileLoaded;
}

}  // namespace cardora::ui::controls

/*
 * Keeps rectangles of the screen on a stack, so that what is later drawn over them can be undone,
 * the last one saved coming back first. Save widens the rectangle to whole bytes, and PackPiece
 * splits its pixels into four bit planes, which go to conventional memory or, if that fails, to
 * files in a new private directory. Restore unpacks the top level and gives its storage back. The
 * stack belongs to the screen state, and each save needs its restore, even one that stored
 * nothing. RectCopyOffscreen and ScreenScroll move screen bytes without using the stack.
 */
#include "ui/screen/screen_save_area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "isam/services/memory_services.h"
#include "platform/display.h"
#include "platform/host/host_files.h"
#include "ui/screen/drawing.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::screen {
namespace {

using platform::CurrentDisplay;

constexpr int kPlanes = 4;
constexpr int kBytesPerRow = platform::kScreenWidth / 8;
constexpr int64_t kSmallestSavedPlane = 65;  // a plane of 64 bytes or less is not kept
constexpr int64_t kOnePieceLimit = 24000;    // larger planes are kept in two pieces
constexpr int64_t kMemoryReserve = 20000;    // conventional memory left to the program
constexpr int64_t kDiskReserve = 65536;      // room left on the file system of the files

// Positions and counts are 16-bit in the toolkit; anything beyond lies off
// every screen (and its pixel position would not fit an int).
bool InToolkitRange(std::initializer_list<int> values) {
  // The range is symmetrical, so -32768 is refused although it fits 16 bits.
  return std::all_of(values.begin(), values.end(),
                     [](int value) { return value >= -32767 && value <= 32767; });
}

// Nearest integer, halves to the even one.
int64_t RoundHalfEven(double value) {
  // 2.5 gives 2 and 3.5 gives 4. It works below zero too: -0.5 has floor -1, which is odd, and so
  // becomes 0.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  auto result = static_cast<int64_t>(floor);
  if (fraction > 0.5 || (fraction == 0.5 && (result % 2 != 0))) ++result;
  return result;
}

// --- moving pixels between the framebuffer and plane bytes ------------------

// The plane bytes of `rows` rows from `top` into four chunks of width x rows.
void PackPiece(const SaveAreaLevel& area, int top, int rows, std::array<uint8_t*, kPlanes> chunks) {
  const platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  const std::span<const uint8_t> frame = graphics.Framebuffer();
  for (int row = 0; row < rows; ++row) {
    const uint8_t* line =
        frame.data() + static_cast<std::size_t>(top + row) * platform::kScreenWidth;
    for (int byte = 0; byte < area.width_bytes; ++byte) {
      // Eight neighbouring pixels become one byte for each plane.
      const platform::PlaneBytes bits =
          platform::PlaneBytesOfPixels({line + (area.left_byte + byte) * 8, 8});
      for (int plane = 0; plane < kPlanes; ++plane) {
        // Rows follow each other without padding, width_bytes apart; UnpackPiece counts on the
        // same layout.
        chunks[plane][static_cast<std::size_t>(row) * area.width_bytes + byte] = bits[plane];
      }
    }
  }
}

void UnpackPiece(const SaveAreaLevel& area, int top, int rows,
                 std::array<const uint8_t*, kPlanes> chunks) {
  platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  // The screen may have changed its mode since the save: only the rows it
  // still has are put back, and nothing goes to the text screen.
  if (graphics.IsTextMode()) return;
  const std::span<uint8_t> frame = graphics.MutableFramebuffer();
  const int screen_rows = static_cast<int>(frame.size() / platform::kScreenWidth);
  // If the piece starts below the last row left, the count turns negative and the loop does not
  // run.
  rows = std::min(rows, screen_rows - top);
  for (int row = 0; row < rows; ++row) {
    uint8_t* line = frame.data() + static_cast<std::size_t>(top + row) * platform::kScreenWidth;
    for (int byte = 0; byte < area.width_bytes; ++byte) {
      const std::size_t at = static_cast<std::size_t>(row) * area.width_bytes + byte;
      platform::PixelsOfPlaneBytes({chunks[0][at], chunks[1][at], chunks[2][at], chunks[3][at]},
                                   {line + (area.left_byte + byte) * 8, 8});
    }
  }
}

// A band of full-width rows within a saved area, stored as four chunks, one per plane.
struct Piece {
  int top;
  int rows;
};

// Saving and restoring both walk the pieces in this order and count chunks as they go; that order
// alone tells which piece and plane a chunk belongs to.
std::vector<Piece> PiecesOf(const SaveAreaLevel& area) {
  std::vector<Piece> pieces{{area.top, area.rows_per_piece}};
  if (area.pieces == 2) pieces.push_back({area.second_top, area.second_rows});
  return pieces;
}

// The bytes one plane of the piece really fills, which can be fewer than chunk_length.
std::size_t PieceBytes(const SaveAreaLevel& area, const Piece& piece) {
  return static_cast<std::size_t>(area.width_bytes) * static_cast<std::size_t>(piece.rows);
}

// --- conventional memory ----------------------------------------------------

void FreeBlocks(std::vector<int16_t>& blocks) {
  for (const int16_t block : blocks)
    services::MemFree(block);
  // Emptied so that a second call frees nothing twice.
  blocks.clear();
}

bool SaveToMemory(SaveAreaLevel& area, int64_t plane_size) {
  const int64_t free = services::MemFreeConventional();
  // Four planes must fit beside the reserve: a plane size of 1000 needs at least 24000 bytes free.
  if (free - kMemoryReserve < kPlanes * plane_size) return false;
  std::vector<int16_t> blocks;
  const int chunks = kPlanes * area.pieces;
  for (int chunk = 0; chunk < chunks; ++chunk) {
    int32_t size = area.chunk_length;
    int16_t kind = services::kMemoryConventional;
    const int16_t block = services::MemAlloc(size, kind);
    // A block smaller than asked counts as a failure. Everything allocated so far is then freed
    // and `area` is still unchanged, so the caller can go on to files.
    if (block == 0 || services::MemSize(block) < area.chunk_length) {
      if (block != 0) services::MemFree(block);
      FreeBlocks(blocks);
      return false;
    }
    blocks.push_back(block);
  }
  int chunk = 0;
  for (const Piece& piece : PiecesOf(area)) {
    std::array<uint8_t*, kPlanes> planes{};
    for (int plane = 0; plane < kPlanes; ++plane) {
      planes[plane] = services::MemAddress(blocks[chunk++]);
    }
    PackPiece(area, piece.top, piece.rows, planes);
  }
  area.store = SaveAreaStore::kConventional;
  area.blocks = blocks;
  // The text form of the storage: a space, the low and high byte of the chunk length, then the
  // block numbers with spaces between. A length of 1000 (0x03E8) gives the bytes E8 and 03.
  area.storage.assign(1, ' ');
  area.storage += static_cast<char>(area.chunk_length & 0xFF);
  area.storage += static_cast<char>((area.chunk_length >> 8) & 0xFF);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) area.storage += ' ';
    area.storage += std::to_string(blocks[i]);
  }
  return true;
}

bool RestoreFromMemory(const SaveAreaLevel& area) {
  int chunk = 0;
  for (const Piece& piece : PiecesOf(area)) {
    std::array<const uint8_t*, kPlanes> planes{};
    bool complete = true;
    for (int plane = 0; plane < kPlanes; ++plane) {
      // The count goes on even after a bad block, so the second piece still finds its own four.
      const int16_t block = area.blocks[chunk++];
      planes[plane] = services::MemAddress(block);
      if (planes[plane] == nullptr ||
          static_cast<std::size_t>(services::MemSize(block)) < PieceBytes(area, piece)) {
        complete = false;
      }
    }
    // One missing or shortened block leaves the whole piece as it is on the screen, since three
    // planes would give wrong colours.
    if (complete) UnpackPiece(area, piece.top, piece.rows, planes);
  }
  return true;
}

// --- files --------------------------------------------------------------------

std::string ChunkFileName(const std::string& directory, int level, int chunk) {
  // Chunks are numbered from 1 here: level 1, chunk 3 is "~S1-3.SCR".
  return directory + "~S" + std::to_string(level) + "-" + std::to_string(chunk) + ".SCR";
}

// Goes on after a partial write or an interrupting signal, until all bytes are written.
bool WriteAll(int fd, const uint8_t* data, std::size_t count) {
  while (count > 0) {
    const ssize_t done = write(fd, data, count);
    if (done < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure; retrying it could loop without end.
    if (done <= 0) return false;
    data += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

// Reads exactly `count` bytes from a regular file of that length.
bool ReadExactly(const std::string& path, uint8_t* data, std::size_t count) {
  // A symbolic link in the file's place is refused, and O_NONBLOCK keeps the open from waiting on
  // a pipe; the check below then rejects anything but a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool good =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(count);
  std::size_t done = 0;
  while (good && done < count) {
    const ssize_t got = read(fd, data + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    // 0 means that the file ended early, having shrunk after its length was checked.
    if (got <= 0)
      good = false;
    else
      done += static_cast<std::size_t>(got);
  }
  close(fd);
  return good;
}

// Deletes the chunk files of a level and its private directory.
void RemoveChunkFiles(const std::string& directory, int level, int chunks) {
  // With an empty directory the names would refer to files in the current directory.
  if (directory.empty()) return;
  for (int chunk = 1; chunk <= chunks; ++chunk) {
    unlink(ChunkFileName(directory, level, chunk).c_str());
  }
  // Succeeds only on an empty directory, so files that are not chunks of this level stay, and the
  // directory with them.
  rmdir(directory.c_str());
}

// The directories the files may go to, in order of preference, each ending in "/".
std::vector<std::string> FileDirectories() {
  std::vector<std::string> directories;
  for (const char* name : {"RAMDISK", "TEMP", "TMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') directories.emplace_back(value);
  }
  std::string current(4096, '\0');
  if (getcwd(current.data(), current.size()) != nullptr) {
    // Cuts the buffer at the terminating zero; otherwise the "/" would be added after 4096
    // characters.
    current.resize(std::strlen(current.c_str()));
    directories.push_back(current);
  }
  for (std::string& directory : directories) {
    // No entry is empty here, as empty variables were passed over, so back() is allowed.
    if (directory.back() != '/') directory += '/';
  }
  return directories;
}

// Writes the chunks of `area` as files in a new private directory inside
// `parent`; false (with nothing left behind) when that fails.
bool SaveToFilesIn(SaveAreaLevel& area, int level, const std::string& parent) {
  std::string pattern = parent + "cardora-save-XXXXXX";
  // Replaces the X characters in `pattern` with a unique name and creates that directory for this
  // user alone.
  if (mkdtemp(pattern.data()) == nullptr) return false;
  const std::string directory = pattern + "/";
  std::vector<uint8_t> buffer;
  int chunk = 0;
  for (const Piece& piece : PiecesOf(area)) {
    const std::size_t bytes = PieceBytes(area, piece);
    buffer.assign(bytes * kPlanes, 0);
    std::array<uint8_t*, kPlanes> planes{};
    for (int plane = 0; plane < kPlanes; ++plane)
      planes[plane] = buffer.data() + plane * bytes;
    PackPiece(area, piece.top, piece.rows, planes);
    for (int plane = 0; plane < kPlanes; ++plane) {
      ++chunk;
      const std::string name = ChunkFileName(directory, level, chunk);
      // O_EXCL makes the open fail if the name already exists, so no present file is overwritten.
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      bool written = fd >= 0 && WriteAll(fd, planes[plane], bytes);
      // Some file systems report a failed write only when the file is closed.
      if (fd >= 0 && close(fd) != 0) written = false;
      if (!written) {
        // `chunk` already counts the file that failed, so a half-written one is deleted too.
        RemoveChunkFiles(directory, level, chunk);
        return false;
      }
    }
  }
  area.store = SaveAreaStore::kFiles;
  area.directory = directory;
  area.storage = directory;
  return true;
}

bool SaveToFiles(SaveAreaLevel& area, int level, int64_t plane_size) {
  for (const std::string& directory : FileDirectories()) {
    if (platform::host::HostEntryKindOf(directory) != platform::host::HostEntryKind::kDirectory)
      continue;
    int64_t free = 0;
    if (platform::host::HostFreeSpace(directory, free) != 0) continue;
    // A plane size of 1000 needs 4000 + 65536 = 69536 bytes free.
    if (free < kPlanes * plane_size + kDiskReserve) continue;
    // On failure the next directory is tried; `area` is filled in only after the last chunk has
    // been written.
    if (SaveToFilesIn(area, level, directory)) return true;
  }
  return false;
}

void RestoreFromFiles(const SaveAreaLevel& area, int level) {
  std::vector<uint8_t> buffer;
  int chunk = 0;
  for (const Piece& piece : PiecesOf(area)) {
    const std::size_t bytes = PieceBytes(area, piece);
    buffer.assign(bytes * kPlanes, 0);
    std::array<const uint8_t*, kPlanes> planes{};
    bool complete = true;
    for (int plane = 0; plane < kPlanes; ++plane) {
      uint8_t* into = buffer.data() + plane * bytes;
      planes[plane] = into;
      // The number advances whether or not the read succeeds, so the second piece starts at chunk
      // 5 in either case.
      if (!ReadExactly(ChunkFileName(area.directory, level, ++chunk), into, bytes)) {
        complete = false;
      }
    }
    // A chunk that went missing or changed its length leaves that piece alone.
    if (complete) UnpackPiece(area, piece.top, piece.rows, planes);
  }
}

// Gives the level's storage back.
void FreeStore(SaveAreaLevel& area, int level) {
  if (area.store == SaveAreaStore::kConventional) FreeBlocks(area.blocks);
  if (area.store == SaveAreaStore::kFiles) {
    RemoveChunkFiles(area.directory, level, area.pieces * kPlanes);
  }
  // Cleared last, because the directory and the number of pieces are needed for deleting the
  // files. A level already empty passes through unchanged.
  area = SaveAreaLevel{};
}

// --- the two modes ---------------------------------------------------------------

int16_t Save(int left, int top, int right, int bottom, int16_t max_levels) {
  SaveAreaStack& stack = Screen().save_areas;
  // A limit of 0 or less refuses every save; a large one is cut to the levels the array holds.
  const int limit = std::clamp<int>(max_levels, 0, kMaxSaveLevels);
  if (stack.level >= limit) {
    // Counted so that the restore paired with this refused save does not take off an older level.
    ++stack.overflow;
    return kSaveAreaStackFull;
  }
  // The level is taken before the checks below, so an area too small or without room still
  // occupies one, with an empty entry, and needs its restore. Levels count from 1.
  const int level = ++stack.level;
  SaveAreaLevel& area = stack.levels[level];
  area = SaveAreaLevel{};

  // Whole bytes with a margin byte on each side.
  const int64_t first = std::max<int64_t>(0, RoundHalfEven(left / 8.0 - 1.0));
  // `last` is the byte after the area: left 80 and right 160 give 9 and 21, so 12 bytes, 9 to 20.
  const int64_t last = RoundHalfEven(right / 8.0 + 1.0);
  const int64_t width = std::min<int64_t>({last - first, kBytesPerRow, kBytesPerRow - first});
  // Rows down to two below the area, an even count where the screen allows.
  const platform::GraphicsScreen& graphics = CurrentDisplay().Graphics();
  const int height = graphics.Height();
  if (graphics.IsTextMode() ||
      graphics.Framebuffer().size() < static_cast<std::size_t>(height) * platform::kScreenWidth) {
    return kSaveAreaTooSmall;
  }
  const int64_t first_row = std::max(top, 0);
  // Added in 64 bits, so a `bottom` near the largest int does not overflow.
  const int64_t last_row = std::min<int64_t>(static_cast<int64_t>(bottom) + 2, height - 1);
  int64_t rows = last_row - first_row + 1;
  if (rows % 2 != 0) ++rows;
  // Rounding up may have gone one row past the screen; then the count stays odd.
  rows = std::min<int64_t>(rows, height - first_row);
  if (width <= 0 || rows <= 0) return kSaveAreaTooSmall;

  int64_t plane_size = width * rows;
  const int64_t eighths = RoundHalfEven(plane_size / 8.0) * 8;
  // Applies only when rounding to a multiple of 8 went down: 98 gives 96 and grows by the
  // character height, while 126 gives 128 and stays 126.
  if (eighths < plane_size) plane_size = eighths + Screen().screen_info.CharHeight;
  if (plane_size < kSmallestSavedPlane) return kSaveAreaTooSmall;

  area.left_byte = static_cast<int>(first);
  area.top = static_cast<int>(first_row);
  area.width_bytes = static_cast<int>(width);
  area.pieces = plane_size <= kOnePieceLimit ? 1 : 2;
  // 80 bytes by 400 rows make 32000, above the limit, so there are two pieces of 200 rows. An odd
  // row goes to the first piece.
  area.rows_per_piece = static_cast<int>(area.pieces == 1 ? rows : (rows + 1) / 2);
  area.second_rows = static_cast<int>(rows - area.rows_per_piece);
  area.second_top = area.top + area.rows_per_piece;
  int64_t chunk_length = (plane_size + area.pieces - 1) / area.pieces;
  if (chunk_length % 2 != 0) ++chunk_length;
  // With 401 rows of 80 bytes half the plane is 16040, but the first piece of 201 rows needs
  // 16080.
  chunk_length = std::max<int64_t>(chunk_length, width * area.rows_per_piece);
  area.chunk_length = static_cast<int32_t>(chunk_length);

  PointerHiddenWhileDrawing pointer;
  // Files are tried only when memory has refused.
  if (SaveToMemory(area, plane_size) || SaveToFiles(area, level, plane_size)) {
    return kSaveAreaDone;
  }
  // Drops the measurements, but stack.level stays raised for the restore to come.
  area = SaveAreaLevel{};
  return kSaveAreaNoRoom;
}

int16_t Restore() {
  SaveAreaStack& stack = Screen().save_areas;
  // Refused saves were the latest, so their restores come first and leave the screen alone.
  if (stack.overflow > 0) {
    --stack.overflow;
    return kSaveAreaStackFull;
  }
  if (stack.level == 0) return kSaveAreaNothingSaved;
  const int level = stack.level;
  SaveAreaLevel& area = stack.levels[level];
  // A level that stored nothing is taken off without drawing.
  if (area.pieces > 0 && area.store != SaveAreaStore::kNone) {
    PointerHiddenWhileDrawing pointer;
    if (area.store == SaveAreaStore::kConventional) RestoreFromMemory(area);
    if (area.store == SaveAreaStore::kFiles) RestoreFromFiles(area, level);
  }
  // Storage is freed even if a piece could not be put back, so such an area cannot be restored
  // again.
  FreeStore(area, level);
  stack.level = static_cast<int16_t>(level - 1);
  return kSaveAreaDone;
}

}  // namespace

// The return value is 0 whatever happens; the outcome is read with LastSaveAreaCode. Another mode
// changes nothing, not even that code, and maxLevels matters only for saving.
int16_t ScreenSaveArea(int left, int top, int right, int bottom, int16_t maxLevels, int16_t mode) {
  SaveAreaStack& stack = Screen().save_areas;
  if (mode == kSaveAreaSave) {
    stack.last_code = Save(left, top, right, bottom, maxLevels);
  } else if (mode == kSaveAreaRestore) {
    stack.last_code = Restore();
  }
  return 0;
}

// Includes levels whose save stored nothing, but not the saves refused because the stack was full.
int16_t SaveLevel() {
  return Screen().save_areas.level;
}

const SaveAreaLevel& SaveAreaEntry(int level) {
  // An outside level gives the nearest entry; entry 0 is not used by any save.
  return Screen().save_areas.levels[static_cast<std::size_t>(std::clamp(level, 0, kMaxSaveLevels))];
}

int16_t LastSaveAreaCode() {
  return Screen().save_areas.last_code;
}

void ReleaseSaveAreaStorage(SaveAreaStack& stack) {
  // Goes through every level, not just those in use. The level and overflow counts stay as they
  // are.
  for (int level = 1; level <= kMaxSaveLevels; ++level)
    FreeStore(stack.levels[level], level);
}

// Deletes the files but leaves the entries and any memory blocks as they are, so the stack still
// names files that are gone.
void RemoveSaveAreaFiles(const SaveAreaStack& stack) {
  for (int level = 1; level <= kMaxSaveLevels; ++level) {
    const SaveAreaLevel& area = stack.levels[level];
    if (area.store == SaveAreaStore::kFiles) {
      RemoveChunkFiles(area.directory, level, area.pieces * kPlanes);
    }
  }
}

int16_t RectCopyOffscreen(int leftByte, int top, int widthBytes, int rows, int32_t store,
                          int16_t direction) {
  // A negative position has to be stopped here, as the conversion to size_t would make it
  // enormous.
  if (store < 0 || widthBytes <= 0 || rows <= 0) return 0;
  if (!InToolkitRange({leftByte, top, widthBytes, rows})) return 0;
  PointerHiddenWhileDrawing pointer;
  platform::SpareMemory& spare = CurrentDisplay().Spare();
  // Direction 0 copies from the screen to the spare memory, any other value copies back.
  if (direction == 0) {
    spare.FromScreen(leftByte, top, widthBytes, rows, static_cast<std::size_t>(store));
  } else {
    spare.ToScreen(leftByte, top, widthBytes, rows, static_cast<std::size_t>(store));
  }
  return 0;
}

int16_t ScreenScroll(int leftByte, int top, int widthBytes, int rows, int dx, int dy) {
  if (widthBytes <= 0 || rows <= 0) return 0;
  // The distances are checked along with the rectangle, because they too enter the position
  // computed for the move.
  if (!InToolkitRange({leftByte, top, widthBytes, rows, dx, dy})) return 0;
  PointerHiddenWhileDrawing pointer;
  CurrentDisplay().Graphics().MoveBytes(leftByte, top, widthBytes, rows, dx, dy);
  return 0;
}

}  // namespace cardora::ui::screen

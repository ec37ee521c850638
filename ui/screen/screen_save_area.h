// Screen save areas: the screen under each open window is kept on a stack of
// at most 8 levels and put back, pixel for pixel, when the window closes.
//
// A level covers whole bytes of 8 pixels with a byte of margin on each side
// and two more rows below the area. Its pixels are kept as chunks, one per
// colour plane (4) for each of its one or two pieces (upper and lower half
// when a plane would exceed 24000 bytes). The chunks go to conventional memory
// (the engine services' memory blocks) when the free memory less 20000 bytes
// holds them, else to files "~S<level>-<n>.SCR" in a private directory made
// inside the first of $RAMDISK, $TEMP, $TMP and the current directory whose
// file system has room. Extended and expanded memory do not exist here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cardora::ui::screen {

inline constexpr int16_t kSaveAreaSave = 0;
inline constexpr int16_t kSaveAreaRestore = -1;
inline constexpr int kMaxSaveLevels = 8;

// Why the last call saved or restored nothing (never reported to callers).
inline constexpr int16_t kSaveAreaDone = 0;
inline constexpr int16_t kSaveAreaTooSmall = 7;       // plane of 64 bytes or less
inline constexpr int16_t kSaveAreaNothingSaved = 53;  // restore with no level
inline constexpr int16_t kSaveAreaNoRoom = 61;        // no store had room
inline constexpr int16_t kSaveAreaStackFull = 67;

enum class SaveAreaStore : uint8_t { kNone, kConventional, kFiles };

// One level of the stack.
struct SaveAreaLevel {
  int left_byte = 0;   // left edge in bytes of 8 pixels
  int top = 0;         // first row
  int second_top = 0;  // first row of the second piece
  int width_bytes = 0;
  int rows_per_piece = 0;  // rows of the first piece
  int second_rows = 0;     // rows of the second piece (0 with one piece)
  int pieces = 0;          // 1 or 2; 0 when the save did not take place
  int32_t chunk_length = 0;
  // Where the chunks are: " " + the 2-byte chunk length + the memory block
  // numbers, or the directory of the chunk files; empty when nothing is kept.
  std::string storage;
  SaveAreaStore store = SaveAreaStore::kNone;
  std::vector<int16_t> blocks;  // conventional memory: one block per chunk
  std::string directory;        // files: the private directory, ending in "/"

  friend bool operator==(const SaveAreaLevel&, const SaveAreaLevel&) = default;
};

// The stack of levels; the one instance is Screen().save_areas
// (screen_state.h).
struct SaveAreaStack {
  std::array<SaveAreaLevel, kMaxSaveLevels + 1> levels{};  // entries 1..8
  int16_t level = 0;                                       // levels in use
  // Saves refused because the stack was full; their restores do nothing, so
  // that saves and restores still pair.
  int overflow = 0;
  int16_t last_code = kSaveAreaDone;

  friend bool operator==(const SaveAreaStack&, const SaveAreaStack&) = default;
};

// mode 0: saves the rectangle (edges included) as a new level, unless
// maxLevels levels are in use; -1: restores the newest level and frees it.
// Always 0 (see LastSaveAreaCode).
int16_t ScreenSaveArea(int left, int top, int right, int bottom, int16_t maxLevels, int16_t mode);

// Levels in use (0..8).
int16_t SaveLevel();
// Entry `level` (1..SaveLevel()).
const SaveAreaLevel& SaveAreaEntry(int level);
// What the last ScreenSaveArea call did: 0, or one of the codes above.
int16_t LastSaveAreaCode();

// Gives back what every level of the stack holds (its memory blocks, its
// files and their private directory) without restoring the screen, and
// empties the levels' entries. ScreenReset does this before it puts the
// stack back to its start.
void ReleaseSaveAreaStorage(SaveAreaStack& stack);
// Removes the files of the levels kept in files and nothing else: what is
// done at the program's end, so that no screen contents are left behind in
// the temporary directories.
void RemoveSaveAreaFiles(const SaveAreaStack& stack);

// Copies a byte-aligned rectangle, all planes, between the screen and the spare
// display memory at byte offset `store` of every plane: direction 0 screen to
// spare memory, otherwise back. Returns 0.
int16_t RectCopyOffscreen(int leftByte, int top, int widthBytes, int rows, int32_t store,
                          int16_t direction);
// Moves a byte-aligned rectangle of the screen by dx bytes and dy rows. Returns 0.
int16_t ScreenScroll(int leftByte, int top, int widthBytes, int rows, int dx, int dy);

}  // namespace cardora::ui::screen

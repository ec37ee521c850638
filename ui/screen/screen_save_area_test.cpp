#include "ui/screen/screen_save_area.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "ui/screen/screen_test_support.h"

namespace cardora::ui::screen {
namespace {

namespace fs = std::filesystem;

class SaveAreaTest : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    for (const char* name : {"CARDORA_MEMORY", "RAMDISK", "TEMP", "TMP"}) {
      SetEnvironment(name, nullptr);
    }
  }

  static void Save(int left, int top, int right, int bottom) {
    ScreenSaveArea(left, top, right, bottom, 8, kSaveAreaSave);
  }
  static void Restore() { ScreenSaveArea(0, 0, 0, 0, 8, kSaveAreaRestore); }

  // Entries of a directory (names only).
  static std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Memory too small for any area, so that levels go to files.
  std::string FilesOnly() {
    SetEnvironment("CARDORA_MEMORY", "1000");
    const std::string ramdisk = MakeTemporaryDirectory();
    SetEnvironment("RAMDISK", ramdisk.c_str());
    return ramdisk;
  }

  // Saves, scribbles over the whole screen, restores: every pixel the level
  // covered is back and the rest keeps the scribble. The level must cover
  // the area, the two rows below it, and stay on the screen.
  void ExpectExactRestore(int left, int top, int right, int bottom) {
    SCOPED_TRACE(::testing::Message() << left << "," << top << " - " << right << "," << bottom);
    FillPattern(static_cast<uint32_t>(left * 7 + top));
    const auto original = Frame();
    Save(left, top, right, bottom);
    ASSERT_EQ(LastSaveAreaCode(), kSaveAreaDone);
    const SaveAreaLevel entry = SaveAreaEntry(SaveLevel());
    const int height = display().Graphics().Height();
    const int x1 = entry.left_byte * 8, x2 = (entry.left_byte + entry.width_bytes) * 8 - 1;
    const int y1 = entry.top, y2 = entry.top + entry.rows_per_piece + entry.second_rows - 1;
    EXPECT_LE(x1, std::max(left, 0));
    EXPECT_GE(x2, std::min(right, 639));
    EXPECT_LE(y1, std::max(top, 0));
    EXPECT_GE(y2, std::min(bottom + 2, height - 1)) << "the two extra rows";
    EXPECT_LE(x2, 639);
    EXPECT_LE(y2, height - 1);

    display().Graphics().Clear(15);
    Restore();
    EXPECT_EQ(SaveLevel(), 0);
    const auto restored = Frame();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool covered = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        ASSERT_EQ(restored[y * 640 + x], covered ? original[y * 640 + x] : 15) << x << "," << y;
      }
    }
  }
};

TEST_F(SaveAreaTest, RestoreBringsBackEveryPixelInMemoryAndInFiles) {
  const int rectangles[][4] = {
      {101, 57, 213, 140},   // margins on both sides
      {20, 30, 99, 60},      // left edge on a byte boundary
      {0, 0, 639, 479},      // the whole screen
      {560, 470, 639, 479},  // extra rows cut at the bottom
      {-30, -10, 50, 20},    // partly off the screen
      {3, 5, 70, 9},         // a thin strip, odd row count
      {300, 100, 300, 300},  // one pixel wide
  };
  for (const auto& r : rectangles)
    ExpectExactRestore(r[0], r[1], r[2], r[3]);
  FilesOnly();
  for (const auto& r : rectangles)
    ExpectExactRestore(r[0], r[1], r[2], r[3]);
}

TEST_F(SaveAreaTest, FullScreenIsSavedInTwoPieces) {
  Save(0, 0, 639, 479);
  const SaveAreaLevel& entry = SaveAreaEntry(1);
  EXPECT_EQ(entry.left_byte, 0);
  EXPECT_EQ(entry.width_bytes, 80);
  EXPECT_EQ(entry.pieces, 2);
  EXPECT_EQ(entry.rows_per_piece, 240);
  EXPECT_EQ(entry.second_rows, 240);
  EXPECT_EQ(entry.top, 0);
  EXPECT_EQ(entry.second_top, 240);
  EXPECT_EQ(entry.store, SaveAreaStore::kConventional);
  EXPECT_EQ(entry.blocks.size(), 8u);
  Restore();

  // A plane of 24000 bytes or less is one piece.
  Save(0, 0, 639, 290);  // 80 bytes x 294 rows = 23520
  EXPECT_EQ(SaveAreaEntry(1).pieces, 1);
  EXPECT_EQ(SaveAreaEntry(1).blocks.size(), 4u);
  Restore();

  StartScreen(platform::kModeEga);
  ExpectExactRestore(0, 0, 639, 349);
  Save(0, 0, 639, 349);
  EXPECT_EQ(SaveAreaEntry(1).pieces, 2);
  EXPECT_EQ(SaveAreaEntry(1).rows_per_piece, 175);
}

TEST_F(SaveAreaTest, MemoryLevelKeepsItsBlocksUntilRestored) {
  Save(100, 100, 300, 200);
  const SaveAreaLevel entry = SaveAreaEntry(1);
  ASSERT_EQ(entry.store, SaveAreaStore::kConventional);
  ASSERT_EQ(entry.blocks.size(), 4u);
  // " ", the chunk length as two bytes, the block numbers.
  ASSERT_GE(entry.storage.size(), 3u);
  EXPECT_EQ(entry.storage[0], ' ');
  EXPECT_EQ(static_cast<uint8_t>(entry.storage[1]) | static_cast<uint8_t>(entry.storage[2]) << 8,
            entry.chunk_length);
  EXPECT_EQ(entry.chunk_length % 2, 0);
  for (int16_t block : entry.blocks)
    EXPECT_NE(services::MemAddress(block), nullptr);
  Restore();
  for (int16_t block : entry.blocks)
    EXPECT_EQ(services::MemAddress(block), nullptr);
}

TEST_F(SaveAreaTest, NineLevelsSaveEightAndTheNinthPairChangesNothing) {
  std::vector<std::vector<uint8_t>> screens;
  for (int level = 1; level <= 9; ++level) {
    screens.push_back(Frame());
    Save(level * 20, level * 20, level * 20 + 200, level * 20 + 100);
    if (level < 9) DrawBox(level * 20, level * 20, level * 20 + 200, level * 20 + 100, level, -1);
  }
  EXPECT_EQ(SaveLevel(), 8);
  EXPECT_EQ(LastSaveAreaCode(), kSaveAreaStackFull);

  const auto top = Frame();
  Restore();  // pairs with the ninth save
  EXPECT_EQ(Frame(), top);
  EXPECT_EQ(SaveLevel(), 8);
  for (int level = 8; level >= 1; --level) {
    Restore();
    EXPECT_EQ(SaveLevel(), level - 1);
    // Level n was saved over the screen as it stood before its window.
    EXPECT_EQ(Frame(), screens[level - 1]) << level;
  }
  Restore();
  EXPECT_EQ(LastSaveAreaCode(), kSaveAreaNothingSaved);
  EXPECT_EQ(SaveLevel(), 0);
}

TEST_F(SaveAreaTest, LevelThatWasNotSavedRestoresNothing) {
  // 3 bytes x 10 rows is below the smallest area kept; the level is taken all
  // the same and its restore puts nothing back.
  const std::string ramdisk = FilesOnly();
  Save(8, 8, 10, 15);
  EXPECT_EQ(LastSaveAreaCode(), kSaveAreaTooSmall);
  EXPECT_EQ(SaveLevel(), 1);
  EXPECT_EQ(SaveAreaEntry(1).pieces, 0);
  EXPECT_TRUE(Entries(ramdisk).empty());
  display().Graphics().Clear(4);
  const auto changed = Frame();
  Restore();
  EXPECT_EQ(SaveLevel(), 0);
  EXPECT_EQ(Frame(), changed);

  // An area entirely off the screen, or turned inside out, is no area.
  for (const auto& r : {std::array{700, 10, 800, 100}, std::array{10, 500, 100, 600},
                        std::array{300, 300, 100, 100}}) {
    Save(r[0], r[1], r[2], r[3]);
    EXPECT_EQ(LastSaveAreaCode(), kSaveAreaTooSmall);
    Restore();
    EXPECT_EQ(Frame(), changed);
  }
  EXPECT_EQ(SaveLevel(), 0);
}

TEST_F(SaveAreaTest, LowMemoryPutsTheLevelInChunkFilesThatTheRestoreRemoves) {
  const std::string ramdisk = FilesOnly();
  FillPattern(3);
  const auto original = Frame();
  Save(100, 100, 300, 200);
  const SaveAreaLevel entry = SaveAreaEntry(1);
  ASSERT_EQ(entry.store, SaveAreaStore::kFiles);
  ASSERT_EQ(entry.pieces, 1);

  // One private directory in RAMDISK holding the four chunks of level 1.
  const std::vector<std::string> made = Entries(ramdisk);
  ASSERT_EQ(made.size(), 1u);
  const std::string directory = ramdisk + made[0] + "/";
  EXPECT_EQ(entry.directory, directory);
  EXPECT_EQ(entry.storage, directory);
  struct stat info {};
  ASSERT_EQ(stat(directory.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u) << "private to the user";
  EXPECT_EQ(Entries(directory),
            (std::vector<std::string>{"~S1-1.SCR", "~S1-2.SCR", "~S1-3.SCR", "~S1-4.SCR"}));
  const auto chunk_bytes = static_cast<uintmax_t>(entry.width_bytes) * entry.rows_per_piece;
  for (const std::string& name : Entries(directory)) {
    EXPECT_EQ(fs::file_size(directory + name), chunk_bytes) << name;
  }
  // A chunk is one plane: row after row, the high bit the leftmost pixel.
  {
    std::ifstream in(directory + "~S1-3.SCR", std::ios::binary);
    std::vector<char> plane2(chunk_bytes);
    in.read(plane2.data(), static_cast<std::streamsize>(plane2.size()));
    const int row = 5, byte = 3;
    const uint8_t bits = static_cast<uint8_t>(plane2[row * entry.width_bytes + byte]);
    for (int pixel = 0; pixel < 8; ++pixel) {
      const int x = (entry.left_byte + byte) * 8 + pixel;
      const int colour = original[(entry.top + row) * 640 + x];
      EXPECT_EQ((bits >> (7 - pixel)) & 1, (colour >> 2) & 1) << pixel;
    }
  }

  // A second level gets its own directory and names.
  Save(0, 0, 639, 479);
  ASSERT_EQ(Entries(ramdisk).size(), 2u);
  const std::string second = SaveAreaEntry(2).directory;
  EXPECT_EQ(Entries(second).size(), 8u);
  EXPECT_TRUE(fs::exists(second + "~S2-8.SCR"));
  display().Graphics().Clear(0);
  Restore();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(Frame(), original);

  display().Graphics().Clear(0);
  Restore();
  EXPECT_TRUE(Entries(ramdisk).empty()) << "chunk files and the private directory are gone";
  for (int y = 100; y <= 202; ++y) {
    for (int x = 100; x <= 300; ++x)
      ASSERT_EQ(Pixel(x, y), original[y * 640 + x]);
  }
}

// Memory that runs out part way (here the block table, nearly full) gives
// back the blocks already taken, and the level goes to files instead.
TEST_F(SaveAreaTest, MemoryThatFailsPartWayIsGivenBackAndFilesAreUsed) {
  const std::string ramdisk = MakeTemporaryDirectory();
  SetEnvironment("RAMDISK", ramdisk.c_str());
  std::vector<int16_t> taken;
  for (int i = 0; i < services::kMemoryTableSize - 2; ++i) {
    int32_t size = 16;
    int16_t kind = services::kMemoryConventional;
    taken.push_back(services::MemAlloc(size, kind));
    ASSERT_NE(taken.back(), 0);
  }
  FillPattern(8);
  const auto original = Frame();
  Save(100, 100, 300, 200);
  ASSERT_EQ(LastSaveAreaCode(), kSaveAreaDone);
  EXPECT_EQ(SaveAreaEntry(1).store, SaveAreaStore::kFiles);
  EXPECT_TRUE(SaveAreaEntry(1).blocks.empty());
  // The two blocks the save took for a while are free again.
  for (int i = 0; i < 2; ++i) {
    int32_t size = 16;
    int16_t kind = services::kMemoryConventional;
    EXPECT_NE(services::MemAlloc(size, kind), 0) << i;
  }
  display().Graphics().Clear(0);
  Restore();
  EXPECT_TRUE(Entries(ramdisk).empty());
  for (int y = 100; y <= 202; ++y) {
    for (int x = 100; x <= 300; ++x)
      ASSERT_EQ(Pixel(x, y), original[y * 640 + x]);
  }
}

TEST_F(SaveAreaTest, FilesGoToTheFirstUsableDirectory) {
  SetEnvironment("CARDORA_MEMORY", "0");
  SetEnvironment("RAMDISK", "/nonexistent/ramdisk");
  const std::string temp = MakeTemporaryDirectory();
  SetEnvironment("TEMP", temp.substr(0, temp.size() - 1).c_str());  // no trailing "/"
  SetEnvironment("TMP", "");
  Save(0, 0, 200, 100);
  ASSERT_EQ(SaveAreaEntry(1).store, SaveAreaStore::kFiles);
  EXPECT_EQ(SaveAreaEntry(1).directory.rfind(temp, 0), 0u);
  EXPECT_EQ(Entries(temp).size(), 1u);
  Restore();
  EXPECT_TRUE(Entries(temp).empty());
}

TEST_F(SaveAreaTest, DamagedChunkFileLeavesItsPieceAndIsStillCleanedUp) {
  const std::string ramdisk = FilesOnly();
  FillPattern(9);
  const auto original = Frame();
  Save(0, 0, 639, 479);
  const SaveAreaLevel entry = SaveAreaEntry(1);
  ASSERT_EQ(entry.pieces, 2);
  // Piece 2, plane 1 loses its tail; piece 1 is intact.
  fs::resize_file(entry.directory + "~S1-6.SCR", 100);
  display().Graphics().Clear(15);
  Restore();
  EXPECT_TRUE(Entries(ramdisk).empty());
  EXPECT_EQ(SaveLevel(), 0);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(Pixel(x, y), original[y * 640 + x]);
  }
  EXPECT_EQ(CountColour(0, 240, 639, 479, 15), 640 * 240) << "the damaged piece is not guessed";

  // A chunk file replaced by something else is not read either.
  Save(0, 0, 200, 100);
  const std::string directory = SaveAreaEntry(1).directory;
  fs::remove(directory + "~S1-2.SCR");
  fs::create_directory(directory + "~S1-2.SCR");
  Restore();
  EXPECT_EQ(SaveLevel(), 0);
}

TEST_F(SaveAreaTest, ChunkFilesOfOpenLevelsGoWhenTheProgramEnds) {
  const std::string ramdisk = FilesOnly();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Save(0, 0, 300, 200);
    Save(10, 10, 100, 100);
    const bool saved = SaveLevel() == 2 && Entries(ramdisk).size() == 2;
    std::exit(saved ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the levels went to files";
  EXPECT_TRUE(Entries(ramdisk).empty());
}

// A level saved on the 480-row screen and restored after the screen went to
// 350 rows (or to text) puts back only the rows the screen has.
TEST_F(SaveAreaTest, RestoreAfterTheScreenShrankWritesOnlyItsRows) {
  for (const bool files : {false, true}) {
    for (const int mode : {platform::kModeEga, platform::kModeText}) {
      SCOPED_TRACE(::testing::Message() << (files ? "files " : "memory ") << mode);
      StartScreen(platform::kModeVga);
      const std::string ramdisk = files ? FilesOnly() : std::string();
      FillPattern(11);
      const auto original = Frame();
      Save(0, 0, 639, 479);
      ASSERT_EQ(SaveAreaEntry(1).pieces, 2);
      // A new display of the smaller size, as after a mode change.
      auto smaller = std::make_unique<platform::HeadlessDisplay>();
      ASSERT_TRUE(smaller->SetMode(mode));
      const platform::Display& shown = *smaller;
      platform::SetCurrentDisplay(std::move(smaller));
      Restore();
      EXPECT_EQ(SaveLevel(), 0);
      if (files) {
        EXPECT_TRUE(Entries(ramdisk).empty());
      }
      if (mode == platform::kModeEga) {
        const auto restored = shown.Graphics().Framebuffer();
        ASSERT_EQ(restored.size(), 640u * 350u);
        EXPECT_TRUE(std::equal(restored.begin(), restored.end(), original.begin()));
      }
    }
  }
  StartScreen(platform::kModeVga);
}

TEST_F(SaveAreaTest, OffscreenCopyAndScroll) {
  FillPattern(5);
  const auto original = Frame();
  RectCopyOffscreen(2, 10, 5, 20, 1000, 0);
  display().Graphics().Clear(0);
  RectCopyOffscreen(2, 10, 5, 20, 1000, 1);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 16 && x < 56 && y >= 10 && y < 30;
      ASSERT_EQ(Pixel(x, y), inside ? original[y * 640 + x] : 0) << x << "," << y;
    }
  }

  StartScreen(platform::kModeVga);
  FillPattern(6);
  const auto before = Frame();
  ScreenScroll(4, 50, 10, 30, 1, -8);  // 8 pixels right, 8 rows up
  for (int y = 42; y < 72; ++y) {
    for (int x = 40; x < 120; ++x)
      ASSERT_EQ(Pixel(x, y), before[(y + 8) * 640 + x - 8]);
  }
}

// Byte positions and counts far off any screen change nothing and are not
// computed with (their pixel positions would not fit an int).
TEST_F(SaveAreaTest, CopiesFarOffTheScreenChangeNothing) {
  FillPattern(4);
  const auto before = Frame();
  const int big = std::numeric_limits<int>::max() / 4;
  const int huge = std::numeric_limits<int>::max();
  struct Case {
    int left_byte, top, width_bytes, rows, dx, dy;
  };
  const Case cases[] = {
      {big, 0, 4, 4, 0, 0},  {0, huge, 4, 4, 0, 0}, {0, 0, 4, 4, big, 0},
      {0, 0, 4, 4, 0, huge}, {-big, 0, 4, 4, 0, 0}, {0, 0, huge, 4, 0, 0},
  };
  for (const Case& c : cases) {
    ScreenScroll(c.left_byte, c.top, c.width_bytes, c.rows, c.dx, c.dy);
    RectCopyOffscreen(c.left_byte, c.top, c.width_bytes, c.rows, 0, 0);
    RectCopyOffscreen(c.left_byte, c.top, c.width_bytes, c.rows, 0, 1);
  }
  EXPECT_EQ(Frame(), before);
}

}  // namespace
}  // namespace cardora::ui::screen

/*
 * Exercises font selection and font file loading through the shared screen state: each test calls
 * FontSelect or FontFileLoad, then reads back Screen().screen_info and CurrentFont(). Selections
 * are checked without a file, with a marked file whose bytes can be computed, and with files of
 * the wrong size. Further tests look at the pixels of the built-in sets and at the set that
 * BuildFontFile produces. Selection and loaded file persist between calls within a test, so the
 * order of loads, resets and selections matters.
 */
#include "ui/screen/fonts.h"

#include <sys/stat.h>

#include <bit>
#include <fstream>

#include "platform/builtin_fonts.h"
#include "ui/screen/font_file_styles.h"
#include "ui/screen/screen_test_support.h"

namespace cardora::ui::screen {
namespace {

// Starts each test with CARDORA_DATA naming an empty directory, so a load succeeds only from a
// file that the test itself wrote. A test of the data directory sets the variable again.
class FontTest : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // No data directory to fall back on unless a test makes one.
    empty_data_ = MakeTemporaryDirectory();
    SetEnvironment("CARDORA_DATA", empty_data_.c_str());
  }

  // Opening for output truncates, so writing to an existing path replaces the whole file. One test
  // relies on this to swap a good file for a bad one.
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // A font file whose bytes are all different from the built-in sets' layout.
  static std::vector<uint8_t> MarkedFontFile() {
    // Byte i holds (i * 7 + 3) mod 256: 3, 10, 17 and so on, with index 37 wrapping from 262 to 6.
    // Neighbouring bytes always differ, so a glyph read one row off shows up.
    std::vector<uint8_t> file(kFontFileSize);
    for (std::size_t i = 0; i < file.size(); ++i)
      file[i] = static_cast<uint8_t>(i * 7 + 3);
    return file;
  }

  std::string empty_data_;
};

// One expectation: the number passed to FontSelect, then the font number, cell height and
// underline row that the screen should report afterwards.
struct Selection {
  int16_t asked;
  int16_t font_no;
  int16_t char_height;
  int16_t underline_row;
};

// FontNo reports the set in use, not the number asked for. With no file, 2 and 3 give font 1, 5
// and 6 give font 4, and numbers outside 0 to 6, such as 7, -1 and 300, give font 0.
TEST_F(FontTest, SelectionWithoutAFontFileFallsBack) {
  const Selection cases[] = {
      {0, 0, 16, 13}, {1, 1, 14, 12}, {2, 1, 14, 12}, {3, 1, 14, 12},  {4, 4, 8, 8},
      {5, 4, 8, 8},   {6, 4, 8, 8},   {7, 0, 16, 13}, {-1, 0, 16, 13}, {300, 0, 16, 13},
  };
  for (const Selection& c : cases) {
    SCOPED_TRACE(c.asked);
    FontSelect(c.asked);
    EXPECT_EQ(Screen().screen_info.FontNo, c.font_no);
    EXPECT_EQ(Screen().screen_info.CharHeight, c.char_height);
    EXPECT_EQ(Screen().screen_info.UnderlineRow, c.underline_row);
    EXPECT_EQ(Screen().screen_info.CharWidth, 8);
    EXPECT_EQ(CurrentFont().height, c.char_height);
  }
  // The loop ended on 300, so 5 is selected again. Comparing the glyphs pointers shows that the
  // fallback is the built-in table itself, not merely one of the same height.
  FontSelect(5);
  EXPECT_EQ(CurrentFont().glyphs, platform::BuiltinFont8x8().glyphs);
}

// Font 0 depends on the video mode: 16 rows in the fixture's starting mode, 14 here. The mode
// therefore has to be started before the font is selected.
TEST_F(FontTest, FontZeroIn640x350IsThe8x14Set) {
  StartScreen(platform::kModeEga);
  FontSelect(0);
  EXPECT_EQ(Screen().screen_info.FontNo, 0);
  EXPECT_EQ(Screen().screen_info.CharHeight, 14);
  EXPECT_EQ(Screen().screen_info.UnderlineRow, 12);
  EXPECT_EQ(CurrentFont().glyphs, platform::BuiltinFont8x14().glyphs);
}

TEST_F(FontTest, LoadedFileSuppliesFontsTwoThreeFiveAndSix) {
  const std::string directory = MakeTemporaryDirectory();
  const std::vector<uint8_t> file = MarkedFontFile();
  WriteFile(directory + "QXSYS.FNT", file);
  // MakeTemporaryDirectory returns a path that ends in a separator, which is why file names are
  // simply appended to it.
  FontSelect(6);  // asked before the load: takes the file's set once it is there
  EXPECT_EQ(Screen().screen_info.FontNo, 4);
  // Without the trailing separator the name is still put after a "/".
  ASSERT_EQ(FontFileLoad(directory.substr(0, directory.size() - 1)), kFontFileLoaded);
  EXPECT_TRUE(FontFileIsLoaded());
  // No FontSelect came between the load and this check: loading alone moved the screen from the
  // fallback 4 to the 6 asked for earlier.
  EXPECT_EQ(Screen().screen_info.FontNo, 6);

  const Selection cases[] = {{2, 2, 14, 12}, {3, 3, 14, 12}, {5, 5, 8, 8}, {6, 6, 8, 8}};
  // Paired with cases by index, so both arrays must keep the same order.
  const std::size_t offsets[] = {kFontFileFirst8x14, kFontFileSecond8x14, kFontFileFirst8x8,
                                 kFontFileSecond8x8};
  for (int i = 0; i < 4; ++i) {
    const Selection& c = cases[i];
    SCOPED_TRACE(c.asked);
    FontSelect(c.asked);
    EXPECT_EQ(Screen().screen_info.FontNo, c.font_no);
    EXPECT_EQ(Screen().screen_info.CharHeight, c.char_height);
    EXPECT_EQ(Screen().screen_info.UnderlineRow, c.underline_row);
    const platform::FontTable& font = CurrentFont();
    ASSERT_EQ(font.height, c.char_height);
    // Character c begins at table start + c x rows per glyph.
    for (int code : {0, int{'A'}, 255}) {
      for (int row = 0; row < font.height; ++row) {
        // For 'A' (65) the glyph begins 65 * 14 = 910 bytes into a 14-row table and 65 * 8 = 520
        // bytes into an 8-row one.
        ASSERT_EQ(font.Glyph(static_cast<uint8_t>(code))[row],
                  file[offsets[i] + code * font.height + row]);
      }
    }
  }
  // The built-in fonts stay what they are.
  FontSelect(1);
  EXPECT_EQ(CurrentFont().glyphs, platform::BuiltinFont8x14().glyphs);
  FontSelect(4);
  EXPECT_EQ(CurrentFont().glyphs, platform::BuiltinFont8x8().glyphs);
}

TEST_F(FontTest, FileNameInAnotherCaseAndTheDataDirectoryAreFound) {
  const std::string directory = MakeTemporaryDirectory();
  WriteFile(directory + "qxsys.fnt", MarkedFontFile());
  EXPECT_EQ(FontFileLoad(directory), kFontFileLoaded);

  ScreenReset();
  const std::string data = MakeTemporaryDirectory();
  WriteFile(data + "QXSYS.FNT", MarkedFontFile());
  SetEnvironment("CARDORA_DATA", data.c_str());
  // The directory passed in is new and empty, so the file can only come from the one CARDORA_DATA
  // names.
  EXPECT_EQ(FontFileLoad(MakeTemporaryDirectory()), kFontFileLoaded);
  FontSelect(5);
  EXPECT_EQ(Screen().screen_info.FontNo, 5);
}

// A file counts only at exactly kFontFileSize bytes; one byte less or more is refused. Each
// refusal is checked by the return value, by FontFileIsLoaded and by font 5 falling back to 4.
TEST_F(FontTest, DamagedOrMissingFileIsNotUsed) {
  const std::vector<uint8_t> good = MarkedFontFile();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"one byte long",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"an 8x8 table only", std::vector<uint8_t>(good.begin(), good.begin() + 2048)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenReset();
    const std::string directory = MakeTemporaryDirectory();
    WriteFile(directory + "QXSYS.FNT", c.bytes);
    EXPECT_EQ(FontFileLoad(directory), kFontFileNotLoaded);
    EXPECT_FALSE(FontFileIsLoaded());
    FontSelect(5);
    EXPECT_EQ(Screen().screen_info.FontNo, 4);
  }

  ScreenReset();
  EXPECT_EQ(FontFileLoad(MakeTemporaryDirectory()), kFontFileNotLoaded) << "no file";
  EXPECT_EQ(FontFileLoad("/nonexistent/directory"), kFontFileNotLoaded);
  const std::string with_directory = MakeTemporaryDirectory();
  // The name exists but cannot be read as a file, so finding the name alone must not count as a
  // load.
  ASSERT_EQ(mkdir((with_directory + "QXSYS.FNT").c_str(), 0700), 0);
  EXPECT_EQ(FontFileLoad(with_directory), kFontFileNotLoaded) << "a directory of that name";
  EXPECT_FALSE(FontFileIsLoaded());

  // A bad file after a good one leaves the good one in use.
  const std::string directory = MakeTemporaryDirectory();
  WriteFile(directory + "QXSYS.FNT", good);
  ASSERT_EQ(FontFileLoad(directory), kFontFileLoaded);
  // This overwrites the good file on disk. The glyph check below can then pass only if the bytes
  // of the first load are still held in memory.
  WriteFile(directory + "QXSYS.FNT", std::vector<uint8_t>(100, 0xFF));
  EXPECT_EQ(FontFileLoad(directory), kFontFileNotLoaded);
  FontSelect(2);
  EXPECT_EQ(Screen().screen_info.FontNo, 2);
  EXPECT_EQ(CurrentFont().Glyph('A')[0], good[kFontFileFirst8x14 + 'A' * 14]);
}

// --- the built-in sets are code page 437 ---------------------------------------

int Ink(const platform::FontTable& font, int code) {
  int bits = 0;
  for (int row = 0; row < font.height; ++row)
    bits += std::popcount(font.Glyph(code)[row]);
  return bits;
}
// Column 0 is the leftmost pixel and the highest bit, so column 1 tests 0x40.
bool PixelSet(const platform::FontTable& font, int code, int column, int row) {
  return (font.Glyph(code)[row] & (0x80 >> column)) != 0;
}

TEST_F(FontTest, BuiltInSetsHaveCodePage437Glyphs) {
  for (const platform::FontTable& font :
       {platform::BuiltinFont8x8(), platform::BuiltinFont8x14(), platform::BuiltinFont8x16()}) {
    SCOPED_TRACE(font.height);
    // An assertion that ends the test, since everything below reads glyph rows through this table.
    ASSERT_TRUE(font.valid());
    const int h = font.height;
    EXPECT_EQ(Ink(font, ' '), 0);
    // Letters and digits have ink, and no two of them look alike.
    std::string characters;
    for (char c = 'A'; c <= 'Z'; ++c)
      characters += c;
    for (char c = 'a'; c <= 'z'; ++c)
      characters += c;
    for (char c = '0'; c <= '9'; ++c)
      characters += c;
    for (std::size_t i = 0; i < characters.size(); ++i) {
      EXPECT_GT(Ink(font, characters[i]), 4) << characters[i];
      // Taking only j below i compares each pair once, and never a character with itself.
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_FALSE(std::equal(font.Glyph(characters[i]), font.Glyph(characters[i]) + h,
                                font.Glyph(characters[j])))
            << characters[i] << " looks like " << characters[j];
      }
    }
    // 'L': a stroke down the left and a bar along the bottom of the letter.
    int l_rows = 0;
    for (int row = 0; row < h; ++row)
      l_rows += PixelSet(font, 'L', 1, row) ? 1 : 0;
    // Column 1 must be set in at least 4, 7 or 8 rows for heights 8, 14 and 16.
    EXPECT_GE(l_rows, h / 2);
    // '_' lies below '-'.
    int dash_row = -1, underscore_row = -1;
    for (int row = 0; row < h; ++row) {
      // Later rows overwrite earlier ones, so each variable ends as the lowest row with ink, or -1
      // if the glyph is blank.
      if (font.Glyph('-')[row] != 0) dash_row = row;
      if (font.Glyph('_')[row] != 0) underscore_row = row;
    }
    EXPECT_GT(underscore_row, dash_row);
    EXPECT_GE(dash_row, h / 4);

    // Box drawing: 196 a full-width bar and nothing else, 179 one vertical
    // stroke through every row, 197 both, 218 opens to the right and down,
    // 219 the full block.
    int bar_rows = 0;
    for (int row = 0; row < h; ++row) {
      const uint8_t bits = font.Glyph(196)[row];
      EXPECT_TRUE(bits == 0 || bits == 0xFF) << "196 row " << row;
      bar_rows += bits == 0xFF ? 1 : 0;
      EXPECT_NE(font.Glyph(179)[row], 0) << "179 row " << row;
      EXPECT_EQ(font.Glyph(179)[row], font.Glyph(179)[0]);
      EXPECT_NE(font.Glyph(197)[row], 0) << "197 row " << row;
      EXPECT_EQ(font.Glyph(219)[row], 0xFF) << "219 row " << row;
    }
    EXPECT_GE(bar_rows, 1);
    EXPECT_EQ(font.Glyph(218)[0], 0) << "nothing above the corner";
    EXPECT_EQ(font.Glyph(218)[h - 1], font.Glyph(179)[0]) << "a stroke down to the bottom";
    EXPECT_EQ(font.Glyph(218)[h - 1] & 0x80, 0) << "nothing at the left bottom";

    // 251, the check mark: ink reaching higher on the right than on the left,
    // its lowest ink left of its highest.
    ASSERT_GT(Ink(font, 251), 3);
    // Both start outside the glyph, so the first row with ink replaces them. The ink assertion
    // above guarantees that there is one.
    int top_row = h, bottom_row = -1;
    for (int row = 0; row < h; ++row) {
      if (font.Glyph(251)[row] == 0) continue;
      top_row = std::min(top_row, row);
      bottom_row = std::max(bottom_row, row);
    }
    // For bits 0x06 there is one trailing zero, so the rightmost column is 6; five leading zeros
    // make the leftmost column 5. Neither gives a real column for 0, and the rows passed in are
    // known to have ink.
    const auto rightmost = [](uint8_t bits) { return 7 - std::countr_zero(bits); };
    const auto leftmost = [](uint8_t bits) { return std::countl_zero(bits); };
    EXPECT_GT(rightmost(font.Glyph(251)[top_row]), leftmost(font.Glyph(251)[bottom_row]));
    EXPECT_GE(leftmost(font.Glyph(251)[top_row]), 4) << "the long stroke ends at the top right";
    EXPECT_GT(bottom_row - top_row, h / 3);
  }
}

// --- the project's own font file -------------------------------------------------

TEST_F(FontTest, OwnFontFileSetsDifferFromTheirFallBacks) {
  const std::vector<uint8_t> file = BuildFontFile();
  ASSERT_EQ(file.size(), kFontFileSize);
  const std::string directory = MakeTemporaryDirectory();
  WriteFile(directory + "QXSYS.FNT", file);
  ASSERT_EQ(FontFileLoad(directory), kFontFileLoaded);

  for (int16_t font_no : {int16_t{2}, int16_t{3}, int16_t{5}, int16_t{6}}) {
    SCOPED_TRACE(font_no);
    FontSelect(font_no);
    // A copy, so that it does not follow CurrentFont() to the next selection. The same holds for
    // bold, slanted and bold14 below; slanted is still used after font 2 is selected.
    const platform::FontTable font = CurrentFont();
    const platform::FontTable fall_back =
        font.height == 8 ? platform::BuiltinFont8x8() : platform::BuiltinFont8x14();
    for (int code : {'A', 'g', 'W', '5'}) {
      EXPECT_FALSE(
          std::equal(font.Glyph(code), font.Glyph(code) + font.height, fall_back.Glyph(code)))
          << static_cast<char>(code);
    }
    EXPECT_EQ(Ink(font, ' '), 0);
  }
  // Bold keeps every pixel of the plain glyph; slanted frames still join.
  FontSelect(5);
  const platform::FontTable bold = CurrentFont();
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 8; ++row) {
      const uint8_t plain = platform::BuiltinFont8x8().Glyph(code)[row];
      // Masking with the plain row must give that row back: bold may add pixels but not drop one.
      // Plain 0x18 and bold 0x1C pass, bold 0x14 would not.
      ASSERT_EQ(bold.Glyph(code)[row] & plain, plain) << code;
    }
  }
  FontSelect(3);
  const platform::FontTable slanted = CurrentFont();
  // These line-drawing characters must equal the built-in ones byte for byte, because a slant
  // would break the joins between neighbouring cells.
  for (int code : {179, 196, 197, 218, 219}) {
    EXPECT_TRUE(std::equal(slanted.Glyph(code), slanted.Glyph(code) + 14,
                           platform::BuiltinFont8x14().Glyph(code)))
        << code;
  }
  // Two styles of one size are not the same set.
  FontSelect(2);
  const platform::FontTable bold14 = CurrentFont();
  // Compares whole tables, 256 glyphs of 14 rows or 3584 bytes.
  EXPECT_FALSE(std::equal(bold14.glyphs, bold14.glyphs + 256 * 14, slanted.glyphs));
}

TEST_F(FontTest, BuildTreeHoldsTheGeneratedFontFile) {
  const std::string built = std::string(CARDORA_TEST_DATA_DIR) + "/QXSYS.FNT";
  struct stat info {};
  // The generated file is a build product, so its absence skips the test rather than failing it.
  if (stat(built.c_str(), &info) != 0) GTEST_SKIP() << "data files not built";
  EXPECT_EQ(info.st_size, static_cast<off_t>(kFontFileSize));
  std::ifstream in(built, std::ios::binary);
  // The buffer has the expected size whatever the file holds: a short file leaves zeros at the
  // end, and a long one is caught by the size check above.
  std::vector<uint8_t> bytes(kFontFileSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(bytes, BuildFontFile());
}

}  // namespace
}  // namespace cardora::ui::screen

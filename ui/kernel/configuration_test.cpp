// Reading the settings file and finding it.
#include "ui/kernel/configuration.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "platform/headless_display.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel {

using namespace screen;
namespace {

// Each test runs in a fresh temporary directory that is also the current directory, with both
// variables unset and a headless VGA display. LocateSettingsFile and the search for icons
// therefore see just what the test itself wrote.
class Configuration : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cardora_settings_XXXXXX";
    // mkdtemp replaces the X's inside the array, so the pattern must be writable and dir_ can be
    // taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Values inherited from the developer's shell would steer LocateSettingsFile to a real
    // settings directory.
    unsetenv("ZEPH");
    unsetenv("QXININI");
    auto display = std::make_unique<platform::HeadlessDisplay>();
    display->SetMode(platform::kModeVga);
    // display_ does not own the display; it is taken before the move below, which leaves the
    // unique_ptr empty.
    display_ = display.get();
    platform::SetCurrentDisplay(std::move(display));
    ScreenReset();
    // IniRead changes the palette only in the 640x480 mode, so the palette tests depend on this
    // being set.
    Screen().screen_info.ScreenMode = kScreenMode640x480;
  }
  void TearDown() override {
    KernelReset();
    unsetenv("ZEPH");
    unsetenv("QXININI");
    // The process leaves the directory before it is removed; otherwise the next test would start
    // in a deleted one, where getcwd fails.
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    std::system(("rm -rf '" + dir_ + "'").c_str());
    platform::SetCurrentDisplay(nullptr);
  }
  void Write(const std::string& path, const std::string& text) {
    // Binary mode keeps CR, LF and Ctrl-Z bytes as given, and opening truncates, so nothing from
    // an earlier text is left over.
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  // Writes the text as the settings file and reads it.
  int16_t Read(const std::string& text) {
    Write(dir_ + "/ZEPH.INI", text);
    // IniRead sets the defaults before it reads, so a key absent from this text does not keep its
    // value from the previous call.
    return IniRead(dir_ + "/ZEPH.INI");
  }

  std::string dir_;
  std::string old_cwd_;
  platform::HeadlessDisplay* display_ = nullptr;
};

// The last key has no line end, just a Ctrl-Z directly after its digits. The section heading and
// the comment line must pass without effect.
TEST_F(Configuration, TrailingBlanksAndAFinalCtrlZStillSetTheirKeys) {
  EXPECT_EQ(Read("[Colours]\r\nTitlebarcolr=9   \r\n  Borderwid=5\t \r\n"
                 "; a comment\r\nDoubleClickTime=10\x1A"),
            kIniRead);
  EXPECT_EQ(Screen().colour_scheme.Titlebarcolr, 9);
  EXPECT_EQ(Screen().colour_scheme.Borderwid, 5);
  EXPECT_EQ(Screen().colour_scheme.DoubleClickTime, 10);
  // Lines ended by LF alone, as Linux editors write them, read the same way.
  EXPECT_EQ(Read("Titlebarcolr=4\nStatuscolr=1\n"), kIniRead);
  EXPECT_EQ(Screen().colour_scheme.Titlebarcolr, 4);
  EXPECT_EQ(Screen().colour_scheme.Statuscolr, 1);
  // Nothing after a Ctrl-Z is read.
  EXPECT_EQ(Read("Statuscolr=2\r\n\x1AStatuscolr=3\r\n"), kIniRead);
  EXPECT_EQ(Screen().colour_scheme.Statuscolr, 2);
}

TEST_F(Configuration, KeysMatchOnlyAsWrittenAndTheLastOneCounts) {
  Read("titlebarcolr=3\r\nTITLEBARCOLR=3\r\nTitlebarcolr =3\r\n");
  // 12 is the default: wrong letter case or a blank before the equals sign makes a key unknown.
  EXPECT_EQ(Screen().colour_scheme.Titlebarcolr, 12) << "other spellings are ignored";
  Read("Titlebarcolr=3\r\nInActTitlebarcolr=1\r\nTitlebarcolr=5\r\n");
  EXPECT_EQ(Screen().colour_scheme.Titlebarcolr, 5);
  // This key ends in the letters of Titlebarcolr, so each must set its own field; a search within
  // the line would mix them up.
  EXPECT_EQ(Screen().colour_scheme.InActTitlebarcolr, 1);
  EXPECT_EQ(Screen().colour_scheme.Titlebartextcolr, 15);
}

TEST_F(Configuration, ClampedKeysAndNumbers) {
  struct Case {
    const char* line;
    // A pointer to member lets one loop check a different field of the scheme for each line.
    int32_t ColourScheme::*field;
    int32_t expected;
  } cases[] = {
      {"Borderwid=1", &ColourScheme::Borderwid, 2},
      {"Borderwid=20", &ColourScheme::Borderwid, 8},
      {"Borderwid=6", &ColourScheme::Borderwid, 6},
      {"Borderwid=", &ColourScheme::Borderwid, 2},
      {"DoubleClickTime=-4", &ColourScheme::DoubleClickTime, 0},
      {"DoubleClickTime=99", &ColourScheme::DoubleClickTime, 32},
      {"Mousewait=17", &ColourScheme::Mousewait, 16},
      {"Mousewait=-1", &ColourScheme::Mousewait, 0},
      {"DeskTopcolr=-1", &ColourScheme::DeskTopcolr, -1},
      {"DeskTopcolr=  4.6", &ColourScheme::DeskTopcolr, 5},
      {"DeskTopcolr=2.5", &ColourScheme::DeskTopcolr, 2},
      {"DeskTopcolr=3xyz", &ColourScheme::DeskTopcolr, 3},
      {"DeskTopcolr=blue", &ColourScheme::DeskTopcolr, 0},
      {"DeskTopcolr=1E1", &ColourScheme::DeskTopcolr, 10},
      {"DeskTopcolr=99999999999999", &ColourScheme::DeskTopcolr, 2147483647},
      {"Highlightcolr=3855", &ColourScheme::Highlightcolr, 3855},
      {"MoveSizeCheck=-1", &ColourScheme::MoveSizeCheck, -1},
      {"Setpalette=5", &ColourScheme::Setpalette, 0},
      {"Setpalette=-1", &ColourScheme::Setpalette, -1},
  };
  // The cases show the ranges 2 to 8 for Borderwid, 0 to 32 for DoubleClickTime and 0 to 16 for
  // Mousewait. Fractions round to the nearest whole number, with the half in 2.5 going to the even
  // 2. Digits before other text count, text alone gives 0, and a number too large stops at the
  // int32_t maximum.
  for (const auto& c : cases) {
    EXPECT_EQ(Read(std::string(c.line) + "\r\n"), kIniRead);
    EXPECT_EQ(Screen().colour_scheme.*c.field, c.expected) << c.line;
  }
}

TEST_F(Configuration, SetpaletteZeroOrFiveLeavesTheAdaptersPalette) {
  for (const char* text : {"Setpalette=0\r\n", "Setpalette=5\r\n"}) {
    // Starting each round from the adapter's palette and a reset screen keeps the first text from
    // deciding the result of the second.
    display_->Graphics().ResetPalette();
    ScreenReset();
    Screen().screen_info.ScreenMode = kScreenMode640x480;
    Read(text);
    EXPECT_EQ(display_->Graphics().CurrentPalette(), platform::StandardVgaPalette()) << text;
    // Blue keeps its VGA number 1 here, whereas with the toolkit's palette below it becomes 4.
    EXPECT_EQ(Screen().named_colours.Blue, 1);
    EXPECT_EQ(Screen().colour_scheme.Setpalette, 0);
  }
  // Absent (or -1): the toolkit's palette, and the names follow it.
  Read("");
  EXPECT_EQ(display_->Graphics().GetPaletteEntry(1), (platform::PaletteEntry{31, 0, 0}));
  EXPECT_EQ(display_->Graphics().GetPaletteEntry(7), (platform::PaletteEntry{47, 47, 47}));
  EXPECT_EQ(display_->Graphics().GetPaletteEntry(12), (platform::PaletteEntry{0, 0, 63}));
  EXPECT_EQ(Screen().named_colours.Blue, 4);
  EXPECT_EQ(Screen().named_colours.Yellow, 11);
  EXPECT_EQ(Screen().named_colours.LightGrey, 7);
  // The scheme's defaults are the same numbers in both cases.
  EXPECT_EQ(Screen().colour_scheme.Titlebarcolr, 12);
  EXPECT_EQ(Screen().colour_scheme.DeskTopcolr, 6);
  EXPECT_EQ(Screen().colour_scheme.ButtonFace, 7);
  EXPECT_EQ(Screen().colour_scheme.ButtonShadow, 8);
  // Only in the 640x480 mode.
  display_->Graphics().ResetPalette();
  // The palette was put back just before, so finding it unchanged after IniRead proves that this
  // mode is left alone.
  Screen().screen_info.ScreenMode = kScreenMode640x350;
  Read("");
  EXPECT_EQ(display_->Graphics().CurrentPalette(), platform::StandardVgaPalette());
  // Rows count from 0, so 350 lines end at 349.
  EXPECT_EQ(Screen().screen_info.ScreenMaxY, 349);
}

TEST_F(Configuration, PathsAndDerivedValues) {
  Read(
      "IconPath=C:\\ICONS\r\nTmpPath=/var/tmp \r\nHelpPath=help\\\r\nDrvPath=x\r\n"
      "DeskTopFile=pics\\desk.gif\r\nActDialogBoxcolr=3\r\nActDialogBoxtextcolr=14\r\n");
  // Backslashes become slashes, and IconPath gets a closing slash when it has none. TmpPath and
  // DrvPath below stay without one.
  EXPECT_EQ(Screen().toolkit_paths.IconPath, "C:/ICONS/");
  EXPECT_EQ(Screen().toolkit_paths.TmpPath, "/var/tmp");
  EXPECT_EQ(Screen().toolkit_paths.HelpPath, "help/");
  EXPECT_EQ(Screen().toolkit_paths.DrvPath, "x");
  EXPECT_EQ(Screen().colour_scheme.DeskTopFile, "pics/desk.gif");
  // TextFore and TextBack are not keys in this text; they follow ActDialogBoxtextcolr and
  // ActDialogBoxcolr.
  EXPECT_EQ(Screen().colour_scheme.TextFore, 14);
  EXPECT_EQ(Screen().colour_scheme.TextBack, 3);
  Read("IconPath=A:\r\n");
  // A bare drive gets no slash, since in DOS "A:" is the drive's current directory and "A:/" its
  // root.
  EXPECT_EQ(Screen().toolkit_paths.IconPath, "A:");
  Read("IconPath=\r\n");
  EXPECT_EQ(Screen().toolkit_paths.IconPath, "./") << "an empty path is the current directory";
  // Defaults: "./", or "ICON/" when icons lie there.
  Read("");
  EXPECT_EQ(Screen().toolkit_paths.IconPath, "./");
  EXPECT_TRUE(Screen().colour_scheme.DeskTopFile.empty());
  // The default "ICON/" is relative, so the directory has to lie in the current directory, which
  // SetUp made dir_.
  mkdir((dir_ + "/ICON").c_str(), 0755);
  Read("");
  EXPECT_EQ(Screen().toolkit_paths.IconPath, "./") << "an empty ICON directory does not count";
  Write(dir_ + "/ICON/arrow.icn", "x");
  Read("");
  EXPECT_EQ(Screen().toolkit_paths.IconPath, "ICON/");
}

TEST_F(Configuration, LongLinesDefaultFontAndTheWindowSetup) {
  // A line longer than 255 bytes: the rest is read as the next line.
  Read(std::string(255, ' ') + "Statuscolr=3\r\n");
  // The 255 blanks fill the first line exactly, so the key starts the next one whole. With 254
  // blanks the "S" would end the first line and "tatuscolr=3" would be an unknown key.
  EXPECT_EQ(Screen().colour_scheme.Statuscolr, 3);
  Read("DefFontNum=4\r\n");
  EXPECT_EQ(Screen().screen_info.FontNo, 4);
  EXPECT_EQ(Screen().screen_info.CharHeight, 8);
  Read("");
  // Without a fresh choice of the default font, number 4 and its height of 8 would outlast the
  // file that asked for them.
  EXPECT_EQ(Screen().screen_info.FontNo, 0) << "the default font comes back";
  EXPECT_EQ(Screen().screen_info.CharHeight, 16);
  // Last, the window table's entry 0 is the whole screen and the hot-area
  // block is idle.
  Kernel().win_table[0].Right = 100;
  // Values that differ from the expected ones are planted first, so the zeros below can only come
  // from IniRead.
  Kernel().hot_area_block.Focus = 5;
  Read("");
  EXPECT_EQ(Kernel().win_table[0].Right, 0);
  EXPECT_EQ(Kernel().win_table[0].NoTitleBar, kTrue);
  EXPECT_EQ(Kernel().hot_area_block.Focus, 0);
}

// The fixed seed makes a failure repeatable. Every 997th byte is followed by a Borderwid line with
// an arbitrary number, ended by CR alone. Whichever of these lines are taken, the result must stay
// within 2 to 8.
TEST_F(Configuration, BinaryGarbageReadsAsUnknownLines) {
  std::string garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after short cycles.
    garbage.push_back(static_cast<char>(seed >> 24));
    if (i % 997 == 0) garbage += "Borderwid=" + std::to_string(static_cast<int32_t>(seed)) + "\r";
  }
  EXPECT_EQ(Read(garbage), kIniRead);
  EXPECT_GE(Screen().colour_scheme.Borderwid, 2);
  EXPECT_LE(Screen().colour_scheme.Borderwid, 8);
}

TEST_F(Configuration, AFileThatExistsButDoesNotOpenGives51) {
  // A directory with the file's name exists but cannot be read as a file, which works even when
  // the tests run as root.
  ASSERT_EQ(mkdir((dir_ + "/ZEPH.INI").c_str(), 0755), 0);
  Screen().colour_scheme.Titlebarcolr = 1;
  EXPECT_EQ(IniRead(dir_ + "/ZEPH.INI"), kIniCannotOpen);
  EXPECT_EQ(Screen().colour_scheme.Titlebarcolr, 12) << "the defaults are set";
  // No file at all: defaults, 13.
  EXPECT_EQ(IniRead(dir_ + "/nothing/ZEPH.INI"), kIniRead);
  // An empty name is what LocateSettingsFile returns when there is nothing to read, so its result
  // can be passed on unchecked.
  EXPECT_EQ(IniRead(""), kIniRead);
}

TEST_F(Configuration, LocatingTheSettingsFile) {
  std::string zeph = dir_ + "/zeph_dir";
  std::string qxin = dir_ + "/qxin_dir";
  mkdir(zeph.c_str(), 0755);
  mkdir(qxin.c_str(), 0755);
  Write(zeph + "/ZEPH.INI", "Statuscolr=1\r\n");
  Write(qxin + "/QXIN.INI", "Statuscolr=2\r\n");
  Write(qxin + "/ZEPH.INI", "Statuscolr=9\r\n");  // not the name looked for there

  EXPECT_EQ(LocateSettingsFile(), "");
  EXPECT_EQ(Screen().toolkit_paths.HomeDir, dir_ + "/");

  // With or without a closing slash, and with blanks around it, the value must give the same path
  // with a single slash.
  for (const std::string& value : {zeph, zeph + "/", "  " + zeph + " "}) {
    setenv("ZEPH", value.c_str(), 1);
    EXPECT_EQ(LocateSettingsFile(), zeph + "/ZEPH.INI") << value;
    EXPECT_EQ(Screen().toolkit_paths.HomeDir, zeph + "/");
  }
  setenv("QXININI", qxin.c_str(), 1);
  EXPECT_EQ(LocateSettingsFile(), zeph + "/ZEPH.INI") << "ZEPH comes before QXININI";
  // A variable of blanks alone counts as not set, so the search goes on to QXININI.
  setenv("ZEPH", "   ", 1);
  for (const std::string& value : {qxin, qxin + "/"}) {
    setenv("QXININI", value.c_str(), 1);
    EXPECT_EQ(LocateSettingsFile(), qxin + "/QXIN.INI") << value;
    EXPECT_EQ(Screen().toolkit_paths.HomeDir, qxin + "/");
  }
  IniRead(LocateSettingsFile());
  // 2 comes from QXIN.INI; a 9 would mean that ZEPH.INI in the same directory had been read.
  EXPECT_EQ(Screen().colour_scheme.Statuscolr, 2);

  // A variable naming a directory without the file still names the file.
  setenv("ZEPH", (dir_ + "/empty").c_str(), 1);
  // The directory "empty" is not created. The path is still returned, and IniRead treats the
  // missing file as defaults with 13.
  EXPECT_EQ(LocateSettingsFile(), dir_ + "/empty/ZEPH.INI");
  EXPECT_EQ(IniRead(LocateSettingsFile()), kIniRead);

  // The current directory wins over both variables.
  setenv("ZEPH", zeph.c_str(), 1);
  Write(dir_ + "/ZEPH.INI", "Statuscolr=4\r\n");
  EXPECT_EQ(LocateSettingsFile(), dir_ + "/ZEPH.INI");
  EXPECT_EQ(Screen().toolkit_paths.HomeDir, dir_ + "/");
  IniRead(LocateSettingsFile());
  EXPECT_EQ(Screen().colour_scheme.Statuscolr, 4);
  EXPECT_EQ(Screen().toolkit_paths.HomeDir, dir_ + "/") << "IniRead keeps HomeDir";

  // A name in another letter case is found.
  unlink((dir_ + "/ZEPH.INI").c_str());
  Write(dir_ + "/zeph.ini", "Statuscolr=5\r\n");
  // The result carries the name as it is on disk, since the upper-case spelling would not open on
  // a case-sensitive file system.
  EXPECT_EQ(LocateSettingsFile(), dir_ + "/zeph.ini");
}

}  // namespace
}  // namespace cardora::ui::kernel

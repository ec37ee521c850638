// The screen layer's one state: one reset puts every record back to its
// start-up value and gives back what the save levels hold.
#include "ui/screen/screen_state.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "isam/services/memory_services.h"
#include "ui/screen/screen_test_support.h"

namespace cardora::ui::screen {
namespace {

using ScreenStateTest = testing::ScreenTest;

TEST_F(ScreenStateTest, OneResetPutsEveryRecordBackToItsStartUpValue) {
  // Every record away from its start-up value, through the layer's routines
  // where they set it.
  ScreenState& screen = Screen();
  screen.colour_scheme.Titlebarcolr = 1;
  screen.colour_scheme.DeskTopFile = "desk.pcx";
  screen.named_colours.White = 3;
  screen.toolkit_paths.IconPath = "icons/";
  screen.draw_state.LineStyle = kLineStyleDotted;
  screen.draw_state.NoMouseHide = -1;
  screen.icon_info = IconInfo{32, 32, 1};
  const std::string fonts = MakeTemporaryDirectory();
  std::ofstream(fonts + kFontFileName, std::ios::binary) << std::string(kFontFileSize, '\x55');
  ASSERT_EQ(FontFileLoad(fonts), kFontFileLoaded);
  FontSelect(5);

  // One level in memory, one in files.
  ScreenSaveArea(0, 0, 100, 100, kMaxSaveLevels, kSaveAreaSave);
  ASSERT_EQ(SaveAreaEntry(1).store, SaveAreaStore::kConventional);
  const std::vector<int16_t> blocks = SaveAreaEntry(1).blocks;
  SetEnvironment("CARDORA_MEMORY", "1000");
  const std::string ramdisk = MakeTemporaryDirectory();
  SetEnvironment("RAMDISK", ramdisk.c_str());
  ScreenSaveArea(200, 200, 300, 300, kMaxSaveLevels, kSaveAreaSave);
  ASSERT_EQ(SaveAreaEntry(2).store, SaveAreaStore::kFiles);
  ASSERT_FALSE(std::filesystem::is_empty(ramdisk));
  const std::vector<uint8_t> frame = Frame();
  ASSERT_FALSE(Screen() == ScreenState{});

  ScreenReset();
  EXPECT_TRUE(Screen() == ScreenState{}) << "every record as its struct writes it";
  EXPECT_EQ(CurrentFont().glyphs, platform::BuiltinFont8x16().glyphs);
  EXPECT_EQ(SaveLevel(), 0);
  for (const int16_t block : blocks)
    EXPECT_EQ(services::MemSize(block), 0) << "memory block " << block << " given back";
  EXPECT_TRUE(std::filesystem::is_empty(ramdisk)) << "save files and their directory removed";
  EXPECT_TRUE(Frame() == frame) << "nothing is restored to the screen";
}

// The fixture every screen test starts from resets the whole layer, the last
// icon's size included.
TEST_F(ScreenStateTest, AFreshScreenStartsFromTheStartUpState) {
  Screen().icon_info = IconInfo{16, 16, 1};
  Screen().draw_state.TextTransparent = -1;
  StartScreen(platform::kModeEga);
  int16_t width = -1, height = -1, kind = -1;
  IconLastSize(width, height, kind);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(Screen().draw_state.TextTransparent, 0);
  EXPECT_EQ(Screen().screen_info.ScreenMode, kScreenMode640x350);
  EXPECT_EQ(Screen().screen_info.CharHeight, 14) << "font 0 of the 640x350 mode";
}

}  // namespace
}  // namespace cardora::ui::screen

// The card screen in this process on the headless display: the window and
// every control at the places of the layout, the focus order, the sounds of a
// save, and the card screen's loop run by a script.
#include "app/card_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/card_file_test_support.h"
#include "app/card_layout.h"
#include "isam/isam.h"
#include "ui/controls/controls_test_support.h"
#include "ui/controls/message_box.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/screen_state.h"

namespace cardora::app {
namespace {

using testing::MakeCardDatabase;
using testing::ScratchDirectory;
using testing::TestCard;

constexpr WindowRect kWindow = kCardWindowAtStart;
constexpr int kX = kWindow.Left;
constexpr int kY = kWindow.Top;

// The card file open as the program's entry leaves it, in the test's own
// current directory, and the toolkit started on the headless screen.
class CardScreenTest : public ui::controls::testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
    old_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    ui::controls::InstallControlsHooks();
  }
  void TearDown() override {
    isam::IsamCloseAll();
    std::filesystem::current_path(old_directory_);
    ControlsTest::TearDown();
  }
  void OpenWith(const std::vector<TestCard>& cards) {
    MakeCardDatabase(std::string(kCardDatabaseName), cards);
    int16_t slot = CARD_FILE;
    ASSERT_EQ(isam::IsamOpen(std::string(kCardDatabaseName), slot), 0);
    ASSERT_EQ(isam::IsamSelectIndex(CARD_FILE, "id"), 0);
  }
  const ui::screen::ColourScheme& Scheme() const { return ui::screen::Screen().colour_scheme; }

  ScratchDirectory scratch_;
  std::filesystem::path old_directory_;
  CardProgramState program_;
};

TEST_F(CardScreenTest, TheWindowAndItsPartsLieWhereTheLayoutSays) {
  OpenWith({});
  OpenCardWindow(program_.screen);
  const int outline = Scheme().Outlinecolr;
  const int border = Scheme().Bordercolr;
  const int window = kCardWindowColour;
  // The window's edges, its border and the desktop around it.
  EXPECT_EQ(Pixel(kWindow.Left, 200), outline);
  EXPECT_EQ(Pixel(kWindow.Left + 1, 200), border);
  EXPECT_EQ(Pixel(kWindow.Right, 200), outline);
  EXPECT_EQ(Pixel(300, kWindow.Top), outline);
  EXPECT_EQ(Pixel(300, kWindow.Bottom), outline);
  EXPECT_EQ(Pixel(kWindow.Left - 1, 200), 6) << "the desktop";
  EXPECT_EQ(Pixel(kWindow.Right + 1, 200), 6);
  // The title bar: its colour above the title and the line under it.
  EXPECT_EQ(Pixel(300, kWindow.Top + 5), Scheme().Titlebarcolr);
  EXPECT_EQ(Pixel(300, kWindow.Top + 3 + 20), outline);
  EXPECT_EQ(Pixel(kX + 20, kY + 28), window) << "the client area";

  // The labels.
  EXPECT_TRUE(ShowsNow(kX + kIdLabelX, kY + kIdLabelY, "FILE ID :", kLabelColour, kLabelFont));
  EXPECT_TRUE(
      ShowsNow(kX + kPictureLabelX, kY + kPictureLabelY, "GRAPHIC:", kLabelColour, kLabelFont));

  // The id field: text column Left / 8 + 17 (27, x = 208), top y + 43; its
  // box from 4 left of the text and 3 above it, 8 columns wide.
  const int control = Scheme().Controlcolr;
  EXPECT_EQ(Pixel(204, 64), control);
  EXPECT_EQ(Pixel(204 + 64, 64 + 20), control);
  EXPECT_EQ(Pixel(203, 70), window);
  EXPECT_EQ(Pixel(204 + 65, 70), window);
  EXPECT_EQ(Pixel(210, 63), window);
  // The picture field: text column Left / 8 + 13 (23, x = 176), top y + 211;
  // 23 columns wide.
  EXPECT_EQ(Pixel(172, 232), control);
  EXPECT_EQ(Pixel(172 + 184, 252), control);
  EXPECT_EQ(Pixel(171, 240), window);
  EXPECT_EQ(Pixel(172 + 185, 240), window);

  // The text box at x + 48, y + 67: its text area from 4 left of the lines,
  // 8 lines of 16 and 8 high; its bevel one pixel outside (dark grey above
  // and left, white below and right), its scroll bar at the right.
  const int left = kX + kInfoBoxLeft;
  const int top = kY + kInfoBoxTop;
  const int right = left + 8 * 25 + 23;  // of the scroll bar
  const int bottom = top + 16 * 8 + 8;
  EXPECT_EQ(Pixel(left - 4, top + 50), outline);
  EXPECT_EQ(Pixel(left - 3, top + 50), control);
  EXPECT_EQ(Pixel(left - 5, top + 50), 8);
  EXPECT_EQ(Pixel(left + 50, top - 1), 8);
  EXPECT_EQ(Pixel(left + 50, bottom + 1), 15);
  EXPECT_EQ(Pixel(right - 10, top + 60), Scheme().Scrollbarcolr) << "the scroll bar's track";

  // The picture box shows the cover, as the cover alone would be drawn there.
  const auto shown = Frame();
  display().Graphics().Clear(window);
  (void)ui::screen::PictureShow(kCoverPicture, kX + kPictureLeft, kY + kPictureTop,
                                kX + kPictureRight, kY + kPictureBottom, 0, outline);
  const auto cover = Frame();
  int differ = 0;
  for (int y = kY + kPictureTop; y <= kY + kPictureBottom; ++y) {
    for (int x = kX + kPictureLeft; x <= kX + kPictureRight; ++x)
      differ += shown[y * 640 + x] != cover[y * 640 + x] ? 1 : 0;
  }
  EXPECT_EQ(differ, 0) << "the cover in the picture box";
  EXPECT_GT(CountIn(cover, kX + kPictureLeft, kY + kPictureTop, kX + kPictureRight,
                    kY + kPictureBottom, window),
            0);
  std::copy(shown.begin(), shown.end(), display().Graphics().MutableFramebuffer().begin());

  // The engraved card frame: dark grey, and white one pixel right and down.
  EXPECT_EQ(Pixel(kX + kCardFrameX, 150), 8);
  EXPECT_EQ(Pixel(kX + kCardFrameX + 1, 150), 15);
  EXPECT_EQ(Pixel(kX + kCardFrameX + kCardFrameWidth, 150), 8);
  EXPECT_EQ(Pixel(kX + kCardFrameX + kCardFrameWidth + 1, 150), 15);
  EXPECT_EQ(Pixel(300, kY + kCardFrameY), 8);
  EXPECT_EQ(Pixel(300, kY + kCardFrameY + 1), 15);
  EXPECT_EQ(Pixel(300, kY + kCardFrameY + kCardFrameHeight), 8);
  EXPECT_EQ(Pixel(300, kY + kCardFrameY + kCardFrameHeight + 1), 15);

  // Every button: its white top and left edges one pixel in, its shadow on
  // the bottom one pixel in, the face between.
  for (int16_t focus = kFocusLeftArrow; focus <= kFocusPrint; ++focus) {
    const ButtonPlace b = CardButtonAt(kWindow, focus);
    SCOPED_TRACE(::testing::Message() << "button " << focus);
    EXPECT_EQ(Pixel(b.x + 1, b.y + b.height / 2), 15);
    EXPECT_EQ(Pixel(b.x + b.width / 2, b.y + 1), 15);
    EXPECT_EQ(Pixel(b.x + b.width / 2, b.y + b.height - 1), Scheme().ButtonShadow);
    EXPECT_EQ(Pixel(b.x + b.width - 1, b.y + b.height / 2), Scheme().ButtonShadow);
    EXPECT_EQ(Pixel(b.x + b.width / 2, b.y - 1), window);
    EXPECT_EQ(Pixel(b.x + b.width + 1, b.y + b.height / 2), window);
  }
  for (const char* icon_button : {"left", "right"}) {
    const ButtonPlace b =
        CardButtonAt(kWindow, icon_button[0] == 'l' ? kFocusLeftArrow : kFocusRightArrow);
    EXPECT_NE(CountIn(Frame(), b.x + 5, b.y + 5, b.x + 36, b.y + 36, Scheme().ButtonFace), 32 * 32)
        << "the " << icon_button << " arrow's icon";
  }

  // The record count panel, raised, and its text.
  const int px = kX + kCountPanelX;
  const int py = kY + kCountPanelY;
  EXPECT_EQ(Pixel(px + 50, py), 15);
  EXPECT_EQ(Pixel(px, py + 10), 15);
  EXPECT_EQ(Pixel(px + kCountPanelWidth, py + 10), 8);
  EXPECT_EQ(Pixel(px + 50, py + kCountPanelHeight), 8);
  EXPECT_EQ(Pixel(px + 50, py - 1), window);
  EXPECT_TRUE(
      ShowsNow(kX + kCountTextX, kY + kCountTextY, " Records : 0", kCountColour, kLabelFont));
}

TEST_F(CardScreenTest, TheControlsTakeTheFocusNumbersInTheirOrder) {
  OpenWith({});
  OpenCardWindow(program_.screen);
  const ui::kernel::HotAreaTable& table = ui::kernel::Kernel().hot_area_table;
  EXPECT_EQ(ui::kernel::Kernel().hot_area_block.Focus, kFocusIdField);
  ASSERT_EQ(table.RunLast - table.RunFirst + 1, 13);
  auto slot = [&](int16_t focus) { return table.Slots[table.RunFirst - 1 + focus]; };
  EXPECT_EQ(slot(kFocusIdField).Left, 204);
  EXPECT_EQ(slot(kFocusIdField).Top, 64);
  EXPECT_EQ(slot(kFocusInfoBox).Left, kX + kInfoBoxLeft - 4);
  EXPECT_EQ(slot(kFocusInfoBox).Top, kY + kInfoBoxTop);
  EXPECT_EQ(slot(kFocusPictureField).Left, 172);
  EXPECT_EQ(slot(kFocusPictureField).Top, 232);
  for (int16_t focus = kFocusLeftArrow; focus <= kFocusPrint; ++focus) {
    const ButtonPlace b = CardButtonAt(kWindow, focus);
    EXPECT_EQ(slot(focus).Left, b.x) << focus;
    EXPECT_EQ(slot(focus).Top, b.y) << focus;
    EXPECT_EQ(slot(focus).Right, b.x + b.width) << focus;
    EXPECT_EQ(slot(focus).Bottom, b.y + b.height) << focus;
  }
}

TEST_F(CardScreenTest, ASaveSoundsTwoTonesAndABlankIdOnlyTheBell) {
  OpenWith({});
  const ButtonPlace save = CardButtonAt(kWindow, kFocusSave);
  const std::string click_save =
      "click " + std::to_string(save.x + 30) + " " + std::to_string(save.y + 20) + "\n";
  Script(click_save + "click 220 73\ntype NEW1\nkey Tab\n" + click_save);
  EXPECT_EQ(CardScreen(program_), 0);
  const auto& tones = display().Sound().Tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].kind, platform::ToneEvent::Kind::kBell) << "SAVE with a blank id";
  EXPECT_EQ(tones[1].kind, platform::ToneEvent::Kind::kTone);
  EXPECT_EQ(tones[1].frequency, kSavedToneHigh);
  EXPECT_NEAR(tones[1].seconds, 1 / 18.2065, 0.001) << "one tick";
  EXPECT_EQ(tones[2].frequency, kSavedToneLow);
  EXPECT_NEAR(tones[2].seconds, 1 / 18.2065, 0.001);
  EXPECT_EQ(isam::IsamRecordCount(CARD_FILE), 1) << "only the second SAVE added a card";
  EXPECT_EQ(ui::kernel::Kernel().hot_area_block.WinCount, 0) << "the window is closed";
}

}  // namespace
}  // namespace cardora::app

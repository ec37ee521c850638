// The card screen's layout: where every part of the card window lies, as
// offsets from the window's Left and Top (x to the right, y down), and the
// settings each control is run with. Text-field columns are 8-pixel text
// columns counted from the screen's left edge. A colour written as f + 256 b
// is f on b.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "app/card_buttons.h"
#include "app/card_program.h"

namespace cardora::app {

// "Cardora 1.0" and the maker's notice: 60 characters.
inline constexpr std::string_view kCardWindowTitle =
    "Cardora 1.0 - a card file of your own: copy it and share it.";
static_assert(kCardWindowTitle.size() == 60);
inline constexpr int32_t kCardWindowColour = 7;

inline constexpr int16_t kLabelFont = 1;
inline constexpr int32_t kLabelColour = 1 + 256 * 7;
inline constexpr std::string_view kIdLabel = "FILE ID :";
inline constexpr int kIdLabelX = 46;
inline constexpr int kIdLabelY = 44;
inline constexpr std::string_view kPictureLabel = "GRAPHIC:";
inline constexpr int kPictureLabelX = 28;
inline constexpr int kPictureLabelY = 212;

// The id field: text top y + 43, text column Left / 8 + 17.
inline constexpr int kIdFieldTop = 43;
inline constexpr int kIdFieldColumnOffset = 17;
inline constexpr int16_t kIdFieldMaxLength = 9;
inline constexpr int16_t kIdFieldViewWidth = 7;
// The picture field: text top y + 211, text column Left / 8 + 13.
inline constexpr int kPictureFieldTop = 211;
inline constexpr int kPictureFieldColumnOffset = 13;
inline constexpr int16_t kPictureFieldMaxLength = 28;
inline constexpr int16_t kPictureFieldViewWidth = 22;
inline constexpr int16_t kFieldFont = 0;

// The card's text.
inline constexpr int kInfoBoxLeft = 48;
inline constexpr int kInfoBoxTop = 67;
inline constexpr int16_t kInfoBoxViewLines = 8;

// The picture box, corners included.
inline constexpr int kPictureLeft = 288;
inline constexpr int kPictureTop = 45;
inline constexpr int kPictureRight = 438;
inline constexpr int kPictureBottom = 225;
inline constexpr int16_t kPictureFrameFirst = 0;   // when the window is drawn
inline constexpr int16_t kPictureFrameRedraw = 2;  // when the fields are drawn again

// The engraved frame about the card.
inline constexpr int kCardFrameX = 24;
inline constexpr int kCardFrameY = 32;
inline constexpr int kCardFrameWidth = 424;
inline constexpr int kCardFrameHeight = 212;

// The record count: a raised panel and the text in it.
inline constexpr int kCountPanelX = 148;
inline constexpr int kCountPanelY = 352;
inline constexpr int kCountPanelWidth = 188;
inline constexpr int kCountPanelHeight = 28;
inline constexpr int kCountTextX = 152;
inline constexpr int kCountTextY = 360;
inline constexpr int32_t kCountColour = 9 + 256 * 7;
inline constexpr std::string_view kCountLabel = " Records :";

// The ten buttons in focus order (focus 4..13), relative to the window.
inline constexpr int kButtonHeight = 42;
inline constexpr char kLeftArrowIcon[] = "arw01lt.icn";
inline constexpr char kRightArrowIcon[] = "arw01rt.icn";
inline constexpr std::array<ButtonPlace, 10> kCardButtons = {{
    {60, 256, 42, kButtonHeight, "", kLeftArrowIcon},
    {112, 256, 42, kButtonHeight, "", kRightArrowIcon},
    {200, 256, 72, kButtonHeight, "SAVE", ""},
    {284, 256, 72, kButtonHeight, "DELETE", ""},
    {368, 256, 88, kButtonHeight, "BEGINNING", ""},
    {24, 304, 72, kButtonHeight, "END", ""},
    {112, 304, 72, kButtonHeight, "SEARCH", ""},
    {200, 304, 72, kButtonHeight, "CLEAR", ""},
    {284, 304, 72, kButtonHeight, "QUIT", ""},
    {368, 304, 72, kButtonHeight, "PRINT", ""},
}};

// Focus numbers: the order the controls register their hot areas in.
enum CardFocus : int16_t {
  kFocusWindowClosed = -1,
  kFocusWindowMoved = 0,
  kFocusIdField = 1,
  kFocusInfoBox = 2,
  kFocusPictureField = 3,
  kFocusLeftArrow = 4,
  kFocusRightArrow = 5,
  kFocusSave = 6,
  kFocusDelete = 7,
  kFocusBeginning = 8,
  kFocusEnd = 9,
  kFocusSearch = 10,
  kFocusClear = 11,
  kFocusQuit = 12,
  kFocusPrint = 13,
};
inline constexpr int16_t kFirstButtonFocus = kFocusLeftArrow;

// A button of the table at its place in the window.
inline ButtonPlace CardButtonAt(const WindowRect& window, int16_t focus) {
  ButtonPlace place = kCardButtons[static_cast<std::size_t>(focus - kFirstButtonFocus)];
  place.x += window.Left;
  place.y += window.Top;
  return place;
}

// The two tones after a save: Hz, for one tick each.
inline constexpr int kSavedToneHigh = 5000;
inline constexpr int kSavedToneLow = 4000;

}  // namespace cardora::app

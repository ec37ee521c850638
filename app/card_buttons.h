// The card program's push buttons: every one is set up afresh before each
// call (the button block is reset after every call), in font 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cardora::app {

// A button of the program's windows, relative to nothing: screen pixels.
struct ButtonPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string_view text;  // empty for an icon button
  std::string_view icon;  // icon file of an icon button, empty otherwise
};

inline constexpr int16_t kButtonFont = 1;
// Where an icon lies on its button's face.
inline constexpr int16_t kButtonIconMargin = 5;

// Draws the button's face and registers it as a hot area of the top window.
void DrawAndRegisterButton(const ButtonPlace& place);
// Runs the button for the user; returns Button's exit code.
int16_t RunButton(const ButtonPlace& place);

}  // namespace cardora::app

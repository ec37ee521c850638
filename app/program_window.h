// The card program's windows (the card window and the delete window): a
// title bar with the title centred, a border, no close box, a plain client
// area in the window's own colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/card_program.h"

namespace cardora::app {

// title_style 0: the user can drag the window by its title bar; -1: not.
void OpenProgramWindow(const WindowRect& window, std::string_view title, int32_t back_colour,
                       int16_t title_style);

}  // namespace cardora::app

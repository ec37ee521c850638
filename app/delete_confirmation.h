// The window that asks before a card is deleted: a movable window of its own
// with a warning and the buttons DELETE and CANCEL, run like the card
// screen's loop until one of them is pressed.
#pragma once

#include <cstdint>

#include "app/card_program.h"

namespace cardora::app {

inline constexpr int16_t kAnswerDelete = -1;
inline constexpr int16_t kAnswerCancel = 0;

inline constexpr char kDeleteWindowTitle[] = "DELETE RECORD";
inline constexpr char kDeleteWarning[] = "WARNING - This DELETES the current record!";

// Opens the window at `window` (where the user last left it; a drag of its
// title bar moves it there for the next time too) and sets `answer` to -1
// when DELETE is pressed, 0 when CANCEL is, and leaves it at 0 when the
// window is closed otherwise: by the toolkit, after an error it trapped
// (shown in the error box), or on a close request.
void ConfirmDelete(int16_t& answer, WindowRect& window);

}  // namespace cardora::app

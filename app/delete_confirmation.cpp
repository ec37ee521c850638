/*
 * Asks for a decision in a loop steered by the kernel's shared hot area block. ConfirmDelete
 * presets CANCEL and opens the window; AskInWindow then runs whichever button block.Focus names,
 * and reads the focus again after each run. DELETE is answered only when its own button reports a
 * press. A normal return and a trapped error both go on to close the window.
 */
#include "app/delete_confirmation.h"

#include "app/card_buttons.h"
#include "app/error_trap.h"
#include "app/program_window.h"
#include "ui/kernel/error_trap.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/windows.h"
#include "ui/screen/fonts.h"
#include "ui/screen/text_drawing.h"

namespace cardora::app {

namespace {

namespace kernel = ui::kernel;
namespace screen = ui::screen;

constexpr int32_t kDeleteWindowColour = 15;
// Holds 9 in the low byte and 15, the same number as kDeleteWindowColour, in the next: 9 + 3840 =
// 3849.
constexpr int32_t kWarningColour = 9 + 256 * 15;
constexpr int kWarningX = 24;
constexpr int kWarningY = 40;

// Worked out from the window's corner at each use, so the button follows a moved window: with Left
// 100 and Top 50 it stands at 204, 114.
ButtonPlace DeleteButton(const WindowRect& window) {
  return {window.Left + 104, window.Top + 64, 72, 48, "DELETE", {}};
}
ButtonPlace CancelButton(const WindowRect& window) {
  return {window.Left + 216, window.Top + 64, 72, 48, "CANCEL", {}};
}

// DELETE is registered before CANCEL, the order that cases 1 and 2 in AskInWindow count on.
void OpenDeleteWindow(const WindowRect& window) {
  OpenProgramWindow(window, kDeleteWindowTitle, kDeleteWindowColour, 0);
  DrawAndRegisterButton(DeleteButton(window));
  DrawAndRegisterButton(CancelButton(window));
  (void)screen::FontSelect(kButtonFont);
  (void)screen::DrawTextXY(window.Left + kWarningX, window.Top + kWarningY, kDeleteWarning, 0,
                           kWarningColour);
  (void)kernel::HotAreasCommand(kernel::kHotFindRun);
  kernel::Kernel().hot_area_block.Focus = 1;
}

// The loop of the window; returns with the window still open.
void AskInWindow(int16_t& answer, WindowRect& window) {
  // A reference, not a copy, so that each pass sees the focus left by the last one.
  kernel::HotAreaBlock& block = kernel::Kernel().hot_area_block;
  while (true) {
    switch (block.Focus) {
      case -1:
        // Leaves `answer` at the CANCEL that ConfirmDelete set.
        return;
      case 0:
        // The old corners are needed here, so `window` takes the new ones only afterwards. The
        // caller gets them back through the same reference.
        kernel::WinStack(window.Left, window.Top, window.Right, window.Bottom,
                         int16_t{kernel::kWinPop});
        window = {block.MovedLeft, block.MovedTop, block.MovedRight, block.MovedBottom};
        OpenDeleteWindow(window);
        break;
      case 1:
        if (RunButton(DeleteButton(window)) == kernel::kExitPressed) {
          answer = kAnswerDelete;
          return;
        }
        break;
      case 2:
        if (RunButton(CancelButton(window)) == kernel::kExitPressed) {
          answer = kAnswerCancel;
          return;
        }
        break;
      default:
        block.Focus = 1;
        break;
    }
    // A close request answers CANCEL.
    if (kernel::InputClosed()) {
      // Reached only when no button was pressed in this pass, so a press of DELETE counts even if
      // a close request came with it.
      answer = kAnswerCancel;
      return;
    }
  }
}

}  // namespace

void ConfirmDelete(int16_t& answer, WindowRect& window) {
  answer = kAnswerCancel;
  OpenDeleteWindow(window);
  try {
    AskInWindow(answer, window);
  } catch (...) {
    answer = kAnswerCancel;
    ShowTrappedError(kernel::TrapError());
    // Dealt with here: the card screen goes on.
    kernel::ClearPendingError();
  }
  (void)kernel::WinClose();
}

}  // namespace cardora::app

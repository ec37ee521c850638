#include "app/fatal_error.h"

#include "app/host_side.h"
#include "app/number_format.h"
#include "app/program_end.h"
#include "isam/isam.h"
#include "platform/display.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/toolkit_start.h"

namespace cardora::app {

namespace {

// Waits until a key is pressed and takes it; a close request ends the wait
// as a key would.
void WaitForAnyKey() {
  platform::Display& display = platform::CurrentDisplay();
  while (!display.CloseRequested()) {
    if (display.Keyboard().Count() > 0) {
      (void)display.Keyboard().Read();
      return;
    }
  }
}

}  // namespace

std::string FatalErrorFirstLine(int16_t code) {
  return "Error code : " + LongNumber(code);
}

void ShowFatalError(int16_t code) {
  platform::Display& display = platform::CurrentDisplay();
  display.Mouse().Hide();
  (void)ui::kernel::VideoCheck(0, ui::kernel::kTrue);
  platform::TextScreen& text = display.Text();
  text.Clear();
  text.Print(FatalErrorFirstLine(code) + "\n");
  for (std::string_view line : kFatalErrorLines) {
    text.Print(line);
    text.Print("\n");
  }
  WaitForAnyKey();
  CloseDatabasesAtTheEnd();
  EndProgram(kExitFailure);
}

}  // namespace cardora::app

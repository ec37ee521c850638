/*
 * Ends the process through std::exit, which does not unwind the stack, so callers' local objects
 * are not destroyed.
 */
#include "ui/kernel/program_end.h"

#include <cstdlib>

#include "platform/display.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel {

void ToolkitEnd() {
  screen::ReleaseSaveAreaStorage(screen::Screen().save_areas);
  platform::CurrentDisplay().Shutdown();
  std::exit(kToolkitEndStatus);
}

}  // namespace cardora::ui::kernel

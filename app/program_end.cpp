/*
 * Ends the process in steps: the toolkit's own end when the status calls for it, then the save
 * areas, the display, standard output and exit.
 */
#include "app/program_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"
#include "ui/kernel/program_end.h"
#include "ui/screen/screen_state.h"

namespace cardora::app {

void EndProgram(int status) {
  if (status == ui::kernel::kToolkitEndStatus) ui::kernel::ToolkitEnd();
  ui::screen::ReleaseSaveAreaStorage(ui::screen::Screen().save_areas);
  platform::CurrentDisplay().Shutdown();
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace cardora::app

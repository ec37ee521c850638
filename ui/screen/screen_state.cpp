#include "ui/screen/screen_state.h"

#include <cstdlib>

namespace cardora::ui::screen {

namespace {

void RemoveSaveAreaFilesAtExit() {
  RemoveSaveAreaFiles(Screen().save_areas);
}

}  // namespace

ScreenState& Screen() {
  // Made once and never destroyed, so that the removal of the save levels'
  // files at the program's end still finds it.
  static ScreenState& screen = *[] {
    auto* made = new ScreenState();
    std::atexit(RemoveSaveAreaFilesAtExit);
    return made;
  }();
  return screen;
}

void ScreenReset() {
  ScreenState& screen = Screen();
  ReleaseSaveAreaStorage(screen.save_areas);
  screen = ScreenState{};
}

}  // namespace cardora::ui::screen

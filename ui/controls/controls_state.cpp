/*
 * The one state object is built on the first Controls() call.
 */
#include "ui/controls/controls_state.h"

namespace cardora::ui::controls {

ControlsState& Controls() {
  static ControlsState state;
  return state;
}

void ControlsReset() {
  Controls() = ControlsState();
}

}  // namespace cardora::ui::controls

#include "app/host_side.h"

#include "isam/isam.h"
#include "platform/display.h"

namespace cardora::app {

bool LockWaitGivenUp() {
  platform::Display& display = platform::CurrentDisplay();
  if (display.CloseRequested()) return true;
  if (display.Keyboard().Count() == 0) return false;
  return display.Keyboard().ReadCode() == platform::keys::kEsc;
}

void InstallLockWaitEscCheck() {
  isam::LockAbortCheckSet(LockWaitGivenUp);
}

}  // namespace cardora::app

#include "app/host_side.h"

#include "isam/isam.h"
#include "platform/display.h"

namespace cardora::app {
namespace {

// Whether a close request gives up a wait: until the run ends.
bool close_request_gives_up = true;

}  // namespace

bool LockWaitGivenUp() {
  platform::Display& display = platform::CurrentDisplay();
  if (close_request_gives_up && display.CloseRequested()) return true;
  if (display.Keyboard().Count() == 0) return false;
  return display.Keyboard().ReadCode() == platform::keys::kEsc;
}

void InstallLockWaitEscCheck() {
  isam::LockAbortCheckSet(LockWaitGivenUp);
}

void CloseDatabasesAtTheEnd() {
  close_request_gives_up = false;
  isam::IsamCloseAll();
}

}  // namespace cardora::app

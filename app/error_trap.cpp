/*
 * Passes ErrorBox a local copy of the number and two empty strings, and ignores its result.
 */
#include "app/error_trap.h"

#include <string>

#include "ui/controls/message_box.h"

namespace cardora::app {

void ShowTrappedError(int16_t number) {
  int16_t code = number;
  std::string message;
  std::string position;
  (void)ui::controls::ErrorBox(code, message, position);
}

}  // namespace cardora::app

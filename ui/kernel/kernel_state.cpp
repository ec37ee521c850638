/*
 * Owns the kernel's single state object and builds the default values that the window table and
 * the button block start from.
 */
#include "ui/kernel/kernel_state.h"

namespace cardora::ui::kernel {

WinTableEntry WholeScreenEntry() {
  WinTableEntry entry;
  entry.TitleStyle = kTrue;
  entry.NoCloseBox = kTrue;
  entry.NoTitleBar = kTrue;
  entry.BorderStyle = kTrue;
  return entry;
}

ButtonParams ButtonParamsAfterCall(const ButtonParams& used) {
  // Begins with the defaults, so a field not copied below is reset.
  ButtonParams after;
  after.X = used.X;
  after.Y = used.Y;
  after.Latch = used.Latch;
  after.Outline = used.Outline;
  after.FontNo = used.FontNo;
  after.HotKey = used.HotKey;
  return after;
}

KernelState& Kernel() {
  static KernelState state;
  return state;
}

void KernelReset() {
  // Assigns into the same object, so references from Kernel() stay valid.
  Kernel() = KernelState{};
}

}  // namespace cardora::ui::kernel

#include "ui/kernel/input.h"

#include <cstdlib>

#include "ui/kernel/kernel_state.h"
#include "ui/screen/toolkit_records.h"

namespace cardora::ui::kernel {

using platform::CurrentDisplay;

bool InputClosed() {
  return CurrentDisplay().CloseRequested();
}

platform::MouseStatus MouseRead() {
  platform::MouseStatus mouse = CurrentDisplay().MouseState();
  HotAreaBlock& block = Kernel().hot_area_block;
  block.MouseX = static_cast<int16_t>(mouse.x);
  block.MouseY = static_cast<int16_t>(mouse.y);
  block.MouseButtons = static_cast<int16_t>(mouse.buttons);
  return mouse;
}

int16_t KeyRead() {
  platform::Display& display = CurrentDisplay();
  if (display.KeyCount() > kKeyReadMostWaiting) display.KeyFlush();
  while (display.AltHeld() && display.KeyCount() == 0 && !display.CloseRequested())
    display.Poll();
  int code = display.KeyPeek();
  if (code != 0) return static_cast<int16_t>(code);
  if (display.TakeAltAlone()) return kKeyAltAlone;
  return 0;
}

int16_t KeyTake() {
  return static_cast<int16_t>(CurrentDisplay().KeyReadCode());
}

void KeyFlush() {
  CurrentDisplay().KeyFlush();
}

void MouseWaitRelease() {
  platform::Display& display = CurrentDisplay();
  while (display.MouseState().buttons != 0 && !display.CloseRequested()) {
  }
}

void AltWaitRelease() {
  platform::Display& display = CurrentDisplay();
  while (display.AltHeld() && !display.CloseRequested()) {
  }
}

int32_t TicksBetween(int32_t from, int32_t to) {
  int32_t elapsed = (to - from) % platform::kTicksPerDay;
  return elapsed < 0 ? elapsed + platform::kTicksPerDay : elapsed;
}

void WaitTicks(int ticks) {
  platform::Display& display = CurrentDisplay();
  const int32_t start = display.Ticks();
  while (TicksBetween(start, display.Ticks()) < ticks && !display.CloseRequested())
    display.Poll();
}

int16_t DoubleClickTest(int left, int top, int right, int bottom, int button) {
  platform::Display& display = CurrentDisplay();
  platform::MouseReleaseInfo release = display.MouseReleases(button);
  if (release.count == 0 || !StrictlyInside(release.x, release.y, left, top, right, bottom))
    return 0;
  KernelState& kernel = Kernel();
  const int32_t now = display.Ticks();
  if (kernel.DoubleClickArmed &&
      TicksBetween(kernel.DoubleClickStart, now) <= screen::colour_scheme.DoubleClickTime) {
    kernel.DoubleClickArmed = false;
    return kTrue;
  }
  kernel.DoubleClickArmed = true;
  kernel.DoubleClickStart = now;
  return 0;
}

int16_t WaitKeyOrQuit() {
  platform::Display& display = CurrentDisplay();
  if (display.KeyCount() > 0) display.KeyReadCode();
  MouseWaitRelease();
  while (display.KeyCount() == 0) {
    if (display.CloseRequested()) return 0;
  }
  int code = display.KeyReadCode();
  if (code == platform::keys::kEsc) {
    display.MouseHide();
    display.SetMode(platform::kModeText);
    display.TextClear();
    display.Shutdown();
    std::exit(0);
  }
  return static_cast<int16_t>(code);
}

void Refuse() {
  CurrentDisplay().Play(kRefusalTune);
  MouseWaitRelease();
}

void MouseRepeat::Start() {
  started_ = true;
  first_done_ = false;
  start_ = last_ = CurrentDisplay().Ticks();
}

bool MouseRepeat::Due() {
  if (!started_) Start();
  if (!first_done_) {
    first_done_ = true;
    return true;
  }
  const int32_t now = CurrentDisplay().Ticks();
  if (TicksBetween(start_, now) < screen::colour_scheme.Mousewait) return false;
  if (now == last_) return false;
  last_ = now;
  return true;
}

}  // namespace cardora::ui::kernel

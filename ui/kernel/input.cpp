/*
 * Gives the controls their shared polling routines over the current display: reads of mouse and
 * keys, waits, the double-click test and the pacing of a held button. MouseRead leaves its result
 * in the hot-area block, while the waits ask the display directly and do not touch the block. The
 * double-click wait is kept in KernelState and so lasts across calls, whereas each MouseRepeat
 * holds its own timing. Every waiting loop also watches for a close request, so none can outlast
 * one.
 */
#include "ui/kernel/input.h"

#include "ui/kernel/kernel_state.h"
#include "ui/kernel/program_end.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel {

using platform::CurrentDisplay;

bool InputClosed() {
  return CurrentDisplay().CloseRequested();
}

platform::MouseStatus MouseRead() {
  platform::MouseStatus mouse = CurrentDisplay().Mouse().State();
  HotAreaBlock& block = Kernel().hot_area_block;
  block.MouseX = static_cast<int16_t>(mouse.x);
  block.MouseY = static_cast<int16_t>(mouse.y);
  block.MouseButtons = static_cast<int16_t>(mouse.buttons);
  return mouse;
}

int16_t KeyRead() {
  platform::Display& display = CurrentDisplay();
  // This comes before the peek: with 13 keys waiting the queue is emptied and the call goes on as
  // if none had been pressed.
  if (display.Keyboard().Count() > kKeyReadMostWaiting) display.Keyboard().Flush();
  while (display.Keyboard().AltHeld() && display.Keyboard().Count() == 0 &&
         !display.CloseRequested())
    display.Poll();
  int code = display.Keyboard().Peek();
  if (code != 0) return static_cast<int16_t>(code);
  // Asked only when no key waits, so a waiting key is reported first and the Alt mark is not used
  // up by it.
  if (display.Keyboard().TakeAltAlone()) return kKeyAltAlone;
  return 0;
}

int16_t KeyTake() {
  return static_cast<int16_t>(CurrentDisplay().Keyboard().ReadCode());
}

void KeyFlush() {
  CurrentDisplay().Keyboard().Flush();
}

void MouseWaitRelease() {
  platform::Display& display = CurrentDisplay();
  while (display.Mouse().State().buttons != 0 && !display.CloseRequested()) {
  }
}

void AltWaitRelease() {
  platform::Display& display = CurrentDisplay();
  while (display.Keyboard().AltHeld() && !display.CloseRequested()) {
  }
}

int32_t TicksBetween(int32_t from, int32_t to) {
  // Across midnight the difference is negative: from two ticks before the end of the day to tick 3
  // it is 5 minus a day, and adding the day gives 5.
  int32_t elapsed = (to - from) % platform::kTicksPerDay;
  return elapsed < 0 ? elapsed + platform::kTicksPerDay : elapsed;
}

void WaitTicks(int ticks) {
  platform::Display& display = CurrentDisplay();
  const int32_t start = display.Clock().Ticks();
  while (TicksBetween(start, display.Clock().Ticks()) < ticks && !display.CloseRequested())
    display.Poll();
}

int16_t DoubleClickTest(int left, int top, int right, int bottom, int button) {
  platform::Display& display = CurrentDisplay();
  platform::MouseReleaseInfo release = display.Mouse().Releases(button);
  // Leaves before the armed wait is touched, so a miss does not cancel the first click.
  if (release.count == 0 || !StrictlyInside(release.x, release.y, left, top, right, bottom))
    return 0;
  KernelState& kernel = Kernel();
  const int32_t now = display.Clock().Ticks();
  if (kernel.DoubleClickArmed && TicksBetween(kernel.DoubleClickStart, now) <=
                                     screen::Screen().colour_scheme.DoubleClickTime) {
    kernel.DoubleClickArmed = false;
    return kTrue;
  }
  // Also reached when the second release came too late; that release then begins a new wait.
  kernel.DoubleClickArmed = true;
  kernel.DoubleClickStart = now;
  return 0;
}

int16_t WaitKeyOrQuit() {
  platform::Display& display = CurrentDisplay();
  // Only one key is dropped; a second one already waiting ends the wait below at once.
  if (display.Keyboard().Count() > 0) display.Keyboard().ReadCode();
  MouseWaitRelease();
  while (display.Keyboard().Count() == 0) {
    if (display.CloseRequested()) return 0;
  }
  int code = display.Keyboard().ReadCode();
  if (code == platform::keys::kEsc) {
    display.Mouse().Hide();
    display.SetMode(platform::kModeText);
    display.Text().Clear();
    ToolkitEnd();
  }
  return static_cast<int16_t>(code);
}

void Refuse() {
  CurrentDisplay().Sound().Play(kRefusalTune);
  MouseWaitRelease();
}

void MouseRepeat::Start() {
  started_ = true;
  first_done_ = false;
  start_ = last_ = CurrentDisplay().Clock().Ticks();
}

bool MouseRepeat::Due() {
  if (!started_) Start();
  if (!first_done_) {
    first_done_ = true;
    return true;
  }
  const int32_t now = CurrentDisplay().Clock().Ticks();
  // Measured from Start(), not from the first Due(): started at tick 100 with Mousewait 8, repeats
  // begin at 108.
  if (TicksBetween(start_, now) < screen::Screen().colour_scheme.Mousewait) return false;
  if (now == last_) return false;
  last_ = now;
  return true;
}

}  // namespace cardora::ui::kernel

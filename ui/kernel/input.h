// The small input routines that every control shares: reading keys and the
// mouse, the waits (Alt, mouse release, a few ticks), the double-click test,
// the pacing of a held mouse button and the refusal. Controls poll with these
// in their own loops; the display makes a poll that finds nothing cheap.
//
// A close request of the display (the window closed, a signal, the end of a
// headless script) ends every wait below at once; a control that sees
// InputClosed() leaves as if Esc had been pressed, so that the program comes
// back to the place where it honours the request.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace cardora::ui::kernel {

// KeyRead throws away the waiting keys when more than this many wait.
inline constexpr int kKeyReadMostWaiting = 12;
// KeyRead's answer for Alt pressed and released with no key between.
inline constexpr int16_t kKeyAltAlone = -1;

// The tune of a refused click: two short notes, about 1109 Hz then 622 Hz.
inline constexpr char kRefusalTune[] = "L48N62L48N52";

// A close request of the display is pending.
bool InputClosed();

// Reads the mouse into the hot-area block's MouseX, MouseY and MouseButtons
// and returns the same state.
platform::MouseStatus MouseRead();

// The left button is down (in a state read by MouseRead).
inline bool LeftDown(const platform::MouseStatus& mouse) {
  return (mouse.buttons & platform::kMouseLeft) != 0;
}
inline bool RightDown(const platform::MouseStatus& mouse) {
  return (mouse.buttons & platform::kMouseRight) != 0;
}

// The next key without taking it from the queue: its character code (1-255),
// the negative scan code of a key without one (platform::keys), 0 when none
// waits, -1 when Alt was pressed and released alone (that mark is used up by
// reporting it). More than 12 waiting keys are all thrown away first (a
// queue that full means keys the user did not mean). While Alt is held and
// no key waits it does not return (nor while a close request is pending).
int16_t KeyRead();

// Takes the next key from the queue and returns its code as KeyRead reports
// it; 0 when none waits.
int16_t KeyTake();

// Reads and drops keys until none waits.
void KeyFlush();

// Waits until no mouse button is down. The hot-area block's mouse fields are
// not updated.
void MouseWaitRelease();

// Waits until Alt is no longer held.
void AltWaitRelease();

// Waits `ticks` clock ticks, polling the display meanwhile.
void WaitTicks(int ticks);

// Whether the releases of `button` (0 left, 1 right, 2 middle) since the
// last call make a double click inside the rectangle (edges excluded):
// -1 yes, 0 no. A release strictly inside starts the wait of DoubleClickTime
// ticks; a second one inside at most that many ticks later is the double
// click (and starts nothing). A call that finds no release, or a last
// release outside the rectangle, returns 0 and leaves a started wait as it is.
int16_t DoubleClickTest(int left, int top, int right, int bottom, int button);

// Drops one waiting key, waits for the mouse buttons to be released, then
// waits for a key and returns it (0 when a close request ended the wait).
// Esc hides the pointer, switches to the text mode, clears it and ends the
// program (ToolkitEnd, program_end.h: exit status 1) without returning.
int16_t WaitKeyOrQuit();

// Plays the refusal tune, then waits until the mouse buttons are released.
void Refuse();

// Paces an action repeated while a mouse button is held (a scroll arrow, the
// text box's arrows): the first Due() after Start() is true; then Due() is
// false until Mousewait ticks have passed since Start(), and from then on
// true once in every tick.
class MouseRepeat {
 public:
  void Start();
  bool Due();

 private:
  bool started_ = false;
  bool first_done_ = false;
  int32_t start_ = 0;
  int32_t last_ = 0;
};

// Ticks from `from` to `to` on the clock that wraps at midnight.
int32_t TicksBetween(int32_t from, int32_t to);

// (x, y) lies inside the rectangle, edges excluded / included.
inline bool StrictlyInside(int x, int y, int left, int top, int right, int bottom) {
  return left < x && x < right && top < y && y < bottom;
}
inline bool InsideOrOnEdge(int x, int y, int left, int top, int right, int bottom) {
  return left <= x && x <= right && top <= y && y <= bottom;
}

}  // namespace cardora::ui::kernel

// The mouse driver of a display: position, buttons, releases, range, pointer
// shape, shown or hidden, on or off.
//
// Reached through the display: CurrentDisplay().Mouse(). Without a mouse
// (ButtonCount() 0) every call does nothing and the state reads as position
// 0, 0 and no buttons. Every reading (State, Releases) first polls the
// host's input. Show and hide do not nest. The pointer is not drawn into the
// framebuffer: the frame presentation draws it over the frame it shows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/device_link.h"
#include "platform/graphics.h"

namespace cardora::platform {

inline constexpr int kMouseLeft = 1;  // button bits of the state
inline constexpr int kMouseRight = 2;
inline constexpr int kMouseMiddle = 4;

struct MouseStatus {
  int x = 0;
  int y = 0;
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

// Releases of one button since the last ask: how many, and where the last one
// happened.
struct MouseReleaseInfo {
  int count = 0;
  int x = 0;
  int y = 0;
};

// A pointer shape: 16 rows of screen mask, then 16 rows of cursor mask, bit 15
// the leftmost pixel; hot spot = the pixel of the shape (0-based column and
// row) that marks the position. Per pixel the screen is ANDed with the
// screen-mask bit (0 -> black) and then XORed with the cursor-mask bit (1 ->
// every plane inverted).
struct PointerShape {
  std::array<uint16_t, 32> masks{};
  int hot_x = 0;
  int hot_y = 0;
};

// The driver's own pointer: a plain arrow, black outline, white inside, the
// tip at the top left as the hot spot.
PointerShape DefaultPointerShape();

// Everything the driver keeps; saved and restored as a whole.
struct MouseDriverState {
  bool visible = false;
  bool enabled = true;
  int x = 0;
  int y = 0;
  int min_x = 0, min_y = 0, max_x = kScreenWidth - 1, max_y = kScreenHeightVga - 1;
  PointerShape shape = DefaultPointerShape();
  std::array<MouseReleaseInfo, 3> releases{};  // left, right, middle
};

class MouseDriver {
 public:
  // No mouse until the back end says how many buttons it has.
  MouseDriver(InputPolling& input, const GraphicsScreen& screen, FrameChanges& changes);
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  // Resets the driver (hidden, centre of the screen, full range, no releases,
  // the default pointer) and answers the button count (0: no mouse).
  int Reset();
  int ButtonCount() const { return buttons_available_; }
  void Show();
  void Hide();
  bool Visible() const { return state_.visible; }
  // Polls input; the position in screen pixels and the buttons held.
  MouseStatus State();
  // Polls input; releases of button 0 (left), 1 (right) or 2 (middle) since
  // the last call for that button; the count starts again at 0.
  MouseReleaseInfo Releases(int button);
  void SetPosition(int x, int y);  // kept inside the range
  // The pointer stays inside the rectangle (corners in any order, clamped to
  // the screen).
  void SetRange(int x1, int y1, int x2, int y2);
  // The hot spot is clamped to -16..16.
  void SetShape(const PointerShape& shape);
  MouseDriverState SaveState() const { return state_; }
  void RestoreState(const MouseDriverState& state);
  // Driver off: the pointer disappears and the mouse reads as released at its
  // last position; on: as before.
  void Enable(bool enabled);

  // --- host side: what the back ends put in ---------------------------------

  // How many buttons the host's mouse has (0: none).
  void SetButtonsPresent(int buttons) { buttons_available_ = buttons; }
  // The host's pointer moved to x, y in screen pixels (kept inside the range).
  void HostMoved(int x, int y);
  // Button 0 left, 1 right, 2 middle went down or up; an up counts a release
  // at the current position. A press is read as held by at least one State()
  // even when its release came before that reading, so that a quick click
  // whose down and up arrive between two readings is not lost.
  void HostButton(int button_index, bool down);

  // --- for the frame presentation ---------------------------------------------

  // Draws the pointer, when shown and on, over a frame of colour numbers
  // (640 a row, `height` rows).
  void DrawPointerInto(std::span<uint8_t> indices, int height) const;

 private:
  friend class Display;
  // The range becomes the whole screen of a new mode; the position is kept
  // inside it (Display::SetMode).
  void FitToScreen();

  InputPolling& input_;
  const GraphicsScreen& screen_;
  FrameChanges& changes_;
  int buttons_available_ = 0;
  int held_ = 0;  // button bits held on the host
  // Presses no State() has read yet, and those of them already released
  // (read once more as held).
  int unread_presses_ = 0;
  int released_unread_ = 0;
  MouseDriverState state_;
};

}  // namespace cardora::platform

/*
 * Holds the pointer between the host's events and the program's readings. HostMoved and HostButton
 * write the position, button bits and release counts; State and Releases poll input first, then
 * hand out what has gathered and clear the part that is read once. While buttons_available_ is 0
 * the driver's calls return early, so SetButtonsPresent has to come before Reset or Show can take
 * effect. Positions pass through the min/max range in state_. Changes to the picture are reported
 * to changes_, and DrawPointerInto paints the pointer over a frame handed to it.
 */
#include "platform/mouse.h"

#include <algorithm>
#include <utility>

namespace cardora::platform {

PointerShape DefaultPointerShape() {
  PointerShape shape;
  for (int r = 0; r < 16; ++r) {
    uint16_t outline = 0;
    uint16_t inside = 0;
    if (r < 12) {
      int width = r + 1;
      // The outline covers one pixel more than the row's width and the inside fills columns 1 to
      // width - 1, which leaves black on both edges. Row 3 has width 4: outline 0xF800, stored
      // inverted as 0x07FF, and inside 0x7000. Rows 12 to 15 keep outline 0 and so leave the
      // screen unchanged.
      outline = static_cast<uint16_t>(0xFFFF << (16 - std::min(width + 1, 16)));
      if (width > 1) inside = static_cast<uint16_t>(((1u << (width - 1)) - 1) << (16 - width));
    }
    shape.masks[r] = static_cast<uint16_t>(~outline);
    shape.masks[16 + r] = inside;
  }
  shape.hot_x = 0;
  shape.hot_y = 0;
  return shape;
}

MouseDriver::MouseDriver(InputPolling& input, const GraphicsScreen& screen, FrameChanges& changes)
    : input_(input), screen_(screen), changes_(changes) {}

void MouseDriver::FitToScreen() {
  state_.min_x = state_.min_y = 0;
  state_.max_x = kScreenWidth - 1;
  state_.max_y = screen_.Height() - 1;
  state_.x = std::clamp(state_.x, state_.min_x, state_.max_x);
  state_.y = std::clamp(state_.y, state_.min_y, state_.max_y);
}

int MouseDriver::Reset() {
  if (buttons_available_ == 0) return 0;
  state_ = MouseDriverState{};
  // The fresh state assumes the VGA height, so the range is set from the current mode before the
  // centre is taken: 480 rows give max_y 479 and y 240.
  state_.max_y = screen_.Height() - 1;
  state_.x = kScreenWidth / 2;
  state_.y = (state_.max_y + 1) / 2;
  changes_.Drawn();
  return buttons_available_;
}

void MouseDriver::Show() {
  if (buttons_available_ == 0) return;
  if (!state_.visible) changes_.Drawn();
  state_.visible = true;
}

void MouseDriver::Hide() {
  if (buttons_available_ == 0) return;
  if (state_.visible) changes_.Drawn();
  state_.visible = false;
}

MouseStatus MouseDriver::State() {
  input_.Poll();
  input_.NoteMouseLooked();
  if (buttons_available_ == 0) return MouseStatus{};
  // With a left down and up since the last reading, held_ is 0 and released_unread_ is 1, so this
  // answers 1 and the next call 0.
  const MouseStatus status{state_.x, state_.y, state_.enabled ? held_ | released_unread_ : 0};
  unread_presses_ = 0;
  released_unread_ = 0;
  return status;
}

MouseReleaseInfo MouseDriver::Releases(int button) {
  input_.Poll();
  input_.NoteMouseLooked();
  if (buttons_available_ == 0 || button < 0 || button > 2) return MouseReleaseInfo{};
  MouseReleaseInfo info = state_.releases[button];
  state_.releases[button].count = 0;
  return info;
}

void MouseDriver::SetPosition(int x, int y) {
  if (buttons_available_ == 0) return;
  state_.x = std::clamp(x, state_.min_x, state_.max_x);
  state_.y = std::clamp(y, state_.min_y, state_.max_y);
  if (state_.visible) changes_.Drawn();
}

void MouseDriver::SetRange(int x1, int y1, int x2, int y2) {
  if (buttons_available_ == 0) return;
  // Corners put in order here stay in order after clamping; std::clamp needs min <= max wherever
  // the range is used later.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int max_y = screen_.Height() - 1;
  state_.min_x = std::clamp(x1, 0, kScreenWidth - 1);
  state_.max_x = std::clamp(x2, 0, kScreenWidth - 1);
  state_.min_y = std::clamp(y1, 0, max_y);
  state_.max_y = std::clamp(y2, 0, max_y);
  SetPosition(state_.x, state_.y);
}

void MouseDriver::SetShape(const PointerShape& shape) {
  if (buttons_available_ == 0) return;
  state_.shape = shape;
  state_.shape.hot_x = std::clamp(shape.hot_x, -16, 16);
  state_.shape.hot_y = std::clamp(shape.hot_y, -16, 16);
  if (state_.visible) changes_.Drawn();
}

void MouseDriver::RestoreState(const MouseDriverState& state) {
  if (buttons_available_ == 0) return;
  state_ = state;
  // The saved range may come from a taller mode, so SetRange fits it to the current screen and
  // pulls the position inside.
  SetRange(state.min_x, state.min_y, state.max_x, state.max_y);
  SetShape(state.shape);
  changes_.Drawn();
}

void MouseDriver::Enable(bool enabled) {
  if (buttons_available_ == 0) return;
  state_.enabled = enabled;
  changes_.Drawn();
}

void MouseDriver::HostMoved(int x, int y) {
  if (buttons_available_ == 0 || !state_.enabled) return;
  const int nx = std::clamp(x, state_.min_x, state_.max_x);
  const int ny = std::clamp(y, state_.min_y, state_.max_y);
  if (nx != state_.x || ny != state_.y) {
    state_.x = nx;
    state_.y = ny;
    if (state_.visible) changes_.ShownChanged();
  }
}

void MouseDriver::HostButton(int button_index, bool down) {
  if (buttons_available_ == 0 || !state_.enabled || button_index < 0 || button_index > 2) {
    return;
  }
  const int bit = 1 << button_index;
  if (down) {
    held_ |= bit;
    unread_presses_ |= bit;
  } else if (held_ & bit) {
    held_ &= ~bit;
    // Carries over only a press that no State() has read; an up without a recorded down never gets
    // here and counts no release.
    released_unread_ |= unread_presses_ & bit;
    MouseReleaseInfo& release = state_.releases[button_index];
    ++release.count;
    release.x = state_.x;
    release.y = state_.y;
  }
}

void MouseDriver::DrawPointerInto(std::span<uint8_t> indices, int height) const {
  if (buttons_available_ == 0 || !state_.visible || !state_.enabled) return;
  const int left = state_.x - state_.shape.hot_x;
  const int top = state_.y - state_.shape.hot_y;
  for (int r = 0; r < 16; ++r) {
    const int y = top + r;
    if (y < 0 || y >= height) continue;
    for (int c = 0; c < 16; ++c) {
      const int x = left + c;
      if (x < 0 || x >= kScreenWidth) continue;
      const auto bit = static_cast<uint16_t>(0x8000 >> c);
      uint8_t& pixel = indices[static_cast<std::size_t>(y) * kScreenWidth + x];
      // Clearing comes before inverting: screen bit 0 with cursor bit 1 gives 15 over any colour,
      // while screen bit 1 with cursor bit 1 turns 2 into 13.
      if (!(state_.shape.masks[r] & bit)) pixel = 0;
      if (state_.shape.masks[16 + r] & bit) pixel ^= 15;
    }
  }
}

}  // namespace cardora::platform

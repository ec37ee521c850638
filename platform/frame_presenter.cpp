/*
 * Turns the current screen state into a buffer of colour numbers and works out what of it must be
 * redrawn. TakeChangedRows and Compose both start from ComposeIndices; the first compares the
 * result with the frame kept in shown_, the second only reads and converts to RGB. TakeDue sets
 * the pace from the shared dirty flag and a steady clock.
 */
#include "platform/frame_presenter.h"

#include <algorithm>

namespace cardora::platform {

namespace {

// Longest a changed frame waits to be shown: about 60 frames a second.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);

}  // namespace

FramePresenter::FramePresenter(const GraphicsScreen& graphics, const TextScreen& text,
                               const MouseDriver& mouse, FrameChanges& changes)
    : graphics_(graphics), text_(text), mouse_(mouse), changes_(changes) {}

bool FramePresenter::TakeDue() {
  // The flag stays set here, since Shown() clears it, so a change refused as too early is still
  // pending at a later call.
  if (!changes_.dirty) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_frame_time_ < kFrameInterval) return false;
  last_frame_time_ = now;
  return true;
}

void FramePresenter::ComposeIndices(std::vector<uint8_t>& indices) const {
  if (graphics_.IsTextMode()) {
    indices.assign(static_cast<std::size_t>(kScreenWidth) * graphics_.Height(), 0);
    text_.ComposeInto(indices);
    return;
  }
  const auto frame = graphics_.Framebuffer();
  // The pointer is drawn into this copy, so the framebuffer itself never contains it.
  indices.assign(frame.begin(), frame.end());
  mouse_.DrawPointerInto(indices, graphics_.Height());
}

std::vector<RowRun> FramePresenter::TakeChangedRows() {
  ComposeIndices(scratch_);
  const Palette& palette = graphics_.CurrentPalette();
  const int height = graphics_.Height();
  std::vector<RowRun> runs;
  // The size test must come before the row comparison, which reads shown_ at the offsets of
  // scratch_.
  if (whole_frame_due_ || shown_.size() != scratch_.size() || shown_palette_ != palette) {
    if (height > 0) runs.push_back({0, height - 1});
  } else {
    for (int y = 0; y < height; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
      if (std::equal(scratch_.begin() + at, scratch_.begin() + at + kScreenWidth,
                     shown_.begin() + at)) {
        continue;
      }
      if (!runs.empty() && runs.back().last == y - 1) {
        runs.back().last = y;
      } else {
        runs.push_back({y, y});
      }
    }
  }
  // After the swap scratch_ holds the older frame, whose storage the next composition reuses.
  shown_.swap(scratch_);
  shown_palette_ = palette;
  whole_frame_due_ = false;
  return runs;
}

std::vector<uint8_t> FramePresenter::Compose() const {
  std::vector<uint8_t> indices;
  ComposeIndices(indices);
  const Palette& palette = graphics_.CurrentPalette();
  std::vector<uint8_t> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const PaletteEntry& entry = palette[indices[i] & 15];
    rgb[i * 3] = EightBitFromSixBit(entry.red);
    rgb[i * 3 + 1] = EightBitFromSixBit(entry.green);
    rgb[i * 3 + 2] = EightBitFromSixBit(entry.blue);
  }
  return rgb;
}

}  // namespace cardora::platform

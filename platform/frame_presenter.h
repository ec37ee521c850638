// Frame presentation: the frame a display shows, made from the graphics
// screen (or, in text mode, the text screen) with the palette applied and the
// mouse pointer drawn over it, and the pace at which it is shown.
//
// Reached through the display: CurrentDisplay().Frame(). Display::Poll shows
// a new frame when something changed and the last one is at least 16 ms old
// (about 60 a second); Display::Present shows one at once. What is shown is
// only what differs from the frame shown before: the rows whose pixels
// changed (all of them after a change of mode or palette, or when the window
// must be drawn anew); a frame that looks as the last one is not shown at all,
// so that drawing which leaves the screen as it was costs nothing to show.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_link.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "platform/text_screen.h"

namespace cardora::platform {

// Rows first..last (inclusive) of the frame.
struct RowRun {
  int first = 0;
  int last = 0;
  friend bool operator==(const RowRun&, const RowRun&) = default;
};

class FramePresenter {
 public:
  FramePresenter(const GraphicsScreen& graphics, const TextScreen& text, const MouseDriver& mouse,
                 FrameChanges& changes);
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // Rows of the frame: 480 or 350; 400 in text mode. Always 640 wide.
  int Height() const { return graphics_.Height(); }
  // The frame as it would be shown: 640 x Height() RGB triples, 8 bits each
  // (palette applied, the pointer drawn where it is shown in a graphics mode,
  // the text screen drawn with the 8x16 font in text mode).
  std::vector<uint8_t> Compose() const;
  // Writes Compose() to a PNG file; false (and no file left) when it cannot
  // be written.
  bool WriteScreenshot(const std::string& path) const;

  // The frame must be shown again, whole, although the program drew nothing
  // (the window was uncovered or resized).
  void MarkDirty() {
    changes_.ShownChanged();
    whole_frame_due_ = true;
  }

  // Composes the frame, keeps it as the one shown and returns the runs of
  // rows (top to bottom) that differ from the frame kept before: every row
  // for the first frame, after MarkDirty and after a change of height or
  // palette; none when nothing visible changed.
  std::vector<RowRun> TakeChangedRows();
  // The frame kept by TakeChangedRows: colour numbers, 640 per row.
  const std::vector<uint8_t>& ShownIndices() const { return shown_; }
  // The palette of that frame.
  const Palette& ShownPalette() const { return shown_palette_; }

 private:
  friend class Display;
  // True when the frame changed and the last one is old enough; the time of
  // this frame is noted.
  bool TakeDue();
  // The frame was shown.
  void Shown() { changes_.dirty = false; }
  void ComposeIndices(std::vector<uint8_t>& indices) const;

  const GraphicsScreen& graphics_;
  const TextScreen& text_;
  const MouseDriver& mouse_;
  FrameChanges& changes_;
  std::chrono::steady_clock::time_point last_frame_time_{};
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> shown_;
  Palette shown_palette_{};
  bool whole_frame_due_ = true;
};

}  // namespace cardora::platform

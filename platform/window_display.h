// The window back end (SDL2): the framebuffer scaled by a whole factor
// (CARDORA_SCALE, or the largest that fits the desktop), nearest neighbour,
// letterboxed in a resizable window; the host cursor is hidden over the window
// and the pointer drawn from its masks; tones through the default audio device
// when there is one; the tick clock from the local time of day.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace cardora::platform {

class WindowDisplay : public Display {
 public:
  // Opens the window; nullptr with a message when there is no display to open
  // it on. `adapter_class` is the answer of the adapter query.
  static std::unique_ptr<WindowDisplay> Open(int adapter_class, std::string& message);
  ~WindowDisplay() override;

  const char* BackEndName() const override { return "window"; }
  TickClock& Clock() override { return clock_; }
  ToneGenerator& Sound() override { return sound_; }
  // The whole scale factor in use.
  int Scale() const { return scale_; }

 protected:
  void PumpEvents(bool may_sleep) override;
  void ShowFrame(const std::vector<RowRun>& changed) override;
  void ShutdownBackEnd() override;

 private:
  struct Sdl;
  // The local time of day, after a frame that is due has been shown: a
  // program that waits on the clock alone (a press shown for a few ticks)
  // still has its drawing shown.
  class WindowClock final : public TickClock {
   public:
    explicit WindowClock(WindowDisplay& display) : display_(display) {}
    int32_t Ticks() override;

   private:
    WindowDisplay& display_;
  };
  // Square waves on the default audio device, opened at the first tone;
  // silent when there is none.
  class WindowSound final : public ToneGenerator {
   public:
    explicit WindowSound(Sdl& sdl) : sdl_(sdl) {}

   protected:
    void Sound(const ToneEvent& tone) override;

   private:
    Sdl& sdl_;
  };

  WindowDisplay();
  void HandleEvent(const void* event);
  // A window position as a screen pixel (may lie outside the screen; the
  // mouse driver holds it inside its range).
  int ScreenX(int window_x) const;
  int ScreenY(int window_y) const;
  std::unique_ptr<Sdl> sdl_;
  WindowClock clock_;
  WindowSound sound_;
  int scale_ = 1;
  bool alt_clean_ = false;  // Alt went down and nothing else yet
  bool drop_text_ = false;  // the typed text of a key already queued
};

}  // namespace cardora::platform

// Display and input services: the one place where the toolkit meets a screen,
// a mouse, a keyboard, a clock, a tone generator and a printer.
//
// A `Display` is the set of these devices, each a class of its own in a
// header of its own, handed out by the accessors below:
//
//   Display& display = CurrentDisplay();
//   display.Graphics()  framebuffer, palette and drawing (graphics.h)
//   display.Spare()     the spare display memory (spare_memory.h)
//   display.Text()      the 80x25 text screen (text_screen.h)
//   display.Mouse()     the mouse driver (mouse.h)
//   display.Keyboard()  the key queue and the Alt key (keyboard.h)
//   display.Clock()     the tick clock (clock.h)
//   display.Sound()     tones, the bell, tunes (sound.h)
//   display.Printer()   printouts (printer.h)
//   display.Frame()     the frame as shown, screenshots (frame_presenter.h)
//
// e.g. display.Mouse().State(), display.Keyboard().Peek(),
// display.Clock().Ticks(), display.Graphics().Line(...). The display itself
// keeps what concerns all of them: the mode, the poll of the host's input, the
// frame's presentation, close requests and the end.
//
// All drawing is done on the framebuffer; the two back ends only differ in
// where the frame goes and where input, time and sound come from:
//
//   - a window (SDL2, platform/window_display.h): the frame is scaled by a
//     whole factor and presented when the program polls input, at most about
//     60 times a second; a poll that finds nothing sleeps briefly, so a
//     program waiting for the user uses next to no CPU;
//   - headless (platform/headless_display.h): no window; input comes from a
//     script (CARDORA_SCRIPT) or from a test, time is a virtual clock, tones
//     are recorded, and screenshots are written as PNG.
//
// A back end derives from Display, brings its clock and tone generator, and
// feeds host input into the devices through their "host side" calls.
//
// One instance is current for the whole process (CurrentDisplay).
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/device_link.h"
#include "platform/frame_presenter.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/sound.h"
#include "platform/spare_memory.h"
#include "platform/text_screen.h"

namespace cardora::platform {

class Display : private InputPolling {
 public:
  Display();
  virtual ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Which back end: "window" or "headless".
  virtual const char* BackEndName() const = 0;

  // --- the mode ---------------------------------------------------------------

  // 32 (VGA colour) or 8 (EGA colour, CARDORA_ADAPTER=ega).
  int AdapterClass() const { return adapter_class_; }
  // Sets text mode (0), 640x350 (9) or 640x480 (12): the graphics screen is
  // cleared to colour 0 with the standard palette and plane operation
  // replace, the text screen is blank with the cursor at 1, 1, and the mouse
  // range is the whole new screen. False (nothing changes) for another mode
  // or 640x480 on an EGA adapter. The mode is read as Graphics().Mode().
  bool SetMode(int mode);

  // --- the devices -------------------------------------------------------------

  GraphicsScreen& Graphics() { return graphics_; }
  const GraphicsScreen& Graphics() const { return graphics_; }
  SpareMemory& Spare() { return spare_; }
  TextScreen& Text() { return text_; }
  const TextScreen& Text() const { return text_; }
  MouseDriver& Mouse() { return mouse_; }
  const MouseDriver& Mouse() const { return mouse_; }
  KeyboardBuffer& Keyboard() { return keyboard_; }
  virtual TickClock& Clock() = 0;
  virtual ToneGenerator& Sound() = 0;
  PrinterPort& Printer() { return printer_; }
  FramePresenter& Frame() { return frame_; }
  const FramePresenter& Frame() const { return frame_; }

  // --- the frame, events, close requests ---------------------------------------

  // Looks at the input devices (done by every keyboard and mouse reading);
  // shows the frame when it changed, at most about 60 times a second; when
  // nothing came in and nothing was drawn since the last poll it may sleep a
  // little (window back end).
  void Poll() final;
  // Shows the frame now (window), whatever the rate limit.
  void Present();
  // A close request arrived (window closed, SIGINT, SIGTERM, SIGHUP, the end of
  // a headless script or its `quit`). It stays set; the program honours it
  // where it waits for input.
  bool CloseRequested() const;
  void RequestClose();

  // Called once at the program's end: writes the text screen's transcript to
  // standard output when the program ends in text mode, and lets the back end
  // close its window and audio. Safe to call more than once.
  void Shutdown();

 protected:
  // Back-end hooks.
  // Collects input into the devices; `may_sleep` when the caller found nothing
  // waiting (the back end may then wait briefly for an event).
  virtual void PumpEvents(bool may_sleep) = 0;
  // Shows the frame kept by Frame().TakeChangedRows(); `changed` are its rows
  // that differ from the frame shown before (never empty).
  virtual void ShowFrame(const std::vector<RowRun>& changed) { (void)changed; }
  virtual void ShutdownBackEnd() {}
  // Called when the program looked at the keyboard or the mouse (headless
  // script pacing).
  void NoteKeyboardLooked() override {}
  void NoteMouseLooked() override {}

  void SetAdapterClass(int adapter) { adapter_class_ = adapter; }
  // Shows the frame when it changed and the last one is old enough.
  void PresentIfDue();

 private:
  int adapter_class_ = kAdapterVgaColour;
  // Declared first: every device records its changes here.
  FrameChanges changes_;
  GraphicsScreen graphics_;
  SpareMemory spare_;
  TextScreen text_;
  MouseDriver mouse_;
  KeyboardBuffer keyboard_;
  PrinterPort printer_;
  FramePresenter frame_;
  bool close_requested_ = false;
  bool shut_down_ = false;
};

// ---------------------------------------------------------------------------
// The process-wide display

// The current display, made on first use from the environment: CARDORA_DISPLAY
// = "headless" gives the headless back end (with CARDORA_SCRIPT when set),
// otherwise a window; when no window can be opened the headless back end is
// used and a note goes to standard error.
Display& CurrentDisplay();
// Replaces the current display (tests); returns the previous one.
std::unique_ptr<Display> SetCurrentDisplay(std::unique_ptr<Display> display);
// Makes a display as CurrentDisplay would, without installing it.
std::unique_ptr<Display> MakeDisplayFromEnvironment();

// SIGINT, SIGTERM and SIGHUP become close requests of the current display
// (installed by the first CurrentDisplay call; safe to call again).
void InstallCloseSignalHandlers();
// What those handlers do: marks a close request for every display. Safe to
// call from a signal handler.
void NoteCloseSignal();

}  // namespace cardora::platform

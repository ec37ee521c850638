// The frame of the toolkit demo's windows: a window of the kernel with a list
// of controls, run by the focus loop every toolkit program has. Each control
// registers one hot area, in the order of the list, so that Focus n names
// the n-th control; the loop runs the control Focus names, looks at its exit
// code and at Focus, and runs the next one, until the window is closed:
//   - by its close box (Focus -1 after a control), by Esc on any control, or
//     by a control that asks for it (a Close button);
//   - Alt+X or a close request of the display end the whole demo.
// A title-bar drag (Focus 0) moves the window: its level is popped, it is
// opened at the new place and everything in it is drawn and registered
// again, so a window draws its contents relative to its client area.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/controls/controls_state.h"
#include "ui/controls/entry_field.h"
#include "ui/controls/text_box.h"
#include "ui/kernel/kernel_state.h"

namespace cardora::tools::demo {

// Alt+X as KeyRead reports it (the scan code of X, negated).
inline constexpr int16_t kAltX = -45;

// How a window's loop ended.
enum class WindowEnd { kClosed, kQuit };

class DemoWindow {
 public:
  // A window of `width` x `height` pixels (outer rectangle), centred on the
  // screen unless placed.
  DemoWindow(std::string title, int width, int height);
  virtual ~DemoWindow() = default;
  DemoWindow(const DemoWindow&) = delete;
  DemoWindow& operator=(const DemoWindow&) = delete;

  // Opens the window, draws it and runs its loop; kQuit when the user ended
  // the demo. A window that cannot open (seven are open) returns kClosed.
  WindowEnd Run();

  void PlaceAt(int left, int top);

 protected:
  // One control: `place` draws it and registers its hot area; `run` runs it
  // once and returns its exit code.
  struct Control {
    std::function<void()> place;
    std::function<int16_t()> run;
  };

  // Builds the list of controls (called once, before the window opens).
  virtual void Build() = 0;
  // Draws what is not a control (texts, frames) before the controls are
  // placed.
  virtual void DrawContents() {}
  // Settings of WinParams beyond the rectangle and the title.
  virtual void Configure(ui::kernel::WinParams& /*window*/) {}
  // Whether Esc on a control closes the window.
  virtual bool ClosesOnEsc() const { return true; }

  void Add(Control control) { controls_.push_back(std::move(control)); }
  // Draws the contents and the controls again (after what they show changed).
  void Redraw() { Place(); }
  // Ends the loop after the control that calls it; Quit ends the demo too.
  void Close() { close_ = true; }
  void Quit() { quit_ = close_ = true; }

  // Screen coordinates of a point of the client area.
  int X(int dx) const { return client_left_ + dx; }
  int Y(int dy) const { return client_top_ + dy; }
  int ClientWidth() const { return client_right_ - client_left_ + 1; }
  int ClientHeight() const { return client_bottom_ - client_top_ + 1; }
  int32_t Background() const;

  // Text at (dx, dy) of the client area in the dialog text colour, on a
  // cleared band `width` characters wide (0: the text's own width).
  void Label(int dx, int dy, const std::string& text, int width = 0) const;
  // Lines of text one under the other from (dx, dy), 16 pixels apart.
  void Lines(int dx, int dy, std::initializer_list<const char*> lines) const;

  // Helpers that build the usual controls.
  // A push button; `setup` fills the rest of ButtonParams before each call
  // (the block is reset after every call); `pressed` runs on -2.
  Control PushButton(int dx, int dy, std::string text,
                     std::function<void(ui::kernel::ButtonParams&)> setup,
                     std::function<void()> pressed);
  // The Close button at the bottom right of the client area.
  Control CloseButton();
  // An entry field over `text` (which must outlive the window's loop);
  // `setup` fills the place, length and modes of EntryParams before each
  // call. Its cursor and view are kept from one run to the next; `after`
  // runs with the exit code of each edit.
  Control EntryControl(std::string& text, std::function<void(ui::controls::EntryParams&)> setup,
                       std::function<void(int16_t)> after = nullptr);
  // A text box over `lines` (which must outlive the window's loop) with the
  // header text `header`; `setup` fills TextBoxParams before each call. What
  // the box keeps between calls (its current line, view and phase) is kept
  // for this box alone, so that several boxes share the one block.
  Control TextBoxControl(ui::controls::TextLines& lines, std::string header,
                         std::function<void(ui::controls::TextBoxParams&)> setup);

 private:
  bool Open();
  void Place();

  std::string title_;
  int width_;
  int height_;
  int left_ = -1;
  int top_ = -1;
  int client_left_ = 0, client_top_ = 0, client_right_ = 0, client_bottom_ = 0;
  std::vector<Control> controls_;
  bool built_ = false;
  bool close_ = false;
  bool quit_ = false;
};

}  // namespace cardora::tools::demo

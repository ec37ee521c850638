/*
 * Takes one demo window from opening to closing. Run opens it, has the subclass build its controls
 * the first time, draws and registers everything through Place, and then runs whichever control
 * Focus names until a flag, a key or the close box ends the loop. A control is a pair of closures
 * that fill a parameter block shared by the whole toolkit, call the toolkit and read the outcome
 * back from the same block. Positions are worked out inside the closures from the client origin
 * Open stores, so the same controls still fit after the window has moved.
 */
#include "tools/demo/demo_window.h"

#include <algorithm>
#include <memory>

#include "platform/keyboard.h"
#include "ui/controls/controls_drawing.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/windows.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::tools::demo {

namespace kernel = ui::kernel;
using kernel::Kernel;

DemoWindow::DemoWindow(std::string title, int width, int height)
    : title_(std::move(title)), width_(width), height_(height) {}

void DemoWindow::PlaceAt(int left, int top) {
  left_ = left;
  top_ = top;
}

// Looks at the entry WinCount points to, which is the top window, so the colour belongs to this
// window while no other is open above it.
int32_t DemoWindow::Background() const {
  const kernel::KernelState& k = Kernel();
  return k.win_table[static_cast<std::size_t>(k.hot_area_block.WinCount)].ClientColour & 255;
}

void DemoWindow::Label(int dx, int dy, const std::string& text, int width) const {
  const int characters = std::max(width, static_cast<int>(text.size()));
  const int char_height = ui::screen::Screen().screen_info.CharHeight;
  // A text longer than `width` widens the band. With no characters at all the right edge would
  // fall left of the left one, so the fill is skipped.
  if (characters > 0)
    ui::controls::FillRect(X(dx), Y(dy), X(dx) + characters * 8 - 1, Y(dy) + char_height - 1,
                           Background());
  const int32_t colour =
      (ui::screen::Screen().colour_scheme.ActDialogBoxtextcolr & 255) + 256 * Background();
  ui::screen::DrawTextXY(X(dx), Y(dy), text, 0, colour);
}

void DemoWindow::Lines(int dx, int dy, std::initializer_list<const char*> lines) const {
  for (const char* line : lines) {
    Label(dx, dy, line);
    dy += 16;
  }
}

DemoWindow::Control DemoWindow::PushButton(int dx, int dy, std::string text,
                                           std::function<void(kernel::ButtonParams&)> setup,
                                           std::function<void()> pressed) {
  // The block is shared by every button and reset after each call: every
  // call fills it again.
  auto fill = [this, dx, dy, setup](kernel::ButtonParams& button) {
    // Latch is cleared before `setup` so that a latching button can put its own state in; the
    // position comes last, so `setup` cannot change it.
    button.Latch = 0;
    if (setup) setup(button);
    button.X = static_cast<int16_t>(X(dx));
    button.Y = static_cast<int16_t>(Y(dy));
  };
  Control control;
  control.place = [fill, text] {
    kernel::ButtonParams& button = Kernel().button_params;
    fill(button);
    button.DrawButton = kernel::kTrue;
    (void)kernel::Button(text);
    fill(button);
    button.RegisterArea = kernel::kTrue;
    (void)kernel::Button(text);
  };
  control.run = [fill, text, pressed] {
    kernel::ButtonParams& button = Kernel().button_params;
    fill(button);
    const int16_t result = kernel::Button(text);
    if (result == kernel::kExitPressed && pressed) pressed();
    return result;
  };
  return control;
}

// The button keeps 12 pixels to its right (68 - 56) and 10 below it (36 - 26). Run calls Build
// after Open, so the client size is already known here.
DemoWindow::Control DemoWindow::CloseButton() {
  // "Close" in the 8x16 font: 56 x 26 pixels.
  return PushButton(ClientWidth() - 68, ClientHeight() - 36, "Close", nullptr, [this] { Close(); });
}

DemoWindow::Control DemoWindow::EntryControl(std::string& text,
                                             std::function<void(ui::controls::EntryParams&)> setup,
                                             std::function<void(int16_t)> after) {
  struct View {
    int16_t cursor = 0;
    int16_t first = 1;
  };
  // Held by shared pointer because `place` and `run` are separate closures, copied with the
  // Control, that must see one and the same cursor.
  auto view = std::make_shared<View>();
  // The block is shared by every field and reset after each call.
  auto fill = [setup, view] {
    ui::controls::EntryParams& field = ui::controls::Controls().entry_params;
    setup(field);
    field.CursorCell = view->cursor;
    field.FirstShown = view->first;
  };
  Control control;
  control.place = [fill, &text] {
    ui::controls::EntryParams& field = ui::controls::Controls().entry_params;
    for (int16_t* step : {&field.DrawFrame, &field.DrawText, &field.RegisterArea}) {
      fill();
      *step = kernel::kTrue;
      (void)ui::controls::EntryField(text);
    }
  };
  control.run = [fill, view, after, &text] {
    fill();
    const int16_t result = ui::controls::EntryField(text);
    const ui::controls::EntryParams& field = ui::controls::Controls().entry_params;
    // Taken before `after` runs, since `after` may call the entry field again and overwrite the
    // block.
    view->cursor = field.CursorCell;
    view->first = field.FirstShown;
    if (after) after(result);
    return result;
  };
  return control;
}

DemoWindow::Control DemoWindow::TextBoxControl(
    ui::controls::TextLines& lines, std::string header,
    std::function<void(ui::controls::TextBoxParams&)> setup) {
  auto kept = std::make_shared<ui::controls::TextBoxParams>();
  auto call = [kept, setup, &lines, header](int16_t ui::controls::TextBoxParams::*step) {
    ui::controls::TextBoxParams& box = ui::controls::Controls().text_box_params;
    // Order matters: the kept state goes in first, `setup` then overrides the fields it writes,
    // and the step flag is added last.
    box = *kept;
    setup(box);
    if (step != nullptr) box.*step = kernel::kTrue;
    const int16_t result = ui::controls::TextBox(lines, header);
    *kept = box;
    return result;
  };
  Control control;
  control.place = [call] {
    using Params = ui::controls::TextBoxParams;
    for (int16_t Params::*step : {&Params::DrawFrame, &Params::DrawLines, &Params::RegisterArea})
      (void)call(step);
  };
  control.run = [call] { return call(nullptr); };
  return control;
}

bool DemoWindow::Open() {
  kernel::WinParams& window = Kernel().win_params;
  const ui::screen::ScreenInfo& screen = ui::screen::Screen().screen_info;
  if (left_ < 0) {
    // Rounded down to a multiple of 8: on a 640-pixel screen a window 440 wide gets (640 - 440) /
    // 2 = 100, then 96.
    left_ = (screen.ScreenMaxX + 1 - width_) / 2 / 8 * 8;
    top_ = (screen.ScreenMaxY + 1 - height_) / 2;
  }
  window.Left = static_cast<int16_t>(left_);
  window.Top = static_cast<int16_t>(top_);
  window.Right = static_cast<int16_t>(left_ + width_ - 1);
  window.Bottom = static_cast<int16_t>(top_ + height_ - 1);
  window.Title = title_;
  Configure(window);
  if (kernel::WinOpen() != kernel::kWinOpened) return false;
  const kernel::KernelState& k = Kernel();
  const kernel::WindowGeometry geometry =
      kernel::WindowGeometryOf(k.win_table[static_cast<std::size_t>(k.hot_area_block.WinCount)]);
  client_left_ = geometry.client_left;
  client_top_ = geometry.client_top + 1;  // below the line under the title bar
  client_right_ = geometry.client_right;
  client_bottom_ = geometry.client_bottom;
  return true;
}

void DemoWindow::Place() {
  DrawContents();
  for (const Control& control : controls_)
    control.place();
  (void)kernel::HotAreasCommand(kernel::kHotFindRun);
}

WindowEnd DemoWindow::Run() {
  if (!Open()) return WindowEnd::kClosed;
  if (!built_) {
    Build();
    built_ = true;
  }
  Place();
  kernel::HotAreaBlock& block = Kernel().hot_area_block;
  block.Focus = 1;
  close_ = quit_ = false;
  while (!controls_.empty()) {
    if (kernel::InputClosed()) {
      quit_ = true;
      break;
    }
    int16_t focus = block.Focus;
    if (focus < 1 || static_cast<std::size_t>(focus) > controls_.size()) focus = block.Focus = 1;
    const int16_t result = controls_[static_cast<std::size_t>(focus) - 1].run();
    // LastKey counts only if this control ended on a key; otherwise a key left from an earlier
    // control could close the window.
    const int16_t key = result == kernel::kExitKey ? Kernel().LastKey : 0;
    if (kernel::InputClosed() || key == kAltX) quit_ = true;
    if (quit_ || close_ || block.Focus == -1 || (key == platform::keys::kEsc && ClosesOnEsc()))
      break;
    if (block.Focus == 0) {
      // Dragged: the old place comes back, the window opens at the new one.
      const int16_t left = block.MovedLeft;
      const int16_t top = block.MovedTop;
      // The pop needs the old rectangle, so PlaceAt must not run before it.
      kernel::WinStack(left_, top_, left_ + width_ - 1, top_ + height_ - 1,
                       int16_t{kernel::kWinPop});
      PlaceAt(left, top);
      // The old level is already popped, so there is no window left to close here.
      if (!Open()) return WindowEnd::kClosed;
      Place();
      // Focus 0 names no control; the one that was running before the drag gets it back.
      block.Focus = focus;
    }
  }
  (void)kernel::WinClose();
  return quit_ ? WindowEnd::kQuit : WindowEnd::kClosed;
}

}  // namespace cardora::tools::demo

/*
 * Opens, closes, frames and drags stacked windows by drawing straight onto the screen, with the
 * level number WinCount and the table win_table as the shared record. WinOpen pushes a level
 * through WinStack, which dims the window below and saves the screen, and then paints client area,
 * border and title bar. WinClose pops through the same function, so pushes and pops have to pair.
 * WinDragOutline does not move the window itself: it returns the new rectangle and sets
 * SkipActivation, which leaves the window below untouched while the caller pops and reopens.
 */
#include "ui/kernel/windows.h"

#include <algorithm>

#include "platform/display.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_drawing.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_save_area.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/shapes_3d.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::kernel {

namespace {

constexpr int kTitleFont = 1;
constexpr int kCloseBoxSize = 16;

// The font selected for the lifetime of the object; the previous one again
// at its end.
class FontForTitle {
 public:
  // saved_ is filled before the body switches fonts, so it holds the caller's font and not the
  // title font.
  FontForTitle() : saved_(screen::Screen().screen_info.FontNo) { screen::FontSelect(kTitleFont); }
  ~FontForTitle() { screen::FontSelect(saved_); }
  FontForTitle(const FontForTitle&) = delete;
  FontForTitle& operator=(const FontForTitle&) = delete;

 private:
  int16_t saved_;
};

// Style 0 alone takes room for a border. Style -1 is a bare outline and counts as width 0 in the
// geometry, as other styles do.
int BorderWidthFor(int16_t border_style) {
  return border_style == 0 ? screen::Screen().colour_scheme.Borderwid : 0;
}

// The border and title bar of the window at level WinCount in the active or
// inactive colours, when it has them.
void RedrawTopWindow(bool active) {
  KernelState& kernel = Kernel();
  const WinTableEntry entry = kernel.win_table[kernel.hot_area_block.WinCount];
  if (entry.BorderStyle == 0) {
    int16_t width = static_cast<int16_t>(screen::Screen().colour_scheme.Borderwid);
    WinFrame(entry.Left, entry.Top, entry.Right, entry.Bottom, width,
             active ? screen::Screen().colour_scheme.Bordercolr
                    : screen::Screen().colour_scheme.InActBordercolr);
  }
  if (entry.NoTitleBar == 0) {
    // The stored title is passed, so a window opened with an empty title loses its "NO Title" text
    // at the first redraw.
    WinTitleBar(entry.Left, entry.Top, entry.Right, entry.Bottom,
                active ? kTitleActive : kTitleInactive, entry.Title);
  }
}

// A pressed face moves the bar one pixel right and down. Coordinates are inclusive, so the 16
// pixels run from x to x + 15.
void DrawCloseBoxFace(int x, int y, bool pressed) {
  const int right = x + kCloseBoxSize - 1;
  const int bottom = y + kCloseBoxSize - 1;
  const int32_t black = screen::Screen().named_colours.Black;
  const int shift = pressed ? 1 : 0;
  if (pressed) {
    FillRect(x, y, right, bottom, screen::Screen().colour_scheme.ButtonFace);
    OutlineRect(x, y, right, bottom, black);
    SolidLine(x + 1, y + 1, right - 1, y + 1, black);
    SolidLine(x + 1, y + 1, x + 1, bottom - 1, black);
  } else {
    screen::DrawPanel3D(x, y, kCloseBoxSize - 1, kCloseBoxSize - 1, 0, kTrue,
                        int32_t{screen::Screen().colour_scheme.ButtonFace});
  }
  FillRect(x + 4 + shift, y + 7 + shift, x + 12 + shift, y + 8 + shift, black);
  SolidLine(x + 4 + shift, y + 9 + shift, x + 12 + shift, y + 9 + shift,
            screen::Screen().colour_scheme.ButtonShadow);
}

// Drawing the same outline a second time restores the pixels under it, so calls have to come in
// pairs with equal coordinates.
void XorOutline(int left, int top, int right, int bottom) {
  screen::Screen().draw_state.PlaneOp = 3;
  OutlineRect(left, top, right, bottom, kDragOutlineColour);
}

// Left moved to a multiple of 8 (down for a remainder of 0-4, up for 5-7),
// kept so that a window of `width` still ends on the screen.
int SnappedLeft(int left, int width) {
  // The second modulo makes negative values work: -3 gives remainder 5 and snaps up to 0.
  const int remainder = ((left % 8) + 8) % 8;
  int snapped = remainder <= 4 ? left - remainder : left + 8 - remainder;
  const int max_x = screen::Screen().screen_info.ScreenMaxX;
  // With width 200 and ScreenMaxX 639, left 437 snaps to 440 and would end at 640, so it becomes
  // 439 / 8 * 8 = 432. A window wider than the screen gives a negative value here, which the last
  // line turns into 0.
  if (snapped + width > max_x) snapped = ((max_x - width) / 8) * 8;
  return std::max(snapped, 0);
}

}  // namespace

OverflowBoxText OverflowBoxTexts() {
  return OverflowBoxText{
      kOverflowTitle,
      {"There are to many Windows Open. The MAXIMUM", "number of Windows which may be open at one",
       "time are:  " + std::to_string(kMaxWindows)}};
}

// With Left 100, Top 80 and b = 3 the title area starts at (104, 84) and ends at row 102. The
// title line and the first client row share row 103, so the line has to be drawn after the client
// fill.
WindowGeometry WindowGeometryOf(int left, int top, int right, int bottom, int16_t border_style) {
  WindowGeometry g;
  const int b = BorderWidthFor(border_style);
  g.border = b;
  g.title_left = left + b + 1;
  g.title_top = top + b + 1;
  g.title_right = right - b - 1;
  g.title_bottom = top + b + 19;
  g.title_line_y = top + b + 20;
  g.client_left = left + b + 1;
  g.client_top = top + b + 20;
  g.client_right = right - b - 1;
  g.client_bottom = bottom - b - 1;
  g.close_box_x = left + b + 2;
  g.close_box_y = top + b + 2;
  return g;
}

WindowGeometry WindowGeometryOf(const WinTableEntry& entry) {
  return WindowGeometryOf(entry.Left, entry.Top, entry.Right, entry.Bottom, entry.BorderStyle);
}

int16_t WinOpen() {
  KernelState& kernel = Kernel();
  HotAreaBlock& block = kernel.hot_area_block;
  WinParams& params = kernel.win_params;
  // While OverflowBoxShown is set, the box may open its own window one level above kMaxWindows.
  // The second test below still refuses a further one.
  const bool full = block.WinCount == kMaxWindows && !kernel.OverflowBoxShown;
  if (full || block.WinCount >= kOverflowLevel) {
    if (full && kernel.overflow_box) {
      // The destructor clears the mark on leaving the block, even when the hook throws; a mark
      // left set would suppress the box from then on.
      struct ShownMark {
        bool& shown;
        ~ShownMark() { shown = false; }
      } mark{kernel.OverflowBoxShown};
      kernel.OverflowBoxShown = true;
      // The copy keeps the callable alive while it runs, even if it installs another hook.
      OverflowBoxHook box = kernel.overflow_box;
      box(OverflowBoxTexts());
    }
    return kWinOverflow;
  }

  PointerHidden pointer;
  // The push comes before the drawing: it saves the untouched screen and raises WinCount, so that
  // the table lookup below finds the new level's entry.
  WinStack(params.Left, params.Top, params.Right, params.Bottom, int16_t{kWinPush});

  WinTableEntry& entry = kernel.win_table[block.WinCount];
  entry = WinTableEntry{};
  entry.Title = TrimmedField(params.Title, kTitleLength);
  const bool panel = params.Kind == -1 || params.Kind == -2;
  // Panels ignore BackColour. For other kinds 0 or less means "not given", so colour 0 cannot be
  // chosen this way.
  entry.ClientColour = panel                   ? screen::Screen().colour_scheme.PanelColour
                       : params.BackColour > 0 ? params.BackColour
                                               : screen::Screen().colour_scheme.ActDialogBoxcolr;

  const WindowGeometry g =
      WindowGeometryOf(params.Left, params.Top, params.Right, params.Bottom, params.BorderStyle);
  const int b = g.border;
  // A window without a title bar shows its client colour where the bar
  // would be, not the screen that was under it.
  if (params.NoTitleBar != 0) {
    FillRect(g.title_left, g.title_top, g.title_right, g.title_bottom, entry.ClientColour);
  }
  if (panel) {
    // Kind -2 starts the panel one row higher and makes it one row taller, so its lower edge stays
    // where kind -1 has it.
    const int raise = params.Kind == -2 ? 1 : 0;
    screen::DrawPanel3D(params.Left + b, params.Top + b + 20 - raise,
                        params.Right - params.Left - 2 * b,
                        params.Bottom - params.Top - 2 * b - 20 + raise, 0, kTrue,
                        int32_t{screen::Screen().colour_scheme.PanelColour});
  } else {
    FillRect(g.client_left, g.client_top, g.client_right, g.client_bottom, entry.ClientColour);
    if (params.NoTitleBar == 0) {
      SolidLine(g.client_left, g.title_line_y, g.client_right, g.title_line_y,
                screen::Screen().colour_scheme.Outlinecolr);
    }
  }
  if (params.BorderStyle == 0) {
    WinFrame(params.Left, params.Top, params.Right, params.Bottom,
             static_cast<int16_t>(screen::Screen().colour_scheme.Borderwid),
             screen::Screen().colour_scheme.Bordercolr);
  } else if (params.BorderStyle == -1) {
    OutlineRect(params.Left, params.Top, params.Right, params.Bottom,
                screen::Screen().colour_scheme.Outlinecolr);
  }

  (void)HotAreasCommand(kHotRecordWindow);
  block.Command = 0;
  // The record command has to come first: WinTitleBar reads its flags from the table entry, which
  // was reset above and in which this function stores just the title and the client colour.
  WinTitleBar(params.Left, params.Top, params.Right, params.Bottom, kTitleActive,
              entry.Title.empty() ? std::string(kNoTitle) : entry.Title);

  // KeepParams is cleared this late because WinTitleBar checks it too and would otherwise zero the
  // TitleAlign that is to be kept.
  if (params.KeepParams == kTrue) {
    params.KeepParams = 0;
  } else {
    WinParams after;
    after.Left = params.Left;
    after.Top = params.Top;
    after.Right = params.Right;
    after.Bottom = params.Bottom;
    params = after;
  }
  return kWinOpened;
}

int16_t WinClose() {
  KernelState& kernel = Kernel();
  const WinTableEntry entry = kernel.win_table[kernel.hot_area_block.WinCount];
  WinStack(entry.Left, entry.Top, entry.Right, entry.Bottom, int16_t{kWinPop});
  if (kernel.win_params.KeepParams != kTrue) kernel.win_params.TitleAlign = 0;
  return 0;
}

void WinStack(int left, int top, int right, int bottom, int16_t& mode) {
  KernelState& kernel = Kernel();
  HotAreaBlock& block = kernel.hot_area_block;
  if (mode == kWinPush) {
    if (block.WinCount >= kOverflowLevel) return;
    // The redraw precedes the save, so the saved screen shows the lower window as inactive. That
    // is why a pop has to draw it active again after the restore.
    if (kernel.SkipActivation == 0) RedrawTopWindow(false);
    // Focus goes into the old top's entry, which has to happen before WinCount moves on.
    kernel.win_table[block.WinCount].SavedFocus = block.Focus;
    ++block.WinCount;
    kernel.SkipActivation = 0;
    (void)screen::ScreenSaveArea(left, top, right, bottom, screen::kMaxSaveLevels,
                                 screen::kSaveAreaSave);
  } else if (mode == kWinPop) {
    (void)screen::ScreenSaveArea(left, top, right, bottom, screen::kMaxSaveLevels,
                                 screen::kSaveAreaRestore);
    (void)HotAreasCommand(kHotDropWindow);
    // The hot areas are dropped while WinCount still names the closing window; the run is searched
    // for once it names the one below.
    block.WinCount = static_cast<int16_t>(std::max(block.WinCount - 1, 0));
    (void)HotAreasCommand(kHotFindRun);
    block.Focus = kernel.win_table[block.WinCount].SavedFocus;
    // SkipActivation is not cleared here: it has to last until the next push, so that pop and
    // reopen both leave the window below alone.
    if (kernel.SkipActivation == 0) RedrawTopWindow(true);
  }
  mode = 0;
}

void WinTitleBar(int left, int top, int right, int bottom, int16_t state, std::string_view title) {
  KernelState& kernel = Kernel();
  WinTableEntry& entry = kernel.win_table[kernel.hot_area_block.WinCount];
  if (entry.NoTitleBar != 0) return;
  const WindowGeometry g = WindowGeometryOf(left, top, right, bottom, entry.BorderStyle);
  FontForTitle font;
  const bool close_box = entry.NoCloseBox == 0;
  // The close box covers title_left + 1 to title_left + 16; starting at 19 leaves a gap of two
  // columns.
  const int start = g.title_left + (close_box ? 19 : 1);
  if (state != kTitleTextOnly) {
    FillRect(g.title_left, g.title_top, g.title_right, g.title_bottom,
             screen::Screen().colour_scheme.ActDialogBoxcolr);
    if (close_box) WinCloseBox(g.close_box_x, g.close_box_y, int16_t{kCloseBoxDraw});
  }
  const bool inactive = state == kTitleInactive;
  const int32_t bar = inactive ? screen::Screen().colour_scheme.InActTitlebarcolr
                               : screen::Screen().colour_scheme.Titlebarcolr;
  // Text and bar colour are packed into one value: text 15 on bar 1 gives 15 + 256 = 271.
  const int32_t text_colour = (inactive ? screen::Screen().colour_scheme.InActTitlebartextcolr
                                        : screen::Screen().colour_scheme.Titlebartextcolr) +
                              256 * bar;
  const int bar_left = start + 1;
  const int bar_right = g.title_right - 2;
  FillRect(bar_left, g.title_top + 2, bar_right, g.title_bottom - 2, bar);

  std::string text = TrimmedField(title, kTitleLength);
  const int char_width = screen::Screen().screen_info.CharWidth;
  const int text_width = static_cast<int>(text.size()) * char_width;
  int x = 0;
  // Alignment -1 puts the text at the left, a positive value is an offset in pixels, and 0 centres
  // it over the whole title area, close box included.
  if (entry.TitleAlign == -1) {
    x = start + 4;
  } else if (entry.TitleAlign > 0) {
    x = start + entry.TitleAlign;
  } else {
    x = g.title_left + (g.title_right - g.title_left + 1 - text_width) / 2;
  }
  // Centred text can start under the close box. With title area 104 to 216 and 8-pixel characters,
  // 12 characters give x = 112, left of the bar at 124; x becomes 127 and room (214 - 127 + 1) / 8
  // = 11, so one character is cut.
  if (x < bar_left) x = start + 4;
  const int room = std::max(0, (bar_right - x + 1) / char_width);
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
  if (!text.empty()) screen::DrawTextXY(x, g.title_top + 3, text, int16_t{0}, text_colour);

  if (state == kTitleTextOnly) {
    // The full trimmed title is stored, not the text cut to the bar.
    entry.Title = TrimmedField(title, kTitleLength);
  } else if (entry.TitleStyle == 0) {
    OutlineRect(start, g.title_top + 1, g.title_right - 1, g.title_bottom - 1,
                screen::Screen().colour_scheme.Outlinecolr);
  } else if (entry.TitleStyle == -1) {
    OutlineRect(start, g.title_top + 1, g.title_right - 1, g.title_bottom - 1, bar);
    SolidLine(g.title_left, g.title_line_y, g.title_right, g.title_line_y,
              screen::Screen().colour_scheme.Outlinecolr);
  }
  if (kernel.win_params.KeepParams != kTrue) kernel.win_params.TitleAlign = 0;
}

void WinFrame(int left, int top, int right, int bottom, int16_t& width, int32_t colour) {
  const bool marks = width > 0;
  // The sign is dropped in the caller's variable, so passing the same variable again draws the
  // corner marks.
  if (width < 0) width = static_cast<int16_t>(-width);
  const int w = width;
  const int32_t outline = screen::Screen().colour_scheme.Outlinecolr;
  OutlineRect(left, top, right, bottom, outline);
  if (w == 0) return;
  // At width 1 the two outlines touch and there is no strip to fill.
  if (w > 1) {
    FillRect(left + 1, top + 1, right - 1, top + w - 1, colour);
    FillRect(left + 1, bottom - w + 1, right - 1, bottom - 1, colour);
    FillRect(left + 1, top + 1, left + w - 1, bottom - 1, colour);
    FillRect(right - w + 1, top + 1, right - 1, bottom - 1, colour);
  }
  OutlineRect(left + w, top + w, right - w, bottom - w, outline);
  if (!marks) return;
  // For a window's own border this puts the upper side marks on the row of the title line, Top + b
  // + 20.
  const int d = w + 20;
  SolidLine(left, top + d, left + w, top + d, outline);
  SolidLine(left, bottom - d, left + w, bottom - d, outline);
  SolidLine(right - w, top + d, right, top + d, outline);
  SolidLine(right - w, bottom - d, right, bottom - d, outline);
  SolidLine(left + d, top, left + d, top + w, outline);
  SolidLine(right - d, top, right - d, top + w, outline);
  SolidLine(left + d, bottom - w, left + d, bottom, outline);
  SolidLine(right - d, bottom - w, right - d, bottom, outline);
}

int16_t WinCloseBox(int x, int y, int16_t& mode) {
  if (mode == kCloseBoxDraw) {
    DrawCloseBoxFace(x, y, false);
    mode = 0;
    return 0;
  }
  const int right = x + kCloseBoxSize - 1;
  const int bottom = y + kCloseBoxSize - 1;
  platform::MouseStatus mouse = MouseRead();
  if (!InsideOrOnEdge(mouse.x, mouse.y, x, y, right, bottom)) return kCloseBoxNotInside;
  DrawCloseBoxFace(x, y, true);
  // The first reading counts too: a quick click may be over by now.
  int16_t result = kCloseBoxLeft;
  while (InsideOrOnEdge(mouse.x, mouse.y, x, y, right, bottom)) {
    if (mouse.buttons == 0) {
      result = kCloseBoxReleasedInside;
      break;
    }
    // Without this check a closed input could hold the loop forever. The result stays
    // kCloseBoxLeft, so the press does not count as a click on the box.
    if (InputClosed()) break;
    mouse = MouseRead();
  }
  DrawCloseBoxFace(x, y, false);
  return result;
}

// This is the client area for border width 0. For a bordered window the caller has to pass the
// rectangle moved in by the border width, or the fill covers the border.
void WinClearClient(int left, int top, int right, int bottom, int32_t& colour) {
  FillRect(left + 1, top + 20, right - 1, bottom - 1, screen::Screen().colour_scheme.Workspacecolr);
  colour = screen::Screen().colour_scheme.Workspacecolr;
}

int16_t WinDragOutline(int16_t& left, int16_t& top, int16_t& right, int16_t& bottom) {
  platform::Display& display = platform::CurrentDisplay();
  const int max_x = screen::Screen().screen_info.ScreenMaxX;
  const int max_y = screen::Screen().screen_info.ScreenMaxY;
  // The grab is where the kernel last saw the pointer (the press).
  const HotAreaBlock& block = Kernel().hot_area_block;
  platform::MouseStatus mouse{block.MouseX, block.MouseY, block.MouseButtons};
  const int width = right - left;
  const int height = bottom - top;
  const int grab_x = mouse.x - left;
  const int grab_y = mouse.y - top;
  // The pointer's range keeps the whole outline on the screen.
  int min_px = grab_x, max_px = max_x - (width - grab_x);
  int min_py = grab_y, max_py = max_y - (height - grab_y);
  // An outline larger than the screen would give a reversed range, so the pointer is pinned on
  // that axis instead.
  if (min_px > max_px) min_px = max_px = mouse.x;
  if (min_py > max_py) min_py = max_py = mouse.y;
  display.Mouse().SetRange(min_px, min_py, max_px, max_py);

  int x = left;
  int y = top;
  XorOutline(x, y, x + width, y + height);
  // Erases the old outline by drawing it again before x and y change; exactly one outline is on
  // the screen between calls.
  auto follow = [&](const platform::MouseStatus& now) {
    const int nx = now.x - grab_x;
    const int ny = now.y - grab_y;
    if (nx == x && ny == y) return;
    XorOutline(x, y, x + width, y + height);
    x = nx;
    y = ny;
    XorOutline(x, y, x + width, y + height);
  };

  bool accepted = false;
  if (screen::Screen().colour_scheme.MoveSizeCheck != -1) {
    while (!InputClosed()) {
      mouse = MouseRead();
      follow(mouse);
      if (!LeftDown(mouse)) {
        accepted = true;
        break;
      }
    }
  } else {
    // The press that began the drag has to end first, or the next loop would take it for the
    // accepting click.
    while (!InputClosed()) {
      mouse = MouseRead();
      follow(mouse);
      if (mouse.buttons == 0) break;
    }
    while (!InputClosed()) {
      mouse = MouseRead();
      follow(mouse);
      if (LeftDown(mouse) || RightDown(mouse)) {
        accepted = LeftDown(mouse);
        MouseWaitRelease();
        break;
      }
      // Other keys are taken from the queue and ignored.
      const int16_t key = KeyRead();
      if (key == 0) continue;
      (void)KeyTake();
      if (key == platform::keys::kEnter || key == platform::keys::kEsc) {
        accepted = key == platform::keys::kEnter;
        break;
      }
    }
  }
  XorOutline(x, y, x + width, y + height);
  display.Mouse().SetRange(0, 0, max_x, max_y);
  if (!accepted) return kDragCancelled;
  // Snapping waits until the end, so the window may land a few pixels beside the last outline. Top
  // is not snapped.
  const int new_left = SnappedLeft(x, width);
  left = static_cast<int16_t>(new_left);
  top = static_cast<int16_t>(y);
  right = static_cast<int16_t>(new_left + width);
  bottom = static_cast<int16_t>(y + height);
  Kernel().SkipActivation = kTrue;
  return kDragAccepted;
}

void WindowSetupAfterSettings() {
  KernelState& kernel = Kernel();
  kernel.win_table[0] = WholeScreenEntry();
  // A fresh block clears focus, command and moved rectangle together; WinCount is carried over
  // because open windows still own their levels.
  HotAreaBlock idle;
  idle.WinCount = kernel.hot_area_block.WinCount;
  kernel.hot_area_block = idle;
}

void SetOverflowBoxHook(OverflowBoxHook hook) {
  Kernel().overflow_box = std::move(hook);
}

}  // namespace cardora::ui::kernel

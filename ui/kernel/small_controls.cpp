/*
 * Draws check boxes, radio marks, a combo box's drop-down button and a progress bar, and polls
 * mouse and keyboard while a check box waits for the user. Callers fill the shared ButtonParams
 * block in Kernel() first; its flags decide whether a check box call draws and registers or waits.
 * The block is turned once per call into a CheckBoxLook, from which drawing, hit testing and
 * erasing take their geometry. The result code tells how the wait ended, while the new mark stays
 * in Marked and a focus change in the hot-area block. The progress bar takes its values as
 * arguments instead.
 */
#include "ui/kernel/small_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/display.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_drawing.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::kernel {

namespace {

namespace keys = platform::keys;

screen::ColourScheme& Scheme() {
  return screen::Screen().colour_scheme;
}
screen::NamedColours& Named() {
  return screen::Screen().named_colours;
}

// A disc of radius r about (cx, cy): one line a row, then the circle itself,
// so that its edge is the circle's.
void FilledDisc(int cx, int cy, int r, int32_t colour) {
  for (int dy = -r; dy <= r; ++dy) {
    // The root is never of a negative number, as dy stays within -r..r. For r = 3 the half widths
    // from dy = 0 to 3 are 3, 3, 2 and 0.
    const int half = Nearest(std::sqrt(static_cast<double>(r * r - dy * dy)));
    SolidLine(cx - half, cy + dy, cx + half, cy + dy, colour);
  }
  screen::DrawCircle(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r), colour);
}

// Where a check box's parts lie and in which colours it is drawn.
struct CheckBoxLook {
  int x = 0;
  int y = 0;
  int label_width = 0;  // L: label length x CharWidth + CharHeight
  // Packed as text colour + 256 x background; face_colour holds the background on its own.
  int32_t label_colour = 0;
  int32_t face_colour = 0;
  bool radio = false;

  ButtonFace Face() const {
    const int size = radio ? kRadioMarkSize : kCheckBoxSize;
    return ButtonFace{x, y, x + size, y + size, face_colour, 0};
  }
};

// Reads CharWidth and CharHeight, so the font must be selected before the call. With 8 x 16
// characters a label of 5 letters gives a label_width of 5 x 8 + 16 = 56.
CheckBoxLook LookOf(const ButtonParams& params, std::string_view label) {
  const screen::ScreenInfo& info = screen::Screen().screen_info;
  CheckBoxLook look;
  look.x = params.X;
  look.y = params.Y;
  look.label_width = static_cast<int>(label.size()) * info.CharWidth + info.CharHeight;
  if (params.Colour <= 0) {
    look.face_colour = Scheme().ButtonFace;
    look.label_colour = Scheme().ActDialogBoxtextcolr % 256 + 256 * look.face_colour;
  } else {
    // A Colour of 1807 (7 x 256 + 15) gives face 7 and text 15; a Colour from 1 to 255 gives face
    // 0.
    look.face_colour = params.Colour / 256;
    look.label_colour = params.Colour;
  }
  look.radio = params.BoxKind == kBoxRadio;
  return look;
}

// An unmarked box gets the same shape in the face colour, which erases an earlier mark without
// redrawing the box. This works only while both states draw the same pixels, so the shape must not
// depend on Marked.
void DrawMark(const ButtonParams& params, const CheckBoxLook& look) {
  const bool marked = params.Marked == kTrue;
  const int32_t colour = marked ? Scheme().ChkBoxcolr : look.face_colour;
  const int x = look.x, y = look.y;
  if (look.radio) {
    FilledDisc(x + 7, y + 7, 3, colour);
    return;
  }
  switch (params.Bevel) {
    case kCheckMarkTick:
      SolidLine(x + 3, y + 6, x + 5, y + 8, colour);
      SolidLine(x + 3, y + 7, x + 5, y + 9, colour);
      SolidLine(x + 5, y + 8, x + 9, y + 4, colour);
      SolidLine(x + 5, y + 9, x + 10, y + 4, colour);
      // The shading line too must fall back to the face colour, or a grey stroke would remain
      // after unmarking.
      SolidLine(x + 6, y + 9, x + 10, y + 5, marked ? Named().DarkGrey : colour);
      break;
    case 1:
    case kCheckMarkSquare:
      FillRect(x + 5, y + 5, x + 8, y + 8, colour);
      break;
    case kCheckMarkCross:
      SolidLine(x + 4, y + 4, x + 9, y + 9, colour);
      SolidLine(x + 4, y + 5, x + 8, y + 9, colour);
      SolidLine(x + 4, y + 9, x + 9, y + 4, colour);
      SolidLine(x + 4, y + 8, x + 8, y + 4, colour);
      break;
    default:
      break;
  }
}

void DrawRadioCircles(const CheckBoxLook& look) {
  const int cx = look.x + 7, cy = look.y + 7;
  // This disc also covers the dot at the centre, so the mark has to be drawn after the circles.
  FilledDisc(cx, cy, 6, look.face_colour);
  // The arcs of radius 5: the circle inscribed in the square from cx - 5.
  const float left = static_cast<float>(cx - 5), top = static_cast<float>(cy - 5);
  const float right = static_cast<float>(cx + 5);
  screen::DrawArc(left, top, right, right, Named().White, 60, 200);
  screen::DrawArc(left, top, right, right, Named().LightGrey, 240, 340);
  screen::DrawCircle(static_cast<float>(cx), static_cast<float>(cy), 7, Scheme().Outlinecolr);
}

void DrawCheckBox(const ButtonParams& params, const CheckBoxLook& look, std::string_view label) {
  PointerHidden pointer;
  const screen::ScreenInfo& info = screen::Screen().screen_info;
  if (look.radio) {
    DrawRadioCircles(look);
  } else {
    // The face is drawn from a copy because Bevel means the mark's style here, not a button's
    // bevel, and DrawMark still needs the caller's value below.
    ButtonParams face_params = params;
    face_params.Bevel = 0;
    face_params.Icon = 0;
    face_params.HotKey = 0;
    face_params.FocusFrame = 0;
    ButtonFaceDraw(face_params, look.Face(), "");
  }
  if (!label.empty()) {
    const int height = params.Height != 0 ? params.Height : kCheckBoxSize;
    // The column is in characters, the y in pixels: X = 104 with CharWidth 8 gives column 13 + 4 =
    // 17, and Height 20 with CharHeight 16 puts the text 3 pixels below Y.
    const int column = Nearest(static_cast<double>(look.x) / info.CharWidth + 4);
    const int text_y = look.y + Nearest((height - info.CharHeight) / 2.0 + 1);
    int16_t hot_key = params.HotKey;
    screen::Screen().draw_state.TextTransparent = kTrue;
    screen::DrawTextAt(column, text_y, label, hot_key, look.label_colour);
  }
  const int x = look.x, y = look.y, l = look.label_width;
  if (params.Outline == kTrue) OutlineRect(x - 4, y - 4, x + l + 12, y + 18, Scheme().Outlinecolr);
  // The frame lies one pixel outside the outline, so both can be drawn together.
  if (params.FrameStyle == -1 || params.FrameStyle == -2) {
    const int32_t first = params.FrameStyle == -1 ? Named().DarkGrey : Named().White;
    const int32_t second = params.FrameStyle == -1 ? Named().White : Named().DarkGrey;
    SolidLine(x - 5, y - 5, x + l + 13, y - 5, first);
    SolidLine(x - 5, y - 5, x - 5, y + 19, first);
    SolidLine(x - 5, y + 19, x + l + 13, y + 19, second);
    SolidLine(x + l + 13, y - 5, x + l + 13, y + 19, second);
  }
  DrawMark(params, look);
}

// The dotted focus rectangle, or the same rectangle in the top window's
// client colour.
void DrawCheckBoxFocus(const CheckBoxLook& look, bool shown) {
  // The rectangle lies one pixel inside the optional outline, so painting it over later leaves the
  // outline whole.
  const int x = look.x, y = look.y, l = look.label_width;
  if (shown) {
    screen::Screen().draw_state.LineStyle = screen::kLineStyleDotted;
    OutlineRect(x - 3, y - 3, x + l + 11, y + 17, Scheme().Outlinecolr);
    return;
  }
  const KernelState& kernel = Kernel();
  // The clamp keeps the index inside win_table whatever WinCount holds; a count of 0 uses entry 0.
  const int level = std::clamp<int>(kernel.hot_area_block.WinCount, 0, kWinTableEntries - 1);
  OutlineRect(x - 3, y - 3, x + l + 11, y + 17, kernel.win_table[level].ClientColour);
}

// The switch of a press or Space; the mark is drawn as it now is either way.
void SwitchMark(ButtonParams& params, const CheckBoxLook& look) {
  // With NoUncheck a marked box stays marked, yet the callers still report the press or the key as
  // usual.
  if (!(params.Marked == kTrue && params.NoUncheck == kTrue))
    params.Marked = params.Marked == kTrue ? kFalse : kTrue;
  DrawMark(params, look);
}

bool OnBox(const platform::MouseStatus& mouse, const ButtonFace& face) {
  return InsideOrOnEdge(mouse.x, mouse.y, face.left, face.top, face.right, face.bottom);
}

// A press on the radio mark: polled until the button comes up (on the mark:
// true) or the pointer leaves it.
bool TrackRadioPress(const ButtonFace& face) {
  for (;;) {
    const platform::MouseStatus mouse = MouseRead();
    // The position is tested before the button, so a release read outside the mark counts as a
    // cancelled press.
    if (InputClosed() || !OnBox(mouse, face)) return false;
    if (!LeftDown(mouse)) return true;
  }
}

// The wait of CheckBox (step 4): the result.
int16_t WaitForCheck(ButtonParams& params, const CheckBoxLook& look) {
  KernelState& kernel = Kernel();
  HotAreaBlock& block = kernel.hot_area_block;
  const ButtonFace face = look.Face();
  AltWaitRelease();
  // A call that begins with the left button down (the click that gave the box
  // the focus) takes the state the kernel last read as its first.
  bool use_last_read = (block.MouseButtons & platform::kMouseLeft) != 0;
  for (;;) {
    if (InputClosed()) {
      kernel.LastKey = keys::kEsc;
      return kExitKey;
    }
    platform::MouseStatus mouse{block.MouseX, block.MouseY, block.MouseButtons};
    // Using the stored state once keeps a quick click from being lost: if the button is already up
    // again, the press is still seen here and the tracking below then finds the release.
    if (!use_last_read) mouse = MouseRead();
    use_last_read = false;
    if (LeftDown(mouse)) {
      if (OnBox(mouse, face)) {
        const bool released_on_box =
            look.radio ? TrackRadioPress(face)
                       : ButtonTrackPress(params, face, "", false) == PressOutcome::kReleasedOnFace;
        if (released_on_box) {
          SwitchMark(params, look);
          return kExitPressed;
        }
        // After a cancelled press the button may still be down outside the box; the next turn then
        // treats it as a press elsewhere and may pass it to another area.
        continue;
      }
      if (HotAreasCommand(kHotHitTest) == kHotHit) return kExitNone;
      // Waiting for the release keeps one press on nothing from being hit-tested again on every
      // turn.
      MouseWaitRelease();
      continue;
    }
    if (RightDown(mouse) && kernel.RightButtonExit == kTrue) {
      // Clears the recorded buttons so that code reading the block after the return does not meet
      // this click again.
      block.MouseButtons = 0;
      return kExitRightClick;
    }
    // The keyboard is looked at only while no left press is being handled. Reading leaves the key
    // in the queue, so each branch below has to take it or flush.
    const int16_t key = KeyRead();
    if (key == 0) continue;
    // Shift+Tab has a negative code, so this test must come before the one for key < 0, which
    // would end the wait with kExitKey and leave the focus where it was.
    if (key == keys::kShiftTab || key == keys::kTab) {
      (void)KeyTake();
      kernel.LastKey = key;
      if (key == keys::kTab) {
        FocusNext();
      } else {
        FocusPrevious();
      }
      return kExitNone;
    }
    if (key < 0 || key == keys::kEsc || key == keys::kEnter) {
      kernel.LastKey = key;
      KeyFlush();
      return kExitKey;
    }
    (void)KeyTake();
    if (key == keys::kSpace) {
      kernel.LastKey = key;
      SwitchMark(params, look);
      return kExitKey;
    }
  }
}

void SelectFont(int16_t font) {
  if (font != screen::Screen().screen_info.FontNo) screen::FontSelect(font);
}

}  // namespace

int16_t CheckBox(std::string_view label) {
  KernelState& kernel = Kernel();
  ButtonParams& params = kernel.button_params;
  // Must precede LookOf, which measures the label with the current character size.
  SelectFont(params.FontNo);
  const CheckBoxLook look = LookOf(params, label);

  int16_t result = kExitNone;
  // Any one of the three flags makes this a drawing call that returns without waiting, so setting
  // up a box and running it take separate calls.
  const bool drawing_call =
      params.DrawButton == kTrue || params.RegisterArea == kTrue || params.ShowPressed == kTrue;
  if (params.DrawButton == kTrue) DrawCheckBox(params, look, label);
  if (params.RegisterArea == kTrue) {
    (void)HotAreaRegister(look.x, look.y, look.x + kCheckBoxSize, look.y + kCheckBoxSize,
                          params.Enabled, params.TabStop);
    HotAreaApplyEnabled(params.Enabled);
  }
  if (params.ShowPressed == kTrue) DrawMark(params, look);

  if (!drawing_call) {
    const bool focus_rect = params.FocusRect == kTrue;
    if (focus_rect) DrawCheckBoxFocus(look, true);
    result = WaitForCheck(params, look);
    if (focus_rect) DrawCheckBoxFocus(look, false);
  }

  // KeepParams serves one call: it is cleared here, and the rest of the block, drawing flags
  // included, stays for the next call.
  if (params.KeepParams == kTrue) {
    params.KeepParams = 0;
  } else {
    const int16_t marked = params.Marked;
    params = ButtonParamsAfterCall(params);
    params.Marked = marked;
  }
  // Cleared even when KeepParams is set, so a caller that wants the right-click exit must ask for
  // it before each call.
  kernel.RightButtonExit = 0;
  return result;
}

int16_t RadioMark(std::string_view label) {
  // BoxKind is set in the shared block, and CheckBox does not put it back itself when KeepParams
  // is -1.
  Kernel().button_params.BoxKind = kBoxRadio;
  return CheckBox(label);
}

int16_t ComboButton(int x, int y, int16_t mode) {
  KernelState& kernel = Kernel();
  ButtonParams& params = kernel.button_params;
  // Read before Button runs, because Button resets the block and the edge lines are drawn after
  // it.
  const bool joins_field = params.FrameStyle == -1;
  params.X = static_cast<int16_t>(x);
  params.Y = static_cast<int16_t>(y);
  params.Width = kComboButtonWidth;
  params.Height = kComboButtonHeight;
  params.Icon = kTrue;
  params.IconFile = params.Enabled == 0 ? kComboDisabledIcon : kComboIcon;
  params.IconDX = 5;
  params.IconDY = 6;
  params.IconAction = 0;
  params.Outline = kTrue;
  params.Bevel = 0;
  params.FocusRect = 0;
  params.FocusFrame = 0;
  params.TabStop = 0;
  params.Latch = 0;
  params.NextFocus = static_cast<int16_t>(kernel.hot_area_block.Focus - 1);
  if (mode == -1) {
    params.DrawButton = kTrue;
    params.RegisterArea = kTrue;
    (void)Button("");
    // Drawn after the button, so these lines lie on top of whatever it painted just outside its
    // face.
    if (joins_field) {
      SolidLine(x - 1, y - 1, x + 20, y - 1, Named().DarkGrey);
      SolidLine(x + 20, y, x + 20, y + 20, Named().White);
      SolidLine(x - 1, y + 21, x + 20, y + 21, Named().White);
    }
    return kExitNone;
  }
  // DrawButton and RegisterArea are not cleared on this path, so they must already be 0 for the
  // button to wait for the user.
  const int16_t result = Button("");
  // A press leaves Focus at NextFocus, the field before the button. With the button as area 4,
  // NextFocus is 3 and the increment brings Focus back to 4.
  if (result == kExitPressed) ++kernel.hot_area_block.Focus;
  return result;
}

int16_t ProgressBar(int x, int y, int width, float done, float total, int32_t barColour,
                    int32_t textColour, int16_t frame) {
  if (total == 0) return kProgressNoTotal;
  const int percent = done == total ? 100 : Nearest(static_cast<double>(done) / total * 100);
  // Only the bar is clamped; the text below shows the real percentage, such as 120%. For x = 10,
  // width = 200 and 30 done of 120, percent is 25 and filled is 60. The integer division drops
  // fractions.
  const int filled = x + width * std::clamp(percent, 0, 100) / 100;
  PointerHidden pointer;
  FillRect(filled, y, x + width, y + kProgressBarHeight, barColour / 256);
  FillRect(x, y, filled, y + kProgressBarHeight, barColour % 256);
  if (frame == kTrue)
    OutlineRect(x - 1, y - 1, x + width + 1, y + kProgressBarHeight + 1, Scheme().Outlinecolr);
  // The text sits near the middle of the bar, which the filled part passes above 50 percent, hence
  // the second colour. A textColour of 271 (256 + 15) gives 1 up to 50 and 15 beyond.
  const int32_t colour = percent <= 50 ? textColour / 256 : textColour % 256;
  screen::Screen().draw_state.TextTransparent = kTrue;
  screen::DrawTextXY(x + Nearest(width / 2.0) - 8, y + 7, std::to_string(percent) + "%", 0, colour);
  return kProgressDrawn;
}

}  // namespace cardora::ui::kernel

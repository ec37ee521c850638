/*
 * Draws push buttons, shows them pressed or latched, and waits for the click or key that uses
 * them. The flags in the kernel's button_params decide whether a call to Button draws, registers
 * and plays a press, or waits for the user. Position, size and colours are first settled into a
 * ButtonFace, which drawing, hit testing and press tracking then share. One press at a time is
 * recorded in Kernel().press, with ButtonPressed as its flag. That record can outlive a call, so
 * the tracking and waiting code first gives up a press that belongs to another face.
 */
#include "ui/kernel/buttons.h"

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host/host_files.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_drawing.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::kernel {

namespace {

constexpr int kKeyboardPressTicks = 5;
// Actions for ScreenPut: kPutPset puts the image back as it was captured, kPutPreset puts it
// inverted.
constexpr int16_t kPutPset = 0;
constexpr int16_t kPutPreset = 1;

bool OnFace(const platform::MouseStatus& mouse, const ButtonFace& face) {
  return InsideOrOnEdge(mouse.x, mouse.y, face.left, face.top, face.right, face.bottom);
}

// Corners are inclusive, so a face with right - left of 4 still has an interior one pixel wide,
// and 3 has none. Checked before ScreenGet, which would otherwise be handed crossed corners.
bool HasInterior(const ButtonFace& face) {
  return face.right - 2 >= face.left + 2 && face.bottom - 2 >= face.top + 2;
}

// The interior of the face (2 pixels in) inverted where it is.
void InvertInterior(const ButtonFace& face) {
  if (!HasInterior(face)) return;
  std::vector<uint8_t> image;
  screen::ScreenGet(face.left + 2, face.top + 2, face.right - 2, face.bottom - 2, image);
  screen::ScreenPut(face.left + 2, face.top + 2, image, kPutPreset);
}

// Step 2 of the face: the edges one pixel in.
void DrawFaceEdges(const ButtonFace& face) {
  const int x = face.left, y = face.top, r = face.right, b = face.bottom;
  SolidLine(x + 1, y + 1, r - 1, y + 1, screen::Screen().named_colours.White);
  SolidLine(x + 1, y + 1, x + 1, b - 1, screen::Screen().named_colours.White);
  // The shadow lines start one pixel later than the white ones, so the top right and bottom left
  // corner pixels stay white.
  SolidLine(x + 2, b - 1, r - 1, b - 1, screen::Screen().colour_scheme.ButtonShadow);
  SolidLine(r - 1, y + 2, r - 1, b - 1, screen::Screen().colour_scheme.ButtonShadow);
}

// One raised or etched edge `inset` pixels in.
void DrawBevelEdge(const ButtonFace& face, int inset, int32_t outline, int32_t right_bottom) {
  const int x = face.left + inset, y = face.top + inset;
  const int r = face.right - inset, b = face.bottom - inset;
  // A small face leaves no room: with right - left of 6 and an inset of 3, r equals x and nothing
  // is drawn.
  if (r <= x || b <= y) return;
  OutlineRect(x, y, r, b, outline);
  // Drawn over the outline, so the order matters: these two sides, with the top right and bottom
  // left corners, take the second colour.
  SolidLine(r, y, r, b, right_bottom);
  SolidLine(x, b, r, b, right_bottom);
}

// Style 1 looks sunken (shadow at top left, white at bottom right), 2 raised, and 3 raised with an
// edge two pixels thick. Other values, such as the 0 of the arrow buttons, draw nothing.
void DrawBevel(const ButtonFace& face, int16_t bevel) {
  const int32_t white = screen::Screen().named_colours.White;
  const int32_t shadow = screen::Screen().colour_scheme.ButtonShadow;
  switch (bevel) {
    case 1:
      DrawBevelEdge(face, 3, shadow, white);
      break;
    case 2:
      DrawBevelEdge(face, 3, white, shadow);
      break;
    case 3:
      DrawBevelEdge(face, 3, white, shadow);
      DrawBevelEdge(face, 4, white, shadow);
      break;
    default:
      break;
  }
}

// The focus rectangle 3 pixels in: dotted while the button waits; taken away
// with the face colour, the bevel it covered drawn again.
void DrawFocusRect(const ButtonFace& face, bool shown, int16_t bevel) {
  const int x = face.left + 3, y = face.top + 3, r = face.right - 3, b = face.bottom - 3;
  if (r <= x || b <= y) return;
  // A solid pass in the face colour comes first in both cases: it clears the bevel pixels under
  // the dots, or wipes the dots themselves.
  OutlineRect(x, y, r, b, face.face_colour);
  if (shown) {
    screen::Screen().draw_state.LineStyle = screen::kLineStyleDotted;
    OutlineRect(x, y, r, b, screen::Screen().colour_scheme.Outlinecolr);
  } else {
    DrawBevel(face, bevel);
  }
}

// The icon file's path as the button looks for it: the name, else IconPath
// in front of it (the data directory comes after both, in IconShow).
std::string IconFilePath(const std::string& icon_file) {
  std::string name = TrimmedField(icon_file, icon_file.size());
  // An empty name is returned as it is; with IconPath in front it would turn into a bare
  // directory.
  if (name.empty()) return name;
  if (!platform::host::HostFindCaseBlind(name).empty()) return name;
  return screen::Screen().toolkit_paths.IconPath + name;
}

// Only the corners identify a press. Colour and latch may differ, and a button drawn at another
// position or size counts as another button.
bool SameFace(const PressUnderWay& press, const ButtonFace& face) {
  return press.Left == face.left && press.Top == face.top && press.Right == face.right &&
         press.Bottom == face.bottom;
}

// Starts a press: records the face in kernel.press, saves its interior, and draws it pushed in. A
// record already there is overwritten together with its saved pixels, so an earlier press must be
// ended with NormalLook first.
void PressLook(const ButtonFace& face) {
  KernelState& kernel = Kernel();
  PressUnderWay& press = kernel.press;
  press = PressUnderWay{};
  press.Left = static_cast<int16_t>(face.left);
  press.Top = static_cast<int16_t>(face.top);
  press.Right = static_cast<int16_t>(face.right);
  press.Bottom = static_cast<int16_t>(face.bottom);
  press.Latch = face.latch;
  press.FaceColour = face.face_colour;
  kernel.ButtonPressed = kTrue;
  // A face too small for an interior still counts as pressed, but its look is unchanged. Interior
  // stays empty, which tells NormalLook that there is nothing to restore.
  if (!HasInterior(face)) return;
  PointerHidden pointer;
  const int x = face.left, y = face.top, r = face.right, b = face.bottom;
  screen::ScreenGet(x + 2, y + 2, r - 2, b - 2, press.Interior);
  const int32_t outline = screen::Screen().colour_scheme.Outlinecolr;
  SolidLine(x + 2, b - 1, r - 1, b - 1, face.face_colour);
  SolidLine(r - 1, y + 2, r - 1, b - 1, face.face_colour);
  SolidLine(x + 1, y + 1, r - 1, y + 1, outline);
  SolidLine(x + 1, y + 1, x + 1, b - 1, outline);
  // The interior goes back one pixel further right and down, which gives the pushed look. For a
  // face from 0 to 20, pixels 2 to 18 land on 3 to 19, over the old right and bottom edges. A face
  // latched at -1 is already inverted on screen, so inverting the copy shows it in its plain
  // colours while held.
  screen::ScreenPut(x + 3, y + 3, press.Interior, face.latch == -1 ? kPutPreset : kPutPset);
  if (face.latch == -1) {
    // The shifted image leaves the row y + 2 and the column x + 2 untouched; on a latched face
    // these are still inverted, so the outline colour covers them.
    SolidLine(x + 2, y + 2, r - 1, y + 2, outline);
    SolidLine(x + 2, y + 2, x + 2, b - 1, outline);
  }
}

// The face as it was before the press look; the press is over.
void NormalLook() {
  KernelState& kernel = Kernel();
  PressUnderWay& press = kernel.press;
  kernel.ButtonPressed = 0;
  if (press.Interior.empty()) return;
  PointerHidden pointer;
  // Rebuilt from the record and not from a caller's face, so a press on any button can be undone
  // from here. It has to be copied out before the record is cleared below.
  ButtonFace face{press.Left, press.Top, press.Right, press.Bottom, press.FaceColour, press.Latch};
  screen::ScreenPut(face.left + 2, face.top + 2, press.Interior, kPutPset);
  // The shifted image covered the right and bottom edges, so putting back the interior alone would
  // not restore them.
  DrawFaceEdges(face);
  press = PressUnderWay{};
}

// Latch 0 means an ordinary button and is left alone. Otherwise -1 (latched, drawn inverted) turns
// to -2, and any other value to -1. Only params and the redrawn copy get the new value; the
// caller's face keeps the old latch, so later drawing must read params.Latch again.
void SwitchLatch(ButtonParams& params, const ButtonFace& face, std::string_view text) {
  if (params.Latch == 0) return;
  params.Latch = params.Latch == -1 ? -2 : -1;
  ButtonFace switched = face;
  switched.latch = params.Latch;
  ButtonFaceDraw(params, switched, text);
}

// The press of Space or Enter: the press look for 5 ticks.
void KeyboardPress(ButtonParams& params, const ButtonFace& face, std::string_view text) {
  if (Kernel().ButtonPressed != 0) NormalLook();
  PressLook(face);
  WaitTicks(kKeyboardPressTicks);
  NormalLook();
  SwitchLatch(params, face, text);
}

// A press under way on another face than this one is given up.
void ForgetOtherPress(const ButtonFace& face) {
  KernelState& kernel = Kernel();
  if (kernel.ButtonPressed != 0 && !SameFace(kernel.press, face)) NormalLook();
}

// Button and ButtonDraw call this before ButtonFaceOf, because default sizes are worked out from
// the current character size.
void SelectButtonFont(const ButtonParams& params) {
  if (params.FontNo != screen::Screen().screen_info.FontNo) screen::FontSelect(params.FontNo);
}

// Button's wait (step 4-6): returns the result; `clicked_off` tells whether it
// ended with a click off the face.
int16_t WaitForUser(ButtonParams& params, const ButtonFace& face, std::string_view text,
                    bool& clicked_off) {
  KernelState& kernel = Kernel();
  HotAreaBlock& block = kernel.hot_area_block;
  ForgetOtherPress(face);
  AltWaitRelease();
  const bool return_while_held = params.ReturnWhileHeld == kTrue;
  // A call that begins with the left button down (the click that gave this
  // button the focus) takes the state the kernel last read as its first.
  bool use_last_read = (block.MouseButtons & platform::kMouseLeft) != 0;
  bool focus_shown = false;
  for (;;) {
    // Closed input is reported as Esc, so that the wait ends even though no key or click can come.
    if (InputClosed()) {
      kernel.LastKey = platform::keys::kEsc;
      return kExitKey;
    }
    platform::MouseStatus mouse{block.MouseX, block.MouseY, block.MouseButtons};
    if (!use_last_read) mouse = MouseRead();
    use_last_read = false;
    // Drawn once, and not before the mouse buttons are up, so the click that brought the focus
    // here does not draw it.
    if (params.FocusRect == kTrue && mouse.buttons == 0 && !focus_shown) {
      DrawFocusRect(face, true, params.Bevel);
      focus_shown = true;
    }
    // A press under way goes to tracking even with the pointer off the face, since
    // ButtonTrackPress is what ends it and restores the look.
    if (LeftDown(mouse) || kernel.ButtonPressed != 0) {
      if (kernel.ButtonPressed != 0 || OnFace(mouse, face)) {
        PressOutcome outcome = ButtonTrackPress(params, face, text, return_while_held);
        if (outcome == PressOutcome::kReleasedOnFace) return kExitPressed;
        if (outcome == PressOutcome::kHeld) return kExitNone;
        // The pointer slid off the face. If the left button is still down, the next round handles
        // it as a click off the face.
        continue;
      }
      // Set before the two tests so that both returns report it; Button then moves the focus if
      // NextFocus is set. A click that hits no hot area clears it again and the wait goes on,
      // unless ReturnWhileHeld asks for a return.
      clicked_off = true;
      if (params.NextFocus > 0) return kExitNone;
      if (HotAreasCommand(kHotHitTest) == kHotHit) return kExitNone;
      clicked_off = false;
      if (return_while_held) return kExitNone;
      continue;
    }
    if (RightDown(mouse) && kernel.RightButtonExit == kTrue) {
      block.MouseButtons = 0;
      return kExitRightClick;
    }
    const int16_t key = KeyRead();
    if (key == 0) continue;
    // Esc and negative key codes, apart from Shift+Tab, end the wait and are left in LastKey for
    // the caller. Every other key is taken below, and those the switch does not know are dropped
    // while the wait goes on.
    if ((key < 0 && key != platform::keys::kShiftTab) || key == platform::keys::kEsc) {
      kernel.LastKey = key;
      KeyFlush();
      return kExitKey;
    }
    (void)KeyTake();
    switch (key) {
      case platform::keys::kTab:
        kernel.LastKey = key;
        FocusNext();
        return kExitTab;
      case platform::keys::kShiftTab:
        kernel.LastKey = key;
        FocusPrevious();
        return kExitShiftTab;
      case platform::keys::kSpace:
      case platform::keys::kEnter:
        kernel.LastKey = key;
        KeyboardPress(params, face, text);
        return kExitPressed;
      default:
        break;
    }
  }
}

// Mode -1 only draws the arrow. Any other mode follows the mouse for one step, so a caller repeats
// the call while the arrow is held. The result is 0 in every case. A local parameter block is
// used, which leaves the kernel's button_params as they were.
int16_t ArrowButton(int x, int y, int16_t mode, const char* icon) {
  ButtonParams arrow;
  arrow.X = static_cast<int16_t>(x);
  arrow.Y = static_cast<int16_t>(y);
  // One less than the size because the right and bottom corners are inclusive.
  arrow.Width = arrow.Height = kArrowButtonSize - 1;
  arrow.Icon = kTrue;
  arrow.IconFile = screen::Screen().toolkit_paths.IconPath + icon;
  arrow.IconDX = arrow.IconDY = 5;
  arrow.Outline = kTrue;
  arrow.Bevel = 0;
  arrow.FocusRect = 0;
  arrow.ReturnWhileHeld = kTrue;
  const ButtonFace face = ButtonFaceOf(arrow, "");
  ForgetOtherPress(face);
  if (mode == -1) {
    ButtonFaceDraw(arrow, face, "");
    return 0;
  }
  // A press already under way is tracked even off the face, so that it can be ended; otherwise the
  // pointer has to be on the arrow.
  if (Kernel().ButtonPressed == 0 && !OnFace(MouseRead(), face)) return 0;
  (void)ButtonTrackPress(arrow, face, "", true);
  return 0;
}

}  // namespace

// A zero Width or Height is replaced by a size fitted to the text. With 8 by 16 characters, "OK"
// gives (2 + 2) * 8 = 32 and 16 + 10 = 26, added to X and Y for the right and bottom corners.
ButtonFace ButtonFaceOf(const ButtonParams& params, std::string_view text) {
  const int width = params.Width != 0 ? params.Width
                                      : (static_cast<int>(text.size()) + 2) *
                                            screen::Screen().screen_info.CharWidth;
  const int height =
      params.Height != 0 ? params.Height : screen::Screen().screen_info.CharHeight + 10;
  ButtonFace face;
  face.left = params.X;
  face.top = params.Y;
  face.right = params.X + width;
  face.bottom = params.Y + height;
  // Colour packs the text colour plus 256 times the face colour: 1793 is text 1 on face 7, as 1793
  // / 256 = 7. Zero or less selects the scheme's face colour.
  face.face_colour =
      params.Colour > 0 ? params.Colour / 256 : screen::Screen().colour_scheme.ButtonFace;
  face.latch = params.Latch;
  return face;
}

void ButtonFaceDraw(const ButtonParams& params, const ButtonFace& face, std::string_view text) {
  PointerHidden pointer;
  const int x = face.left, y = face.top;
  const int width = face.right - face.left, height = face.bottom - face.top;
  FillRect(x, y, face.right, face.bottom, face.face_colour);
  // This frame lies one pixel outside the face. Button passes a face shrunk by one pixel, so the
  // frame falls exactly on the button's full edge.
  if (params.FocusFrame == kTrue)
    OutlineRect(x - 1, y - 1, face.right + 1, face.bottom + 1,
                screen::Screen().colour_scheme.Outlinecolr);
  if (params.Outline == kTrue)
    OutlineRect(x, y, face.right, face.bottom, screen::Screen().colour_scheme.Outlinecolr);
  DrawFaceEdges(face);

  bool icon_shown = false;
  int icon_width = 0, icon_height = 0;
  if (params.Icon == kTrue) {
    int16_t action = params.IconAction;
    if (screen::IconShow(IconFilePath(params.IconFile), x + params.IconDX, y + params.IconDY,
                         action) == 0) {
      icon_shown = !TrimmedField(params.IconFile, params.IconFile.size()).empty();
      icon_width = screen::Screen().icon_info.width;
      icon_height = screen::Screen().icon_info.height;
    }
  }
  if (!text.empty()) {
    const int char_height = screen::Screen().screen_info.CharHeight;
    const int text_width = static_cast<int>(text.size()) * screen::Screen().screen_info.CharWidth;
    // Centred at first, then moved if an icon is shown. With width 100, text 40, icon 32 and
    // IconDX 4, the room is 24 and the text starts at 4 + 32 + 12 = 48.
    int dx = Nearest((width - text_width) / 2.0);
    int dy = Nearest((height - char_height) / 2.0 + 1);
    if (icon_shown) {
      const int room = width - icon_width - params.IconDX - text_width;
      if (room >= 0) {
        dx = params.IconDX + icon_width + Nearest(room / 2.0);
      } else {
        // No room beside the icon, so the text goes below it and stays centred across the width.
        // With height 60, icon 32, IconDY 4 and characters 16 high, dy is 4 + 32 + 5 = 41.
        dy = params.IconDY + icon_height +
             Nearest((height - icon_height - params.IconDY - char_height) / 2.0 + 1);
      }
    }
    // A negative offset means the text is too large for the face, for example 48 pixels in a width
    // of 40; it is then left out.
    if (dx >= 0 && dy >= 0) {
      const int32_t colour = params.Colour > 0
                                 ? params.Colour
                                 : screen::Screen().named_colours.Black + 256 * face.face_colour;
      int16_t hot_key = params.HotKey;
      screen::DrawTextXY(x + dx, y + dy, text, hot_key, colour);
    }
  }
  DrawBevel(face, params.Bevel);
  // Comes last so that icon, text and bevel are inverted together.
  if (face.latch == -1) InvertInterior(face);
}

// Follows a press until the button is released or the pointer leaves the face. With
// return_while_held it looks once and returns kHeld, leaving the look and the record for the next
// call to pick up.
PressOutcome ButtonTrackPress(ButtonParams& params, const ButtonFace& face, std::string_view text,
                              bool return_while_held) {
  KernelState& kernel = Kernel();
  ForgetOtherPress(face);
  if (kernel.ButtonPressed == 0) PressLook(face);
  for (;;) {
    const platform::MouseStatus mouse = MouseRead();
    // Leaving the face cancels the press: the latch does not switch. Closed input is treated the
    // same way, which also ends the loop.
    if (InputClosed() || !OnFace(mouse, face)) {
      NormalLook();
      return PressOutcome::kLeftFace;
    }
    if (!LeftDown(mouse)) {
      // Must come before SwitchLatch; restoring the saved interior afterwards would paint the old
      // latch state over the new one.
      NormalLook();
      SwitchLatch(params, face, text);
      return PressOutcome::kReleasedOnFace;
    }
    if (return_while_held) return PressOutcome::kHeld;
  }
}

// Works from the kernel's button_params like Button, but never waits for a press to begin and does
// not reset the parameters.
int16_t ButtonDraw(std::string_view text) {
  ButtonParams& params = Kernel().button_params;
  SelectButtonFont(params);
  const ButtonFace face = ButtonFaceOf(params, text);
  if (params.DrawButton == kTrue) {
    ForgetOtherPress(face);
    ButtonFaceDraw(params, face, text);
  }
  if (params.ShowPressed == kTrue) {
    KeyboardPress(params, face, text);
    return 0;
  }
  KernelState& kernel = Kernel();
  // Carries on a press that an earlier call left held on this same face. Only a release on the
  // face gives kExitPressed; a press still held or slid off gives 0.
  if (kernel.ButtonPressed != 0 && SameFace(kernel.press, face)) {
    if (ButtonTrackPress(params, face, text, params.ReturnWhileHeld == kTrue) ==
        PressOutcome::kReleasedOnFace)
      return kExitPressed;
  }
  return 0;
}

int16_t Button(std::string_view text) {
  KernelState& kernel = Kernel();
  ButtonParams& params = kernel.button_params;
  HotAreaBlock& block = kernel.hot_area_block;
  SelectButtonFont(params);
  // The fitted size is written back, so a following call that keeps the parameters uses it even if
  // its text is longer.
  if (params.Width == 0)
    params.Width = static_cast<int16_t>((static_cast<int>(text.size()) + 2) *
                                        screen::Screen().screen_info.CharWidth);
  if (params.Height == 0)
    params.Height = static_cast<int16_t>(screen::Screen().screen_info.CharHeight + 10);
  const ButtonFace full = ButtonFaceOf(params, text);
  HotAreaBlockPlace(full.left, full.top, full.right, full.bottom);
  block.Tag2 = params.TabStop;
  block.Tag1 = params.Enabled;

  int16_t result = kExitNone;
  bool waited = false;
  bool clicked_off = false;
  ButtonFace face = full;
  // Any one of these flags makes this a drawing call, which returns without waiting. With none of
  // them set, the call waits for the user.
  const bool drawing_call =
      params.DrawButton == kTrue || params.RegisterArea == kTrue || params.ShowPressed == kTrue;
  if (params.DrawButton == kTrue) {
    ForgetOtherPress(full);
    ButtonFaceDraw(params, full, text);
  }
  if (params.RegisterArea == kTrue) {
    (void)HotAreasCommand(kHotRegister);
    HotAreaBlockPlace(full.left, full.top, full.right, full.bottom);
  }
  HotAreaApplyEnabled(params.Enabled);
  if (params.ShowPressed == kTrue && params.RegisterArea != kTrue)
    KeyboardPress(params, full, text);

  if (!drawing_call) {
    waited = true;
    if (params.FocusFrame == kTrue) {
      face.left += 1;
      face.top += 1;
      face.right -= 1;
      face.bottom -= 1;
      // A press held over from the last call must keep its look; drawing the face again would wipe
      // it.
      if (!(kernel.ButtonPressed != 0 && SameFace(kernel.press, face))) {
        ForgetOtherPress(face);
        ButtonFaceDraw(params, face, text);
      }
    }
    result = WaitForUser(params, face, text, clicked_off);
  }

  if (params.NextFocus > 0 && (result == kExitPressed || clicked_off))
    (void)HotAreasCommand(kHotSetFocus);
  // The wait's marks go; a press still held (ReturnWhileHeld) keeps its look.
  if (waited && kernel.ButtonPressed == 0) {
    if (params.FocusFrame == kTrue) {
      // Cleared before the redraw, which would otherwise draw the frame again. The full face then
      // covers the old frame, and FocusFrame stays 0 even when the parameters are kept.
      params.FocusFrame = 0;
      ButtonFace redrawn = full;
      // The wait may have switched the latch, and only params carries the new value.
      redrawn.latch = params.Latch;
      ButtonFaceDraw(params, redrawn, text);
    } else if (params.FocusRect == kTrue) {
      ButtonFace now = face;
      now.latch = params.Latch;
      // An inverted face is drawn anew rather than patched.
      if (now.latch == -1) {
        ButtonFaceDraw(params, now, text);
      } else {
        DrawFocusRect(now, false, params.Bevel);
      }
    }
  }
  // KeepParams holds for one call only: it clears itself, and the next call resets the parameters
  // unless it is set again.
  if (params.KeepParams == kTrue) {
    params.KeepParams = 0;
  } else {
    params = ButtonParamsAfterCall(params);
  }
  // Also good for one call, so a caller that wants right clicks sets it before each wait.
  kernel.RightButtonExit = 0;
  return result;
}

// As with the other three arrows, only the icon is chosen here. Repeated calls for a held arrow
// need the same x and y, because a press is matched by its corners and given up when they differ.
int16_t ArrowButtonDown(int x, int y, int16_t mode) {
  return ArrowButton(x, y, mode, kArrowDownIcon);
}
int16_t ArrowButtonLeft(int x, int y, int16_t mode) {
  return ArrowButton(x, y, mode, kArrowLeftIcon);
}
int16_t ArrowButtonRight(int x, int y, int16_t mode) {
  return ArrowButton(x, y, mode, kArrowRightIcon);
}
int16_t ArrowButtonUp(int x, int y, int16_t mode) {
  return ArrowButton(x, y, mode, kArrowUpIcon);
}

}  // namespace cardora::ui::kernel

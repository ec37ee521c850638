/*
 * Runs a single-line text field through two kinds of call: drawing calls, which paint or register
 * the box and return at once, and editing calls, which poll mouse and keys until something ends
 * them. EntryField takes its settings from the shared entry_params block and builds a Field, which
 * first corrects those settings and fits the caller's string to MaxLength. Edit then passes keys
 * to actions that change the string and the view, and hands any code but kContinue back to the
 * caller. Afterwards the block returns to its defaults, save for the fields kept between calls.
 * FixDate stands apart and completes a date string.
 */
#include "ui/controls/entry_field.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/host/ascii_text.h"
#include "ui/controls/controls_state.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::controls {

using kernel::kTrue;

namespace {

constexpr int kColumnWidth = 8;  // text columns are 8 pixels wide
constexpr int kLastTextColumn = 80;
constexpr int16_t kFirstColumn = 2;
constexpr int16_t kLastColumn = 77;
constexpr int16_t kLongestText = 255;
constexpr int kLongestBlink = 15;
constexpr int kPointerMargin = 8;  // the pointer is hidden for the cursor this near the box
constexpr int kComboButtonWidth = 19;
constexpr int kComboButtonHeight = 20;
constexpr int kComboEditGap = 8;
constexpr int16_t kPlaneXor = 3;

char Fold(char c, int16_t case_mode) {
  if (case_mode == kCaseUpper && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (case_mode == kCaseLower && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

std::string Folded(std::string_view text, int16_t case_mode) {
  std::string out(text);
  for (char& c : out)
    c = Fold(c, case_mode);
  return out;
}

bool IsBlankOrNul(char c) {
  return c == ' ' || c == '\0';
}

// The character set the field takes: a character is in it when it occurs
// after the set's first position.
bool InSet(std::string_view set, int code) {
  return set.find(static_cast<char>(code), 1) != std::string_view::npos;
}

bool Accepted(const EntryParams& p, int code) {
  // Codes outside 1 to 255 are turned away first, because InSet narrows the code to a char and a
  // negative key code could then match an ordinary character. A mask takes precedence over
  // NumericOnly.
  if (code < 1 || code > 255) return false;
  if (p.MaskKind > 0) return InSet(kMaskSet, code);
  if (p.NumericOnly == kTrue) return InSet(kNumericSet, code);
  return code >= kFirstTypedCode && code <= kLastTypedCode;
}

// The order matters: the width depends on the corrected column and length, and the view and cursor
// depend on the corrected width. With TextColumn 77 and MaxLength 20, a ViewWidth of 10 becomes 3
// and FirstShown may reach 18.
void ClampSettings(EntryParams& p) {
  p.TextColumn = std::clamp(p.TextColumn, kFirstColumn, kLastColumn);
  p.MaxLength = std::clamp(p.MaxLength, int16_t{1}, kLongestText);
  p.ViewWidth = std::clamp<int16_t>(p.ViewWidth, 1,
                                    std::min<int16_t>(p.MaxLength, kLastTextColumn - p.TextColumn));
  p.FirstShown = std::clamp<int16_t>(p.FirstShown, 1, p.MaxLength - p.ViewWidth + 1);
  p.CursorCell = std::clamp<int16_t>(p.CursorCell, 0, p.ViewWidth - 1);
  if (p.MaskKind < 0 || p.MaskKind > kMaskCount) p.MaskKind = 0;
  if (p.CaseMode != kCaseUpper && p.CaseMode != kCaseLower) p.CaseMode = kCaseAsTyped;
}

// A mask fixes the length and the dashes; the cursor and the view follow.
void ApplyMask(EntryParams& p, std::string& text) {
  const std::string_view mask = kMasks[p.MaskKind];
  const auto length = static_cast<int16_t>(mask.size());
  p.MaxLength = p.ViewWidth = length;
  p.NumericOnly = kTrue;
  if (text.size() < mask.size()) text.resize(mask.size(), ' ');
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // The mask's fixed characters replace whatever the string holds at their places; positions
    // marked * keep their contents.
    if (mask[i] != '*') text[i] = mask[i];
  }
  // An eight-character mask at column 75 would run past column 80, so the field moves left to
  // column 72.
  if (p.TextColumn + p.ViewWidth > kLastTextColumn)
    p.TextColumn = static_cast<int16_t>(kLastTextColumn - p.ViewWidth);
  p.FirstShown = 1;
  p.CursorCell = std::clamp<int16_t>(p.CursorCell, 0, p.ViewWidth - 1);
}

// The last two decimal digits of a date part.
std::string TwoDigits(int value) {
  // The second remainder brings negative values into 0 to 99 as well: 2024 gives "24", 7 gives
  // "07" and -3 gives "97".
  const int digits = ((value % 100) + 100) % 100;
  return {static_cast<char>('0' + digits / 10), static_cast<char>('0' + digits % 10)};
}

// Both edges belong to the rectangle, so a bar one pixel wide has left equal to right.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// One call of the field: its geometry and colours, the cursor on the screen,
// and the editing keys.
class Field {
 public:
  // The object keeps references, so the corrections made in SetUp reach the caller's block and
  // string directly.
  Field(EntryParams& params, std::string& text) : p_(params), text_(text) { SetUp(); }

  int16_t DrawingCall();
  int16_t Edit();
  void FinishEdit(int16_t result);

 private:
  void SetUp();
  bool Masked() const { return p_.MaskKind > 0; }
  // A masked field overwrites even when InsertMode is on, since inserting would push characters
  // across the dashes.
  bool InsertCursor() const { return p_.InsertMode == kTrue && !Masked(); }
  // Index in the text of the character under the cursor.
  int CursorIndex() const { return p_.FirstShown + p_.CursorCell - 1; }
  // Masked() must be tested first: only then does MaskKind select a mask to index.
  bool OnDash() const { return Masked() && kMasks[p_.MaskKind][CursorIndex()] != '*'; }

  void DrawFrame();
  void Register();
  void DrawVisible();
  void Redraw();

  Rect CursorRect(int cell, bool insert) const;
  void XorCursor();
  void CursorTick();
  void TakeCursor();

  void SkipDashesBack();
  void SkipDashesForward();
  void CopyMouseToBlock();

  // Key actions; each returns an exit code, or kContinue to go on editing.
  static constexpr int16_t kContinue = 1000;
  int16_t Backspace();
  int16_t Delete();
  int16_t Left();
  int16_t Right();
  int16_t Home();
  int16_t End();
  int16_t Store(int code);
  int16_t TabOut(bool forward);
  int16_t LineCommand(int16_t code);

  EntryParams& p_;
  std::string& text_;
  Rect box_;
  int x0_ = 0;
  int32_t background_ = 0;
  int32_t cursor_colour_ = 0;
  int remembered_x_ = 0;
  int remembered_y_ = 0;

  // The cursor as it was last drawn.
  bool cursor_placed_ = false;  // a cursor position has been drawn since the last take
  bool cursor_on_ = false;      // it is on the screen now (not blinked away)
  int cursor_cell_ = 0;
  bool cursor_insert_ = false;
  int32_t cursor_since_ = 0;
};

void Field::SetUp() {
  // The position is saved before Edit replaces MouseX and MouseY with fresh readings; it is the
  // one that ExitOnMouseMove compares against.
  if (p_.ExitOnMouseMove == kTrue) {
    remembered_x_ = p_.MouseX;
    remembered_y_ = p_.MouseY;
  }
  ClampSettings(p_);
  // The font is selected before the box is measured, because CharWidth and CharHeight come from
  // the current font.
  if (p_.FontNo != screen::Screen().screen_info.FontNo) screen::FontSelect(p_.FontNo);
  text_.resize(static_cast<std::size_t>(p_.MaxLength), ' ');
  if (Masked()) ApplyMask(p_, text_);

  const screen::ScreenInfo& info = screen::Screen().screen_info;
  // Columns count from 1. With TextColumn 2, ViewWidth 10 and a CharWidth of 8, the text covers x
  // 8 to 87 and the box 4 to 92, which leaves a margin on both sides.
  x0_ = (p_.TextColumn - 1) * kColumnWidth;
  box_.left = x0_ - 4;
  box_.top = p_.TextTop - 3;
  box_.right = x0_ - 4 + info.CharWidth * (p_.ViewWidth + 1);
  box_.bottom = p_.TextTop + info.CharHeight + 1;
  // One number carries both colours, text + 256 * background: text 15 on background 1 is 271, and
  // dividing by 256 gives the background back.
  if (p_.Colour <= 0) {
    const screen::ColourScheme& scheme = screen::Screen().colour_scheme;
    p_.Colour = scheme.Controltextcolr + 256 * scheme.Controlcolr;
  }
  background_ = p_.Colour / 256;
  // XOR with 0 would change no pixel, so on background 0 the cursor takes the text colour instead.
  cursor_colour_ = background_ != 0 ? background_ : p_.Colour;
}

// The frame goes first because its filled box would cover the text. A disabled field gets its
// frame and registration but no text.
int16_t Field::DrawingCall() {
  if (p_.DrawFrame == kTrue) DrawFrame();
  if (p_.RegisterArea == kTrue) Register();
  if (p_.DrawText == kTrue && p_.Enabled == kTrue) DrawVisible();
  return kEntryDone;
}

void Field::DrawFrame() {
  screen::DrawBox(box_.left, box_.top, box_.right, box_.bottom, background_, int16_t{-1});
  if (p_.Outline == kTrue) {
    screen::DrawBox(box_.left, box_.top, box_.right, box_.bottom,
                    screen::Screen().colour_scheme.Outlinecolr, int16_t{0});
  }
  if (p_.Bevel == kBevelSunken || p_.Bevel == kBevelRaised) {
    const int32_t first = p_.Bevel == kBevelSunken ? kBevelDark : kBevelLight;
    const int32_t second = p_.Bevel == kBevelSunken ? kBevelLight : kBevelDark;
    // The bevel lies one pixel outside the box, so it leaves the outline intact. Its top and left
    // lines share one shade, the bottom and right lines the other.
    const int l = box_.left - 1, t = box_.top - 1, r = box_.right + 1, b = box_.bottom + 1;
    screen::DrawLine(l, t, r, t, first);
    screen::DrawLine(l, t, l, b, first);
    screen::DrawLine(l, b, r, b, second);
    screen::DrawLine(r, t, r, b, second);
  }
}

void Field::Register() {
  (void)kernel::HotAreaRegister(box_.left, box_.top, box_.right, box_.bottom, p_.Enabled,
                                p_.TabStop);
  kernel::HotAreaApplyEnabled(p_.Enabled);
}

// Only the drawn copy is folded to the case mode here; the string itself is folded in FinishEdit.
void Field::DrawVisible() {
  const std::string visible =
      Folded(std::string_view(text_).substr(static_cast<std::size_t>(p_.FirstShown - 1),
                                            static_cast<std::size_t>(p_.ViewWidth)),
             p_.CaseMode);
  screen::DrawTextAt(p_.TextColumn, p_.TextTop, visible, int16_t{0}, p_.Colour);
}

void Field::Redraw() {
  // The cursor has to go before the text is drawn again: a later XOR over fresh text would leave a
  // mark instead of removing the cursor. The next CursorTick puts it back.
  TakeCursor();
  DrawVisible();
}

// Insert mode gives a block over the whole cell, overwrite mode a bar one pixel left of it. With
// x0_ at 8, cell 3 gives x 32 to 39 for the block and x 31 for the bar.
Rect Field::CursorRect(int cell, bool insert) const {
  Rect r;
  r.top = p_.TextTop;
  r.bottom = p_.TextTop + screen::Screen().screen_info.CharHeight - 2;
  if (insert) {
    r.left = x0_ + kColumnWidth * cell;
    r.right = r.left + kColumnWidth - 1;
  } else {
    r.left = r.right = x0_ + kColumnWidth * cell - 1;
  }
  return r;
}

void Field::XorCursor() {
  // Drawing the same shape twice restores the pixels, so this one method both shows and removes
  // the cursor. It uses the remembered cell and shape, not the current ones, and leaves it to the
  // callers to keep cursor_on_ right.
  const Rect r = CursorRect(cursor_cell_, cursor_insert_);
  // Where the field last saw the mouse: reading it here would take events
  // that the editing loop must see.
  const int x = p_.MouseX, y = p_.MouseY;
  const bool near =
      kernel::InsideOrOnEdge(x, y, box_.left - kPointerMargin, box_.top - kPointerMargin,
                             box_.right + kPointerMargin, box_.bottom + kPointerMargin);
  // The pointer is hidden for the drawing only where it could cover the
  // cursor; elsewhere it stays as it is, so that it does not flicker.
  screen::DrawState& state = screen::Screen().draw_state;
  const int16_t saved = state.NoMouseHide;
  state.NoMouseHide = near ? int16_t{0} : kTrue;
  state.PlaneOp = kPlaneXor;
  screen::DrawBox(r.left, r.top, r.right, r.bottom, cursor_colour_, int16_t{-1});
  state.NoMouseHide = saved;
}

void Field::CursorTick() {
  const int32_t now = platform::CurrentDisplay().Clock().Ticks();
  const bool insert = InsertCursor();
  if (!cursor_placed_ || cursor_cell_ != p_.CursorCell || cursor_insert_ != insert) {
    // The old cursor is removed while cursor_cell_ and cursor_insert_ still describe it; updating
    // them first would XOR the wrong place.
    if (cursor_on_) XorCursor();
    cursor_cell_ = p_.CursorCell;
    cursor_insert_ = insert;
    XorCursor();
    cursor_placed_ = cursor_on_ = true;
    cursor_since_ = now;
    return;
  }
  // BlinkTicks outside 1 to 15 gives a steady cursor. A move restarts the interval, so the cursor
  // is visible right after each step.
  if (p_.BlinkTicks >= 1 && p_.BlinkTicks <= kLongestBlink &&
      kernel::TicksBetween(cursor_since_, now) >= p_.BlinkTicks) {
    XorCursor();
    cursor_on_ = !cursor_on_;
    cursor_since_ = now;
  }
}

void Field::TakeCursor() {
  // A cursor that has blinked away is already off the screen, and another XOR would bring it back.
  // Clearing cursor_placed_ makes the next tick draw it anew.
  if (cursor_on_) XorCursor();
  cursor_on_ = cursor_placed_ = false;
}

void Field::SkipDashesBack() {
  // The walk stops at cell 1 at the latest. With a dash at cell 2, Left from cell 3 lands on 2 and
  // is carried on to 1.
  while (Masked() && p_.CursorCell > 1 && OnDash())
    --p_.CursorCell;
}

void Field::SkipDashesForward() {
  // The limit at the last cell keeps the cursor inside the view even if the mask ended in a fixed
  // character.
  while (Masked() && OnDash() && p_.CursorCell < p_.ViewWidth - 1)
    ++p_.CursorCell;
}

// Passes the press this field has read on to the hot areas' block, so that the click is not lost
// when the field ends.
void Field::CopyMouseToBlock() {
  kernel::HotAreaBlock& block = kernel::Kernel().hot_area_block;
  block.MouseX = p_.MouseX;
  block.MouseY = p_.MouseY;
  block.MouseButtons = p_.MouseButtons;
}

int16_t Field::Backspace() {
  if (p_.CursorCell > 0) {
    // The cursor steps back first, so CursorIndex() then names the character to remove. The blank
    // added at the end keeps the string at MaxLength, as the other actions expect.
    --p_.CursorCell;
    text_.erase(static_cast<std::size_t>(CursorIndex()), 1);
    text_.insert(static_cast<std::size_t>(p_.MaxLength - 1), 1, ' ');
    Redraw();
  } else if (p_.FirstShown > 1) {
    if (p_.ReportScroll == kTrue) {
      // The character just before the view goes; the text box scrolls.
      text_.erase(static_cast<std::size_t>(p_.FirstShown - 2), 1);
      text_.insert(static_cast<std::size_t>(p_.MaxLength - 1), 1, ' ');
      --p_.FirstShown;
      return kEntryScrollLeft;
    }
    // Back by half the view, nothing removed; the cursor stays on the same
    // character.
    const int half = p_.ViewWidth / 2;
    // With ViewWidth 10 and FirstShown 8 the view goes back to 3 and the cursor to cell 5: index 7
    // both before and after.
    const int first = std::max(1, p_.FirstShown - half);
    p_.CursorCell = static_cast<int16_t>(p_.FirstShown - first);
    p_.FirstShown = static_cast<int16_t>(first);
    Redraw();
  }
  SkipDashesBack();
  return kContinue;
}

int16_t Field::Delete() {
  // The character under the cursor goes, the rest closes up, and a blank at the end restores the
  // length. The cursor does not move.
  text_.erase(static_cast<std::size_t>(CursorIndex()), 1);
  text_.insert(static_cast<std::size_t>(p_.MaxLength - 1), 1, ' ');
  Redraw();
  return kContinue;
}

int16_t Field::Left() {
  if (p_.CursorCell > 0) {
    --p_.CursorCell;
  } else if (p_.FirstShown > 1) {
    --p_.FirstShown;
    // FirstShown has already changed when the code is returned; nothing is redrawn here, so the
    // caller has to show the new view.
    if (p_.ReportScroll == kTrue) return kEntryScrollLeft;
    Redraw();
  }
  SkipDashesBack();
  return kContinue;
}

int16_t Field::Right() {
  if (p_.CursorCell < p_.ViewWidth - 1) {
    ++p_.CursorCell;
  } else if (p_.FirstShown <= p_.MaxLength - p_.ViewWidth) {
    ++p_.FirstShown;
    if (p_.ReportScroll == kTrue) return kEntryScrollRight;
    Redraw();
  }
  SkipDashesForward();
  return kContinue;
}

int16_t Field::Home() {
  p_.CursorCell = 0;
  p_.FirstShown = 1;
  // Unlike End, this reports even when the view was already at the start.
  if (p_.ReportScroll == kTrue) return kEntryHome;
  Redraw();
  SkipDashesForward();
  return kContinue;
}

int16_t Field::End() {
  // Trailing blanks are padding and do not count as text; an all-blank field has length 0, which
  // puts the cursor on the first position.
  const std::string_view edited = std::string_view(text_).substr(0, p_.MaxLength);
  const std::size_t last = edited.find_last_not_of(' ');
  const int length = last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
  const int t = length + 1;  // the position just past the text
  const int first_shown = p_.FirstShown;
  const int view_end = p_.FirstShown + p_.ViewWidth - 1;
  if (t >= p_.FirstShown && t <= view_end) {
    p_.CursorCell = static_cast<int16_t>(t - p_.FirstShown);
  } else if (t < p_.FirstShown && length < p_.ViewWidth - 1) {
    p_.FirstShown = 1;
    p_.CursorCell = static_cast<int16_t>(length);
  } else {
    // Past the view, or before it with a text longer than the view: the view
    // ends at the text's end, the cursor on its last cell.
    p_.CursorCell = static_cast<int16_t>(p_.ViewWidth - 1);
    // With 15 characters, ViewWidth 8 and FirstShown 1, t is 16, so the view becomes 9 to 16 with
    // the cursor on the free position 16.
    p_.FirstShown = static_cast<int16_t>(t - p_.ViewWidth + 1);
  }
  // A full field has no position past its text. With MaxLength 20 and ViewWidth 8, the 14 worked
  // out above is cut to 13 and the cursor rests on character 20.
  p_.FirstShown = static_cast<int16_t>(
      std::clamp(static_cast<int>(p_.FirstShown), 1, p_.MaxLength - p_.ViewWidth + 1));
  if (p_.FirstShown != first_shown) {
    if (p_.ReportScroll == kTrue) return kEntryEnd;
    Redraw();
  }
  SkipDashesForward();
  return kContinue;
}

int16_t Field::Store(int code) {
  const char c = Fold(static_cast<char>(code), p_.CaseMode);
  const auto at = static_cast<std::size_t>(CursorIndex());
  if (InsertCursor()) {
    // Inserting is refused while the last position is occupied, so no typed character is pushed
    // off the end. Otherwise the blank there makes room and is dropped again to keep the length.
    if (!IsBlankOrNul(text_[static_cast<std::size_t>(p_.MaxLength - 1)])) return kContinue;
    text_.insert(at, 1, c);
    text_.erase(static_cast<std::size_t>(p_.MaxLength), 1);
  } else {
    text_[at] = c;
  }
  bool full = false;
  if (p_.CursorCell < p_.ViewWidth - 1) {
    ++p_.CursorCell;
  } else {
    // Taken before the view moves: it is true only when the character just stored fills the last
    // position, as with FirstShown 13, cell 7 and MaxLength 20.
    full = p_.FirstShown + p_.CursorCell == p_.MaxLength;
    if (p_.FirstShown <= p_.MaxLength - p_.ViewWidth) {
      ++p_.FirstShown;
      if (p_.ReportScroll == kTrue) return kEntryScrollRight;
    }
  }
  SkipDashesForward();
  Redraw();
  if (p_.AutoAdvance == kTrue && full) {
    // With ReportScroll the focus is left to the caller. LastKey is set to the Tab code, so
    // filling the field looks like a Tab to whoever reads it.
    if (p_.ReportScroll != kTrue) kernel::FocusNext();
    kernel::KeyFlush();
    kernel::Kernel().LastKey = kernel::kExitTab;
    return kernel::kExitTab;
  }
  return kContinue;
}

int16_t Field::TabOut(bool forward) {
  // Under ReportScroll the caller gets the code but the focus stays put; otherwise it has already
  // moved when this returns.
  if (p_.ReportScroll != kTrue) {
    if (forward) {
      kernel::FocusNext();
    } else {
      kernel::FocusPrevious();
    }
    kernel::MouseWaitRelease();
  }
  kernel::KeyFlush();
  const int16_t code = forward ? kernel::kExitTab : kernel::kExitShiftTab;
  kernel::Kernel().LastKey = p_.ExitKey = code;
  return code;
}

// The string is not touched: inserting or deleting the line is left to the caller that receives
// the code.
int16_t Field::LineCommand(int16_t code) {
  kernel::AltWaitRelease();
  kernel::KeyFlush();
  kernel::Kernel().LastKey = p_.ExitKey = code;
  return code;
}

int16_t Field::Edit() {
  kernel::KernelState& kernel = kernel::Kernel();
  kernel::HotAreaBlock& block = kernel.hot_area_block;
  // A combo list's field shows a choice and takes no typing. This must come before editable is
  // worked out.
  if (p_.ComboList == kTrue) p_.ReadOnly = kTrue;
  block.MouseButtons = 0;
  kernel::AltWaitRelease();
  SkipDashesForward();
  // Masked fields refuse Ins, Backspace and Del, which would shift characters across the dashes,
  // but typing is still accepted because Store checks only ReadOnly.
  const bool editable = p_.ReadOnly != kTrue && !Masked();
  for (;;) {
    // The tick runs on every pass, key or no key, so the cursor blinks while the field waits.
    CursorTick();

    const platform::MouseStatus mouse = kernel::MouseRead();
    p_.MouseX = static_cast<int16_t>(mouse.x);
    p_.MouseY = static_cast<int16_t>(mouse.y);
    p_.MouseButtons = static_cast<int16_t>(mouse.buttons);
    if (p_.ExitOnMouseMove == kTrue && (mouse.x != remembered_x_ || mouse.y != remembered_y_)) {
      CopyMouseToBlock();
      return kEntryDone;
    }
    if (mouse.buttons == platform::kMouseLeft &&
        !kernel::InsideOrOnEdge(mouse.x, mouse.y, box_.left, box_.top, box_.right, box_.bottom)) {
      CopyMouseToBlock();
      // With ReportScroll the caller judges outside clicks itself. Otherwise the field ends only
      // if a hot area takes the press; a click on empty screen leaves editing as it was.
      if (p_.ReportScroll == kTrue) return kEntryClickOutside;
      if (kernel::HotAreasCommand(kernel::kHotHitTest) == kernel::kHotHit) {
        // The click goes on to the area that took it; after a window move or
        // a close-box press the block keeps the mouse as the kernel left it.
        if (block.Focus > 0) CopyMouseToBlock();
        return kEntryClickedAway;
      }
    }
    // The right button ends the field only if the caller asked for it, and must ask again each
    // time: EntryField clears RightButtonExit after every call.
    if (mouse.buttons == platform::kMouseRight && kernel.RightButtonExit == kTrue) {
      block.MouseButtons = 0;
      return kernel::kExitRightClick;
    }
    if (kernel::InputClosed()) {
      // Closed input is reported as Esc, which ends a loop that could otherwise wait forever for a
      // key.
      kernel.LastKey = p_.ExitKey = platform::keys::kEsc;
      return kernel::kExitKey;
    }

    const int16_t key = kernel::KeyRead();
    kernel.LastKey = key;
    if (key == 0) continue;
    if (key == platform::keys::kDown && (p_.ComboEdit == kTrue || p_.ComboList == kTrue)) {
      // The block is given the rectangle of the drop-down button, whose place depends on the kind
      // of combo. With box_.right at 92, its left edge is 100 for ComboEdit and 92 for ComboList.
      const int left = p_.ComboEdit == kTrue ? box_.right + kComboEditGap : box_.right;
      block.Left = static_cast<int16_t>(left);
      block.Top = static_cast<int16_t>(box_.top);
      block.Right = static_cast<int16_t>(left + kComboButtonWidth);
      block.Bottom = static_cast<int16_t>(box_.top + kComboButtonHeight);
      if (kernel::HotAreasCommand(kernel::kHotFetch) == kernel::kHotHit) {
        ++block.Focus;
        p_.ExitKey = key;
        CopyMouseToBlock();
        kernel::KeyFlush();
        return kernel::kExitKey;
      }
      (void)kernel::KeyTake();
      continue;
    }
    const bool handled_here = key == platform::keys::kShiftTab || key == platform::keys::kLeft ||
                              key == platform::keys::kRight || key == platform::keys::kHome ||
                              key == platform::keys::kEnd || key == platform::keys::kIns ||
                              key == platform::keys::kDel;
    // Enter, Esc and negative codes end the field, except for the editing keys listed above, some
    // of which may be negative too. ExitKey tells the caller which key it was.
    if ((key < 0 || key == platform::keys::kEnter || key == platform::keys::kEsc) &&
        !handled_here) {
      p_.ExitKey = key;
      kernel::KeyFlush();
      return kernel::kExitKey;
    }
    (void)kernel::KeyTake();

    int16_t result = kContinue;
    bool edited = false;  // a key that SingleKey ends the field after
    if (key == platform::keys::kIns) {
      // The mode outlives the call, since InsertMode is among the fields that EntryParamsAfterCall
      // keeps.
      if (editable) p_.InsertMode = p_.InsertMode == kTrue ? int16_t{0} : kTrue;
    } else if (key == platform::keys::kBackspace) {
      if (editable) {
        result = Backspace();
        edited = true;
      }
    } else if (key == platform::keys::kDel) {
      if (editable) {
        result = Delete();
        edited = true;
      }
    } else if (key == platform::keys::kLeft) {
      result = Left();
    } else if (key == platform::keys::kRight) {
      result = Right();
    } else if (key == platform::keys::kHome) {
      result = Home();
    } else if (key == platform::keys::kEnd) {
      result = End();
    } else if (key == kCtrlL && p_.ReportScroll == kTrue) {
      result = LineCommand(kEntryInsertLine);
    } else if (key == kCtrlD && p_.ReportScroll == kTrue) {
      result = LineCommand(kEntryDeleteLine);
    } else if (key == platform::keys::kTab) {
      result = TabOut(true);
    } else if (key == platform::keys::kShiftTab) {
      result = TabOut(false);
    } else if (Accepted(p_, key) && p_.ReadOnly != kTrue) {
      result = Store(key);
      edited = true;
    }
    // An action's own code comes before SingleKey, so a scroll or Tab is not reported as a plain
    // kEntryDone.
    if (result != kContinue) return result;
    if (edited && p_.SingleKey == kTrue) return kEntryDone;
  }
}

void Field::FinishEdit(int16_t result) {
  // The cursor is removed before the text is drawn, for the same reason as in Redraw.
  TakeCursor();
  if (result > 0) DrawVisible();
  // The bar stands in the last pixel column of the cell before the cursor, so that column is
  // finally painted in the background colour.
  if (!InsertCursor()) {
    const Rect bar = CursorRect(p_.CursorCell, false);
    screen::DrawLine(bar.left, bar.top, bar.right, bar.bottom, background_);
  }
  // The whole string is folded, including the parts outside the view, so the caller receives what
  // the field displayed.
  for (char& c : text_)
    c = Fold(c, p_.CaseMode);
}

}  // namespace

EntryParams EntryParamsAfterCall(const EntryParams& used) {
  // Starts from the defaults and copies back only what should last. A setting added to EntryParams
  // is therefore reset after each call unless it is also copied here.
  EntryParams after;
  after.TextTop = used.TextTop;
  after.TextColumn = used.TextColumn;
  after.MaxLength = used.MaxLength;
  after.ViewWidth = used.ViewWidth;
  after.InsertMode = used.InsertMode;
  after.Colour = used.Colour;
  after.CursorCell = used.CursorCell;
  after.FirstShown = used.FirstShown;
  after.Outline = used.Outline;
  after.FontNo = used.FontNo;
  after.ListRules = used.ListRules;
  after.ListRuleColour = used.ListRuleColour;
  after.MouseX = used.MouseX;
  after.MouseY = used.MouseY;
  after.MouseButtons = used.MouseButtons;
  after.ExitKey = used.ExitKey;
  return after;
}

int16_t EntryField(std::string& text) {
  EntryParams& params = Controls().entry_params;
  int16_t result = kEntryDone;
  {
    Field field(params, text);
    // One drawing switch is enough to make this a drawing call, which never waits for input. To
    // edit, all three must be off.
    if (params.DrawFrame == kTrue || params.RegisterArea == kTrue || params.DrawText == kTrue) {
      result = field.DrawingCall();
    } else {
      result = field.Edit();
      field.FinishEdit(result);
    }
  }
  // KeepParams protects the block for a single call: it clears itself, so the following call
  // resets the block unless it is set again.
  if (params.KeepParams == kTrue) {
    params.KeepParams = 0;
  } else {
    params = EntryParamsAfterCall(params);
  }
  kernel::Kernel().RightButtonExit = 0;
  return result;
}

// Works on dates laid out as MM-DD-YY, changes the caller's string and also returns it. With today
// 5 March 2024, "99-00-  " becomes "12-05-24".
std::string FixDate(std::string& date) {
  const platform::host::HostDate today = Controls().today();
  const std::string month = TwoDigits(today.month);
  const std::string day = TwoDigits(today.day);
  const std::string year = TwoDigits(today.year);

  if (platform::host::TrimBlanksAndNuls(date).empty()) {
    date = month + "-" + day + "-" + year;
    return date;
  }
  // The padding guarantees that the day and year positions exist; substr would throw on a string
  // too short to reach them.
  if (date.size() < 8) date.resize(8, ' ');
  const std::string month_part = date.substr(0, 2);
  // Two-character strings compare like numbers when both are digits, and a blank sorts below "0".
  // So "13" becomes "12", while "00" and two blanks take today's month.
  if (month_part > "12") {
    date.replace(0, 2, "12");
  } else if (month_part < "01") {
    date.replace(0, 2, month);
  }
  const std::string day_part = date.substr(3, 2);
  if (day_part > "31") {
    date.replace(3, 2, "31");
  } else if (day_part < "01") {
    date.replace(3, 2, day);
  }
  // Only a wholly blank year is filled in; other contents stay as typed.
  if (date.substr(6, 2) == "  ") date.replace(6, 2, year);
  return date;
}

}  // namespace cardora::ui::controls

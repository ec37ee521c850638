// The masked entry field: a framed box in which the user edits one line of
// text, with a view onto a longer text, insert and overwrite modes, a
// blinking cursor, case folding, a numeric-only mode and five input masks.
// The same routine only draws a field or only registers it as a hot area, so
// that a dialog can paint all its controls first and let the user edit them
// afterwards.
//
// Every setting comes from Controls().entry_params (EntryParams below): the
// caller fills the block, calls EntryField with its text, and the block is
// reset when the call returns (the reset values are in the struct; "kept"
// fields stay as the call left them) unless KeepParams is -1, which holds it
// for that one call and is set back to 0.
//
// Geometry, with x0 = (TextColumn - 1) x 8 the left edge of the first visible
// character and the character cell CharWidth x CharHeight of the selected
// font (ScreenInfo):
//   box     (x0 - 4, TextTop - 3) to (x0 - 4 + CharWidth x (ViewWidth + 1),
//           TextTop + CharHeight + 1), edges included; the bevel lies one
//           pixel outside it;
//   cursor  rows TextTop .. TextTop + CharHeight - 2; insert mode: a block
//           over the cell at x0 + 8 x CursorCell, 8 pixels wide; overwrite
//           mode: a one-pixel bar at x0 + 8 x CursorCell - 1. It is drawn
//           with XOR in the cursor colour (the background of Colour, or the
//           whole Colour when the background is 0), so drawing it twice
//           takes it away.
//   drop-down button (ComboEdit, ComboList): 19 x 20 pixels, top at
//           TextTop - 3, left edge on the box's right edge (ComboList) or 8
//           pixels right of it (ComboEdit).
//
// Keys are the kernel's key codes (ui/kernel/input.h, KeyRead): the character
// code of an ordinary key, the negative scan code of a key without one, -1
// for Alt pressed and released alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cardora::ui::controls {

// The field's parameter block. Switches are -1 on, 0 off. The value a field
// gets back after a call is given; "kept": the call leaves the value it ended
// with.
struct EntryParams {
  int16_t DrawFrame = 0;     // -1: draw the box (outline, bevel), then return; reset 0
  int16_t RegisterArea = 0;  // -1: register the box as a hot area, then return; reset 0
  int16_t DrawText = 0;      // -1: draw the visible text (when Enabled), then return; reset 0
  int16_t KeepParams = 0;    // -1: keep the block for this one call; reset 0
  int16_t TabStop = -1;      // Tag2 of the hot area: -1 takes part in Tab moves; reset -1
  int16_t Enabled = -1;      // -1 enabled; 0 disabled (area disabled, text not drawn); reset -1
  int16_t SingleKey = 0;     // -1: return after one editing key; reset 0
  int16_t ComboEdit = 0;     // -1: a drop-down button 8 pixels right of the box; reset 0
  int16_t ComboList = 0;     // -1: a drop-down button touching the box, read-only; reset 0
  int16_t TextTop = 0;       // pixel row of the top of the text; kept
  int16_t TextColumn = 2;    // text column of the first visible character, 2..77; kept
  int16_t ReadOnly = 0;      // -1: typing, Backspace, Delete, Insert ignored; reset 0
  int16_t MaxLength = 1;     // length of the edited text, 1..255; kept
  int16_t ViewWidth = 1;     // visible characters, 1..MaxLength, TextColumn + it <= 80; kept
  int16_t InsertMode = 0;    // -1 insert, 0 overwrite; the Insert key toggles it; kept
  // Text colour + 256 x background; 0 is replaced on entry by the scheme's
  // Controltextcolr + 256 x Controlcolr; kept.
  int32_t Colour = 0;
  int16_t AutoAdvance = 0;   // -1: filling the last position ends as Tab does; reset 0
  int16_t CursorCell = 0;    // cursor cell in the view, 0-based; the final one is left; kept
  int16_t FirstShown = 1;    // text position (1-based) of the first visible character; kept
  int16_t BlinkTicks = 4;    // blink half-period in ticks; blinks only for 1..15; reset 4
  int16_t CaseMode = 0;      // -1 upper case, -2 lower case, 0 as typed; reset 0
  int16_t MaskKind = 0;      // 0 none, 1..5 a mask (kMasks); reset 0
  int16_t ReportScroll = 0;  // -1: no scrolling and no focus moves, report codes; reset 0
  int16_t Outline = 0;       // -1: a one-pixel outline in Outlinecolr on the box's edge; kept
  int16_t ListSort = 0;      // drop-down list: -1 sorts the choices ascending; reset 0
  int16_t ListOption = 0;    // drop-down list: its LetterJump switch; reset 0
  int16_t FontNo = 0;        // font of the field, selected on entry when another is current; kept
  // 0 none; -1 a bevel one pixel outside the box, top and left dark grey (8),
  // bottom and right white (15); -2 the same with the colours swapped; reset 0
  int16_t Bevel = 0;
  int16_t NumericOnly = 0;     // -1: only blank, digits and ".,/-" are taken; reset 0
  int16_t ListLines = 0;       // drop-down list: visible lines; reset 0
  int16_t ListVScroll = 0;     // drop-down list: -1 hides its vertical scroll bar; reset 0
  int16_t ListHScroll = 0;     // drop-down list: -1 gives it a horizontal scroll bar; reset 0
  int16_t ListHStep = 1;       // drop-down list: horizontal scroll step; reset 1
  int16_t ListRules = 0;       // drop-down list: -1 draws rule lines; kept
  int32_t ListRuleColour = 0;  // drop-down list: rule line colour; kept
  // -1: end as soon as the mouse has moved away from MouseX, MouseY as given
  // on entry; reset 0
  int16_t ExitOnMouseMove = 0;
  int16_t MouseX = 0;  // the mouse state, kept current while the field runs; kept
  int16_t MouseY = 0;
  int16_t MouseButtons = 0;
  int16_t ExitKey = 0;  // the key that ended the edit (exit codes below); kept
};

// The block after a call: the reset values above, with the kept fields of
// `used`.
EntryParams EntryParamsAfterCall(const EntryParams& used);

// The five masks: the user types only into the "*" positions; the other
// positions hold "-". A mask sets MaxLength and ViewWidth to its length and
// switches NumericOnly on.
inline constexpr int16_t kMaskCount = 5;
inline constexpr std::array<std::string_view, kMaskCount + 1> kMasks = {
    "",              // 0: none
    "***-**-****",   // 1: identity number
    "*****-****",    // 2: postal code
    "***-****",      // 3: telephone number
    "***-***-****",  // 4: telephone number with area code
    "**-**-**",      // 5: date, month-day-year (FixDate)
};

// The character sets, stored with a leading "@" that is never accepted (a
// character is in a set when it occurs after the first position). Without
// NumericOnly every code from 32 to 254 is accepted.
inline constexpr std::string_view kNumericSet = "@ 1234567890.,/-";
inline constexpr std::string_view kMaskSet = "@ 1234567890";
inline constexpr int kFirstTypedCode = 32;
inline constexpr int kLastTypedCode = 254;

// CaseMode values.
inline constexpr int16_t kCaseUpper = -1;
inline constexpr int16_t kCaseLower = -2;
inline constexpr int16_t kCaseAsTyped = 0;

// Bevel values and their colours.
inline constexpr int16_t kBevelSunken = -1;  // top, left dark grey; bottom, right white
inline constexpr int16_t kBevelRaised = -2;  // the reverse
inline constexpr int32_t kBevelDark = 8;
inline constexpr int32_t kBevelLight = 15;

// Exit codes of EntryField besides the shared ones of the kernel (9 Tab,
// -15 Shift+Tab, -3 a key the field does not handle, -4 right click):
inline constexpr int16_t kEntryDone = 0;            // a drawing call; SingleKey; ExitOnMouseMove
inline constexpr int16_t kEntryClickedAway = -1;    // a click that another hot area took
inline constexpr int16_t kEntryScrollRight = -5;    // ReportScroll: the view would scroll right
inline constexpr int16_t kEntryScrollLeft = -6;     // ReportScroll: the view would scroll left
inline constexpr int16_t kEntryHome = -7;           // ReportScroll: Home
inline constexpr int16_t kEntryEnd = -8;            // ReportScroll: End moved the view
inline constexpr int16_t kEntryClickOutside = -10;  // ReportScroll: a left click outside the box
inline constexpr int16_t kEntryInsertLine = -11;    // ReportScroll: Ctrl+L
inline constexpr int16_t kEntryDeleteLine = -12;    // ReportScroll: Ctrl+D

// The keys ReportScroll turns into codes.
inline constexpr int kCtrlL = 12;
inline constexpr int kCtrlD = 4;

// Edits `text` in place, or only draws or registers the field.
//
// Set-up: with ExitOnMouseMove the mouse state of the block is remembered.
// TextColumn, MaxLength, ViewWidth, FirstShown, CursorCell, MaskKind and
// CaseMode are clamped as the block says (a CaseMode or MaskKind out of range
// becomes 0). FontNo is selected when another font is current. The text is
// padded with blanks or cut to MaxLength. A mask then sets MaxLength and
// ViewWidth to its length (the text is padded to it when shorter), switches
// NumericOnly on and writes its dashes into the text; FirstShown and
// CursorCell are clamped again, and TextColumn is moved left when the mask's
// width would pass column 79. A Colour of 0 becomes the scheme's control
// colours (and stays in the block).
//
// A drawing call is one with DrawFrame, RegisterArea or DrawText set; it does
// what they say and returns 0:
//   DrawFrame     the box filled with the background, Outline's outline, the
//                 Bevel's four lines;
//   RegisterArea  the box registered (Tag2 = TabStop, Tag1 = Enabled, command
//                 -1), then enabled (-8) or disabled (-9) as Enabled says;
//   DrawText      when Enabled is -1, the ViewWidth characters from
//                 FirstShown on, folded by CaseMode, at TextColumn, TextTop
//                 in Colour.
//
// An editing call (none of the three) waits until Alt is released and then
// polls until the user leaves the field; ComboList makes it read-only. It
// returns:
//    9   Tab (ExitKey 9), the focus moved to the next hot area (command -4);
//        or with AutoAdvance, the last position was filled (focus moved,
//        LastKey 9, ExitKey unchanged);
//  -15   Shift+Tab (ExitKey -15), the focus moved back (command -5);
//   -3   Enter, Esc, Alt alone, or any key without a character code that the
//        field does not handle (Up, Down, PgUp, F1 ...), the key in ExitKey
//        and LastKey and the keyboard emptied; also Down in a field with a
//        drop-down button, with Focus of the hot-area block moved on by one
//        (the drop-down button's area); a close request of the display ends
//        the field as Esc does;
//   -1   a left click outside the box that the hit test gave to another area
//        (the mouse copied into the hot-area block); a click inside the box,
//        or one that no area takes, does nothing;
//   -4   a right click while the kernel's RightButtonExit is -1;
//    0   SingleKey after Backspace, Delete or a typed character (taken or
//        refused); ExitOnMouseMove when the mouse moved;
// and with ReportScroll, which neither scrolls the view nor moves the focus:
//   -5   typing or Right at the last cell while the view could scroll right
//        (FirstShown has moved on by one);
//   -6   Left or Backspace at the first cell while FirstShown > 1 (FirstShown
//        back by one; Backspace has removed the character before the view);
//   -7   Home (CursorCell 0, FirstShown 1);
//   -8   End, when it changed FirstShown;
//  -10   a left click outside the box (the mouse in the hot-area block);
//  -11   Ctrl+L (ExitKey and LastKey -11);
//  -12   Ctrl+D (ExitKey and LastKey -12);
//    9 / -15  Tab / Shift+Tab, without a focus move.
//
// The keys: Insert toggles InsertMode; Backspace removes the character left
// of the cursor (at the first cell of a scrolled view it scrolls back by half
// the view instead, the cursor staying on its character); Delete removes the character under the cursor; both
// append a blank. These three do nothing in a read-only or masked field.
// Left, Right, Home and End move the cursor and scroll the view (End: just
// past the last non-blank character, the view moved to show it when it lies
// outside; the view never starts past MaxLength - ViewWidth + 1). A character of the accepted set is
// folded by CaseMode and stored at the cursor: inserted (refused when the
// text's last character is neither blank nor NUL) or overwriting; in a masked
// field it always overwrites, so that the dashes stay in place. The cursor
// then moves right, or at the last cell the view scrolls; in a masked field
// the cursor steps over the dashes. Other keys are dropped.
//
// On return from an editing call the cursor is taken away (no trace of it is
// left), the visible text is drawn again for a positive exit code, and the
// whole text is folded by CaseMode. Then, for every call, the block is reset
// unless KeepParams is -1, and the kernel's RightButtonExit is cleared.
int16_t EntryField(std::string& text);

// A date entered under mask 5 ("MM-DD-YY") tidied: an empty text (blanks and
// NULs aside) becomes today's date in that form; otherwise, comparing two
// characters at a time by character code, a month above "12" becomes "12" and
// one below "01" today's month, a day above "31" becomes "31" and one below
// "01" today's day, and a year of two blanks today's two-digit year. A text
// shorter than 8 characters is padded with blanks first. The result is
// written back into `date` and returned. Today's date comes from
// Controls().today (the host's local date unless a test put another there).
std::string FixDate(std::string& date);

}  // namespace cardora::ui::controls

// The multi-line text box: an array of strings shown one element a line in a
// framed box with a vertical scroll bar (and optionally a horizontal one),
// one line current (highlighted), moved through with the keyboard and the
// mouse. In its editable mode the current line is edited in place with the
// entry field (entry_field.h), which makes the box a small multi-line editor
// (the card's 21 lines of 25 characters, 8 lines visible); in its pick-list
// mode it is the drop-down list of a combo box (combo_box.h); a file mode
// pages fixed-length records of a large file into the array.
//
// Every setting comes from Controls().text_box_params (TextBoxParams,
// controls_state.h): the caller fills the block, calls TextBox, and the
// block is reset when the call returns (to the values written in the struct;
// the fields marked "kept" stay as the call left them) unless KeepParams is
// -1, which holds it for that one call and is then set back to 0.
//
// Layout, with the character cell CharWidth x CharHeight of the box's font:
//   Left       snapped to a text column: c = Left / 8 + 1 to the nearest
//              (halves to even), Left = (c - 1) x 8; the lines are drawn from
//              text column c, row r (1-based) of the view with its top at
//              Top + 4 + (r - 1) x CharHeight;
//   Right      = Left + CharWidth x ViewWidth + 23; Bottom = Top + CharHeight
//              x ViewLines + 8;
//   text area  (Left - 4, Top) to (Right - 19, Bottom), filled with the
//              background (Colour / 256), outlined in Outlinecolr unless
//              NoOutline;
//   vertical bar (unless NoVScroll) the 19 pixels from Right - 19: the up
//              arrow at (Right - 19, Top), the down arrow at (Right - 19,
//              Bottom - 19), the track between them in Scrollbarcolr and the
//              thumb as a raised box, track / (LineCount / ViewLines) pixels
//              long (at least 8), its top moving (track - thumb) / LineCount
//              pixels a line, where track = Bottom - Top - 40 (the bar's
//              parts are those of scroll_bar_parts.h);
//   horizontal bar (HScroll) 19 pixels high from Bottom: the left arrow at
//              Left - 4, the right one at Right - 38, the thumb ViewWidth /
//              LineLength of its track long, moving with FirstColumn;
//   header     (Header) the band (Left - 4, Top - HeaderHeight - 4) to
//              (Right - 19, Top) in HeaderColour's background; its text is
//              the header string from FirstColumn on, ViewWidth characters,
//              at Top - HeaderHeight in HeaderFont (0..6, else the box's
//              font; HeaderHeight is that font's CharHeight);
//   Bevel      -1 / -2: a one-pixel bevel around the whole box, top and left
//              DarkGrey and bottom and right White (-1) or the reverse (-2);
//              -3 (a box without vertical bar): a black line along its right
//              and bottom edge;
//   hot area   the box with its scroll bars, (Left - 4, Top) to (Right, or
//              Right - 19 without the vertical bar; Bottom, or Bottom + 19
//              with the horizontal bar).
// A line is shown from character FirstColumn on, ViewWidth characters wide,
// padded with blanks; with Rules a line in RuleColour runs under each one
// (Rules is forced off in editable mode).
//
// The current line: in pick-list mode drawn in Highlightcolr; while the box
// is active, with FocusMarks, two dotted lines (style 52428) in the
// background colour run along the top and bottom rows of that highlight. In
// editable mode it is drawn in the box's colours and a one-pixel line in the
// background colour just left of the text clears the editor's bar cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/sort_switch.h"

namespace cardora::ui::controls {

// The caller's lines: an array whose first element has the index First. An
// ordinary array starts at 0 (the box uses elements 1 .. LineCount and
// ignores element 0); in file mode the loader makes the array start at the
// first record it loaded (FileFirst). Indexes outside the array read as empty
// lines and are never written.
struct TextLines {
  int32_t First = 0;
  std::vector<std::string> Items;

  // The array's upper bound (First - 1 when it is empty).
  int32_t UpperBound() const { return First + static_cast<int32_t>(Items.size()) - 1; }
  bool Holds(int32_t index) const { return index >= First && index <= UpperBound(); }
  // Element `index`; an empty line for an index outside the array.
  const std::string& At(int32_t index) const;
  std::string& At(int32_t index);
};

// Values of Phase.
inline constexpr int16_t kPhaseActive = -255;     // an editing call starts in the active phase
inline constexpr int16_t kPhaseHighlight = -254;  // a drawing call also highlights the current line

// RegisterArea -255: a drawing call that does not register and only forgets
// an interrupted ReportMoves run.
inline constexpr int16_t kForgetInterrupted = -255;

// CheckMarks: where the mark (character 251) is toggled.
inline constexpr int16_t kMarkAtEnd = -1;
inline constexpr int16_t kMarkAtStart = -2;
inline constexpr char kCheckMark = static_cast<char>(251);

// Bevel -3: a black line along the right and bottom edge.
inline constexpr int16_t kBevelShadow = -3;

// What TextBoxLoadFile returns.
inline constexpr int16_t kFileLoaded = 13;
inline constexpr int16_t kFileMissing = 53;
inline constexpr int16_t kFileShort = 62;    // shorter than its 18-byte header
inline constexpr int16_t kFileRefused = 75;  // it exists but cannot be read
inline constexpr int kFileHeaderBytes = 18;  // record n starts at byte 18 + (n - 1) x length

// Shows and runs the box over `lines`; `header` is the header string (read
// only with Header).
//
// Set-up of every call: a Colour of 0 becomes Controltextcolr + 256 x
// Controlcolr; FontNo is selected; a LineCount of -1 becomes the array's
// upper bound (a negative one 0); FileFirst below 1 becomes 1. When there
// are lines (LineCount >= 1): FirstColumn, CurrentLine and CurrentRow below
// 1 become 1, CurrentLine is at most LineCount and CurrentRow at most
// ViewLines and CurrentLine; Sort -1 / -2 sorts elements 1 .. upper bound
// ascending / descending (by character code); a drawing call with DrawLines,
// Enabled and FileMode loads the file's block first (TextBoxLoadFile). HStep
// is kept within 1 .. ViewWidth / 2, ViewWidth at least 1 (10 with HScroll)
// and within the screen's 79 text columns, ViewLines at least 1; ViewLines
// is cut to LineCount for the call and given back on return.
//
// A drawing call (DrawFrame, RegisterArea or DrawLines set) does what they
// say and returns 0:
//   DrawFrame     the header band, the text area, the scroll bars with their
//                 thumbs and the bevel;
//   RegisterArea  -1: the hot area registered (Tag2 = TabStop, Tag1 =
//                 Enabled) and enabled or disabled; -255: nothing registered,
//                 an interrupted ReportMoves run forgotten;
//   DrawLines     when Enabled: the header text and the visible lines (line
//                 CurrentLine - CurrentRow + 1 in row 1), with Phase -254 the
//                 current line highlighted (without the focus marks).
//
// An editing call runs the box; with Phase -255 (or after a ReportMoves
// interruption) it starts in the active phase, else in the waiting phase:
//
// Waiting phase: with FocusMarks a dotted rectangle in Outlinecolr around
// the lines marks the focus; after Alt is released:
//   a left press in the box       the active phase, which takes the press
//                                 (ReportMoves: the highlight, then -2);
//   a left press elsewhere        the hot-area hit test; another area took
//                                 it: 9;
//   Tab / Shift+Tab               focus moved (commands -4 / -5): 9 / -15;
//   Enter or Down                 the highlight (in a combo the line shown in
//                                 its field) and the active phase
//                                 (ReportMoves: -2);
//   Esc, keys without a character code   -3 (the key in LastKey);
//   other characters              dropped.
//
// Active phase (after Alt is released):
//   keys  Tab / Shift+Tab: focus next / previous, 9 / -15; Up / Down: the
//         line before / after, the highlight moving within the view and the
//         view scrolling by one line at its first / last row; Page Up / Page
//         Down: to the first / last row of the view, and from there ViewLines
//         lines back / on (not before line 1, not past LineCount); Home /
//         End: line 1 in row 1 / line LineCount in the last row; Left /
//         Right: all lines scrolled by one column (FirstColumn from 1 to the
//         length of line FileFirst - ViewWidth + 1); Space with CheckMarks:
//         the mark of the current line toggled (the character at the mark's
//         place becomes character 251, or a blank when it is one); a letter
//         or digit with LetterJump (not in file mode): the first line after
//         the current one, then from line 1, whose first non-blank character
//         is that key (letters in upper case) becomes current, in row 1 or,
//         near the end, so that the last page is full. Enter, Esc and the
//         other keys without a character code end the box with -3 (LastKey
//         the key, the keyboard queue emptied); other characters are
//         dropped.
//   mouse a left press on the up / down arrow acts as Up / Down, on the
//         vertical track above / below the thumb as Page Up / Page Down, on
//         the left / right arrow it scrolls by one column and on the
//         horizontal track left / right of the thumb by HStep columns, each
//         repeating while the button stays down on that part (after
//         Mousewait ticks, then once a tick); on the lines the line under the
//         pointer becomes current while the button is held (row = 1 + (y -
//         Top - 3) / CharHeight; a row past the last line is ignored), in
//         editable mode the editor's cursor going to the clicked column, with
//         CheckMarks the mark of the clicked line toggling; with
//         DoubleClickEnds a second click on the same line that
//         DoubleClickTest takes for a double click ends the box with -3,
//         LastKey 13 and an Enter pushed into the keyboard queue; a press
//         outside the box goes to the hot-area hit test and ends the box
//         with -2 when another area takes it (Focus names that area). A
//         right click while RightButtonExit is -1 ends it with -4 (not in a
//         combo's list).
//   With ReportMoves a changed current line ends the box with -2 once the
//   mouse buttons are up; the next editing call goes on where it stopped,
//   without drawing anything first. In a combo's list every change of the
//   current line shows it in the combo's field.
// A scroll by one line or one column moves the shown text on the screen (a
// byte-aligned block copy) and draws only the line or column that comes into
// view; the thumbs follow every move. In file mode the block is reloaded
// after a move down when CurrentLine >= FileFirst + FileHighMark and more
// records follow (FileFirst = CurrentLine - CurrentRow, at most the record
// count - FileBlock, at least 1), after a move up when CurrentLine <=
// FileFirst + FileLowMark and FileFirst > 1 (FileFirst = CurrentLine -
// ViewLines, at least 1). An editing call in file mode takes FileFirst from
// the array as the last load left it.
//
// Editable mode: on every pass of the active phase the current line is
// edited by EntryField in its report mode (ReportScroll, no frame, no focus
// moves) at the line's place, with the box's font, colours, LineLength,
// ViewWidth, FirstColumn and the box's remembered cursor column and insert
// mode (CursorCell, InsertMode below). By the field's exit code:
//   Enter (-3, 13)   on a line above LineCount: the next line, cursor in
//                    column 0, FirstColumn 1 (ReportMoves: -2); on the last
//                    line nothing, the editing goes on;
//   other -3, 9, -15 the key is pushed back into the keyboard queue and the
//                    box's own loop handles it as above (Esc ends with -3 and
//                    LastKey 27; Tab and Shift+Tab move the focus);
//   -5 / -6          all lines scrolled by one column (the view moves right /
//                    left, FirstColumn the field's FirstShown);
//   -7 / -8          Home / End: FirstColumn as the field left it, the lines
//                    redrawn when it changed;
//   -10              a press outside the line: the box's loop takes it;
//   -11 (Ctrl+L)     when line LineCount is blank: a line of LineLength
//                    blanks inserted at the current line, the following lines
//                    moving down and the last one dropped; else nothing;
//   -12 (Ctrl+D)     the current line deleted, the following lines moving up
//                    and line LineCount becoming LineLength blanks;
//   -4               a right click while RightButtonExit is -1: -4.
// The kernel's HitTestOff is -1 only while the field runs.
//
// Exit codes: 0 a drawing call; 9 Tab (or in the waiting phase a click that
// another area took); -15 Shift+Tab; -2 a click that another area took
// (active phase) or, with ReportMoves, a changed current line; -3 Enter,
// Esc, F-keys and other keys without a character code (LastKey), a double
// click with DoubleClickEnds, a close request of the display (as Esc); -4 a
// right click while RightButtonExit is -1. An editing call leaves its exit
// code in Phase.
//
// On the way out of an editing call the focus marks go (the current line
// stays highlighted; with PlainOnExit it is drawn plain), the waiting
// phase's focus rectangle is drawn over, HitTestOff and RightButtonExit are
// 0 and the block is reset as said above.
int16_t TextBox(TextLines& lines, std::string_view header = {});

// File mode: loads records of the file named by FileName (blanks removed;
// matched without regard to letter case when the exact name is missing).
// The file: bytes 9-10 (1-based) the record length, 16-bit little-endian;
// bytes 15-18 the record count, 32-bit little-endian; bytes 1-8 and 11-14
// are not used; record n (1-based) starts at byte 19 + (n - 1) x the record
// length. FileFirst is made at most the record count (and at least 1), the
// array becomes the records FileFirst .. min(FileFirst + FileBlock, record
// count), each a string of the record length (a record the file does not
// hold completely is cut where the file ends), and the keyboard queue is
// emptied (keys that piled up while the records were read). The record
// count is left in FileRecords. Returns 13; 53 when the file does not exist
// (or is not a file), 75 when it cannot be read, 62 when it is shorter than
// its header: in these cases the array is left as it was. LineCount is not
// set: the caller sets it.
int16_t TextBoxLoadFile(TextLines& lines);

}  // namespace cardora::ui::controls

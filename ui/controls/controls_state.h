// The controls layer's whole module-wide state, in one place: the parameter
// blocks of its controls and the services they stand on. Controls() reaches
// the one instance; ControlsReset() puts every field back to the default
// written here, so that a test can begin from a known state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host_clock.h"
#include "platform/host/host_files.h"
#include "ui/controls/entry_field.h"
#include "ui/kernel/input.h"

namespace cardora::ui::controls {

// Fills path with the current directory, absolute, "/" at the root; returns 0
// or a DOS error number.
using CurrentDirectoryQuery = int16_t (*)(std::string& path);

// ---------------------------------------------------------------------------
// The menu bar (menu_bar.h)

// The caller fills it before MenuBarShow and MenuRun; the routines keep it
// (it is never reset), but for ItemHeight and a BarBottom of -1.
struct MenuParams {
  int16_t DrawBar = -1;      // -1: MenuBarShow draws the bar
  int16_t RegisterBar = -1;  // -1: MenuBarShow registers it as a hot area
  int16_t TabStop = -1;      // Tag2 of the hot area
  int16_t Enabled = -1;      // Tag1 of the hot area
  int16_t BarLeft = 0;       // the bar's rectangle, edges included
  int16_t BarTop = 0;
  int16_t BarRight = 639;
  int16_t BarBottom = -1;      // -1: BarTop + ItemHeight
  int32_t MenuColour = 0;      // background of bar and menus; 0 or less: PDMenucolr
  int32_t MenuTextColour = 0;  // text colour; 0 or less: PDMenutextcolr
  int16_t ItemHeight = 0;      // set by the routines: CharHeight + 1
  int16_t FontNo = 0;          // font of the bar and the menus
  int16_t Shadow = -1;         // -1: a one-pixel black shadow right of and under a menu
};

// What MenuBarDraw works out for one menu.
struct MenuGeometry {
  int16_t TitleColumn = 0;  // text column of the title (1-based)
  int16_t TitleLeft = 0;    // x range in which the title answers the mouse
  int16_t TitleRight = 0;
  int16_t EntryCount = 0;
  int16_t WidthChars = 0;  // the longest entry + 4
  // The pull-down box, edges included (its shadow lies one pixel outside).
  int16_t BoxLeft = 0;
  int16_t BoxTop = 0;
  int16_t BoxRight = 0;
  int16_t BoxBottom = 0;
  // For each separator, the rows it covers.
  struct Rows {
    int16_t Entry = 0;
    int16_t Top = 0;
    int16_t Bottom = 0;
  };
  std::vector<Rows> Separators;
};

struct MenuTables {
  // Index 0 unused; menus 1 .. size() - 1.
  std::vector<MenuGeometry> Menus;
  int16_t CharHeight = 0;  // the font's, when the tables were made
};

// The pull-down on the screen.
struct OpenPulldown {
  int16_t Menu = 0;   // 0: none
  int16_t Entry = 0;  // the highlighted entry, 0 none
  // What lies in spare display memory: the byte-aligned rectangle under the
  // box and its shadow.
  int16_t LeftByte = 0;
  int16_t Top = 0;
  int16_t WidthBytes = 0;
  int16_t Rows = 0;
};

// ---------------------------------------------------------------------------
// The scroll bars (scroll_bars.h)

// The caller fills it before HScrollBar or VScrollBar. After a call the
// switches go back to the values written here (the position, the length and
// the values are kept) unless KeepParams is -1, which then becomes 0.
struct ScrollParams {
  int16_t DrawBar = 0;       // -1: draw the bar, then return
  int16_t RegisterArea = 0;  // -1: register it as a hot area, then enable or disable it
  int16_t DrawThumb = 0;     // -1: draw only the thumb at Value, then return
  int16_t KeepParams = 0;    // -1: keep the block for one call
  int16_t TabStop = -1;      // Tag2 of the hot area
  int16_t Enabled = -1;      // Tag1 of the hot area; 0: drawn in ActDialogBoxcolr, no input
  int16_t FocusMark = -1;    // -1: a dotted rectangle 3 pixels inside the thumb while running
  int16_t Left = 0;          // the bar's top-left corner; kept
  int16_t Top = 0;
  int16_t Height = 100;  // length of a vertical bar in pixels; kept
  int16_t Width = 100;   // length of a horizontal bar in pixels; kept
  float PageSize = 1;    // share of the range shown at a time (sets the thumb's length); kept
  float Value = 0;       // kept, and changed by the bar
  float Min = 0;         // kept
  float Max = 100;       // kept
  float SmallStep = 1;   // arrows and arrow keys; kept
  float LargeStep = 10;  // the track and Page Up / Page Down; kept
};

// A left press that began on a scroll bar and is still held, across calls:
// which bar, which part, and the pacing of its repeat.
struct ScrollPress {
  bool Active = false;
  bool Vertical = false;
  int16_t Left = 0;
  int16_t Top = 0;
  int Part = 0;
  kernel::MouseRepeat Pacing;
};

// Today's local date (FixDate).
using TodayQuery = platform::host::HostDate (*)();

// ---------------------------------------------------------------------------
// The text box (text_box.h) and the combo box's drop-down list (combo_box.h)

// The caller fills it before TextBox. The comment gives the value the field
// gets back after a call ("kept": left as the call found or made it).
struct TextBoxParams {
  int16_t DrawFrame = 0;     // -1: draw the box, its bars, header band and bevel; reset 0
  int16_t RegisterArea = 0;  // -1: register (and enable or disable); -255: see text_box.h; reset 0
  int16_t DrawLines = 0;     // -1: draw the header text and the visible lines; reset 0
  int16_t KeepParams = 0;    // -1: keep the block for this one call; reset 0
  int16_t TabStop = -1;      // Tag2 of the hot area; reset -1
  int16_t Enabled = -1;      // Tag1 of the hot area, 0 disabled; reset -1
  // -1: the focus rectangle while waiting, the dotted lines on the current
  // line while active; reset -1
  int16_t FocusMarks = -1;
  int16_t ReportMoves = 0;  // -1: return -2 whenever the current line changes; reset 0
  int16_t Left = 0;         // the text's left edge, snapped to a text column; kept
  int16_t Top = 0;          // kept
  int16_t FirstColumn = 1;  // first shown character of every line (1-based); kept
  // The current line's index (a record number in file mode, so 32-bit); kept
  int32_t CurrentLine = 1;
  int16_t CurrentRow = 1;  // the row of the view (1-based) that shows it; kept
  int32_t Colour = 0;      // text + 256 x background; 0: the control colours; reset 0
  int16_t CheckMarks = 0;  // 0 none; -1 a mark at the line's last character, -2 its first; reset 0
  int32_t LineCount = -1;  // number of lines; -1: the array's upper bound; reset -1
  int16_t NoVScroll = 0;   // -1: no vertical scroll bar; reset 0
  int16_t HScroll = 0;     // -1: a horizontal scroll bar below the lines; reset 0
  int16_t HStep = 1;       // columns a click in the horizontal track moves; reset 1
  int16_t LineLength = 0;  // length of a line (the editor's MaxLength); kept
  int16_t ViewWidth = 1;   // visible characters; kept
  int16_t ViewLines = 1;   // visible lines (given back uncut); kept
  // -255 start in the active phase; -254 a drawing call highlights; the exit
  // code of the last editing call; kept
  int16_t Phase = 0;
  int16_t NoOutline = 0;        // -1: no outline around box and header; reset 0
  int16_t Header = 0;           // -1: a header band above the lines; reset 0
  int32_t HeaderColour = 0;     // colour of the header text; 0: Colour; reset 0
  int16_t HeaderFont = 0;       // font of the header text (0..6, else the box's); kept
  int16_t Editable = 0;         // -1: the current line is edited with EntryField; reset 0
  int16_t LetterJump = -1;      // -1: a letter or digit jumps to a line starting with it; reset -1
  int16_t DoubleClickEnds = 0;  // -1: a double click on the current line ends as Enter; reset 0
  int16_t PlainOnExit = 0;      // -1: the current line drawn plain on return; reset 0
  int16_t Rules = 0;            // -1: a rule line under every line; reset 0
  int32_t RuleColour = 0;       // reset 0
  int16_t Sort = 0;             // -1 ascending, -2 descending; reset 0
  int16_t FontNo = 0;           // font of the lines; kept
  int16_t Bevel = 0;            // -1 / -2 a bevel; -3 a black line right and below; reset 0
  int16_t FileMode = 0;         // -1: the array is filled from FileName; reset 0
  int16_t FileLowMark = 0;      // file mode: reload marks from the block's start; reset 0
  int16_t FileHighMark = 0;
  int32_t FileFirst = 1;  // file mode: record number of the first loaded record; reset 1
  int16_t FileBlock = 1;  // file mode: records loaded at a time, minus one; reset 1
  std::string FileName = std::string(77, ' ');  // fixed 77 characters, blank-padded; reset blanks

  // What the box remembers between calls (kept):
  int16_t CursorCell = 0;     // the line editor's cursor column in the view, 0-based
  int16_t InsertMode = 0;     // the line editor's mode: -1 insert, 0 overwrite
  int16_t Interrupted = 0;    // -1: a ReportMoves run stopped and goes on in the next call
  int32_t FileRecords = 0;    // the record count of the file at its last load
  int32_t LastClickLine = 0;  // the line of the last click (a double click is on one line)
};

// The block after a call: the reset values above, with the kept fields of
// `used`.
TextBoxParams TextBoxParamsAfterCall(const TextBoxParams& used);

// The combo box's drop-down list while it is open (combo_box.h).
struct ComboListState {
  int16_t ListOpen = 0;    // -1 while the list runs
  int16_t LastResult = 0;  // what the last list returned (given again without choices)
  // While the list runs: shows a choice in the combo's field.
  std::function<void(const std::string&)> ShowChoice;
};

struct ControlsState {
  // The entry field's parameter block (entry_field.h).
  EntryParams entry_params;

  MenuParams menu_params;
  MenuTables menu_tables;
  OpenPulldown open_pulldown;

  ScrollParams scroll_params;
  ScrollPress scroll_press;

  TextBoxParams text_box_params;
  ComboListState combo_list;

  // Where CurrentPath and the directory list learn the current directory. The
  // host's query; a test puts another in its place to have a directory listed
  // as if it were the root.
  CurrentDirectoryQuery current_directory = platform::host::HostCurrentDirectory;
  // Where FixDate learns today's date: the host's local date; a test puts a
  // fixed one in its place.
  TodayQuery today = platform::host::HostLocalDate;
};

ControlsState& Controls();
void ControlsReset();

}  // namespace cardora::ui::controls

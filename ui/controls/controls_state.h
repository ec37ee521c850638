// The controls layer's whole module-wide state, in one place: the parameter
// blocks of its controls and the services they stand on. Controls() reaches
// the one instance; ControlsReset() puts every field back to the default
// written here, so that a test can begin from a known state.
#pragma once

#include <cstdint>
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

struct ControlsState {
  // The entry field's parameter block (entry_field.h).
  EntryParams entry_params;

  MenuParams menu_params;
  MenuTables menu_tables;
  OpenPulldown open_pulldown;

  ScrollParams scroll_params;
  ScrollPress scroll_press;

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

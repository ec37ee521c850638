// The screen layer's whole module-wide state, in one place: every record the
// drawing, text, font, picture and save-area routines keep between calls.
// Screen() reaches the one instance; ScreenReset() puts the whole layer back
// to its start-up values, the defaults written in the records' structs, so
// that a test (or a fresh start) begins from a known state.
//
// The records keep their own names and fields: Screen().colour_scheme is the
// ColourScheme, Screen().screen_info the ScreenInfo, Screen().draw_state the
// DrawState, and so on. Nothing else in the layer keeps state of its own.
//
// The layers above follow the same shape: ui/kernel's KernelState with
// Kernel() and KernelReset() (ui/kernel/kernel_state.h), ui/controls'
// ControlsState with Controls() and ControlsReset()
// (ui/controls/controls_state.h).
#pragma once

#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/screen_save_area.h"
#include "ui/screen/toolkit_records.h"

namespace cardora::ui::screen {

struct ScreenState {
  ColourScheme colour_scheme;
  NamedColours named_colours;
  ScreenInfo screen_info;
  ToolkitPaths toolkit_paths;
  DrawState draw_state;
  FontMemory fonts;  // the font file and the selected glyphs
  IconInfo icon_info;
  SaveAreaStack save_areas;

  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

// The one instance. Made on first use; at the program's end the files of save
// levels still open are removed.
ScreenState& Screen();

// Every record back to its start-up value. The save levels' memory blocks and
// files are given back first (nothing is restored to the screen); the display
// is not touched.
void ScreenReset();

}  // namespace cardora::ui::screen

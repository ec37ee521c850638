// The toolkit's settings: locating and reading the settings file ("ZEPH.INI",
// older name "QXIN.INI") into the screen layer's records
// (ui/screen/screen_state.h: Screen().colour_scheme, ...), and the standard
// palette.
#pragma once

#include <cstdint>
#include <string>

#include "ui/screen/toolkit_records.h"

namespace cardora::ui::kernel {

inline constexpr char kSettingsFileName[] = "ZEPH.INI";
inline constexpr char kOldSettingsFileName[] = "QXIN.INI";

// What IniRead returns.
inline constexpr int16_t kIniRead = 13;        // defaults set, file read if it exists
inline constexpr int16_t kIniCannotOpen = 51;  // the file exists but does not open

// Finds the settings file: "ZEPH.INI" in the current directory; else the
// directory named by the environment variable "ZEPH" (blanks trimmed) with
// "ZEPH.INI"; else the directory named by "QXININI" with "QXIN.INI"; else
// none. Sets Screen().toolkit_paths.HomeDir to the directory looked in
// (always ending in "/"; the current directory when no variable applies) and
// returns the file's path, or "" when no file is to be read. A name that
// differs only in letter case is found too.
std::string LocateSettingsFile();

// Sets every default of the colour scheme, the named colours, the screen
// information and the paths (HomeDir is kept), selects the default font,
// then reads `file_name` when it exists. Returns 13, or 51 when the file
// exists but cannot be opened or read (only the defaults are then set).
// Last, it sets up the window table (entry 0 the whole screen) and puts the
// hot-area block into its idle state (WindowSetupAfterSettings, windows.h).
int16_t IniRead(const std::string& file_name);

// In the 640x480 mode: palette entries 0-15 to the toolkit's own sixteen
// colours and NamedColours renumbered to match. Other modes: nothing.
void PaletteStandard();

}  // namespace cardora::ui::kernel

// The toolkit's module-wide records that the drawing layer reads: the colour
// scheme, the named colours, the screen information and the paths. The one
// instance of each is part of the screen layer's state (screen_state.h:
// Screen().colour_scheme, ...); the configuration reader
// (ui/kernel/configuration.h) fills them, start-up, fonts and drawing read and
// update them. The defaults written here are the start-up values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cardora::ui::screen {

// One colour of the standard palette, 6-bit components.
struct StandardColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// The standard 16-colour palette that PaletteStandard loads in the 640x480
// mode. The colour numbers of the system's own icons and pictures, and of
// bitmap files that follow the same order, show in their own colours with it.
inline constexpr std::array<StandardColour, 16> kStandardPalette = {{
    {0, 0, 0},
    {31, 0, 0},
    {0, 31, 0},
    {31, 31, 0},
    {0, 0, 31},
    {31, 0, 31},
    {0, 31, 31},
    {47, 47, 47},
    {31, 31, 31},
    {63, 0, 0},
    {0, 63, 0},
    {63, 63, 0},
    {0, 0, 63},
    {63, 0, 63},
    {0, 63, 63},
    {63, 63, 63},
}};

// Colour numbers by name. Start-up values follow the adapter's own palette;
// PaletteStandard renumbers them for its palette.
struct NamedColours {
  int32_t Black = 0;
  int32_t Magenta = 5;
  int32_t Green = 2;
  int32_t LightRed = 12;
  int32_t Blue = 1;
  int32_t Brown = 6;
  int32_t Cyan = 3;
  int32_t DarkGrey = 8;
  int32_t LightGrey = 7;
  int32_t Red = 4;
  int32_t LightGreen = 10;
  int32_t Yellow = 14;
  int32_t LightBlue = 9;
  int32_t LightMagenta = 13;
  int32_t LightCyan = 11;
  int32_t White = 15;

  friend bool operator==(const NamedColours&, const NamedColours&) = default;
};

// Colours are a colour number 0-15, or for text foreground + 256 x background;
// -1 means "none" where the field says so. Field names are the settings keys.
struct ColourScheme {
  int32_t DeskTopcolr = 6;  // -1: leave the screen untouched at start-up
  int32_t Setpalette = -1;  // -1: load the standard palette (640x480); else 0
  int32_t Titlebarcolr = 12;
  int32_t Titlebartextcolr = 15;
  int32_t InActTitlebarcolr = 7;
  int32_t InActTitlebartextcolr = 0;
  int32_t ActDialogBoxcolr = 15;
  int32_t ActDialogBoxtextcolr = 0;
  int32_t Controlcolr = 15;
  int32_t Controltextcolr = 0;
  int32_t Statuscolr = 7;
  int32_t Highlightcolr = 15;  // white on black
  int32_t Bordercolr = 12;
  int32_t InActBordercolr = 7;
  int32_t Outlinecolr = 0;
  int32_t ChkBoxcolr = 0;
  int32_t Workspacecolr = 15;
  int32_t Scrollbarcolr = 8;
  int32_t PDMenucolr = 15;
  int32_t PDMenutextcolr = 0;
  int32_t Borderwid = 3;        // 2..8
  int32_t Mousewait = 8;        // ticks, 0..16
  int32_t DefFontNum = 0;       // font number 0-6
  int32_t DoubleClickTime = 6;  // ticks, 0..32
  std::string DeskTopFile;      // picture shown as the desktop; empty = none
  int32_t MoveSizeCheck = 0;    // 0: outline follows while held; -1: until a click

  // Derived after the settings are read.
  int32_t TextFore = 0;      // = ActDialogBoxtextcolr
  int32_t TextBack = 15;     // = ActDialogBoxcolr
  int32_t ButtonFace = 7;    // = NamedColours.LightGrey
  int32_t ButtonShadow = 8;  // = NamedColours.DarkGrey
  int32_t PanelColour = 7;   // = NamedColours.LightGrey

  friend bool operator==(const ColourScheme&, const ColourScheme&) = default;
};

// Screen modes of ScreenInfo.ScreenMode.
inline constexpr int16_t kScreenModeText = 0;
inline constexpr int16_t kScreenMode640x350 = 9;
inline constexpr int16_t kScreenMode640x480 = 12;

struct ScreenInfo {
  int16_t ScreenMode = 0;  // 0 text, 9 = 640x350, 12 = 640x480
  int16_t ScreenMaxX = 639;
  int16_t ScreenMaxY = 479;  // 349 or 479
  int16_t FontNo = 0;
  int16_t CharWidth = 8;
  int16_t CharHeight = 16;  // until a font is selected
  int16_t UnderlineRow = 13;

  friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// Paths. Directory values end in "/" (the port's separator) or ":".
struct ToolkitPaths {
  std::string IconPath = "./";  // where the toolkit's own icon files are looked up
  std::string TmpPath;          // read and kept
  std::string HelpPath;         // read and kept
  std::string DrvPath;          // read and kept
  std::string HomeDir;          // directory the settings file was looked for in

  friend bool operator==(const ToolkitPaths&, const ToolkitPaths&) = default;
};

}  // namespace cardora::ui::screen

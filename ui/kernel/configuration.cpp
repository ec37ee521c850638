/*
 * Finds the toolkit's settings file and turns its "key=value" lines into the colour scheme and
 * paths held in the global Screen() state. IniRead first sets defaults, then lets ReadSettings cut
 * the file into lines that ApplyLine matches against the known keys, and finally limits the values
 * and derives further colours from them. LocateSettingsFile stores HomeDir as a side effect, and
 * the defaults keep it, so it has to run before IniRead for that directory to be set.
 * PaletteStandard renumbers the named colours, which is why the colours derived from them are
 * assigned after it.
 */
#include "ui/kernel/configuration.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/display.h"
#include "platform/host/host_files.h"
#include "ui/kernel/windows.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel {

using namespace screen;

namespace {

constexpr std::size_t kMaxLineBytes = 255;
constexpr char kCtrlZ = 0x1A;

bool IsTrimmed(char c) {
  // CR and LF need no place here, since ReadSettings already cuts the lines at them.
  return c == ' ' || c == '\t' || c == '\0';
}

// The result points into the caller's text and is valid only while that text is unchanged.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back()))
    s.remove_suffix(1);
  return s;
}

// Paths from the settings file or the environment: "\" is read as "/".
std::string PortPath(std::string_view text) {
  std::string path(text);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// An empty text becomes "/", the root, so LocateSettingsFile passes over blank values before it
// calls this.
std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

std::string CurrentDirectory() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only ERANGE, a buffer too small, is worth another try. The buffer doubles from 4096 bytes up
    // to 2 MiB; after that, or on any other error, "./" keeps the paths relative.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "./";
    buffer.resize(buffer.size() * 2);
  }
  // Cuts off the zero bytes left behind the path, which would otherwise end up in the middle of
  // the file names built from it.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return WithSlash(buffer);
}

bool FileExists(const std::string& path) {
  // True for directories too, which DefaultIconPath needs for "ICON". IniRead therefore has to
  // rule out a directory itself.
  return platform::host::HostEntryKindOf(path) != platform::host::HostEntryKind::kNone;
}

// The path as given, or its case-blind match; "" when neither exists.
std::string FindFile(const std::string& path) {
  // The exact name wins, as a case-sensitive file system may hold several names that differ only
  // in case.
  if (FileExists(path)) return path;
  return platform::host::HostFindCaseBlind(path);
}

// The numeric value of a settings line: leading blanks skipped, as much of a
// number as there is (sign, digits, decimal point, exponent), taken to the
// nearest integer (halves to even); empty or non-numeric gives 0.
int32_t NumericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number += text[i++];
      digits = true;
    }
  }
  // A lone sign or point counts as no number and gives 0.
  if (!digits) return 0;
  // D is accepted as an exponent mark but copied as "e", which strtod understands. An exponent
  // without digits is dropped: "1D2" gives 100 and "3E" gives 3.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponent_digits = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      exponent += text[j++];
      exponent_digits = true;
    }
    if (exponent_digits) number += exponent;
  }
  double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value)) value = value < 0 ? -1e300 : 1e300;
  // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The limits come before the cast,
  // because converting a double outside the range of int32_t is undefined; "1e999" thus ends as
  // 2147483647.
  value = std::nearbyint(value);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Ties a key to a member of ColourScheme. With the "=" as part of the key, a short key cannot
// match the beginning of a longer one.
struct NumericKey {
  const char* key;  // "=" included
  int32_t ColourScheme::*field;
};

// The numeric keys, exactly as they are written in the file.
constexpr NumericKey kNumericKeys[] = {
    {"DeskTopcolr=", &ColourScheme::DeskTopcolr},
    {"Setpalette=", &ColourScheme::Setpalette},
    {"Titlebarcolr=", &ColourScheme::Titlebarcolr},
    {"Titlebartextcolr=", &ColourScheme::Titlebartextcolr},
    {"InActTitlebarcolr=", &ColourScheme::InActTitlebarcolr},
    {"InActTitlebartextcolr=", &ColourScheme::InActTitlebartextcolr},
    {"ActDialogBoxcolr=", &ColourScheme::ActDialogBoxcolr},
    {"ActDialogBoxtextcolr=", &ColourScheme::ActDialogBoxtextcolr},
    {"Controlcolr=", &ColourScheme::Controlcolr},
    {"Controltextcolr=", &ColourScheme::Controltextcolr},
    {"Statuscolr=", &ColourScheme::Statuscolr},
    {"Highlightcolr=", &ColourScheme::Highlightcolr},
    {"Bordercolr=", &ColourScheme::Bordercolr},
    {"InActBordercolr=", &ColourScheme::InActBordercolr},
    {"Outlinecolr=", &ColourScheme::Outlinecolr},
    {"ChkBoxcolr=", &ColourScheme::ChkBoxcolr},
    {"Workspacecolr=", &ColourScheme::Workspacecolr},
    {"Scrollbarcolr=", &ColourScheme::Scrollbarcolr},
    {"PDMenucolr=", &ColourScheme::PDMenucolr},
    {"PDMenutextcolr=", &ColourScheme::PDMenutextcolr},
    {"Borderwid=", &ColourScheme::Borderwid},
    {"Mousewait=", &ColourScheme::Mousewait},
    {"DefFontNum=", &ColourScheme::DefFontNum},
    {"DoubleClickTime=", &ColourScheme::DoubleClickTime},
    {"MoveSizeCheck=", &ColourScheme::MoveSizeCheck},
};

// The comparison is exact, so a key in other letter case, or with a blank before the "=", is not
// recognised.
bool StartsWith(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && line.substr(0, key.size()) == key;
}

// "ICON/" when the current directory holds icon files there, else "./".
std::string DefaultIconPath() {
  // The match ignores case, so a directory "icon" is found as well, and the path returned carries
  // the name it really has.
  const std::string icon_dir = FindFile("ICON");
  if (icon_dir.empty() ||
      platform::host::HostEntryKindOf(icon_dir) != platform::host::HostEntryKind::kDirectory) {
    return "./";
  }
  std::string path = "./";
  if (DIR* dir = opendir(icon_dir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      // Asks for at least one character before the extension and passes over names that start with
      // a point, "." and ".." among them.
      if (name.size() > 4 && name[0] != '.') {
        std::string_view ext = name.substr(name.size() - 4);
        // toupper is undefined for negative values, which a plain char above 127 can have, hence
        // the cast.
        auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
        if (ext[0] == '.' && upper(ext[1]) == 'I' && upper(ext[2]) == 'C' && upper(ext[3]) == 'N') {
          path = icon_dir + "/";
          break;
        }
      }
    }
    closedir(dir);
  }
  return path;
}

// The start-up values of the scheme, the named colours and the paths (the
// defaults of their structs; the scheme's are the named colours' start-up
// numbers), the settings file's directory kept; the screen's limits from its
// mode; the default font selected.
void SetDefaults() {
  ScreenState& screen = Screen();
  screen.named_colours = NamedColours{};
  screen.colour_scheme = ColourScheme{};
  ToolkitPaths paths;
  paths.HomeDir = screen.toolkit_paths.HomeDir;
  paths.IconPath = DefaultIconPath();
  screen.toolkit_paths = paths;
  ScreenInfo& info = screen.screen_info;
  info.ScreenMaxX = platform::kScreenWidth - 1;
  info.ScreenMaxY = info.ScreenMode == kScreenMode640x350 ? platform::kScreenHeightEga - 1
                                                          : platform::kScreenHeightVga - 1;
  // Comes after the scheme has been reset, since the font number is read from it.
  FontSelect(static_cast<int16_t>(screen.colour_scheme.DefFontNum));
}

// Lines that match no key, such as headings or blank lines, are ignored. When a key appears twice
// the later line wins, as it overwrites the earlier value.
void ApplyLine(std::string_view line) {
  struct TextKey {
    const char* key;
    std::string* target;
  };
  ToolkitPaths& paths = Screen().toolkit_paths;
  ColourScheme& scheme = Screen().colour_scheme;
  const TextKey text_keys[] = {
      {"TmpPath=", &paths.TmpPath},          {"IconPath=", &paths.IconPath},
      {"HelpPath=", &paths.HelpPath},        {"DrvPath=", &paths.DrvPath},
      {"DeskTopFile=", &scheme.DeskTopFile},
  };
  for (const auto& key : text_keys) {
    // Text is taken as it stands after the "=", so a blank there becomes part of the path, whereas
    // NumericValue skips it.
    if (StartsWith(line, key.key)) {
      *key.target = PortPath(line.substr(std::char_traits<char>::length(key.key)));
      return;
    }
  }
  for (const auto& key : kNumericKeys) {
    if (!StartsWith(line, key.key)) continue;
    int32_t value = NumericValue(line.substr(std::char_traits<char>::length(key.key)));
    scheme.*key.field = value;
    // The font takes effect as soon as its line is read; the other values are only stored at this
    // point.
    if (key.field == &ColourScheme::DefFontNum) FontSelect(static_cast<int16_t>(value));
    return;
  }
}

// Reads the file line by line: a line ends at CR (an LF after it is
// skipped) or at LF alone, as Linux editors write; at most 255 bytes make
// one line (the rest is the next line); a Ctrl-Z ends the text.
bool ReadSettings(std::FILE* file) {
  std::string line;
  bool ended = false;
  auto flush = [&] {
    // Trim returns a view into line, so the line may be cleared only once ApplyLine is done.
    ApplyLine(Trim(line));
    line.clear();
  };
  // An int, so that EOF stays distinct from a byte of value 255.
  int c;
  while (!ended && (c = std::fgetc(file)) != EOF) {
    if (c == kCtrlZ) {
      ended = true;
    } else if (c == '\r') {
      int next = std::fgetc(file);
      // A lone CR also ends a line, so the character after it belongs to the next line and is put
      // back.
      if (next != '\n' && next != EOF) std::ungetc(next, file);
      flush();
    } else if (c == '\n') {
      flush();
    } else {
      line.push_back(static_cast<char>(c));
      // A line of 300 bytes is applied as one of 255 and one of 45, and the second piece is
      // matched against the keys on its own.
      if (line.size() >= kMaxLineBytes) flush();
    }
  }
  // fgetc returns EOF for a read error as well, so the two are told apart here, before an
  // incomplete last line is applied. After a normal end, a last line without a line end still
  // counts.
  if (std::ferror(file)) return false;
  if (!line.empty()) flush();
  return true;
}

}  // namespace

// Looks in the current directory first, then in the directory named by ZEPH, then in that of
// QXININI, where the older file name applies. The first variable that is not blank decides, even
// if its directory holds no such file. An empty result means that there is no place to look, and
// IniRead then uses the defaults alone.
std::string LocateSettingsFile() {
  std::string current = CurrentDirectory();
  Screen().toolkit_paths.HomeDir = current;
  std::string here = FindFile(current + kSettingsFileName);
  if (!here.empty()) return here;
  struct Choice {
    const char* variable;
    const char* file;
  };
  for (const Choice& choice :
       {Choice{"ZEPH", kSettingsFileName}, Choice{"QXININI", kOldSettingsFileName}}) {
    const char* value = std::getenv(choice.variable);
    if (value == nullptr) continue;
    std::string_view trimmed = value;
    while (!trimmed.empty() && trimmed.front() == ' ')
      trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ')
      trimmed.remove_suffix(1);
    if (trimmed.empty()) continue;
    // A value of "\tools" gives the HomeDir "/tools/".
    Screen().toolkit_paths.HomeDir = WithSlash(PortPath(trimmed));
    std::string file = Screen().toolkit_paths.HomeDir + choice.file;
    std::string found = FindFile(file);
    return found.empty() ? file : found;
  }
  return {};
}

int16_t IniRead(const std::string& file_name) {
  SetDefaults();
  // A file that cannot be found leaves path empty and is no failure: the defaults are used and the
  // result is still kIniRead.
  std::string path = file_name.empty() ? std::string() : FindFile(file_name);
  if (!path.empty()) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return kIniCannotOpen;
    struct stat info {};
    // On Linux fopen can open a directory for reading, so the kind is checked on the open file.
    bool readable = fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode);
    readable = readable && ReadSettings(file);
    std::fclose(file);
    if (!readable) {
      // What a partial read set is not kept: only the defaults hold.
      SetDefaults();
      return kIniCannotOpen;
    }
  }
  ColourScheme& s = Screen().colour_scheme;
  // A reference, not a copy, so the assignments further down see the numbers that PaletteStandard
  // may have changed in between.
  const NamedColours& named_colours = Screen().named_colours;
  // An empty icon path is the current directory, not the root.
  std::string& icon = Screen().toolkit_paths.IconPath;
  if (icon.empty()) icon = "./";
  // A path ending in ":" is left alone, as a bare drive name.
  if (icon.back() != ':' && icon.back() != '/') icon += '/';
  // Values out of range are moved to the nearest limit, so "Borderwid=12" gives 8.
  s.Borderwid = std::clamp(s.Borderwid, 2, 8);
  s.Mousewait = std::clamp(s.Mousewait, 0, 16);
  s.DoubleClickTime = std::clamp(s.DoubleClickTime, 0, 32);
  // Only -1 switches the palette on; any other number, 1 included, counts as off.
  if (s.Setpalette != -1) s.Setpalette = 0;

  if (s.Setpalette == -1) PaletteStandard();
  s.TextFore = s.ActDialogBoxtextcolr;
  s.TextBack = s.ActDialogBoxcolr;
  s.ButtonFace = named_colours.LightGrey;
  s.ButtonShadow = named_colours.DarkGrey;
  s.PanelColour = named_colours.LightGrey;
  WindowSetupAfterSettings();
  return kIniRead;
}

// Loads the 16 palette entries and renumbers the named colours to go with them, so the numbers
// below must agree with the order of kStandardPalette. They differ from the usual VGA order, with
// Blue at 4 and Red at 9, for example. Numbers already stored in the colour scheme are not
// converted. In modes other than 640x480 nothing changes.
void PaletteStandard() {
  if (Screen().screen_info.ScreenMode != kScreenMode640x480) return;
  platform::GraphicsScreen& graphics = platform::CurrentDisplay().Graphics();
  for (int i = 0; i < 16; ++i) {
    graphics.SetPaletteEntry(i, kStandardPalette[i].red, kStandardPalette[i].green,
                             kStandardPalette[i].blue);
  }
  NamedColours& n = Screen().named_colours;
  n.Black = 0;
  n.Magenta = 1;
  n.Green = 2;
  n.LightRed = 3;
  n.Blue = 4;
  n.Brown = 5;
  n.Cyan = 6;
  n.DarkGrey = 8;
  n.LightGrey = 7;
  n.Red = 9;
  n.LightGreen = 10;
  n.Yellow = 11;
  n.LightBlue = 12;
  n.LightMagenta = 13;
  n.LightCyan = 14;
  n.White = 15;
}

}  // namespace cardora::ui::kernel

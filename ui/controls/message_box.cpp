#include "ui/controls/message_box.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/display.h"
#include "platform/host/ascii_text.h"
#include "platform/host/host_files.h"
#include "ui/controls/error_texts.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/toolkit_start.h"
#include "ui/kernel/windows.h"
#include "ui/screen/fonts.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::controls {

using kernel::Kernel;
using kernel::kTrue;

namespace {

constexpr int kColumnWidth = 8;
constexpr int16_t kBoxFont = 0;
constexpr int16_t kFontPastTheArray = 1;
constexpr int32_t kBoxBackground = 15;  // white, while a message box is open
constexpr int32_t kBoxText = 0;         // black
constexpr int32_t kRed = 4;             // in the adapter's own palette
constexpr int32_t kBlack = 0;
constexpr int16_t kPutPset = 0;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

std::string Trimmed(std::string_view text) {
  return std::string(platform::host::TrimBlanksAndNuls(text));
}

// The dialog colours of the scheme set for a message box, and the caller's
// again at the end.
class DialogColours {
 public:
  DialogColours()
      : back_(screen::Screen().colour_scheme.ActDialogBoxcolr),
        text_(screen::Screen().colour_scheme.ActDialogBoxtextcolr) {
    screen::Screen().colour_scheme.ActDialogBoxcolr = kBoxBackground;
    screen::Screen().colour_scheme.ActDialogBoxtextcolr = kBoxText;
  }
  ~DialogColours() {
    screen::Screen().colour_scheme.ActDialogBoxcolr = back_;
    screen::Screen().colour_scheme.ActDialogBoxtextcolr = text_;
  }
  DialogColours(const DialogColours&) = delete;
  DialogColours& operator=(const DialogColours&) = delete;

 private:
  int32_t back_;
  int32_t text_;
};

// The font in use when the box began, selected again at its end.
class FontKept {
 public:
  FontKept() : saved_(screen::Screen().screen_info.FontNo) {}
  ~FontKept() { screen::FontSelect(saved_); }
  FontKept(const FontKept&) = delete;
  FontKept& operator=(const FontKept&) = delete;

 private:
  int16_t saved_;
};

// The caller's button block, which the box's own buttons use meanwhile.
class ButtonBlockKept {
 public:
  ButtonBlockKept() : saved_(Kernel().button_params) {}
  ~ButtonBlockKept() { Kernel().button_params = saved_; }
  ButtonBlockKept(const ButtonBlockKept&) = delete;
  ButtonBlockKept& operator=(const ButtonBlockKept&) = delete;

 private:
  kernel::ButtonParams saved_;
};

// The palette of the screen, put back at the end.
class PaletteKept {
 public:
  PaletteKept() : saved_(platform::CurrentDisplay().Graphics().CurrentPalette()) {}
  ~PaletteKept() {
    platform::GraphicsScreen& graphics = platform::CurrentDisplay().Graphics();
    for (int colour = 0; colour < static_cast<int>(saved_.size()); ++colour) {
      const platform::PaletteEntry& entry = saved_[colour];
      graphics.SetPaletteEntry(colour, entry.red, entry.green, entry.blue);
    }
  }
  PaletteKept(const PaletteKept&) = delete;
  PaletteKept& operator=(const PaletteKept&) = delete;

 private:
  platform::Palette saved_;
};

// The box's window, open for the lifetime of the object (when WinOpen let
// it open).
class BoxWindow {
 public:
  BoxWindow(const Rect& r, const std::string& title, int16_t border_style) {
    kernel::WinParams& params = Kernel().win_params;
    params = kernel::WinParams{};
    params.Left = static_cast<int16_t>(r.left);
    params.Top = static_cast<int16_t>(r.top);
    params.Right = static_cast<int16_t>(r.right);
    params.Bottom = static_cast<int16_t>(r.bottom);
    params.BorderStyle = border_style;
    params.Title = title;
    open_ = kernel::WinOpen() == kernel::kWinOpened;
  }
  ~BoxWindow() {
    if (open_) (void)kernel::WinClose();
  }
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  bool Open() const { return open_; }

 private:
  bool open_ = false;
};

// One of a box's push buttons.
struct BoxButton {
  const char* text = nullptr;
  int x = 0;
  int y = 0;
};

kernel::ButtonParams& BoxButtonBlock(const BoxButton& button) {
  kernel::ButtonParams& params = Kernel().button_params;
  params = kernel::ButtonParams{};
  params.X = static_cast<int16_t>(button.x);
  params.Y = static_cast<int16_t>(button.y);
  params.Width = kBoxButtonWidth;
  params.FontNo = kBoxFont;
  return params;
}

// Draws and registers the buttons; the focus on the first.
void PlaceButtons(const BoxButton& first, const BoxButton& second) {
  for (const BoxButton* button : {&first, &second}) {
    if (button->text == nullptr) continue;
    kernel::ButtonParams& params = BoxButtonBlock(*button);
    params.DrawButton = params.RegisterArea = kTrue;
    (void)kernel::Button(button->text);
  }
  (void)kernel::HotAreasCommand(kernel::kHotFindRun);
  Kernel().hot_area_block.Focus = 1;
}

enum class BoxEnd { kFirst, kSecond, kClosed, kMoved };

// Runs the button that has the focus until the user answers, closes the
// window or drags it.
BoxEnd RunButtons(const BoxButton& first, const BoxButton& second) {
  kernel::HotAreaBlock& block = Kernel().hot_area_block;
  for (;;) {
    if (block.Focus == 0) return BoxEnd::kMoved;
    if (block.Focus == -1) return BoxEnd::kClosed;
    const BoxButton* button = block.Focus == 1 ? &first : block.Focus == 2 ? &second : nullptr;
    if (button == nullptr || button->text == nullptr) {
      block.Focus = 1;
      continue;
    }
    (void)BoxButtonBlock(*button);
    Kernel().LastKey = 0;
    const int16_t result = kernel::Button(button->text);
    const int16_t key = Kernel().LastKey;
    if (result == kernel::kExitPressed) {
      return key == platform::keys::kEnter || button == &first ? BoxEnd::kFirst : BoxEnd::kSecond;
    }
    if (result == kernel::kExitKey && key == platform::keys::kEsc) return BoxEnd::kSecond;
    // Tab, Shift+Tab, a click that the hit test took: Focus says what is next.
  }
}

Rect MovedRect() {
  const kernel::HotAreaBlock& block = Kernel().hot_area_block;
  return {block.MovedLeft, block.MovedTop, block.MovedRight, block.MovedBottom};
}

// Opens a box's window at r, lets `draw` fill it, shows its buttons (the
// second one only when it has a text) and runs them until the user answers.
// A box dragged by its title bar follows the protocol of a window move: its
// level goes (the screen under the old place comes back) and it is opened
// and drawn anew where it was put. The window is closed when this returns;
// nothing when WinOpen refused to open it.
template <typename Draw>
std::optional<BoxEnd> RunBox(Rect r, const std::string& title, int16_t border_style,
                             const char* first_text, const char* second_text, Draw draw) {
  for (;;) {
    BoxWindow window(r, title, border_style);
    if (!window.Open()) return std::nullopt;
    draw(r);
    const BoxButton first{first_text, r.left + kBoxFirstButtonDX, r.top + kBoxButtonDY};
    const BoxButton second{second_text, r.left + kBoxSecondButtonDX, r.top + kBoxButtonDY};
    PlaceButtons(first, second);
    const BoxEnd end = RunButtons(first, second);
    if (end != BoxEnd::kMoved) return end;
    r = MovedRect();
  }
}

// The icon of the box: the system's own file under IconPath; the caller's as
// named, or under IconPath when there is no such file.
std::string IconPathOf(const std::string& name, bool callers) {
  if (name.empty()) return name;
  if (callers && !platform::host::HostFindCaseBlind(name).empty()) return name;
  return screen::Screen().toolkit_paths.IconPath + name;
}

// Text cut to `most` characters, and further to what fits from x to the
// client area's right edge.
std::string_view FittingText(std::string_view text, std::size_t most, int x, int client_right) {
  const int fit = std::max(0, (client_right + 1 - x) / kColumnWidth);
  return text.substr(0, std::min({text.size(), most, static_cast<std::size_t>(fit)}));
}

void DrawMessageLines(const std::vector<std::string>& lines, const std::vector<int16_t>& fonts,
                      const Rect& r, bool with_icon) {
  const kernel::WindowGeometry g = kernel::WindowGeometryOf(r.left, r.top, r.right, r.bottom, 0);
  const int column = r.left / kColumnWidth + (with_icon ? kBoxIconColumns : kBoxPlainColumns);
  const std::size_t most = with_icon ? kBoxIconLineLength : kBoxPlainLineLength;
  const screen::ColourScheme& scheme = screen::Screen().colour_scheme;
  const int32_t colour = scheme.ActDialogBoxtextcolr + 256 * scheme.ActDialogBoxcolr;
  int y = r.top + kBoxTextDY;
  int used = 0;
  for (std::size_t i = 1; i < lines.size() && used <= kBoxTextBand; ++i) {
    screen::FontSelect(i < fonts.size() ? fonts[i] : kFontPastTheArray);
    const std::string_view text =
        FittingText(lines[i], most, (column - 1) * kColumnWidth, g.client_right);
    screen::Screen().draw_state.TextTransparent = kTrue;
    screen::DrawTextAt(column, y, text, int16_t{0}, colour);
    const int height = screen::Screen().screen_info.CharHeight;
    y += height;
    used += height;
  }
  screen::FontSelect(kBoxFont);
}

int16_t NormalKind(int16_t kind) {
  const int16_t magnitude = static_cast<int16_t>(kind < 0 ? -kind : kind);
  return magnitude >= 1 && magnitude <= 6 ? magnitude : int16_t{1};
}

}  // namespace

int16_t MessageBox(std::vector<std::string>& lines, std::vector<int16_t>& fonts, std::string& title,
                   int16_t& kind) {
  DialogColours colours;
  FontKept font;
  ButtonBlockKept button_block;
  screen::FontSelect(kBoxFont);

  const bool own_icon = kind < 0 && kind >= -6;
  const MessageBoxKind& look = kMessageBoxKinds[NormalKind(kind)];
  title = Trimmed(title);
  if (title.empty()) title = kMessageBoxTitle;
  const std::string icon_name = own_icon ? (lines.empty() ? std::string() : Trimmed(lines[0]))
                                         : std::string(look.icon != nullptr ? look.icon : "");
  const std::string icon_file = IconPathOf(icon_name, own_icon);

  const std::optional<BoxEnd> end =
      RunBox(Rect{kMessageBoxLeft, kMessageBoxTop, kMessageBoxRight, kMessageBoxBottom}, title, 0,
             look.first, look.second, [&](const Rect& r) {
               bool with_icon = false;
               if (!icon_file.empty()) {
                 with_icon = screen::IconShow(icon_file, r.left + kBoxIconDX, r.top + kBoxIconDY,
                                              int16_t{kPutPset}) == 0;
               }
               DrawMessageLines(lines, fonts, r, with_icon);
             });
  const int16_t result = !end                      ? kBoxSecond
                         : *end == BoxEnd::kFirst  ? kBoxFirst
                         : *end == BoxEnd::kSecond ? kBoxSecond
                                                   : kBoxClosed;
  lines.assign(1, std::string());
  fonts.assign(1, 0);
  kind = 1;
  return result;
}

int16_t ErrorBox(int16_t& code, std::string& message, std::string& position) {
  (void)kernel::PointerStart();
  FontKept font;
  ButtonBlockKept button_block;
  screen::FontSelect(kBoxFont);

  if (Trimmed(message).empty()) message = std::string(StandardErrorText(code));
  message.resize(kErrorBoxFieldLength, ' ');
  position.resize(kErrorBoxFieldLength, ' ');
  const bool with_position = !Trimmed(position).empty();

  kernel::KeyFlush();
  Kernel().hot_area_block.MouseButtons = 0;
  // Red is the adapter's own red while the box is shown; the caller's colours
  // come back with the caller's palette. (This port has no graphics viewport
  // to reset: drawing is always in plain screen pixels.)
  PaletteKept palette;
  platform::CurrentDisplay().Graphics().ResetPalette();
  screen::FontSelect(kBoxFont);

  const std::string lines[3] = {"Message: " + message, "Code:    " + std::to_string(code),
                                "Postion: " + position};
  const std::optional<BoxEnd> end = RunBox(
      Rect{kErrorBoxLeft, kErrorBoxTop, kErrorBoxRight, kErrorBoxBottom}, kErrorBoxTitle, -1, "OK",
      nullptr, [&](const Rect& r) {
        const int char_width = screen::Screen().screen_info.CharWidth;
        const int column =
            static_cast<int>(std::nearbyint((r.left + 14) / static_cast<double>(char_width) + 1));
        const int32_t back = screen::Screen().colour_scheme.ActDialogBoxcolr;
        const int32_t colour = (back == kRed ? kBlack : kRed) + 256 * back;
        for (int i = 0; i < (with_position ? 3 : 2); ++i)
          screen::DrawTextAt(column, r.top + 30 + 20 * i, lines[i], int16_t{0}, colour);
      });
  const int16_t result = end == BoxEnd::kClosed ? kBoxClosed : kErrorBoxDone;
  kernel::KeyFlush();
  return result;
}

void InstallControlsHooks() {
  kernel::SetOverflowBoxHook([](const kernel::OverflowBoxText& text) {
    std::vector<std::string> lines{std::string()};
    std::vector<int16_t> fonts{0};
    for (const std::string& line : text.Lines) {
      lines.push_back(line);
      fonts.push_back(1);
    }
    std::string title = text.Title;
    int16_t kind = 0;
    (void)MessageBox(lines, fonts, title, kind);
  });
  kernel::SetMessageBoxHook([](kernel::MessageBoxRequest& request) {
    return MessageBox(request.Lines, request.Fonts, request.Title, request.Kind);
  });
}

}  // namespace cardora::ui::controls

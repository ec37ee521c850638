/*
 * Switches the display between text and graphics modes, starts the mouse, settings, font and
 * desktop, and ends the program with last words when it cannot go on. The steps share state: the
 * kernel's holds the adapter class, bit masks and message box hook, the screen's the mode and its
 * height. VideoCheck has to set a graphics mode before ToolkitInit draws the desktop. Two paths do
 * not return to the caller, an adapter that cannot show the mode and FatalError with an error
 * pending; both finish in ToolkitEnd.
 */
#include "ui/kernel/toolkit_start.h"

#include <string_view>

#include "platform/display.h"
#include "ui/kernel/configuration.h"
#include "ui/kernel/error_trap.h"
#include "ui/kernel/program_end.h"
#include "ui/screen/fonts.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/pointer_shape.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel {

namespace {

constexpr int16_t kMaxY640x350 = 349;
constexpr int16_t kMaxY640x480 = 479;

// The adapter's class, asked once.
int32_t AdapterClassOnce() {
  KernelState& kernel = Kernel();
  // A negative class means not asked yet. A display that changes its adapter later is noticed only
  // once KernelReset has made the field negative again.
  if (kernel.AdapterClass < 0) kernel.AdapterClass = platform::CurrentDisplay().AdapterClass();
  return kernel.AdapterClass;
}

bool AdapterShows(int16_t mode, int32_t adapter) {
  // The lowest value itself is excluded: class 8 passes 3 but not 15, so it shows 640x350 and not
  // 640x480, while 32 shows both.
  const int32_t lowest = mode == kVideo640x350 ? 3 : 15;
  return (adapter > lowest && adapter < 34) || adapter >= 512;
}

// The last words on the text screen (in a graphics mode the display also
// writes them to standard output at once; from the text mode they reach it
// with the text screen's rows at the end).
void PrintLastWords(std::string_view text) {
  platform::Display& display = platform::CurrentDisplay();
  display.Text().Print(text);
  display.Text().Print("\r\n");
}

// A number as the program's own text output writes it: a leading blank for
// zero and positive values, the minus sign otherwise.
std::string WithLeadingBlank(int number) {
  return number < 0 ? std::to_string(number) : " " + std::to_string(number);
}

void TextMode() {
  platform::Display& display = platform::CurrentDisplay();
  display.SetMode(platform::kModeText);
  screen::Screen().screen_info.ScreenMode = screen::kScreenModeText;
}

}  // namespace

int16_t VideoCheck(int16_t mode, int16_t clear) {
  if (mode != kVideoText && mode != kVideo640x350 && mode != kVideo640x480) return kVideoNoSuchMode;
  screen::ScreenInfo& info = screen::Screen().screen_info;
  info.ScreenMode = screen::kScreenModeText;
  const int32_t adapter = AdapterClassOnce();
  platform::Display& display = platform::CurrentDisplay();
  if (mode == kVideoText) {
    display.SetMode(platform::kModeText);
  } else {
    const int platform_mode = mode == kVideo640x350 ? platform::kModeEga : platform::kModeVga;
    // The class is tested first, so SetMode is not tried on an adapter ruled out by it. A refusal
    // by SetMode ends the program in the same way, and ScreenMode still says text then.
    if (!AdapterShows(mode, adapter) || !display.SetMode(platform_mode)) {
      PrintLastWords(mode == kVideo640x350 ? kEgaRequired : kVgaRequired);
      ToolkitEnd();
    }
    info.ScreenMaxY = mode == kVideo640x350 ? kMaxY640x350 : kMaxY640x480;
  }
  info.ScreenMode = mode;
  if (clear == kTrue) {
    if (mode == kVideoText) {
      display.Text().Clear();
    } else {
      display.Graphics().Clear(0);
    }
  }
  std::array<uint8_t, 8>& masks = Kernel().BitMasks;
  for (std::size_t bit = 0; bit < masks.size(); ++bit)
    masks[bit] = static_cast<uint8_t>(1u << bit);
  return kVideoDone;
}

int16_t PointerStart() {
  platform::MouseDriver& mouse = platform::CurrentDisplay().Mouse();
  const int buttons = mouse.Reset();
  screen::PointerArrow();
  mouse.Show();
  return static_cast<int16_t>(buttons);
}

int16_t ToolkitInit() {
  (void)PointerStart();
  // The settings come before the rest because HomeDir, the desktop colour and its file are read
  // from the state they fill. On failure the pointer is already shown.
  if (IniRead(LocateSettingsFile()) == kIniCannotOpen) return kToolkitNoSettings;
  screen::ScreenState& screen = screen::Screen();
  (void)screen::FontFileLoad(screen.toolkit_paths.HomeDir);
  if (screen.colour_scheme.DeskTopcolr != -1)
    (void)screen::DeskTopShow(screen.colour_scheme.DeskTopFile);
  return kToolkitReady;
}

int16_t FatalError() {
  const int16_t buttons = PointerStart();
  // Looked at after the mouse is reset, so both outcomes start from a known pointer.
  const int16_t number = PendingError();
  if (number == 0) return buttons;

  platform::Display& display = platform::CurrentDisplay();
  const std::string number_line = kFatalNumberPrefix + WithLeadingBlank(number);
  MessageBoxHook box = Kernel().message_box;
  if (box && !display.Graphics().IsTextMode()) {
    // The program may have left its own palette and font behind; both are put back first so that
    // the box is readable.
    display.Graphics().ResetPalette();
    screen::FontSelect(0);
    MessageBoxRequest request;
    request.Title = kFatalTitle;
    // The first line is empty and Fonts has one entry for each of the three lines.
    request.Lines = {std::string(), kFatalLine, number_line};
    request.Fonts = {0, 0, 0};
    request.Kind = kFatalBoxKind;
    (void)box(request);
    display.Mouse().Hide();
    TextMode();
    // The box has already shown the message, so the text screen is left empty. The other branch
    // must not clear, as its words reach standard output from there.
    display.Text().Clear();
  } else {
    // No box to show: the words stay on the text screen.
    display.Mouse().Hide();
    if (!display.Graphics().IsTextMode()) TextMode();
    PrintLastWords(kFatalTitle);
    PrintLastWords(kFatalLine);
    PrintLastWords(number_line);
  }
  ToolkitEnd();
}

std::string ToolkitVersion() {
  return kToolkitVersion;
}

void SetMessageBoxHook(MessageBoxHook hook) {
  Kernel().message_box = std::move(hook);
}

}  // namespace cardora::ui::kernel

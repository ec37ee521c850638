/*
 * Runs the toolkit demo from start to shutdown: it installs the hooks of the controls, sets the
 * video mode, starts the toolkit and runs the main window. That window holds a single control, the
 * menu bar, and a choice from it runs the chosen window inside the bar's own handler. The main
 * window therefore goes on only when the inner one has ended, and a quit in the inner one is
 * passed outwards.
 */
#include "tools/demo/demo.h"

#include <cstdio>
#include <string>

#include "platform/display.h"
#include "tools/demo/demo_window.h"
#include "tools/demo/demo_windows.h"
#include "ui/controls/menu_bar.h"
#include "ui/controls/message_box.h"
#include "ui/kernel/configuration.h"
#include "ui/kernel/error_trap.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/toolkit_start.h"

namespace cardora::tools::demo {
namespace {

namespace kernel = ui::kernel;
namespace controls = ui::controls;

// The whole screen, the menu bar across the top of its client area.
class MainWindow : public DemoWindow {
 public:
  MainWindow() : DemoWindow("Cardora toolkit demo", 640, 480), menus_(MakeDemoMenus()) {
    PlaceAt(0, 0);
  }

 protected:
  void Configure(kernel::WinParams& window) override { window.TitleStyle = -1; }
  // Esc leaves a menu here, as the text in the window says, so it must not close the main window
  // as well.
  bool ClosesOnEsc() const override { return false; }
  void DrawContents() override {
    Lines(24, 48,
          {"Each entry of the menus opens a window with a control of the",
           "toolkit. The menus open with a click, with Enter or Down, or",
           "with the letter underlined in a title; Left and Right move",
           "along the bar, Up and Down through a menu, Esc leaves it."});
    Lines(24, 128,
          {"In a window Tab and Shift+Tab move the focus, Esc or the close",
           "box closes it, and a window moves by its title bar."});
    Label(24, 176, "Alt+X ends the demo.");
  }
  void Build() override {
    // A reference to the parameters the controls share, not a copy: the assignments below have to
    // reach the toolkit itself.
    controls::MenuParams& bar = controls::Controls().menu_params;
    bar.BarLeft = static_cast<int16_t>(X(0));
    bar.BarTop = static_cast<int16_t>(Y(0));
    // The right edge is the last column of the client area, not one past it: a width of 640 passes
    // 639.
    bar.BarRight = static_cast<int16_t>(X(ClientWidth() - 1));
    bar.BarBottom = -1;
    Control menu;
    menu.place = [this] {
      (void)controls::MenuBarShow(menus_.items, menus_.disabled, menus_.hotkeys);
    };
    menu.run = [this] {
      int16_t chosen_menu = 0, entry = 0, key = 0;
      // Kept while the chosen window runs, and returned only after that window has ended.
      const int16_t result =
          controls::MenuRun(menus_.items, menus_.disabled, menus_.hotkeys, chosen_menu, entry, key);
      const DemoChoice choice = ChoiceOf(chosen_menu, entry);
      if (choice == DemoChoice::kExit) Close();
      if (choice == DemoChoice::kErrorBox) ShowErrorBox();
      // A choice without a window gives null and skips Run. The window lives until the end of this
      // statement, and its kQuit ends the main window too, so that a quit does not stop at the
      // inner window.
      if (auto window = MakeWindow(choice); window && window->Run() == WindowEnd::kQuit) Quit();
      return result;
    };
    Add(menu);
  }

 private:
  // Both handlers of the menu bar reach these through the window's this pointer, so the window
  // must stay in place as long as they can be called.
  DemoMenus menus_;
};

}  // namespace

int RunDemo() {
  controls::InstallControlsHooks();
  (void)kernel::VideoCheck(kernel::kVideo640x480, kernel::kTrue);
  if (kernel::ToolkitInit() == kernel::kToolkitNoSettings) {
    (void)kernel::VideoCheck(kernel::kVideoText, kernel::kTrue);
    // Printed only after the switch back to text mode; the display is shut down on this path too,
    // before the early return.
    std::fprintf(stderr, "cardora-demo: the settings file %s cannot be read\n",
                 kernel::LocateSettingsFile().c_str());
    platform::CurrentDisplay().Shutdown();
    return 1;
  }

  MainWindow main;
  try {
    (void)main.Run();
  } catch (...) {
    // What the controls raise ends the demo on the fatal error screen.
    (void)kernel::TrapError();
    (void)kernel::FatalError();
  }

  // The display is shut down last, since hiding the pointer and the return to text mode come
  // before it.
  platform::CurrentDisplay().Mouse().Hide();
  (void)kernel::VideoCheck(kernel::kVideoText, kernel::kTrue);
  platform::CurrentDisplay().Shutdown();
  return 0;
}

}  // namespace cardora::tools::demo

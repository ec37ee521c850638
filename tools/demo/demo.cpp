#include "tools/demo/demo.h"

#include <cstdio>
#include <string>

#include "platform/display.h"
#include "tools/demo/demo_window.h"
#include "tools/demo/demo_windows.h"
#include "ui/controls/menu_bar.h"
#include "ui/kernel/configuration.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/fonts.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/pointer_shape.h"
#include "ui/screen/screen_state.h"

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
    controls::MenuParams& bar = controls::Controls().menu_params;
    bar.BarLeft = static_cast<int16_t>(X(0));
    bar.BarTop = static_cast<int16_t>(Y(0));
    bar.BarRight = static_cast<int16_t>(X(ClientWidth() - 1));
    bar.BarBottom = -1;
    Control menu;
    menu.place = [this] {
      (void)controls::MenuBarShow(menus_.items, menus_.disabled, menus_.hotkeys);
    };
    menu.run = [this] {
      int16_t chosen_menu = 0, entry = 0, key = 0;
      const int16_t result =
          controls::MenuRun(menus_.items, menus_.disabled, menus_.hotkeys, chosen_menu, entry, key);
      const DemoChoice choice = ChoiceOf(chosen_menu, entry);
      if (choice == DemoChoice::kExit) Close();
      if (auto window = MakeWindow(choice); window && window->Run() == WindowEnd::kQuit) Quit();
      return result;
    };
    Add(menu);
  }

 private:
  DemoMenus menus_;
};

}  // namespace

int RunDemo() {
  platform::Display& display = platform::CurrentDisplay();
  if (!display.SetMode(platform::kModeVga)) {
    std::fprintf(stderr, "cardora-demo: the display cannot show 640x480 in 16 colours\n");
    return 1;
  }
  ui::screen::ScreenReset();
  ui::screen::Screen().screen_info.ScreenMode = ui::screen::kScreenMode640x480;
  kernel::KernelReset();
  controls::ControlsReset();
  const std::string settings = kernel::LocateSettingsFile();
  if (kernel::IniRead(settings) == kernel::kIniCannotOpen) {
    display.SetMode(platform::kModeText);
    std::fprintf(stderr, "cardora-demo: the settings file %s cannot be read\n", settings.c_str());
    return 1;
  }
  (void)ui::screen::FontFileLoad(ui::screen::Screen().toolkit_paths.HomeDir);
  display.Mouse().Reset();
  ui::screen::PointerArrow();
  display.Mouse().Show();
  if (ui::screen::Screen().colour_scheme.DeskTopcolr != -1)
    (void)ui::screen::DeskTopShow(ui::screen::Screen().colour_scheme.DeskTopFile);

  MainWindow main;
  (void)main.Run();

  display.Mouse().Hide();
  display.SetMode(platform::kModeText);
  display.Shutdown();
  return 0;
}

}  // namespace cardora::tools::demo

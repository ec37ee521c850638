// The demo's windows, one for each control of the toolkit that has one, and
// the menu bar that opens them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/demo/demo_window.h"
#include "ui/controls/menu_bar.h"

namespace cardora::tools::demo {

// The windows the menus open.
enum class DemoChoice {
  kNone,
  kAbout,
  kExit,
  kButtons,
  kEntryFields,
  kTextBox,
  kComboBox,
  kCheckBoxes,
  kProgressBar,
  kScrollBars,
  kMessageBoxes,
  kErrorBox,
  kFileLists,
  kTooManyWindows,
};

// The menus of the demo's menu bar: Demo (About the demo, a disabled Help,
// Exit), Controls and Windows.
struct DemoMenus {
  ui::controls::MenuItems items;
  ui::controls::MenuFlags disabled;
  ui::controls::MenuFlags hotkeys;
};
DemoMenus MakeDemoMenus();

// What the entry (menu, entry) of the menus opens.
DemoChoice ChoiceOf(int menu, int entry);

// The window of a choice; null for kNone, kExit and kErrorBox.
std::unique_ptr<DemoWindow> MakeWindow(DemoChoice choice);

// The error box of the Windows menu: the standard text of error 53, with the
// place it names.
void ShowErrorBox();

// The number as the program writes it: a leading blank for zero and
// positive numbers, a minus sign otherwise.
std::string NumberText(long value);

}  // namespace cardora::tools::demo

#include "tools/demo/demo_windows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "ui/controls/controls_drawing.h"
#include "ui/controls/controls_state.h"
#include "ui/controls/entry_field.h"
#include "ui/controls/file_lists.h"
#include "ui/controls/message_box.h"
#include "ui/controls/scroll_bars.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/windows.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/shapes_3d.h"
#include "ui/screen/text_drawing.h"

namespace cardora::tools::demo {
namespace {

namespace kernel = ui::kernel;
namespace controls = ui::controls;
using kernel::Kernel;
using kernel::kTrue;

// --- Demo / About ------------------------------------------------------------

class AboutWindow : public DemoWindow {
 public:
  AboutWindow() : DemoWindow("About the demo", 440, 200) {}

 protected:
  void DrawContents() override {
    Lines(16, 12,
          {"The window toolkit of Cardora: windows, hot areas",
           "and focus, buttons, menus, scroll bars, file lists",
           "and the other controls, on a 640x480 screen of",
           "16 colours. Keyboard and mouse work everywhere."});
    Label(16, 92, "Alt+X ends the demo from any window.");
  }
  void Build() override { Add(CloseButton()); }
};

// --- Controls / Buttons -------------------------------------------------------

class ButtonsWindow : public DemoWindow {
 public:
  ButtonsWindow() : DemoWindow("Buttons", 440, 230) {}

 protected:
  void DrawContents() override {
    Lines(16, 8,
          {"Plain, icon and latching buttons. Tab moves the",
           "focus; Space, Enter or a click presses."});
    Status(status_);
  }
  void Build() override {
    Add(PushButton(16, 56, "OK", nullptr, [this] { Status("OK was pressed"); }));
    Add(PushButton(64, 56, "Cancel", nullptr, [this] { Status("Cancel was pressed"); }));
    Add(PushButton(
        144, 49, "Info",
        [](kernel::ButtonParams& button) {
          button.Icon = kTrue;
          button.IconFile = "QXINFO.ICN";
          button.IconDX = 6;
          button.IconDY = 4;
          button.Width = 96;
          button.Height = 40;
        },
        [this] { Status("The icon button was pressed"); }));
    Add(PushButton(
        16, 112, "Bold", [this](kernel::ButtonParams& button) { button.Latch = bold_; },
        [this] {
          bold_ = Kernel().button_params.Latch;
          Status(bold_ == kTrue ? "Bold is on" : "Bold is off");
        }));
    Add(PushButton(
        80, 112, "Disabled", [](kernel::ButtonParams& button) { button.Enabled = 0; }, nullptr));
    Add(CloseButton());
  }

 private:
  void Status(const std::string& text) {
    status_ = text;
    Label(16, 160, status_, 32);
  }

  int16_t bold_ = -2;  // a latching button's state: -1 on, -2 off
  std::string status_ = "Nothing pressed yet";
};

// --- Controls / Scroll bars ---------------------------------------------------

class ScrollBarsWindow : public DemoWindow {
 public:
  ScrollBarsWindow() : DemoWindow("Scroll bars", 440, 300) {}

 protected:
  void DrawContents() override {
    Lines(16, 8,
          {"Arrows, the track, the arrow keys, Page Up,",
           "Page Down, Home and End move the values."});
    ShowValues();
  }
  void Build() override {
    Add(Bar(false, horizontal_));
    Add(Bar(true, vertical_));
    Add(CloseButton());
  }

 private:
  // The block is shared by both bars: every call fills it with the bar's own
  // settings and takes its value back.
  Control Bar(bool vertical, float& value) {
    auto fill = [this, vertical, &value] {
      controls::ScrollParams& bar = controls::Controls().scroll_params;
      bar.Left = static_cast<int16_t>(X(16));
      bar.Top = static_cast<int16_t>(Y(vertical ? 100 : 56));
      bar.Width = 300;
      bar.Height = 150;
      bar.Min = 0;
      bar.Max = vertical ? 1000 : 100;
      bar.PageSize = vertical ? 100 : 10;
      bar.SmallStep = vertical ? 10 : 1;
      bar.LargeStep = vertical ? 100 : 10;
      bar.Value = value;
    };
    auto call = [vertical] { return vertical ? controls::VScrollBar() : controls::HScrollBar(); };
    Control control;
    control.place = [fill, call] {
      controls::ScrollParams& bar = controls::Controls().scroll_params;
      fill();
      bar.DrawBar = kTrue;
      (void)call();
      fill();
      bar.RegisterArea = kTrue;
      (void)call();
    };
    control.run = [this, fill, call, &value] {
      fill();
      const int16_t result = call();
      value = controls::Controls().scroll_params.Value;
      if (result == kernel::kExitPressed) ShowValues();
      return result;
    };
    return control;
  }

  void ShowValues() {
    Label(328, 58, "Value:" + NumberText(std::lround(horizontal_)), 12);
    Label(48, 168, "Value:" + NumberText(std::lround(vertical_)), 12);
  }

  float horizontal_ = 50;
  float vertical_ = 0;
};

// --- Controls / Entry fields ---------------------------------------------------

class EntryFieldsWindow : public DemoWindow {
 public:
  EntryFieldsWindow() : DemoWindow("Entry fields", 560, 400) {}

 protected:
  // A raised grey panel, on which the white fields stand out.
  void Configure(kernel::WinParams& window) override { window.Kind = -1; }
  void DrawContents() override {
    Lines(16, 8, {"Each case mode and each mask; Enter or Tab goes on."});
    for (std::size_t i = 0; i < kFields.size(); ++i)
      Label(16, Row(i), kFields[i].label);
  }
  void Build() override {
    for (std::size_t i = 0; i < kFields.size(); ++i)
      Add(Field(i));
    Add(CloseButton());
  }

 private:
  struct FieldKind {
    const char* label;
    int16_t case_mode;
    int16_t mask;
    int16_t numeric;
    int16_t length;
    const char* text;
  };
  static constexpr std::array<FieldKind, 9> kFields = {{
      {"As typed", controls::kCaseAsTyped, 0, 0, 30, "Jo Smith"},
      {"Upper case", controls::kCaseUpper, 0, 0, 30, "upper case only"},
      {"Lower case", controls::kCaseLower, 0, 0, 30, "LOWER CASE ONLY"},
      {"Numbers only", controls::kCaseAsTyped, 0, kTrue, 12, "1,250.75"},
      {"Identity number", controls::kCaseAsTyped, 1, 0, 0, ""},
      {"Postal code", controls::kCaseAsTyped, 2, 0, 0, ""},
      {"Telephone", controls::kCaseAsTyped, 3, 0, 0, ""},
      {"With area code", controls::kCaseAsTyped, 4, 0, 0, ""},
      {"Date (MM-DD-YY)", controls::kCaseAsTyped, 5, 0, 0, ""},
  }};
  static constexpr int kDateField = 8;

  static int Row(std::size_t i) { return 40 + static_cast<int>(i) * 30; }

  // Where a field's editing stood, kept between its runs (the block is
  // shared by every field and reset after each call).
  struct FieldState {
    std::string text;
    int16_t cursor = 0;
    int16_t first = 1;
  };

  Control Field(std::size_t i) {
    states_[i].text = kFields[i].text;
    auto fill = [this, i] {
      const FieldKind& kind = kFields[i];
      controls::EntryParams& field = controls::Controls().entry_params;
      field.TextColumn = static_cast<int16_t>((X(200) + 7) / 8 + 1);
      field.TextTop = static_cast<int16_t>(Y(Row(i)));
      // A masked field's text is as long as its mask.
      const int16_t length =
          kind.mask > 0 ? static_cast<int16_t>(controls::kMasks[kind.mask].size()) : kind.length;
      field.MaxLength = length;
      field.ViewWidth = std::min<int16_t>(length, 30);
      field.CaseMode = kind.case_mode;
      field.MaskKind = kind.mask;
      field.NumericOnly = kind.numeric;
      field.InsertMode = kind.mask == 0 ? kTrue : 0;
      field.Bevel = controls::kBevelSunken;
      field.Colour = 0;
      field.CursorCell = states_[i].cursor;
      field.FirstShown = states_[i].first;
    };
    Control control;
    control.place = [this, fill, i] {
      controls::EntryParams& field = controls::Controls().entry_params;
      for (int16_t* step : {&field.DrawFrame, &field.DrawText, &field.RegisterArea}) {
        fill();
        *step = kTrue;
        (void)controls::EntryField(states_[i].text);
      }
    };
    control.run = [this, fill, i] {
      fill();
      const int16_t result = controls::EntryField(states_[i].text);
      const controls::EntryParams& field = controls::Controls().entry_params;
      states_[i].cursor = field.CursorCell;
      states_[i].first = field.FirstShown;
      if (static_cast<int>(i) == kDateField) {
        controls::FixDate(states_[i].text);
        fill();
        controls::Controls().entry_params.DrawText = kTrue;
        (void)controls::EntryField(states_[i].text);
      }
      if (result == kernel::kExitKey && Kernel().LastKey == platform::keys::kEnter)
        kernel::FocusNext();
      return result;
    };
    return control;
  }

  std::array<FieldState, kFields.size()> states_;
};

// --- Windows / Message boxes ---------------------------------------------------

class MessageBoxesWindow : public DemoWindow {
 public:
  MessageBoxesWindow() : DemoWindow("Message boxes", 480, 260) {}

 protected:
  void DrawContents() override {
    Lines(16, 8, {"Each kind of message box, and one with an icon", "of its own."});
    Status(status_);
  }
  void Build() override {
    struct Kind {
      int dx, dy;
      const char* button;
      int16_t kind;
    };
    static constexpr Kind kKinds[] = {
        {16, 56, "Information", 1}, {136, 56, "Warning", 2},    {232, 56, "Stop", 3},
        {296, 56, "Error", 4},      {16, 100, "OK, Cancel", 5}, {128, 100, "Yes, No", 6},
        {224, 100, "Own icon", -6},
    };
    for (const Kind& k : kKinds) {
      Add(PushButton(k.dx, k.dy, k.button, nullptr,
                     [this, kind = k.kind, name = std::string(k.button)] { Show(kind, name); }));
    }
    Add(CloseButton());
  }

 private:
  void Show(int16_t kind, const std::string& name) {
    std::vector<std::string> lines = {
        kind < 0 ? "arw01rt.icn" : "", "A message box of the kind " + name + ".",
        "Its buttons answer 13 and 27; Enter, Esc", "and the close box work as well."};
    std::vector<int16_t> fonts = {0, 0, 0, 0};
    std::string title = name;
    int16_t box_kind = kind;
    const int16_t answer = controls::MessageBox(lines, fonts, title, box_kind);
    Status("The box answered" + NumberText(answer));
  }
  void Status(const std::string& text) {
    status_ = text;
    Label(16, 156, status_, 32);
  }

  std::string status_ = "No box shown yet";
};

// --- Windows / File lists ---------------------------------------------------

class FileListsWindow : public DemoWindow {
 public:
  FileListsWindow() : DemoWindow("File lists", 600, 400) {}

 protected:
  void DrawContents() override {
    std::string path;
    controls::CurrentPath(path);
    if (path.size() > 52) path = "..." + path.substr(path.size() - 49);
    Label(16, 8, "Directory: " + path);
    Label(16, 32, "Files (*.*, sorted)");
    Label(304, 32, "Directories");
    List(16, files_, files_result_);
    List(304, directories_, directories_result_);
  }
  void Build() override {
    std::string pattern = controls::kAllNamesPattern;
    int16_t sort = controls::kSortAscending;
    files_result_ = controls::ListFiles(files_, pattern, sort);
    directories_result_ = controls::ListDirectories(directories_, pattern, sort);
    Add(CloseButton());
  }

 private:
  // The entries of a list in a sunken panel, as many as it holds.
  void List(int dx, const std::vector<std::string>& names, int16_t result) {
    constexpr int kRows = 16;
    constexpr int kColumns = 33;
    int32_t colour = ui::screen::Screen().colour_scheme.Controlcolr;
    ui::screen::DrawPanel3D(X(dx), Y(52), kColumns * 8 + 8, kRows * 16 + 8, -1, kTrue, colour);
    const int32_t text = (ui::screen::Screen().colour_scheme.Controltextcolr & 255) + 256 * colour;
    const int entries = static_cast<int>(names.size()) - 1;
    for (int row = 0; row < kRows && row < entries; ++row) {
      std::string line = names[static_cast<std::size_t>(row) + 1];
      if (row == kRows - 1 && entries > kRows)
        line = "... and" + NumberText(entries - kRows + 1) + " more";
      ui::screen::DrawTextXY(X(dx) + 4, Y(56) + row * 16, line.substr(0, kColumns), 0, text);
    }
    if (result == controls::kListCut) Label(dx, 332, "(the first ones only)");
  }

  std::vector<std::string> files_;
  std::vector<std::string> directories_;
  int16_t files_result_ = 0;
  int16_t directories_result_ = 0;
};

// --- Windows / Too many windows ------------------------------------------------

class TooManyWindowsWindow : public DemoWindow {
 public:
  TooManyWindowsWindow() : DemoWindow("Too many windows", 440, 200) {}

 protected:
  void DrawContents() override {
    Lines(16, 12,
          {"At most seven windows are open at a time. The",
           "button opens one window over the other until the", "toolkit refuses one and says so."});
  }
  void Build() override {
    Add(PushButton(16, 80, "Open windows", nullptr, [this] {
      if (Cascade()) Quit();
    }));
    Add(CloseButton());
  }

 private:
  // Opens windows until WinOpen refuses, waits on a button of the top one,
  // closes them all; true when the user ended the demo meanwhile.
  bool Cascade() {
    int opened = 0;
    for (int i = 0; i < kernel::kMaxWindows; ++i) {
      kernel::WinParams& window = Kernel().win_params;
      window.Left = static_cast<int16_t>(24 + 32 * i);
      window.Top = static_cast<int16_t>(24 + 28 * i);
      window.Right = static_cast<int16_t>(window.Left + 300);
      window.Bottom = static_cast<int16_t>(window.Top + 110);
      window.Title = "Window" + NumberText(i + 1);
      window.TitleStyle = -1;  // these do not move
      if (kernel::WinOpen() != kernel::kWinOpened) break;
      ++opened;
    }
    bool quit = false;
    if (opened > 0) quit = WaitOnTopWindow(opened);
    for (int i = 0; i < opened; ++i)
      (void)kernel::WinClose();
    return quit;
  }

  static bool WaitOnTopWindow(int opened) {
    const kernel::KernelState& k = Kernel();
    const kernel::WindowGeometry geometry =
        kernel::WindowGeometryOf(k.win_table[static_cast<std::size_t>(k.hot_area_block.WinCount)]);
    const int32_t background =
        k.win_table[static_cast<std::size_t>(k.hot_area_block.WinCount)].ClientColour & 255;
    const int32_t colour =
        (ui::screen::Screen().colour_scheme.ActDialogBoxtextcolr & 255) + 256 * background;
    ui::screen::DrawTextXY(geometry.client_left + 16, geometry.client_top + 12,
                           NumberText(opened) + " windows were opened.", 0, colour);
    kernel::ButtonParams& button = Kernel().button_params;
    auto fill = [&] {
      button.X = static_cast<int16_t>(geometry.client_left + 16);
      button.Y = static_cast<int16_t>(geometry.client_top + 44);
    };
    fill();
    button.DrawButton = kTrue;
    (void)kernel::Button("Close them all");
    fill();
    button.RegisterArea = kTrue;
    (void)kernel::Button("Close them all");
    (void)kernel::HotAreasCommand(kernel::kHotFindRun);
    Kernel().hot_area_block.Focus = 1;
    for (;;) {
      fill();
      const int16_t result = kernel::Button("Close them all");
      const int16_t key = result == kernel::kExitKey ? Kernel().LastKey : 0;
      if (kernel::InputClosed() || key == kAltX) return true;
      if (result == kernel::kExitPressed || key == platform::keys::kEsc ||
          Kernel().hot_area_block.Focus == -1)
        return false;
      Kernel().hot_area_block.Focus = 1;
    }
  }
};

}  // namespace

void ShowErrorBox() {
  int16_t code = 53;
  std::string message;
  std::string position = "cardora-demo, the Windows menu";
  (void)controls::ErrorBox(code, message, position);
}

std::string NumberText(long value) {
  std::string text = value >= 0 ? " " : "";
  text += std::to_string(value);
  return text;
}

DemoMenus MakeDemoMenus() {
  DemoMenus menus;
  menus.items = {
      {},
      {"Demo", "About the demo", "-", "Exit     Alt+X"},
      {"Controls", "Buttons", "Entry fields", "Text box", "Combo box", "Check boxes",
       "Progress bar", "Scroll bars"},
      {"Windows", "Message boxes", "Error box", "File lists", "Too many windows"},
  };
  // The controls still to come into the demo.
  menus.disabled = {{}, {}, {0, 0, 0, kTrue, kTrue, kTrue, kTrue, 0}, {}};
  menus.hotkeys = {{}, {1, 1, 0, 2}, {1, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 1}};
  return menus;
}

DemoChoice ChoiceOf(int menu, int entry) {
  static const std::vector<std::vector<DemoChoice>> kChoices = {
      {},
      {DemoChoice::kNone, DemoChoice::kAbout, DemoChoice::kNone, DemoChoice::kExit},
      {DemoChoice::kNone, DemoChoice::kButtons, DemoChoice::kEntryFields, DemoChoice::kTextBox,
       DemoChoice::kComboBox, DemoChoice::kCheckBoxes, DemoChoice::kProgressBar,
       DemoChoice::kScrollBars},
      {DemoChoice::kNone, DemoChoice::kMessageBoxes, DemoChoice::kErrorBox, DemoChoice::kFileLists,
       DemoChoice::kTooManyWindows},
  };
  if (menu < 1 || static_cast<std::size_t>(menu) >= kChoices.size()) return DemoChoice::kNone;
  const auto& row = kChoices[static_cast<std::size_t>(menu)];
  if (entry < 1 || static_cast<std::size_t>(entry) >= row.size()) return DemoChoice::kNone;
  return row[static_cast<std::size_t>(entry)];
}

std::unique_ptr<DemoWindow> MakeWindow(DemoChoice choice) {
  switch (choice) {
    case DemoChoice::kAbout:
      return std::make_unique<AboutWindow>();
    case DemoChoice::kButtons:
      return std::make_unique<ButtonsWindow>();
    case DemoChoice::kEntryFields:
      return std::make_unique<EntryFieldsWindow>();
    case DemoChoice::kScrollBars:
      return std::make_unique<ScrollBarsWindow>();
    case DemoChoice::kMessageBoxes:
      return std::make_unique<MessageBoxesWindow>();
    case DemoChoice::kFileLists:
      return std::make_unique<FileListsWindow>();
    case DemoChoice::kTooManyWindows:
      return std::make_unique<TooManyWindowsWindow>();
    default:
      return nullptr;
  }
}

}  // namespace cardora::tools::demo

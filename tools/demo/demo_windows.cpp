/*
 * Defines the windows behind the demo's menu entries and the tables that lead to them. ChoiceOf
 * turns a menu and entry number into a DemoChoice, MakeWindow turns that into a window, and the
 * base class runs it. A window lists its controls in Build, which runs once, and draws its texts
 * in DrawContents, which runs again after every move, so whatever must survive a redraw is kept in
 * members. The toolkit's parameter blocks are shared, so closures fill them before a call and copy
 * results out before the next one.
 */
#include "tools/demo/demo_windows.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/host/ascii_text.h"
#include "platform/keyboard.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/controls_drawing.h"
#include "ui/controls/controls_state.h"
#include "ui/controls/entry_field.h"
#include "ui/controls/file_lists.h"
#include "ui/controls/message_box.h"
#include "ui/controls/scroll_bars.h"
#include "ui/kernel/buttons.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/small_controls.h"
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
  // A window needs at least one control: with an empty list Run skips its loop and closes the
  // window at once.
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
    // Drawn from the member, so the last message is still there after the window has been moved.
    Status(status_);
  }
  void Build() override {
    Add(PushButton(16, 56, "OK", nullptr, [this] { Status("OK was pressed"); }));
    Add(PushButton(64, 56, "Cancel", nullptr, [this] { Status("Cancel was pressed"); }));
    // Placed 7 pixels higher than its neighbours so that the centres line up: 49 + 40 / 2 = 69,
    // and a text button 26 pixels high has its centre at 56 + 13 = 69.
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
    // The setup runs after PushButton has cleared Latch, so the kept state reaches the block on
    // drawing, registering and running alike.
    Add(PushButton(
        16, 112, "Bold", [this](kernel::ButtonParams& button) { button.Latch = bold_; },
        [this] {
          // The toolkit leaves the new state in the block. It has to be copied now, as the next
          // button to be filled sets Latch again.
          bold_ = Kernel().button_params.Latch;
          Status(bold_ == kTrue ? "Bold is on" : "Bold is off");
        }));
    // A null handler is allowed, since PushButton tests `pressed` before calling it. Enabled is
    // cleared in the setup so that it holds for each of the calls.
    Add(PushButton(
        80, 112, "Disabled", [](kernel::ButtonParams& button) { button.Enabled = 0; }, nullptr));
    Add(CloseButton());
  }

 private:
  // The band of 32 characters is wider than the longest message (27, for the icon button), so a
  // shorter message leaves nothing of a longer one behind.
  void Status(const std::string& text) {
    status_ = text;
    Label(16, 160, status_, 32);
  }

  int16_t bold_ = -2;  // a latching button's state: -1 on, -2 off
  std::string status_ = "Nothing pressed yet";
};

// --- Controls / Text box ---------------------------------------------------------

// The record file the text box pages through: an 18-byte header (the record
// length at bytes 9-10, the record count at bytes 15-18, little-endian),
// then the records one after the other. Made in a private directory under
// /tmp (so that its name fits the box's 77-character FileName) and taken
// away with the window.
class RecordFile {
 public:
  static constexpr int kRecords = 500;
  static constexpr int kLength = 44;

  // Failure is told by an empty path_, not by an exception. directory_ is set on its own as soon
  // as the directory exists, so the destructor removes it even when the writing failed.
  RecordFile() {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char directory[] = "/tmp/cardora-demo-XXXXXX";
    if (mkdtemp(directory) == nullptr) return;
    directory_ = directory;
    path_ = directory_ + "/records.dat";
    std::ofstream out(path_, std::ios::binary);
    unsigned char header[18] = {};
    // Byte numbers in the description above count from 1, so byte 9 is header[8]. The length 44 is
    // stored as 44, 0 and the count 500 as 244, 1 (244 + 256), with the last two bytes left zero.
    header[8] = kLength & 255;
    header[9] = kLength >> 8;
    header[14] = kRecords & 255;
    header[15] = (kRecords >> 8) & 255;
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    static constexpr const char* kWords[] = {"apple", "birch", "cedar", "daisy", "elder",
                                             "fern",  "gorse", "hazel", "iris",  "juniper"};
    for (int n = 1; n <= kRecords; ++n) {
      std::string record = NumberText(n);
      // NumberText puts a blank before the digits, so 7 comes as two characters and gets three
      // more blanks. The count must not go below zero, which holds up to record 9999.
      record.insert(0, 5 - record.size(), ' ');
      // The three words follow the digits of the number from the last to the first: record 123
      // reads "daisy, cedar and birch".
      record += std::string("  ") + kWords[n % 10] + ", " + kWords[(n / 10) % 10] + " and " +
                kWords[(n / 100) % 10];
      // The text takes at most 35 characters (5 + 2 + 7 + 2 + 7 + 5 + 7), so this pads and does
      // not cut. Every record must have exactly the length the header gives, or those after it
      // would be read at the wrong place.
      record.resize(kLength, ' ');
      out << record;
    }
    // An empty path makes the window show its message and leave the text box out.
    if (!out) path_.clear();
  }
  ~RecordFile() {
    if (directory_.empty()) return;
    // With an error_code, remove_all reports a failure to delete here instead of throwing a
    // filesystem error out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Empty when the file could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

class TextBoxWindow : public DemoWindow {
 public:
  TextBoxWindow() : DemoWindow("Text box", 520, 400) {}

 protected:
  void DrawContents() override {
    if (records_.Path().empty()) {
      Lines(16, 8, {"The record file could not be made in /tmp."});
      return;
    }
    Lines(16, 8,
          {"A text box in file mode over a file of 500 records",
           "the demo wrote: 40 are loaded at a time as you move."});
  }
  void Build() override {
    // Without the file the Close button is the only control, so it becomes Focus 1 and the window
    // still works.
    if (!records_.Path().empty()) {
      Add(TextBoxControl(lines_, "  Nr.  Text", [this](controls::TextBoxParams& box) {
        // X and Y are called inside the closure, at each call of the box, because a move changes
        // the client origin after Build has run.
        box.Left = static_cast<int16_t>(X(24));
        box.Top = static_cast<int16_t>(Y(80));
        box.ViewWidth = RecordFile::kLength;
        box.ViewLines = 14;
        box.LineLength = RecordFile::kLength;
        box.LineCount = RecordFile::kRecords;
        box.Header = kTrue;
        box.Bevel = -1;
        box.FileMode = kTrue;
        box.FileName = records_.Path();
        // The path is 36 characters long, so 41 blanks bring it to the 77 of the field; a path
        // longer than that would be cut by the same call.
        box.FileName.resize(77, ' ');
        box.FileBlock = 40;
        // The two marks lie five lines in from the ends of the 40-line block: 5, and 40 - 5 = 35.
        box.FileLowMark = 5;
        box.FileHighMark = 35;
        // Nothing is loaded before the first call, so it starts at record 1. Later calls hand back
        // the start of the stretch lines_ holds, so a redraw does not jump to the top of the file.
        box.FileFirst = lines_.Items.empty() ? 1 : lines_.First;
      }));
    }
    Add(CloseButton());
  }

 private:
  // Written while the window object is constructed, so the path is settled before Build and
  // DrawContents ask for it, and deleted together with the window.
  RecordFile records_;
  controls::TextLines lines_;
};

// --- Controls / Combo box ---------------------------------------------------------

class ComboBoxWindow : public DemoWindow {
 public:
  ComboBoxWindow() : DemoWindow("Combo box", 480, 300) {}

 protected:
  void Configure(kernel::WinParams& window) override { window.Kind = -1; }
  void DrawContents() override {
    Lines(16, 8,
          {"Down or the button opens the list; Enter or a",
           "double click takes a choice, Esc leaves it."});
    Label(16, 64, "Fruit (typed or chosen)");
    Label(16, 128, "Colour (chosen only)");
  }
  void Build() override {
    // Set here and not in DrawContents, since Build runs once: a move redraws what the user has
    // chosen instead of these starting values.
    fruit_ = "Cherry";
    colour_ = "Blue";
    Combo(fruit_, fruits_, 84, false);
    Combo(colour_, colours_, 148, true);
    Add(CloseButton());
  }

 private:
  // The field and its button: two controls, the button's area right after
  // the field's.
  void Combo(std::string& text, std::vector<std::string>& choices, int dy, bool list_only) {
    // Both controls copy this closure, so the field and its button describe the same place and
    // modes. `text` and `choices` are held by reference and must be members of the window, not
    // locals.
    auto setup = [this, dy, list_only](controls::EntryParams& field) {
      // Turns a pixel position into a text column counted from 1, rounded up to the next multiple
      // of 8: X(16) = 100 gives 107 / 8 + 1 = 14, the column that begins at pixel 104.
      field.TextColumn = static_cast<int16_t>((X(16) + 7) / 8 + 1);
      field.TextTop = static_cast<int16_t>(Y(dy));
      field.MaxLength = 16;
      field.ViewWidth = 16;
      // Exactly one of ComboEdit and ComboList is set: the fruit can be typed, the colour can just
      // be picked.
      field.ComboEdit = list_only ? int16_t{0} : kTrue;
      field.ComboList = list_only ? kTrue : int16_t{0};
      field.ListLines = 5;
      field.ListSort = kTrue;
      field.Bevel = controls::kBevelSunken;
    };
    Add(EntryControl(text, setup));
    Control button;
    button.place = [setup, &text, &choices] {
      setup(controls::Controls().entry_params);
      (void)controls::ComboBox(text, choices, controls::kComboDraw);
    };
    // Shares the entry block with the field. The cursor and view kept by EntryControl are not
    // needed here, as its own closures put them back before the field runs again.
    button.run = [setup, &text, &choices] {
      setup(controls::Controls().entry_params);
      return controls::ComboBox(text, choices, 0);
    };
    Add(button);
  }

  std::string fruit_;
  std::string colour_;
  std::vector<std::string> fruits_ = {"",           "Apple", "Banana", "Cherry",     "Damson",
                                      "Elderberry", "Fig",   "Grape",  "Huckleberry"};
  std::vector<std::string> colours_ = {"", "Red", "Green", "Blue", "Yellow", "White", "Black"};
};

// --- Controls / Check boxes -------------------------------------------------------

class CheckBoxesWindow : public DemoWindow {
 public:
  CheckBoxesWindow() : DemoWindow("Check boxes", 460, 300) {}

 protected:
  void DrawContents() override {
    Lines(16, 8,
          {"Space or a click marks a box; one radio mark of", "the three is marked at a time."});
    Status();
  }
  void Build() override {
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
      Add(Box(i));
    Add(CloseButton());
  }

 private:
  struct BoxKind {
    int dx, dy;
    const char* label;
    bool radio;
    int16_t bevel;  // the check mark: tick, square or cross
  };
  // The position in this table is also the index into marked_ and the order of the controls, so
  // Tick is Focus 1 and Large is Focus 6. The radio rows must form a single group, because Box
  // clears every other radio row.
  static constexpr std::array<BoxKind, 6> kBoxes = {{
      {24, 64, "Tick", false, kernel::kCheckMarkTick},
      {24, 96, "Square", false, kernel::kCheckMarkSquare},
      {24, 128, "Cross", false, kernel::kCheckMarkCross},
      {200, 64, "Small", true, 0},
      {200, 96, "Medium", true, 0},
      {200, 128, "Large", true, 0},
  }};

  // Sets the button block for box `i`. Callers add a step flag afterwards and call the toolkit
  // before anything else fills the block.
  void Fill(std::size_t i) {
    kernel::ButtonParams& button = Kernel().button_params;
    button.X = static_cast<int16_t>(X(kBoxes[i].dx));
    button.Y = static_cast<int16_t>(Y(kBoxes[i].dy));
    button.Bevel = kBoxes[i].bevel;
    button.Marked = marked_[i];
    button.NoUncheck = kBoxes[i].radio ? kTrue : int16_t{0};
  }
  int16_t Call(std::size_t i) {
    return kBoxes[i].radio ? kernel::RadioMark(kBoxes[i].label) : kernel::CheckBox(kBoxes[i].label);
  }

  // The closures keep the index, not the state: marks are read from marked_ at each call, so a
  // redraw shows the current ones.
  Control Box(std::size_t i) {
    Control control;
    control.place = [this, i] {
      Fill(i);
      Kernel().button_params.DrawButton = kTrue;
      (void)Call(i);
      Fill(i);
      Kernel().button_params.RegisterArea = kTrue;
      (void)Call(i);
    };
    control.run = [this, i] {
      Fill(i);
      const int16_t result = Call(i);
      // Copied out before the loop below, where Fill(j) puts another box's mark into the same
      // block.
      marked_[i] = Kernel().button_params.Marked;
      if (kBoxes[i].radio && marked_[i] == kTrue) {
        // The other marks of the group go.
        for (std::size_t j = 0; j < kBoxes.size(); ++j) {
          // With Medium marked and Large just chosen, the check boxes are passed over for not
          // being radio marks, Small for being clear already, and Medium alone is cleared and
          // drawn again.
          if (j == i || !kBoxes[j].radio || marked_[j] == 0) continue;
          // Cleared before Fill, which copies marked_ into the block; the other way round the box
          // would be drawn still marked.
          marked_[j] = 0;
          Fill(j);
          Kernel().button_params.ShowPressed = kTrue;
          (void)Call(j);
        }
      }
      Status();
      return result;
    };
    return control;
  }

  // Lists the marked boxes in table order. The longest text, three ticks and Medium, has 32
  // characters, so the band of 40 wipes whatever stood there before.
  void Status() {
    std::string text = "Marked:";
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
      if (marked_[i] == kTrue) text += std::string(" ") + kBoxes[i].label;
    }
    Label(24, 180, text, 40);
  }

  // Has an element for each row of kBoxes. One radio mark, Medium, starts out set, since Box moves
  // the mark within the group but does not create a first one.
  std::array<int16_t, kBoxes.size()> marked_ = {kTrue, 0, 0, 0, kTrue, 0};
};

// --- Controls / Progress bar ------------------------------------------------------

class ProgressBarWindow : public DemoWindow {
 public:
  ProgressBarWindow() : DemoWindow("Progress bar", 440, 220) {}

 protected:
  void DrawContents() override {
    Lines(16, 8, {"Run fills the bar in three seconds; Esc stops it."});
    // Shows the value the last run reached, so a move in between does not empty the bar.
    Bar(done_);
  }
  void Build() override {
    // Run is here the method of this class, which hides DemoWindow::Run. The window's own loop is
    // not affected, as it is started through a pointer to the base class.
    Add(PushButton(16, 104, "Run", nullptr, [this] { Run(); }));
    Add(CloseButton());
  }

 private:
  // Set against the three seconds the window's text promises, this comes to about 18 ticks a
  // second.
  static constexpr float kTotal = 55;  // ticks

  void Bar(float done) const {
    // Light blue on white; the percentage black, then white on the blue.
    (void)kernel::ProgressBar(X(16), Y(56), 360, done, kTotal, 12 + 256 * 15, 15 + 256 * 0, kTrue);
  }
  // The bar shows the time gone by since the start, as a task's progress.
  void Run() {
    // Drops keys that are already waiting; an Esc typed earlier would otherwise stop the bar at
    // its first step.
    kernel::KeyFlush();
    platform::TickClock& clock = platform::CurrentDisplay().Clock();
    const int32_t start = clock.Ticks();
    for (;;) {
      // Measured from the start tick on each pass, not counted up, so a slow redraw makes the
      // steps larger but not the run longer. The limit matters when ticks are skipped: 57 becomes
      // 55.
      done_ =
          std::min<float>(static_cast<float>(kernel::TicksBetween(start, clock.Ticks())), kTotal);
      Bar(done_);
      // Tested after drawing, so the full bar appears before the loop ends. When the input is
      // closed, the window's loop finds the same condition and ends the demo.
      if (done_ >= kTotal || kernel::InputClosed()) break;
      // KeyTake is reached only when KeyRead reports a key, so the loop does not wait for one. A
      // key other than Esc is taken and dropped.
      if (kernel::KeyRead() != 0 && kernel::KeyTake() == platform::keys::kEsc) break;
      kernel::WaitTicks(1);
    }
  }

  float done_ = 0;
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
    // Holds `value` by reference, so each call starts from the current position of this bar,
    // whatever the other one left in the block.
    auto fill = [this, vertical, &value] {
      controls::ScrollParams& bar = controls::Controls().scroll_params;
      bar.Left = static_cast<int16_t>(X(16));
      bar.Top = static_cast<int16_t>(Y(vertical ? 100 : 56));
      bar.Width = 300;
      bar.Height = 150;
      bar.Min = 0;
      // Both bars have the same proportions, ten pages or a hundred small steps from end to end;
      // the vertical one has ten times the range.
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
      // Taken back after every run, whatever the exit code, because the next fill writes it into
      // the block again. The labels are redrawn just for the pressed code.
      value = controls::Controls().scroll_params.Value;
      if (result == kernel::kExitPressed) ShowValues();
      return result;
    };
    return control;
  }

  void ShowValues() {
    // Twelve characters hold the longest text, "Value: 1000", which has 11. The values are floats
    // and are rounded for display.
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
  // One row of the table of fields. A masked row leaves `length` at 0, since Field takes the
  // length from the mask itself.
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
  // The index of the date row in kFields; it must change if rows are added before it or reordered.
  static constexpr int kDateField = 8;

  // Used for the label and the field alike, so the two stay on one line: row 0 at 40, row 8 at
  // 280.
  static int Row(std::size_t i) { return 40 + static_cast<int>(i) * 30; }

  Control Field(std::size_t i) {
    // Filled once, from Build, so typed text outlives a move. The array does not reallocate, which
    // keeps the reference held by the control valid.
    texts_[i] = kFields[i].text;
    auto setup = [this, i](controls::EntryParams& field) {
      const FieldKind& kind = kFields[i];
      // A masked field's text is as long as its mask.
      const int16_t length =
          kind.mask > 0 ? static_cast<int16_t>(controls::kMasks[kind.mask].size()) : kind.length;
      field.TextColumn = static_cast<int16_t>((X(200) + 7) / 8 + 1);
      field.TextTop = static_cast<int16_t>(Y(Row(i)));
      field.MaxLength = length;
      field.ViewWidth = std::min<int16_t>(length, 30);
      field.CaseMode = kind.case_mode;
      field.MaskKind = kind.mask;
      field.NumericOnly = kind.numeric;
      // A masked text has the fixed length of its mask, so insert mode is left to the unmasked
      // fields.
      field.InsertMode = kind.mask == 0 ? kTrue : 0;
      field.Bevel = controls::kBevelSunken;
      field.Colour = 0;
    };
    return EntryControl(texts_[i], setup, [this, i, setup](int16_t result) {
      // FixDate changes the text after the edit has been drawn, so the field is drawn again to
      // match. The block must be set up anew for that, and EntryControl has already saved the
      // cursor it needs.
      if (static_cast<int>(i) == kDateField) {
        controls::FixDate(texts_[i]);
        setup(controls::Controls().entry_params);
        controls::Controls().entry_params.DrawText = kTrue;
        (void)controls::EntryField(texts_[i]);
      }
      // Moves Focus on; the window's loop reads it on its next pass and runs the field or button
      // it names.
      if (result == kernel::kExitKey && Kernel().LastKey == platform::keys::kEnter)
        kernel::FocusNext();
    });
  }

  std::array<std::string, kFields.size()> texts_;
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
      // Kind and name are copied into the closure, which is called long after this loop has ended.
      Add(PushButton(k.dx, k.dy, k.button, nullptr,
                     [this, kind = k.kind, name = std::string(k.button)] { Show(kind, name); }));
    }
    Add(CloseButton());
  }

 private:
  void Show(int16_t kind, const std::string& name) {
    // Element 0 is the place of the icon's file name and is filled for the negative kind alone;
    // the text starts at element 1. `fonts` has one entry for each element and must grow with the
    // list.
    std::vector<std::string> lines = {
        kind < 0 ? "arw01rt.icn" : "", "A message box of the kind " + name + ".",
        "Its buttons answer 13 and 27; Enter, Esc", "and the close box work as well."};
    std::vector<int16_t> fonts = {0, 0, 0, 0};
    std::string title = name;
    int16_t box_kind = kind;
    const int16_t answer = controls::MessageBox(lines, fonts, title, box_kind);
    // No blank is needed after "answered": NumberText puts one before a number that is not
    // negative, giving "The box answered 13".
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
  FileListsWindow() : DemoWindow("File lists", 600, 420) {}

 protected:
  void DrawContents() override {
    std::string path;
    controls::CurrentPath(path);
    // Keeps the end of a long path, its most telling part: three dots and the last 53 characters
    // make 56, and with the 11 of "Directory: " they fill the band of 67 exactly.
    if (path.size() > 56) path = "..." + path.substr(path.size() - 53);
    Label(16, 8, "Directory: " + path, 67);
    Lines(16, 28, {"Enter or a double click on a directory goes into it."});
    std::string notes;
    if (files_result_ == controls::kListCut) notes += "Only the first 512 files. ";
    if (directories_result_ == controls::kListCut) notes += "Only the first 112 directories.";
    // Drawn even when there is no note, because the band then clears the note of the directory
    // shown before.
    Label(16, 340, notes, 67);
    // A box is as high as its list is long: the place of longer lists before
    // is cleared.
    controls::FillRect(X(0), Y(50), X(ClientWidth() - 1), Y(330), Background());
  }
  void Build() override {
    List();
    Add(ListBox(files_, 16, 30, "Files (*.*)", kTrue));
    Control directories = ListBox(directories_, 312, 26, "Directories", 0);
    // Wraps the run made by TextBoxControl. Enter is called after the inner run has returned and
    // stored the box's state, so the reset done during its redraw is not overwritten by the old
    // position.
    directories.run = [this, run = directories.run] {
      const int16_t result = run();
      if (result == kernel::kExitKey && Kernel().LastKey == platform::keys::kEnter)
        Enter(controls::Controls().text_box_params.CurrentLine);
      return result;
    };
    Add(directories);
    Add(CloseButton());
  }

 private:
  // A pick list of the entries (element 0, the pattern, is not shown).
  Control ListBox(controls::TextLines& lines, int dx, int width, const char* header,
                  int16_t hscroll) {
    return TextBoxControl(lines, header,
                          [this, &lines, dx, width, hscroll](controls::TextBoxParams& box) {
                            box.Left = static_cast<int16_t>(X(dx + 8));
                            box.Top = static_cast<int16_t>(Y(76));
                            box.ViewWidth = static_cast<int16_t>(width);
                            box.ViewLines = 14;
                            box.LineLength = static_cast<int16_t>(width);
                            // Read at each call, not once in Build, because going into a directory
                            // replaces the list under the same box.
                            box.LineCount = lines.UpperBound();
                            box.Header = kTrue;
                            box.HScroll = hscroll;
                            box.HStep = 4;
                            box.Bevel = -1;
                            box.DoubleClickEnds = kTrue;
                            if (fresh_) {
                              box.CurrentLine = box.CurrentRow = box.FirstColumn = 1;
                              box.Phase = 0;
                            }
                          });
  }

  void List() {
    std::string pattern = controls::kAllNamesPattern;
    int16_t sort = controls::kSortAscending;
    std::vector<std::string> names;
    files_result_ = controls::ListFiles(names, pattern, sort);
    files_ = controls::TextLines{0, names};
    directories_result_ = controls::ListDirectories(names, pattern, sort);
    directories_ = controls::TextLines{0, names};
  }

  // Goes into the directory of the entry (not "No Directory") and lists it.
  void Enter(int32_t line) {
    if (!directories_.Holds(line) || line < 1) return;
    // A copy of its own, since List replaces the text it comes from and chdir needs a terminated
    // string.
    const std::string name(platform::host::TrimBlanksAndNuls(directories_.At(line)));
    if (name == platform::host::TrimBlanksAndNuls(controls::kNoDirectoryEntry)) return;
    // Changes the directory of the whole process, which is how List and CurrentPath come to see
    // the new place. If it fails, the lists and the screen stay as they were.
    if (chdir(name.c_str()) != 0) return;
    List();
    // True just while Redraw places the boxes; left set, it would throw the user back to the first
    // line on every later run.
    fresh_ = true;
    Redraw();
    fresh_ = false;
  }

  controls::TextLines files_;
  controls::TextLines directories_;
  int16_t files_result_ = 0;
  int16_t directories_result_ = 0;
  bool fresh_ = false;  // the lists are new: the boxes start at their first line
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
      // Cascade has closed its windows by the time it returns, so the window's loop then ends and
      // closes this one and not one of those.
      if (Cascade()) Quit();
    }));
    Add(CloseButton());
  }

 private:
  // Opens windows until WinOpen refuses, waits on a button of the top one,
  // closes them all; true when the user ended the demo meanwhile.
  bool Cascade() {
    int opened = 0;
    // This window is among the open ones too, so WinOpen refuses before the loop runs out.
    // `opened` counts the successes, and exactly that many are closed again.
    for (int i = 0; i < kernel::kMaxWindows; ++i) {
      kernel::WinParams& window = Kernel().win_params;
      // Each window lies 32 pixels further right and 28 further down: the third covers 88, 80 to
      // 388, 190. Even a seventh would end at 516, 302, inside the 640x480 screen.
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
    // With nothing opened the top window would be this one, and the text and button would be drawn
    // over its contents.
    if (opened > 0) quit = WaitOnTopWindow(opened);
    for (int i = 0; i < opened; ++i)
      (void)kernel::WinClose();
    return quit;
  }

  // A small loop for a window that is no DemoWindow: it takes geometry and colour from the top
  // entry of the table, places one button and runs it. Returns true for Alt+X or closed input,
  // false for the button, Esc or the close box.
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
    // Needed before each call, as the block is reset after the one before. It captures locals by
    // reference, so it must not outlive this function.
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
      // There is one control here, so whatever else moved the focus, it goes back to the button.
      Kernel().hot_area_block.Focus = 1;
    }
  }
};

}  // namespace

// Shows the toolkit's box directly, with no DemoWindow around it; MakeWindow accordingly gives no
// window for kErrorBox.
void ShowErrorBox() {
  int16_t code = 53;
  std::string message;
  std::string position = "cardora-demo, the Windows menu";
  (void)controls::ErrorBox(code, message, position);
}

// Writes a number with a blank in the place of the sign: 13 gives " 13" and -2 gives "-2". Callers
// use that blank to part the number from the word before it, and the record file counts on its
// width.
std::string NumberText(long value) {
  std::string text = value >= 0 ? " " : "";
  text += std::to_string(value);
  return text;
}

// Rows and entries count from 1: row 0 is empty and element 0 of a row is the menu's title. The
// dash counts as an entry, so Exit is entry 4. ChoiceOf repeats this layout, so a change here
// needs the same change there.
DemoMenus MakeDemoMenus() {
  DemoMenus menus;
  menus.items = {
      {},
      {"Demo", "About the demo", "Help", "-", "Exit     Alt+X"},
      {"Controls", "Buttons", "Entry fields", "Text box", "Combo box", "Check boxes",
       "Progress bar", "Scroll bars"},
      {"Windows", "Message boxes", "Error box", "File lists", "Too many windows"},
  };
  // The demo has no help: its entry shows how a disabled entry looks.
  menus.disabled = {{}, {0, 0, kTrue}, {}, {}};
  // One number for each text in `items`, title included, counting letters from 1: Combo box uses
  // 2, its "o", because Check boxes takes the "C". The separator has 0.
  menus.hotkeys = {{}, {1, 1, 1, 0, 2}, {1, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 1}};
  return menus;
}

// Looks up the entry in a table laid out like the menus, so (1, 4) is kExit and (2, 1) is
// kButtons. Titles, the disabled Help, the separator and numbers outside the table give kNone.
DemoChoice ChoiceOf(int menu, int entry) {
  static const std::vector<std::vector<DemoChoice>> kChoices = {
      {},
      {DemoChoice::kNone, DemoChoice::kAbout, DemoChoice::kNone, DemoChoice::kNone,
       DemoChoice::kExit},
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

// Makes a new window at each call, so its state starts afresh every time an entry is chosen. The
// caller owns it and must test for null, which comes back for kNone, kExit and kErrorBox.
std::unique_ptr<DemoWindow> MakeWindow(DemoChoice choice) {
  switch (choice) {
    case DemoChoice::kAbout:
      return std::make_unique<AboutWindow>();
    case DemoChoice::kButtons:
      return std::make_unique<ButtonsWindow>();
    case DemoChoice::kEntryFields:
      return std::make_unique<EntryFieldsWindow>();
    case DemoChoice::kTextBox:
      return std::make_unique<TextBoxWindow>();
    case DemoChoice::kComboBox:
      return std::make_unique<ComboBoxWindow>();
    case DemoChoice::kCheckBoxes:
      return std::make_unique<CheckBoxesWindow>();
    case DemoChoice::kProgressBar:
      return std::make_unique<ProgressBarWindow>();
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

/*
 * Runs a combo box on the shared parameter blocks: ComboBox draws or runs the button, and
 * ComboDropDown opens the list and settles the field text, the focus and the result. ComboDropDown
 * works out the list's place with PlaceOf and hands over to RunList, which saves the screen, fills
 * the text box's block from the entry field's block and runs the text box. While the list runs, a
 * hook in combo_list copies the current choice into the field. Two scoped objects undo the hook
 * and the covered screen, so their order of construction matters.
 */
#include "ui/controls/combo_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/spare_memory.h"
#include "ui/controls/controls_state.h"
#include "ui/controls/entry_field.h"
#include "ui/controls/text_box.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/small_controls.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_save_area.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::controls {

namespace {

using kernel::Kernel;
using kernel::kTrue;

constexpr int kDefaultListLines = 8;
constexpr int kHorizontalBarHeight = 20;

// A text of blanks alone gives an empty string, which ComboDropDown counts as no choice.
std::string WithoutTrailingBlanks(const std::string& text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

bool ListOnly(const EntryParams& e) {
  return e.ComboList == kTrue;
}

// Where the list lies and the screen it covers.
struct ListPlace {
  int left = 0;  // the text box's Left and Top
  int top = 0;
  int lines = 1;
  // The byte-aligned rectangle kept in spare display memory.
  int left_byte = 0;
  int top_row = 0;
  int width_bytes = 0;
  int rows = 0;
  int32_t store = 0;
};

// Reads CharWidth and CharHeight from the screen state, so the field's font has to be selected
// before the call. With 8 x 16 characters, TextColumn 10, TextTop 100 and four lines, the list
// lies at left 69, top 117 and is 72 pixels high.
ListPlace PlaceOf(const EntryParams& e, int choices) {
  const screen::ScreenInfo& info = screen::Screen().screen_info;
  const int char_width = info.CharWidth, char_height = info.CharHeight;
  ListPlace place;
  const int wanted = e.ListLines >= 1 ? e.ListLines : kDefaultListLines;
  place.lines = std::max(1, std::min(wanted, choices));
  const int bar = e.ListHScroll == kTrue ? kHorizontalBarHeight : 0;
  const int height = char_height * place.lines + 8 + bar;
  const int field_left = (e.TextColumn - 1) * char_width;
  place.left = field_left - 3;
  place.top = e.TextTop + char_height + 1;
  // At TextTop 440 the same list would span 457 to 529; on a screen of 480 rows it moves up to 440
  // - 3 - 72 = 365.
  if (place.top + height >= info.ScreenMaxY) place.top = e.TextTop - 3 - height;

  // The screen under it: the columns and rows the list's own rectangle asks
  // for, and at least the whole of the list with its bars and bevel.
  const int columns = e.ViewWidth + (ListOnly(e) ? 4 : 6);
  const int x1 = std::min((e.TextColumn - 3) * char_width, field_left - 5);
  const int list_right = field_left + char_width * e.ViewWidth + 23;
  // Takes the wider of the two extents. For column 10 and a view of 12 characters x1 is 56 and x2
  // is max(199, 192) = 199, which makes bytes 7 to 24, 18 in width.
  const int x2 = std::max(x1 + columns * char_width - 1, list_right + 1);
  const int y1 = place.top - 1;
  const int y2 =
      std::max(place.top + char_height * place.lines + 10 + bar - 1, place.top + height + 1);
  // Both edges are clamped before the division, so a list that reaches over the screen's edge
  // saves just its visible part.
  place.left_byte = std::clamp(x1, 0, static_cast<int>(info.ScreenMaxX)) / 8;
  const int right_byte = std::clamp(x2, 0, static_cast<int>(info.ScreenMaxX)) / 8;
  place.width_bytes = right_byte - place.left_byte + 1;
  place.top_row = std::clamp(y1, 0, static_cast<int>(info.ScreenMaxY));
  place.rows = std::clamp(y2, 0, static_cast<int>(info.ScreenMaxY)) - place.top_row + 1;
  // At the end of the planes, away from the menus' pull-downs at their start.
  const int32_t bytes = static_cast<int32_t>(place.width_bytes) * place.rows;
  // A rectangle larger than a plane would give a negative offset; the lower bound keeps it at 0.
  place.store =
      std::max<int32_t>(0, static_cast<int32_t>(platform::SpareMemory::kPlaneBytes) - bytes);
  return place;
}

// The field's text drawn as a drawing call of the entry field would, the
// block left as it was.
void RedrawField(std::string& field) {
  EntryParams& e = Controls().entry_params;
  // EntryField takes its settings from the shared block, which RunList and ComboDropDown go on
  // using, so the whole block is copied and put back.
  const EntryParams kept = e;
  e.DrawFrame = 0;
  e.RegisterArea = 0;
  e.DrawText = kTrue;
  e.FirstShown = 1;
  e.KeepParams = kTrue;
  (void)EntryField(field);
  e = kept;
}

// The text box's block for the list.
void FillList(const EntryParams& e, const ListPlace& place, int32_t current) {
  TextBoxParams& t = Controls().text_box_params;
  // Starts from the defaults so that no switch of an earlier text box, nor of the drawing call in
  // RunList, carries over.
  t = TextBoxParams{};
  t.Left = static_cast<int16_t>(place.left);
  t.Top = static_cast<int16_t>(place.top);
  t.FirstColumn = 1;
  t.CurrentLine = current;
  t.CurrentRow = 1;
  t.NoVScroll = e.ListVScroll;
  t.HScroll = e.ListHScroll;
  t.HStep = e.ListHStep;
  t.LineLength = e.MaxLength;
  t.ViewWidth = e.ViewWidth;
  t.ViewLines = static_cast<int16_t>(place.lines);
  t.Phase = kPhaseActive;
  t.LetterJump = e.ListOption;
  t.Rules = e.ListRules;
  t.RuleColour = e.ListRuleColour;
  t.DoubleClickEnds = kTrue;
  t.TabStop = 0;
  t.FocusMarks = kTrue;
  t.ReportMoves = e.SingleKey;
  t.FontNo = e.FontNo;
}

// ListOpen and the field's display hook for the time the list runs.
class ListOpenWhileRunning {
 public:
  // The hook holds a reference to field, which therefore has to outlive this object.
  explicit ListOpenWhileRunning(std::string& field) {
    ComboListState& combo = Controls().combo_list;
    combo.ListOpen = kTrue;
    combo.ShowChoice = [&field](const std::string& choice) {
      field = choice;
      RedrawField(field);
    };
  }
  ~ListOpenWhileRunning() {
    ComboListState& combo = Controls().combo_list;
    combo.ListOpen = 0;
    combo.ShowChoice = nullptr;
  }
  ListOpenWhileRunning(const ListOpenWhileRunning&) = delete;
  ListOpenWhileRunning& operator=(const ListOpenWhileRunning&) = delete;
};

// The screen under the list, kept in spare display memory while it is open.
class ScreenUnderList {
 public:
  // The last argument of RectCopyOffscreen gives the direction: 0 saves the rectangle, 1 puts it
  // back. Nothing else may use the store area in between.
  explicit ScreenUnderList(const ListPlace& place) : place_(place) {
    screen::RectCopyOffscreen(place_.left_byte, place_.top_row, place_.width_bytes, place_.rows,
                              place_.store, 0);
  }
  ~ScreenUnderList() {
    screen::RectCopyOffscreen(place_.left_byte, place_.top_row, place_.width_bytes, place_.rows,
                              place_.store, 1);
  }
  ScreenUnderList(const ScreenUnderList&) = delete;
  ScreenUnderList& operator=(const ScreenUnderList&) = delete;

 private:
  ListPlace place_;
};

int16_t RunList(TextLines& lines, std::string& field, const std::string& before,
                const ListPlace& place, int32_t current) {
  EntryParams& e = Controls().entry_params;
  // Declared first and so destroyed last: the screen comes back when RunList returns, after the
  // result has been settled.
  ScreenUnderList saved(place);
  FillList(e, place, current);
  TextBoxParams& t = Controls().text_box_params;
  t.DrawFrame = kTrue;
  t.DrawLines = kTrue;
  t.RegisterArea = kForgetInterrupted;
  (void)TextBox(lines);
  // Filled again because the drawing switches set above must not be on in the call that runs the
  // list.
  FillList(e, place, current);
  int16_t result = kernel::kExitNone;
  {
    // The inner scope ends the hook and ListOpen before the field text is settled below.
    ListOpenWhileRunning open(field);
    result = TextBox(lines);
  }
  kernel::KernelState& kernel = Kernel();
  kernel::HotAreaBlock& block = kernel.hot_area_block;
  const int32_t chosen = Controls().text_box_params.CurrentLine;
  // The focus already belongs to the area that was clicked, so it is left alone.
  if (result == kernel::kExitPressed) {
    field = lines.At(chosen);
  } else if (result == kernel::kExitKey && kernel.LastKey == platform::keys::kEnter) {
    field = lines.At(chosen);
    // The button's area was registered right after the field's, so one less is the field: 2
    // becomes 1.
    --block.Focus;
  } else if (result == kernel::kExitTab || result == kernel::kExitShiftTab) {
    field = before;
  } else if (result == kernel::kExitKey) {
    field = before;
    --block.Focus;
  }
  // Tested after the decrements, so a Focus they bring to 0 is caught too, and this overrides a
  // choice just taken.
  if (block.Focus <= 0) {
    field = before;
    result = kernel::kExitKey;
  }
  return result;
}

}  // namespace

int16_t ComboDropDown(std::vector<std::string>& choices, std::string& field) {
  ComboListState& combo = Controls().combo_list;
  // This early return leaves the combo switches and LastResult as they are.
  if (choices.size() < 2 || WithoutTrailingBlanks(choices[1]).empty()) return combo.LastResult;
  EntryParams& e = Controls().entry_params;
  if (e.FontNo != screen::Screen().screen_info.FontNo) screen::FontSelect(e.FontNo);
  // Sorts the caller's own vector from element 1 on, so indexes kept from before no longer fit.
  // The order is by character code, capitals before small letters.
  if (e.ListSort == kSortAscending) std::stable_sort(choices.begin() + 1, choices.end());

  const std::string before = field;
  const std::string wanted = WithoutTrailingBlanks(field);
  int32_t current = 1;
  // Among equal choices the first one becomes current.
  for (std::size_t i = 1; i < choices.size(); ++i) {
    if (WithoutTrailingBlanks(choices[i]) == wanted) {
      current = static_cast<int32_t>(i);
      break;
    }
  }
  const ListPlace place = PlaceOf(e, static_cast<int>(choices.size()) - 1);

  TextLines lines;
  lines.Items.swap(choices);
  int16_t result = RunList(lines, field, before, place, current);
  // Gives the choices back to the caller; until this second swap they live in lines.
  lines.Items.swap(choices);
  // Done after the screen is back and while the combo switches are still set in the block.
  RedrawField(field);

  e.ComboEdit = 0;
  e.ComboList = 0;
  e.ListVScroll = 0;
  e.ListHScroll = 0;
  // The step goes back to 1, not 0. ListLines, ListOption and the rule settings keep the caller's
  // values.
  e.ListHStep = 1;
  e.ListSort = 0;
  combo.LastResult = result;
  return result;
}

int16_t ComboBox(std::string& field, std::vector<std::string>& choices, int16_t options) {
  kernel::KernelState& kernel = Kernel();
  if (Controls().combo_list.ListOpen == kTrue) {
    // Cleared so that a Down does not stay behind and open the list in a later call.
    kernel.LastKey = 0;
    return kComboListAlreadyOpen;
  }
  const EntryParams& e = Controls().entry_params;
  const int char_width = screen::Screen().screen_info.CharWidth;
  const int x =
      (e.TextColumn - 1) * char_width - 4 + e.ViewWidth * char_width + (ListOnly(e) ? 8 : 16);
  const int y = e.TextTop - 3;
  kernel::ButtonParams& button = kernel.button_params;
  button.Enabled = e.Enabled;
  button.FrameStyle = ListOnly(e) && e.Bevel == -1 ? int16_t{-1} : int16_t{0};
  // Comes before the look at LastKey, so a drawing call does not open the list on a Down left
  // over.
  if (options == kComboDraw) return kernel::ComboButton(x, y, -1);
  if (kernel.LastKey != platform::keys::kDown) {
    const int16_t pressed = kernel::ComboButton(x, y, 0);
    if (pressed != kernel::kExitPressed) return pressed;
  }
  return ComboDropDown(choices, field);
}

}  // namespace cardora::ui::controls

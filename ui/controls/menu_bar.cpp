/*
 * Draws a menu bar, paints its pull-down menus and runs the loop that turns keys and mouse into a
 * chosen entry. MenuBarDraw measures titles and entries into Controls().menu_tables; painting and
 * hit-testing read that table, so the bar must be drawn before a menu can open. MenuDrawPulldown
 * records the one open menu in Controls().open_pulldown and keeps the screen under it in spare
 * display memory until ClosePulldown copies it back. MenuRun polls the input and drives a
 * MenuRunner, directly for the mouse and through HandleKey for keys; the runner holds the current
 * title and entry.
 */
#include "ui/controls/menu_bar.h"

#include <algorithm>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "ui/controls/controls_drawing.h"
#include "ui/controls/controls_state.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_save_area.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::controls {
namespace {

namespace keys = platform::keys;
using kernel::Kernel;

// The spare display memory offset of the screen under an open menu.
constexpr int32_t kPulldownStore = 0;

// Drops blanks and NULs from the end, so fixed-length padded texts measure by their visible part.
// The result is a view into the caller's characters, not a copy.
std::string_view RightTrimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
    text.remove_suffix(1);
  return text;
}

bool IsBlank(std::string_view text) {
  // The explicit length 2 puts the NUL into the search set; built from the bare literal, the set
  // would stop at the blank. An empty text counts as blank too.
  return text.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// Blanks around the dash are ignored, so "  -  " is a separator while "--" is an ordinary entry.
bool IsSeparator(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first != std::string_view::npos && RightTrimmed(text.substr(first)) == "-";
}

// The tables' cells, "" and 0 where a table is short.
std::string_view Item(const MenuItems& items, int menu, int entry) {
  // The sign is tested before the cast, because a negative index would turn into a huge unsigned
  // one.
  if (menu < 0 || static_cast<std::size_t>(menu) >= items.size()) return {};
  const auto& row = items[static_cast<std::size_t>(menu)];
  if (entry < 0 || static_cast<std::size_t>(entry) >= row.size()) return {};
  // The view points into `items`, so it is valid while the table is unchanged.
  return RightTrimmed(row[static_cast<std::size_t>(entry)]);
}
int16_t Flag(const MenuFlags& table, int menu, int entry) {
  if (menu < 0 || static_cast<std::size_t>(menu) >= table.size()) return 0;
  const auto& row = table[static_cast<std::size_t>(menu)];
  if (entry < 0 || static_cast<std::size_t>(entry) >= row.size()) return 0;
  return row[static_cast<std::size_t>(entry)];
}

int MenuCount(const MenuItems& items) {
  int count = 0;
  // Item gives an empty text past the end of the table, which is blank and stops the count. Titles
  // "File", "Edit", "", "Help" count as 2: what follows a blank title is unreachable.
  while (!IsBlank(Item(items, count + 1, 0)))
    ++count;
  return count;
}
int EntryCount(const MenuItems& items, int menu) {
  int count = 0;
  while (!IsBlank(Item(items, menu, count + 1)))
    ++count;
  return count;
}

// The hot key of a text in upper case, 0 when it has none.
char HotKeyOf(std::string_view text, int16_t position) {
  // Positions are 1-based, so one equal to the length still names the last character.
  if (position < 1 || static_cast<std::size_t>(position) > text.size()) return 0;
  const char c = text[static_cast<std::size_t>(position) - 1];
  // Only a to z are folded; digits and other characters are compared as they stand.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int32_t MenuBackground() {
  const int32_t colour = Controls().menu_params.MenuColour;
  // A setting of 0 or less falls back to the colour scheme, so colour 0 cannot be chosen through
  // MenuColour.
  return (colour > 0 ? colour : screen::Screen().colour_scheme.PDMenucolr) & 255;
}
int32_t TextColour(bool disabled) {
  const int32_t wanted = Controls().menu_params.MenuTextColour;
  const int32_t foreground =
      disabled ? screen::Screen().colour_scheme.Statuscolr
               : (wanted > 0 ? wanted : screen::Screen().colour_scheme.PDMenutextcolr);
  // The foreground goes in the low byte and the background in the next one: 15 on 7 gives 15 + 256
  // x 7 = 1807.
  return (foreground & 255) + 256 * MenuBackground();
}

// A blank, then the text, padded with blanks or cut to `width` characters:
// how a highlighted title or entry is drawn.
std::string HighlightText(std::string_view text, int width) {
  std::string line(1, ' ');
  line.append(text);
  // resize does both jobs, cutting a long line and padding a short one; the max keeps a negative
  // width from becoming a huge size.
  line.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return line;
}

// --- the bar ---------------------------------------------------------------

void DrawTitle(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys,
               int menu, bool highlighted, bool inactive) {
  const MenuTables& tables = Controls().menu_tables;
  // Index 0 of the geometry is a placeholder, and a menu that has not been laid out has no place
  // on the bar, so neither is drawn.
  if (menu < 1 || static_cast<std::size_t>(menu) >= tables.Menus.size()) return;
  const MenuGeometry& geometry = tables.Menus[static_cast<std::size_t>(menu)];
  const std::string_view title = Item(items, menu, 0);
  const int y = Controls().menu_params.BarTop + 1;
  const int16_t hot_key = Flag(hotkeys, menu, 0);
  const bool has_hot_key = hot_key >= 1 && static_cast<std::size_t>(hot_key) <= title.size();
  if (highlighted) {
    const std::string text = HighlightText(title, static_cast<int>(title.size()) + 2);
    // Starting one column to the left cancels the leading blank, so the letters do not move when
    // the highlight comes and goes. The same blank shifts the hot key one position to the right.
    screen::DrawTextAt(geometry.TitleColumn - 1, y, text, has_hot_key ? hot_key + 1 : 0,
                       screen::Screen().colour_scheme.Highlightcolr);
    return;
  }
  // The fill covers the blank on each side of the title as well, which wipes a previous highlight
  // before the plain text is drawn.
  FillRect(geometry.TitleLeft, y, geometry.TitleRight, y + Controls().menu_tables.CharHeight - 1,
           MenuBackground());
  screen::DrawTextAt(geometry.TitleColumn, y, title, has_hot_key ? hot_key : 0,
                     TextColour(inactive || Flag(disabled, menu, 0) == kernel::kTrue));
}

MenuGeometry GeometryOf(const MenuItems& items, int menu, int column, int char_height) {
  const MenuParams& params = Controls().menu_params;
  MenuGeometry geometry;
  const int length = static_cast<int>(Item(items, menu, 0).size());
  geometry.TitleColumn = static_cast<int16_t>(column);
  // Text column c starts at pixel (c - 1) x 8, so this is the blank before the title. "File" at
  // column 8 answers from 48 to (8 - 1 + 4) x 8 + 7 = 95.
  geometry.TitleLeft = static_cast<int16_t>((column - 2) * 8);
  geometry.TitleRight = static_cast<int16_t>((column - 1 + length) * 8 + 7);
  geometry.EntryCount = static_cast<int16_t>(EntryCount(items, menu));
  std::size_t longest = 0;
  for (int e = 1; e <= geometry.EntryCount; ++e) {
    std::string_view text = Item(items, menu, e);
    // Leading blanks do not count towards the width. The min covers npos, which would otherwise be
    // passed on as the length to remove.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    longest = std::max(longest, text.size());
  }
  // Two characters of margin on each side of the text: a longest entry of 4 gives 8 characters, or
  // 64 pixels.
  geometry.WidthChars = static_cast<int16_t>(longest + 4);
  int left = geometry.TitleLeft;
  int right = left + geometry.WidthChars * 8;
  const int limit =
      screen::Screen().screen_info.ScreenMaxX - (params.Shadow == kernel::kTrue ? 1 : 0);
  if (right > limit) {
    // The overshoot is rounded up to whole characters so that the left edge stays a multiple of 8,
    // which the text columns and the byte-wise screen save depend on. A box from 568 to 704 with a
    // limit of 638 is 66 too far, moves by 72 and ends up at 496 to 632.
    const int shift = (right - limit + 7) / 8 * 8;
    // A box wider than the screen starts at 0; its right edge then still lies beyond the limit.
    left = std::max(0, left - shift);
    right = left + geometry.WidthChars * 8;
  }
  geometry.BoxLeft = static_cast<int16_t>(left);
  geometry.BoxRight = static_cast<int16_t>(right);
  geometry.BoxTop = static_cast<int16_t>(params.BarBottom + 1);
  // The 3 leaves room for the outline and a blank row at both ends. Four 16-pixel entries below
  // top 81 fill rows 83 to 146, and the bottom outline is at 81 + 64 + 3 = 148.
  geometry.BoxBottom =
      static_cast<int16_t>(geometry.BoxTop + geometry.EntryCount * char_height + 3);
  for (int e = 1; e <= geometry.EntryCount; ++e) {
    if (!IsSeparator(Item(items, menu, e))) continue;
    const int top = geometry.BoxTop + 2 + (e - 1) * char_height;
    geometry.Separators.push_back({static_cast<int16_t>(e), static_cast<int16_t>(top),
                                   static_cast<int16_t>(top + char_height - 1)});
  }
  return geometry;
}

// --- the pull-down -----------------------------------------------------------

int EntryTop(const MenuGeometry& geometry, int entry) {
  // EntryAt inverts this formula and GeometryOf uses it for the separators' rows, so a change here
  // has to be made in those places too.
  return geometry.BoxTop + 2 + (entry - 1) * Controls().menu_tables.CharHeight;
}

void DrawEntry(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys,
               int menu, int entry, bool highlighted) {
  // The index is not checked here; MenuDrawPulldown calls this only for a menu it has found in the
  // table.
  const MenuGeometry& geometry = Controls().menu_tables.Menus[static_cast<std::size_t>(menu)];
  const int char_height = Controls().menu_tables.CharHeight;
  const std::string_view text = Item(items, menu, entry);
  const int top = EntryTop(geometry, entry);
  // A separator returns before the highlight is looked at, so it has one appearance whatever is
  // asked for.
  if (IsSeparator(text)) {
    screen::DrawLine(geometry.BoxLeft + 2, top + char_height / 2, geometry.BoxRight - 2,
                     top + char_height / 2, screen::Screen().colour_scheme.Outlinecolr);
    return;
  }
  const int16_t hot_key = Flag(hotkeys, menu, entry);
  const bool has_hot_key = hot_key >= 1 && static_cast<std::size_t>(hot_key) <= text.size();
  // With the box at pixel 48 the text column is 9, pixel 64, and a highlight starts one column
  // earlier at 56.
  const int column = geometry.BoxLeft / 8 + 3;
  if (highlighted) {
    const std::string line = HighlightText(text, geometry.WidthChars - 2);
    screen::DrawTextAt(column - 1, top, line, has_hot_key ? hot_key + 1 : 0,
                       screen::Screen().colour_scheme.Highlightcolr);
    return;
  }
  // This is the same area the highlight covers, from one character inside the left edge to one
  // inside the right: 56 to 103 for a box at 48 that is 8 characters wide.
  FillRect(geometry.BoxLeft + 8, top, geometry.BoxLeft + (geometry.WidthChars - 1) * 8 - 1,
           top + char_height - 1, MenuBackground());
  screen::DrawTextAt(column, top, text, has_hot_key ? hot_key : 0,
                     TextColour(Flag(disabled, menu, entry) == kernel::kTrue));
}

// Disabled entries pass: the highlight may rest on them, and Choosable is what keeps them from
// being chosen.
bool Selectable(const MenuItems& items, int menu, int entry) {
  return entry >= 1 && entry <= EntryCount(items, menu) && !IsSeparator(Item(items, menu, entry));
}

// Harmless when nothing is open, since Menu is 0 then. Resetting the record in both cases keeps a
// later close from copying the saved screen back a second time.
void ClosePulldown(bool put_back) {
  OpenPulldown& open = Controls().open_pulldown;
  if (open.Menu != 0 && put_back)
    screen::RectCopyOffscreen(open.LeftByte, open.Top, open.WidthBytes, open.Rows, kPulldownStore,
                              1);
  open = OpenPulldown{};
}

// --- the run -----------------------------------------------------------------

// One MenuRun: the current title, whether its menu is down, the current entry.
class MenuRunner {
 public:
  // The tables are held by reference and must outlive the runner. The menus are counted once here,
  // so titles must not be added or removed during a run.
  MenuRunner(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys)
      : items_(items), disabled_(disabled), hotkeys_(hotkeys), menus_(MenuCount(items)) {}

  int Menus() const { return menus_; }

  // Needs at least one menu and a bar already drawn, because the highlight is placed from the
  // stored geometry.
  void Begin() {
    title_ = 1;
    DrawTitle(items_, disabled_, hotkeys_, title_, true, false);
  }

  // Makes `menu` the current title; with `down`, its menu opens with `entry`
  // current (the first selectable one when 0).
  void Select(int menu, bool down, int entry = 0) {
    if (menu != title_) {
      ClosePulldown(true);
      DrawTitle(items_, disabled_, hotkeys_, title_, false, false);
      title_ = menu;
      DrawTitle(items_, disabled_, hotkeys_, title_, true, false);
    }
    // This records the wish for an open menu even when the title is disabled and shows none, so
    // moving on with Left or Right opens the next enabled title's menu.
    down_ = down;
    if (!down_) {
      ClosePulldown(true);
      entry_ = 0;
      return;
    }
    entry_ = entry != 0 ? entry : Step(0, +1);
    Show();
    // A disabled title or one without entries shows no menu to choose from.
    if (!MenuShown()) entry_ = 0;
  }

  void MoveEntry(int direction) {
    if (!MenuShown()) return;
    entry_ = Step(entry_, direction);
    Show();
  }

  void Hover(int entry) {
    // Moving over a separator leaves the last entry highlighted, and staying on the current entry
    // costs no redraw. Callers make sure a menu is shown, since Show would open one.
    if (entry == entry_ || !Selectable(items_, title_, entry)) return;
    entry_ = entry;
    Show();
  }

  // The entry under the pointer in the open menu, 0 when none.
  int EntryAt(int x, int y) const {
    if (!MenuShown()) return 0;
    const MenuGeometry& geometry = Geometry(title_);
    // Both vertical edges belong to the outline and select nothing.
    if (x <= geometry.BoxLeft || x >= geometry.BoxRight) return 0;
    const int offset = y - (geometry.BoxTop + 2);
    // Must come before the division, which rounds towards zero: an offset of -1 / 16 would give 0
    // and so entry 1.
    if (offset < 0) return 0;
    const int entry = offset / Controls().menu_tables.CharHeight + 1;
    // In a box with top 81 and four 16-pixel entries, y 105 gives 22 / 16 + 1 = 2, while y 147,
    // the blank row at the bottom, gives 5 and is rejected. A separator is returned under its own
    // number.
    return entry <= geometry.EntryCount ? entry : 0;
  }
  // Unlike EntryAt this includes the outline and margins, so a press there is not passed on to the
  // other hot areas.
  bool InsideOpenMenu(int x, int y) const {
    if (!MenuShown()) return false;
    const MenuGeometry& geometry = Geometry(title_);
    return kernel::InsideOrOnEdge(x, y, geometry.BoxLeft, geometry.BoxTop, geometry.BoxRight,
                                  geometry.BoxBottom);
  }
  // The title under the pointer on the bar, 0 when none.
  int TitleAt(int x, int y) const {
    if (!OnBar(x, y)) return 0;
    // The titles' ranges touch without a gap, as each starts two characters plus the title's
    // length after the one before.
    for (int m = 1; m <= menus_; ++m) {
      if (Geometry(m).TitleLeft <= x && x <= Geometry(m).TitleRight) return m;
    }
    return 0;
  }
  bool OnBar(int x, int y) const {
    const MenuParams& params = Controls().menu_params;
    return kernel::InsideOrOnEdge(x, y, params.BarLeft, params.BarTop, params.BarRight,
                                  params.BarBottom);
  }

  // The first enabled title / entry of the open menu whose hot key is c.
  int TitleWithHotKey(char c) const {
    // `c` has to be in upper case already, as HotKeyOf returns it. When two titles share a hot
    // key, the first enabled one wins.
    for (int m = 1; m <= menus_; ++m) {
      if (!Disabled(m, 0) && HotKeyOf(Item(items_, m, 0), Flag(hotkeys_, m, 0)) == c) return m;
    }
    return 0;
  }
  int EntryWithHotKey(char c) const {
    const int count = EntryCount(items_, title_);
    for (int e = 1; e <= count; ++e) {
      if (Selectable(items_, title_, e) && !Disabled(title_, e) &&
          HotKeyOf(Item(items_, title_, e), Flag(hotkeys_, title_, e)) == c)
        return e;
    }
    return 0;
  }

  // The wanted state, which can be true while MenuShown is false: on a disabled title or one
  // without entries.
  bool Down() const { return down_; }
  // The current title's menu is down and on the screen.
  bool MenuShown() const { return down_ && Controls().open_pulldown.Menu == title_; }
  int Title() const { return title_; }
  int Entry() const { return entry_; }
  bool Choosable(int entry) const {
    return MenuShown() && Selectable(items_, title_, entry) && !Disabled(title_, entry);
  }
  bool Disabled(int menu, int entry) const { return Flag(disabled_, menu, entry) == kernel::kTrue; }

  void End() {
    ClosePulldown(true);
    DrawTitle(items_, disabled_, hotkeys_, title_, false, false);
  }

 private:
  // Unchecked, so `menu` must be one MenuBarDraw has laid out. The reference does not survive
  // another MenuBarDraw, which rebuilds the table.
  static const MenuGeometry& Geometry(int menu) {
    return Controls().menu_tables.Menus[static_cast<std::size_t>(menu)];
  }

  // The next selectable entry from `from` in the direction, wrapping; `from`
  // itself when there is no other, 0 when the menu has none.
  int Step(int from, int direction) const {
    const int count = EntryCount(items_, title_);
    if (count == 0) return 0;
    int entry = from;
    // One lap is enough to try every entry. With a separator at 3 of 4, going down from 2 gives 4
    // and from 4 gives 1; a lone selectable entry is met again at the end of the lap.
    for (int i = 0; i < count; ++i) {
      entry += direction;
      if (entry > count) entry = 1;
      if (entry < 1) entry = count;
      if (Selectable(items_, title_, entry)) return entry;
    }
    return Selectable(items_, title_, from) ? from : 0;
  }

  // Going through MenuDrawPulldown keeps open_pulldown in step with the screen; for a menu already
  // open it repaints just the entries whose highlight changes.
  void Show() {
    MenuDrawPulldown(items_, disabled_, hotkeys_, static_cast<int16_t>(title_),
                     static_cast<int16_t>(entry_), kPulldownOpen);
  }

  const MenuItems& items_;
  const MenuFlags& disabled_;
  const MenuFlags& hotkeys_;
  const int menus_;
  // Stays 0 until Begin, and titles count from 1.
  int title_ = 0;
  bool down_ = false;
  // 0 when no entry is current, which Choosable rejects.
  int entry_ = 0;
};

// For kChosen MenuRun takes the title and entry from the runner; for kEnd it leaves both at 0.
// Either way the key itself is reported.
enum class KeyOutcome { kGoOn, kChosen, kEnd };

KeyOutcome HandleKey(MenuRunner& runner, int16_t key) {
  switch (key) {
    case keys::kLeft:
    case keys::kRight: {
      const int step = key == keys::kRight ? 1 : -1;
      int title = runner.Title() + step;
      if (title > runner.Menus()) title = 1;
      if (title < 1) title = runner.Menus();
      // The open or closed state carries over to the new title, and the entry left out means its
      // first selectable one.
      runner.Select(title, runner.Down());
      return KeyOutcome::kGoOn;
    }
    case keys::kUp:
    case keys::kDown:
      // Down is asked rather than MenuShown, so on a disabled title the arrows reach MoveEntry,
      // which then does nothing.
      if (runner.Down()) {
        runner.MoveEntry(key == keys::kDown ? 1 : -1);
      } else {
        runner.Select(runner.Title(), true);
      }
      return KeyOutcome::kGoOn;
    case keys::kEnter:
      if (!runner.Down()) {
        runner.Select(runner.Title(), true);
        return KeyOutcome::kGoOn;
      }
      return runner.Choosable(runner.Entry()) ? KeyOutcome::kChosen : KeyOutcome::kGoOn;
    case keys::kEsc:
      Kernel().hot_area_block.Focus = 1;
      return KeyOutcome::kEnd;
    case keys::kTab:
      kernel::FocusNext();
      return KeyOutcome::kEnd;
    case keys::kShiftTab:
      kernel::FocusPrevious();
      return KeyOutcome::kEnd;
    default:
      break;
  }
  // Negative codes stand for keys without a character, and those not handled above end the run.
  // The caller has already filtered out 0, which means no key.
  if (key < 0) return KeyOutcome::kEnd;
  // The remaining control characters and the blank are dropped, so they cannot match a hot key.
  if (key <= 32) return KeyOutcome::kGoOn;
  // Wrapping the key in a one-character text reuses the hot keys' own case folding, so "q" and "Q"
  // match the same entry.
  const char c = HotKeyOf(std::string(1, static_cast<char>(key)), 1);
  // When a disabled title keeps its menu from opening, letters still search the titles, because
  // nothing is shown to choose from.
  if (runner.MenuShown()) {
    const int entry = runner.EntryWithHotKey(c);
    if (entry == 0) return KeyOutcome::kGoOn;
    // Makes the entry current before returning, because MenuRun reads the choice from
    // runner.Entry().
    runner.Hover(entry);
    return KeyOutcome::kChosen;
  }
  if (const int title = runner.TitleWithHotKey(c)) runner.Select(title, true);
  return KeyOutcome::kGoOn;
}

}  // namespace

int16_t MenuBarShow(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys) {
  MenuParams& params = Controls().menu_params;
  // The font comes first, since the heights below are taken from the selected font's CharHeight.
  screen::FontSelect(params.FontNo);
  params.ItemHeight = static_cast<int16_t>(screen::Screen().screen_info.CharHeight + 1);
  // The computed value replaces the -1, so later calls keep this bottom edge even if the font
  // height changes. A top of 63 with a 16-pixel font gives 80.
  if (params.BarBottom == -1)
    params.BarBottom = static_cast<int16_t>(params.BarTop + params.ItemHeight);
  if (params.DrawBar == kernel::kTrue)
    MenuBarDraw(items, disabled, hotkeys, params.Enabled == kernel::kFalse ? 1 : 0);
  if (params.RegisterBar == kernel::kTrue)
    kernel::HotAreaRegister(params.BarLeft, params.BarTop, params.BarRight, params.BarBottom,
                            params.Enabled, params.TabStop);
  return 0;
}

int16_t MenuBarDraw(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys,
                    int16_t inactive) {
  MenuParams& params = Controls().menu_params;
  const int char_height = screen::Screen().screen_info.CharHeight;
  // Repeated from MenuBarShow because the bar can also be drawn without it, as MenuRun does.
  params.ItemHeight = static_cast<int16_t>(char_height + 1);
  if (params.BarBottom == -1)
    params.BarBottom = static_cast<int16_t>(params.BarTop + params.ItemHeight);
  FillRect(params.BarLeft, params.BarTop, params.BarRight, params.BarBottom, MenuBackground());
  OutlineRect(params.BarLeft, params.BarTop, params.BarRight, params.BarBottom,
              screen::Screen().colour_scheme.Outlinecolr);

  MenuTables& tables = Controls().menu_tables;
  // DrawTitle reads the height and the menu's geometry from the table, so both are stored before a
  // title is drawn.
  tables.CharHeight = static_cast<int16_t>(char_height);
  // Throws away the old layout and puts an unused element at index 0, so that menu numbers index
  // the table directly.
  tables.Menus.assign(1, MenuGeometry{});
  // A bar at pixel 44 puts the first title at column 8; after the four letters of "File" the next
  // one is at 8 + 4 + 2 = 14.
  int column = params.BarLeft / 8 + 3;
  for (int m = 1; m <= MenuCount(items); ++m) {
    tables.Menus.push_back(GeometryOf(items, m, column, char_height));
    DrawTitle(items, disabled, hotkeys, m, false, inactive != 0);
    column += static_cast<int>(Item(items, m, 0).size()) + 2;
  }
  return 0;
}

int16_t MenuDrawPulldown(const MenuItems& items, const MenuFlags& disabled,
                         const MenuFlags& hotkeys, int16_t menu, int16_t entry, int16_t action) {
  OpenPulldown& open = Controls().open_pulldown;
  // Closing ignores `menu` and `entry` and acts on whatever menu is open.
  if (action == kPulldownClose || action == kPulldownForget) {
    ClosePulldown(action == kPulldownClose);
    return 0;
  }
  const MenuTables& tables = Controls().menu_tables;
  const bool known = menu >= 1 && static_cast<std::size_t>(menu) < tables.Menus.size();
  // 0 stands for no highlight, which is what a separator or an entry out of range gets.
  const int16_t shown = Selectable(items, menu, entry) ? entry : 0;
  if (known && open.Menu == menu) {
    // The same menu needs at most two entries repainted. Box and saved screen are left alone;
    // saving again here would store the menu's own picture.
    if (open.Entry != shown) {
      if (open.Entry != 0) DrawEntry(items, disabled, hotkeys, menu, open.Entry, false);
      if (shown != 0) DrawEntry(items, disabled, hotkeys, menu, shown, true);
      open.Entry = shown;
    }
    return 0;
  }
  // The old menu must be gone before the new area is saved: there is one store, and saving first
  // would overwrite the picture still needed. It also closes when the new title turns out to have
  // nothing to open.
  ClosePulldown(true);
  if (!known || Flag(disabled, menu, 0) == kernel::kTrue) return 0;
  const MenuGeometry& geometry = tables.Menus[static_cast<std::size_t>(menu)];
  if (geometry.EntryCount == 0) return 0;

  const bool shadow = Controls().menu_params.Shadow == kernel::kTrue;
  const int right = geometry.BoxRight + (shadow ? 1 : 0);
  // The saved area includes the shadow but stops at the last screen row.
  const int bottom =
      std::min<int>(geometry.BoxBottom + (shadow ? 1 : 0), screen::Screen().screen_info.ScreenMaxY);
  open.Menu = menu;
  open.LeftByte = static_cast<int16_t>(geometry.BoxLeft / 8);
  // Whole bytes of 8 pixels are saved. A box from 48 to 112 with its shadow at 113 gives first
  // byte 6 and width 14 - 6 + 1 = 9, which covers pixels 48 to 119.
  open.WidthBytes = static_cast<int16_t>(right / 8 - open.LeftByte + 1);
  open.Top = geometry.BoxTop;
  // Becomes 0 instead of negative when the box would start below the screen.
  open.Rows = static_cast<int16_t>(std::max(0, bottom - geometry.BoxTop + 1));
  // Has to come before any drawing below, or the menu itself would be saved. ClosePulldown uses
  // the same four numbers to copy the area back.
  screen::RectCopyOffscreen(open.LeftByte, open.Top, open.WidthBytes, open.Rows, kPulldownStore, 0);

  FillRect(geometry.BoxLeft, geometry.BoxTop, geometry.BoxRight, geometry.BoxBottom,
           MenuBackground());
  OutlineRect(geometry.BoxLeft, geometry.BoxTop, geometry.BoxRight, geometry.BoxBottom,
              screen::Screen().colour_scheme.Outlinecolr);
  // Both lines start one pixel in from the box's corner, which makes the shadow look cast to the
  // lower right.
  if (shadow) {
    const int32_t black = screen::Screen().named_colours.Black;
    screen::DrawLine(geometry.BoxRight + 1, geometry.BoxTop + 1, geometry.BoxRight + 1,
                     geometry.BoxBottom + 1, black);
    screen::DrawLine(geometry.BoxLeft + 1, geometry.BoxBottom + 1, geometry.BoxRight + 1,
                     geometry.BoxBottom + 1, black);
  }
  for (int e = 1; e <= geometry.EntryCount; ++e)
    DrawEntry(items, disabled, hotkeys, menu, e, e == shown);
  open.Entry = shown;
  return 0;
}

int16_t MenuRun(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys,
                int16_t& menu, int16_t& entry, int16_t& key) {
  kernel::KernelState& kernel_state = Kernel();
  // Cleared first, so the exits that choose nothing and have no key report zeros.
  menu = entry = key = 0;
  screen::FontSelect(Controls().menu_params.FontNo);
  // Rebuilds the geometry the runner needs for its hit tests and highlights, so it comes before
  // the runner starts.
  MenuBarDraw(items, disabled, hotkeys, 0);
  // Keys typed before the bar was ready are not taken as commands.
  kernel::KeyFlush();
  MenuRunner runner(items, disabled, hotkeys);
  int16_t result = kernel::kExitNone;
  if (runner.Menus() > 0) {
    runner.Begin();
    // Both start as up, so a button already held when the run begins counts as a press in the
    // first pass.
    bool left_was_down = false;
    bool right_was_down = false;
    for (;;) {
      if (kernel::InputClosed()) {
        key = keys::kEsc;
        break;
      }
      const platform::MouseStatus mouse = kernel::MouseRead();
      const bool left = kernel::LeftDown(mouse);
      const bool right = kernel::RightDown(mouse);
      // Press and release are changes between two passes; without the stored state a held button
      // would act again in each pass.
      const bool left_pressed = left && !left_was_down;
      const bool left_released = !left && left_was_down;
      const bool right_pressed = right && !right_was_down;
      left_was_down = left;
      right_was_down = right;

      // `key` stays 0 on this way out, so the result set here is not replaced after the loop.
      if (right_pressed && kernel_state.RightButtonExit == kernel::kTrue) {
        kernel_state.hot_area_block.MouseButtons = 0;
        result = kernel::kExitRightClick;
        break;
      }
      const int title = runner.TitleAt(mouse.x, mouse.y);
      if (left_pressed && title != 0) {
        // A point on the bar lies above the open box, so EntryAt gives 0 and the menu opens at its
        // first selectable entry.
        runner.Select(title, true, runner.EntryAt(mouse.x, mouse.y));
      } else if (left && title != 0 && runner.Down() && title != runner.Title()) {
        runner.Select(title, true);  // dragged along the bar
      } else if (left_pressed && !runner.OnBar(mouse.x, mouse.y) &&
                 !runner.InsideOpenMenu(mouse.x, mouse.y)) {
        // When no area takes the press, the loop goes on and an open menu stays open. When one
        // does, `key` is still 0 and the result remains kExitNone.
        if (kernel::HotAreasCommand(kernel::kHotHitTest) == kernel::kHotHit) break;
      }
      // Asked after the title handling, so it refers to a menu that may just have opened. The
      // highlight follows the pointer without a button held.
      const int under = runner.EntryAt(mouse.x, mouse.y);
      if (under != 0) runner.Hover(under);
      // Releasing on the title itself gives 0 here, so a plain click leaves the menu open for a
      // second click to choose from.
      if (left_released && under != 0 && runner.Choosable(under)) {
        menu = static_cast<int16_t>(runner.Title());
        entry = static_cast<int16_t>(under);
        key = keys::kEnter;
        break;
      }

      const int16_t pressed = kernel::KeyRead();
      if (pressed == 0) continue;
      kernel::KeyFlush();
      const KeyOutcome outcome = HandleKey(runner, pressed);
      if (outcome == KeyOutcome::kGoOn) continue;
      if (outcome == KeyOutcome::kChosen) {
        menu = static_cast<int16_t>(runner.Title());
        entry = static_cast<int16_t>(runner.Entry());
      }
      // The key is passed on as typed, not in upper case: a choice made with "q" reports "q".
      key = pressed;
      break;
    }
    // Every break above arrives here, so the screen is restored in one place. It stays inside the
    // test for menus because without any there is no current title.
    runner.End();
  }
  if (key != 0) result = kernel::kExitKey;
  kernel_state.LastKey = key;
  // The permission lasts for one run; a caller that wants right clicks to end the next one has to
  // set it again.
  kernel_state.RightButtonExit = 0;
  return result;
}

}  // namespace cardora::ui::controls

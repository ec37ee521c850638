/*
 * Shows the caller's lines in a scrolling box and lets the user move through them, mark them or
 * edit them. Each call first brings the shared settings block into range and works out the layout;
 * then it either draws and registers the box or runs the waiting phase and the active phase until
 * a key, a click or a reported move ends it. The view follows from two block fields, the current
 * line and the row it stands in, and moves by key or mouse change both together. An editing call
 * redraws only what changes, so the box has to be drawn by an earlier call. What must last from
 * one call to the next is kept in the block, since the working object lives for a single call.
 */
#include "ui/controls/text_box.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/display.h"
#include "platform/host/ascii_text.h"
#include "platform/keyboard.h"
#include "ui/controls/controls_drawing.h"
#include "ui/controls/controls_state.h"
#include "ui/controls/entry_field.h"
#include "ui/controls/scroll_bar_parts.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/screen_save_area.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/text_drawing.h"

namespace cardora::ui::controls {

// An index outside the array gives an empty line, so code that draws or measures lines needs no
// bounds check of its own.
const std::string& TextLines::At(int32_t index) const {
  static const std::string kEmpty;
  return Holds(index) ? Items[static_cast<std::size_t>(index - First)] : kEmpty;
}

// An index outside the array gives a scratch string shared by all such calls and cleared by each:
// what is written there is lost, so code that changes lines checks Holds first. Run holds a
// non-const reference, so its const methods use this overload as well.
std::string& TextLines::At(int32_t index) {
  static std::string scratch;
  if (Holds(index)) return Items[static_cast<std::size_t>(index - First)];
  scratch.clear();
  return scratch;
}

// Fields not copied here go back to their defaults, among them LineCount, Sort, Colour, FileFirst
// and the drawing switches, so the caller sets those again for each call. LastClickLine is kept so
// that the second click of a double click can come in a later call.
TextBoxParams TextBoxParamsAfterCall(const TextBoxParams& used) {
  TextBoxParams after;
  after.Left = used.Left;
  after.Top = used.Top;
  after.FirstColumn = used.FirstColumn;
  after.CurrentLine = used.CurrentLine;
  after.CurrentRow = used.CurrentRow;
  after.LineLength = used.LineLength;
  after.ViewWidth = used.ViewWidth;
  after.ViewLines = used.ViewLines;
  after.Phase = used.Phase;
  after.HeaderFont = used.HeaderFont;
  after.FontNo = used.FontNo;
  after.CursorCell = used.CursorCell;
  after.InsertMode = used.InsertMode;
  after.Interrupted = used.Interrupted;
  after.FileRecords = used.FileRecords;
  after.LastClickLine = used.LastClickLine;
  return after;
}

namespace text_box {

namespace keys = platform::keys;
using kernel::Kernel;
using kernel::kTrue;

namespace {

// What a loop pass returns when the box goes on.
constexpr int16_t kGoOn = 1;

// Where the box's parts lie (text_box.h, Layout).
struct Layout {
  int column = 1;  // text column of the lines
  int left = 0;    // Left, snapped
  int top = 0;
  int right = 0;  // Right and Bottom of the layout
  int bottom = 0;
  int char_width = 8;
  int char_height = 16;
  int view_width = 1;
  int view_lines = 1;
  bool vbar = true;
  bool hbar = false;
  bool header = false;
  int header_height = 16;

  // Rows count from 1 and start 4 pixels below the top edge: with 16-pixel characters row 3 begins
  // at top + 4 + 32 = top + 36.
  int RowTop(int row) const { return top + 4 + (row - 1) * char_height; }
  int TextLeft() const { return left - 4; }
  int TextRight() const { return right - kScrollBarBreadth; }
  int HeaderTop() const { return top - header_height - 4; }
  int BoxTop() const { return header ? HeaderTop() : top; }
  // The last column and row the box draws (its scroll bars included).
  int DrawnRight() const { return vbar ? TextRight() + kScrollBarBreadth - 1 : TextRight(); }
  int DrawnBottom() const { return hbar ? bottom + kScrollBarBreadth - 1 : bottom; }
};

// The header, the outline and the corner between the bars count as kOnEdge: a press there belongs
// to the box but moves nothing.
enum Where { kOffBox, kOnEdge, kOnLines, kOnVerticalBar, kOnHorizontalBar };

struct Part {
  Where where = kOffBox;
  int bar_part = kScrollOutside;
  // A held bar part repeats only while the part under the pointer equals the one pressed, so both
  // the place and the bar part have to match.
  friend bool operator==(const Part&, const Part&) = default;
};

// A left press the box is following.
struct Press {
  bool active = false;
  Part part;
  int32_t line = 0;  // the line a press on the lines began on
  kernel::MouseRepeat pacing;
};

// One call of the text box over the caller's lines and the block.
class Run {
 public:
  Run(TextLines& lines, std::string_view header);
  int16_t Call();

 private:
  enum class Look { kPlain, kHighlighted, kMarked };

  bool HasLines() const { return p_.LineCount >= 1; }
  bool InCombo() const;
  void SelectBoxFont() const;
  void SetUp(bool drawing_call);
  void SortLines();
  void ClampView();
  int HeaderFontNumber() const;
  Layout LayoutOf() const;
  int32_t LineLengthForBar() const;
  ScrollBarGeometry VerticalBar() const;
  ScrollBarGeometry HorizontalBar() const;

  int32_t Background() const;
  void DrawFrameParts();
  void DrawBevel();
  void Register();
  std::string Visible(const std::string& text) const;
  void DrawHeaderText();
  int32_t TopLine() const;
  Look LookOfRow(int row) const;
  int32_t ColourOf(Look look) const;
  void DecorateCells(int row, int cell, int count, Look look);
  void DrawRow(int row, Look look);
  void DrawRow(int row);
  void DrawCell(int row, int cell);
  void DrawAllLines();
  void DrawRowsFrom(int row);
  void DrawFocusFrame(bool shown);
  void DrawingCall();

  void LineChanged();
  void ShowChoice();
  void MoveCurrent(int32_t line, int32_t row);
  void ScrollRows(int shift);
  int16_t MostFirstColumn() const;
  void ScrollColumns(int first);
  void StepLines(int32_t delta);
  void PageUp();
  void PageDown();
  void ShowFromTop(int32_t line);
  void LetterJump(int16_t key);
  void ToggleMark(int32_t index);
  void ReloadIfDue(bool moved_down);

  void Highlight(bool marks);
  Part PartAt(int x, int y) const;
  int16_t Waiting();
  int16_t EnterActive();
  static int16_t CommonKey(int16_t key, bool ends);
  int16_t HandleKey(int16_t key);
  void PressOnLines(const platform::MouseStatus& mouse, bool first);
  void StepForBarPart(const Part& part);
  void TrackArrow();
  int16_t ReleasedOnLine();
  int16_t HandleMouse(const platform::MouseStatus& mouse);
  int16_t EditorLength() const;
  int16_t EditCurrentLine();
  static void PushBack(int16_t key);
  int16_t AfterEdit(int16_t code, int16_t exit_key, int16_t first_shown);
  void EnterDown();
  void InsertLine();
  void DeleteLine();
  int16_t Active();
  void Leave(int16_t result);
  int16_t EditingCall();

  // A reference to the global block, not a copy: the caller sees the changes, and a field changed
  // during a call takes effect at once in TopLine and the bar geometry.
  TextBoxParams& p_;
  TextLines& lines_;
  std::string_view header_;
  Layout layout_;
  bool highlighted_ = false;   // the current line is drawn highlighted
  bool marks_shown_ = false;   // with the focus marks
  bool focus_frame_ = false;   // the waiting phase's rectangle is on the screen
  bool line_changed_ = false;  // the current line changed in this call
  bool ignoring_ = false;      // a press that went to the hit test, until it is released
  Press press_;
};

// Rounds halves to the even number in the default rounding mode. With 8-pixel characters a Left of
// 100 gives 13.5, column 14 and a snapped Left of 104; a Left of 108 gives 14.5, which is column
// 14 again.
int Nearest(double value) {
  return static_cast<int>(std::nearbyint(value));
}

const screen::ColourScheme& Scheme() {
  return screen::Screen().colour_scheme;
}

bool IsBlank(const std::string& line) {
  return platform::host::TrimBlanksAndNuls(line).empty();
}

// HandleKey ends the box on any negative key code that is not listed here. A new key with a
// negative code has to be added here as well as to its switch, or it never gets that far.
bool Navigation(int16_t key) {
  switch (key) {
    case keys::kShiftTab:
    case keys::kUp:
    case keys::kDown:
    case keys::kLeft:
    case keys::kRight:
    case keys::kHome:
    case keys::kEnd:
    case keys::kPgUp:
    case keys::kPgDn:
      return true;
    default:
      return false;
  }
}

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool LetterOrDigit(int16_t key) {
  return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
}

// ---------------------------------------------------------------------------
// Set-up and layout

Run::Run(TextLines& lines, std::string_view header)
    : p_(Controls().text_box_params), lines_(lines), header_(header) {}

// The layout is measured from the font selected at the time, so this runs before measuring and
// again after anything that may have switched fonts.
void Run::SelectBoxFont() const {
  if (p_.FontNo != screen::Screen().screen_info.FontNo) screen::FontSelect(p_.FontNo);
}

void Run::SetUp(bool drawing_call) {
  // Text colour plus 256 times the background, which Background divides out again. Since 0 stands
  // for the default pair, colour 0 on colour 0 cannot be asked for.
  if (p_.Colour == 0) p_.Colour = Scheme().Controltextcolr + 256 * Scheme().Controlcolr;
  if (p_.Editable == kTrue) p_.Rules = 0;
  SelectBoxFont();
  // -1 asks for the count to be taken from the array: its upper bound, or 0 when that is negative.
  if (p_.LineCount == -1) p_.LineCount = std::max(lines_.UpperBound(), 0);
  if (p_.LineCount < 0) p_.LineCount = 0;
  if (p_.FileFirst < 1) p_.FileFirst = 1;
  // FileFirst does not survive the reset between calls, so an editing call takes it from the
  // array, whose First tells which record was loaded first. A drawing call goes by the caller's
  // value.
  if (p_.FileMode == kTrue && !drawing_call && !lines_.Items.empty())
    p_.FileFirst = std::max(lines_.First, 1);
  if (HasLines()) {
    p_.FirstColumn = std::max<int16_t>(p_.FirstColumn, 1);
    p_.CurrentLine = std::clamp<int32_t>(p_.CurrentLine, 1, p_.LineCount);
    // The current line is a number, not a text: after sorting, the same number may stand for a
    // different line.
    SortLines();
    if (drawing_call && p_.DrawLines == kTrue && p_.Enabled == kTrue && p_.FileMode == kTrue)
      (void)TextBoxLoadFile(lines_);
  }
  ClampView();
  if (HasLines()) {
    // The box is never taller than the list: 3 lines in a view of 10 give a box of 3 rows. Call
    // puts the caller's ViewLines back at the end, so a longer list later gets the full height
    // again.
    p_.ViewLines = static_cast<int16_t>(std::min<int32_t>(p_.ViewLines, p_.LineCount));
    p_.CurrentRow = std::clamp<int16_t>(p_.CurrentRow, 1, p_.ViewLines);
    p_.CurrentRow = static_cast<int16_t>(std::min<int32_t>(p_.CurrentRow, p_.CurrentLine));
  }
  // Has to come after the clamps, since the layout copies the snapped Left and the limited width
  // and height.
  layout_ = LayoutOf();
}

void Run::SortLines() {
  if (p_.Sort != kSortAscending && p_.Sort != kSortDescending) return;
  // Elements with an index below 1 stay where they are: with First 0 the sort starts at the second
  // item. It runs to the end of the array, not to LineCount, so a line from beyond LineCount can
  // move into the list.
  const int32_t first = std::max(lines_.First, 1);
  if (first > lines_.UpperBound()) return;
  auto begin = lines_.Items.begin() + (first - lines_.First);
  if (p_.Sort == kSortAscending) {
    std::stable_sort(begin, lines_.Items.end());
  } else {
    std::stable_sort(begin, lines_.Items.end(), std::greater<>());
  }
}

void Run::ClampView() {
  const screen::ScreenInfo& info = screen::Screen().screen_info;
  const int column = Nearest(p_.Left / 8.0 + 1);
  p_.Left = static_cast<int16_t>((column - 1) * info.CharWidth);
  // At least 1 (10 with the horizontal bar), and no further than the last
  // text column that DrawTextAt writes.
  const int narrowest = p_.HScroll == kTrue ? 10 : 1;
  // At column 14 the width may reach 66. Far to the right the room can fall below the minimum, as
  // in column 75 with the horizontal bar, where 5 is left and 10 is needed; the limit is then
  // raised to the minimum, since std::clamp needs an upper bound not below the lower one.
  const int widest = std::max(80 - column, narrowest);
  p_.ViewWidth = static_cast<int16_t>(std::clamp<int>(p_.ViewWidth, narrowest, widest));
  // A press on the track of the horizontal bar moves by at most half the view, 20 columns in a
  // view of 40, so some of the old text stays in sight.
  p_.HStep = static_cast<int16_t>(std::clamp<int>(p_.HStep, 1, std::max(1, p_.ViewWidth / 2)));
  p_.ViewLines = std::max<int16_t>(p_.ViewLines, 1);
}

// Font numbers 0 to 6 are taken as they are; any other value means that the header shares the font
// of the box.
int Run::HeaderFontNumber() const {
  return p_.HeaderFont >= 0 && p_.HeaderFont <= 6 ? p_.HeaderFont : p_.FontNo;
}

Layout Run::LayoutOf() const {
  const screen::ScreenInfo& info = screen::Screen().screen_info;
  Layout l;
  l.column = p_.Left / 8 + 1;
  l.left = p_.Left;
  l.top = p_.Top;
  // `info` refers to the live screen state, which changes when the header font is selected below.
  // The character size of the box is therefore read before that.
  l.char_width = info.CharWidth;
  l.char_height = info.CharHeight;
  l.view_width = p_.ViewWidth;
  l.view_lines = p_.ViewLines;
  l.right = l.left + l.char_width * l.view_width + 23;
  l.bottom = l.top + l.char_height * l.view_lines + 8;
  l.vbar = p_.NoVScroll != kTrue;
  l.hbar = p_.HScroll == kTrue;
  l.header = p_.Header == kTrue;
  l.header_height = l.char_height;
  if (l.header && HeaderFontNumber() != info.FontNo) {
    // The header font's height, measured by selecting it for a moment.
    screen::FontSelect(static_cast<int16_t>(HeaderFontNumber()));
    l.header_height = screen::Screen().screen_info.CharHeight;
    // Without this the lines would be drawn in the header's font over a layout measured for the
    // box's own.
    SelectBoxFont();
  }
  return l;
}

// When the caller gives no LineLength, the first loaded line stands for them all. The result is
// then at least the view's width, so that short lines make the thumb fill the track.
int32_t Run::LineLengthForBar() const {
  if (p_.LineLength > 0) return p_.LineLength;
  return std::max<int32_t>(static_cast<int32_t>(lines_.At(p_.FileFirst).size()), p_.ViewWidth);
}

// The thumb follows the current line, not the top of the view, so it moves even when the text does
// not scroll. The geometry is worked out afresh at each use and so fits the block as it is then.
ScrollBarGeometry Run::VerticalBar() const {
  const Layout& l = layout_;
  return ScrollBarGeometryOf(true, l.right - kScrollBarBreadth, l.top, l.bottom - l.top,
                             p_.CurrentLine - 1, 0, p_.LineCount, p_.ViewLines);
}

ScrollBarGeometry Run::HorizontalBar() const {
  const Layout& l = layout_;
  return ScrollBarGeometryOf(false, l.TextLeft(), l.bottom, l.TextRight() - l.TextLeft(),
                             p_.FirstColumn - 1, 0, LineLengthForBar(), p_.ViewWidth);
}

// ---------------------------------------------------------------------------
// Drawing

int32_t Run::Background() const {
  return p_.Colour / 256;
}

// Each area is filled before it is outlined, as the fill would wipe out the outline. The header
// and the text area share the pixel row at `top`, and the text area is drawn last. The lines
// themselves are not drawn here.
void Run::DrawFrameParts() {
  const Layout& l = layout_;
  const int32_t outline = Scheme().Outlinecolr;
  if (l.header) {
    const int32_t colour = p_.HeaderColour != 0 ? p_.HeaderColour : p_.Colour;
    FillRect(l.TextLeft(), l.HeaderTop(), l.TextRight(), l.top, colour / 256);
    if (p_.NoOutline != kTrue)
      OutlineRect(l.TextLeft(), l.HeaderTop(), l.TextRight(), l.top, outline);
  }
  FillRect(l.TextLeft(), l.top, l.TextRight(), l.bottom, Background());
  if (p_.NoOutline != kTrue) OutlineRect(l.TextLeft(), l.top, l.TextRight(), l.bottom, outline);
  if (l.vbar) {
    const ScrollBarGeometry bar = VerticalBar();
    ScrollBarArrow(bar, kScrollArrowLess, -1);
    ScrollBarArrow(bar, kScrollArrowMore, -1);
    DrawScrollBarTrack(bar);
  }
  if (l.hbar) {
    const ScrollBarGeometry bar = HorizontalBar();
    ScrollBarArrow(bar, kScrollArrowLess, -1);
    ScrollBarArrow(bar, kScrollArrowMore, -1);
    DrawScrollBarTrack(bar);
    // With both bars shown, the square where they would meet belongs to neither and is painted in
    // the button colour.
    if (l.vbar) {
      FillRect(l.TextRight(), l.bottom, l.DrawnRight(), l.DrawnBottom(), Scheme().ButtonFace);
      OutlineRect(l.TextRight(), l.bottom, l.DrawnRight(), l.DrawnBottom(), outline);
    }
  }
  DrawBevel();
}

void Run::DrawBevel() {
  const Layout& l = layout_;
  const screen::NamedColours& named = screen::Screen().named_colours;
  const int x1 = l.TextLeft() - 1, y1 = l.BoxTop() - 1;
  const int x2 = l.DrawnRight() + 1, y2 = l.DrawnBottom() + 1;
  // -1 has the dark lines at the top and left and the white ones at the bottom and right, so the
  // box looks sunken; -2 swaps them and it looks raised. The lines run one pixel outside the box,
  // so the frame is not touched.
  if (p_.Bevel == -1 || p_.Bevel == -2) {
    const int32_t first = p_.Bevel == -1 ? named.DarkGrey : named.White;
    const int32_t second = p_.Bevel == -1 ? named.White : named.DarkGrey;
    screen::DrawLine(x1, y1, x2, y1, first);
    screen::DrawLine(x1, y1, x1, y2, first);
    screen::DrawLine(x1, y2, x2, y2, second);
    screen::DrawLine(x2, y1, x2, y2, second);
  } else if (p_.Bevel == kBevelShadow && !l.vbar) {
    screen::DrawLine(x2, l.BoxTop() + 1, x2, y2, named.Black);
    screen::DrawLine(l.TextLeft() + 1, y2, x2, y2, named.Black);
  }
}

void Run::Register() {
  const Layout& l = layout_;
  // The area covers the text and the bars but leaves out the header, although PartAt counts a
  // press on the header as one on the box.
  kernel::HotAreaRegister(l.TextLeft(), l.top, l.DrawnRight(), l.DrawnBottom(), p_.Enabled,
                          p_.TabStop);
  (void)kernel::HotAreasCommand(p_.Enabled == kTrue ? kernel::kHotEnable : kernel::kHotDisable);
}

// Cuts out the visible columns and pads to exactly ViewWidth characters, so that drawing a short
// line also covers the longer text that was there. With FirstColumn 5 and ViewWidth 10, "abcdefg"
// gives "efg" and seven blanks.
std::string Run::Visible(const std::string& text) const {
  std::string shown;
  const std::size_t from = static_cast<std::size_t>(p_.FirstColumn - 1);
  if (from < text.size()) shown = text.substr(from, static_cast<std::size_t>(p_.ViewWidth));
  shown.resize(static_cast<std::size_t>(p_.ViewWidth), ' ');
  return shown;
}

void Run::DrawHeaderText() {
  const Layout& l = layout_;
  const int font = HeaderFontNumber();
  if (font != screen::Screen().screen_info.FontNo) screen::FontSelect(static_cast<int16_t>(font));
  const int32_t colour = p_.HeaderColour != 0 ? p_.HeaderColour : p_.Colour;
  // The header goes through the same cut as the lines, so its columns stay above theirs when the
  // box scrolls sideways.
  screen::DrawTextAt(l.column, l.top - l.header_height, Visible(std::string(header_)), 0, colour);
  SelectBoxFont();
}

int32_t Run::TopLine() const {
  return p_.CurrentLine - p_.CurrentRow + 1;
}

Run::Look Run::LookOfRow(int row) const {
  if (!HasLines() || row != p_.CurrentRow || !highlighted_) return Look::kPlain;
  return marks_shown_ ? Look::kMarked : Look::kHighlighted;
}

int32_t Run::ColourOf(Look look) const {
  // The current line of an editable box keeps the normal colour; the line that DecorateCells draws
  // left of the text marks it instead.
  if (look != Look::kPlain && p_.Editable != kTrue) return Scheme().Highlightcolr;
  return p_.Colour;
}

// The decorations of the cells from `cell` over `count` cells of a row: the
// rule, the focus marks, and in editable mode the line left of the text.
void Run::DecorateCells(int row, int cell, int count, Look look) {
  const Layout& l = layout_;
  const int top = l.RowTop(row);
  const int x1 = l.left + cell * l.char_width;
  const int x2 = x1 + count * l.char_width - 1;
  if (p_.Rules == kTrue)
    screen::DrawLine(x1, top + l.char_height - 1, x2, top + l.char_height - 1, p_.RuleColour);
  if (look == Look::kMarked && p_.Editable != kTrue) {
    // The dotted style is set anew for each of the two lines, so neither relies on it lasting
    // beyond one DrawLine.
    screen::Screen().draw_state.LineStyle = screen::kLineStyleDotted;
    screen::DrawLine(x1, top, x2, top, Background());
    screen::Screen().draw_state.LineStyle = screen::kLineStyleDotted;
    screen::DrawLine(x1, top + l.char_height - 1, x2, top + l.char_height - 1, Background());
  }
  // This line stands one pixel left of the text, so it is drawn with the first cell only; drawing
  // another cell alone leaves it untouched.
  if (look != Look::kPlain && p_.Editable == kTrue && cell == 0)
    screen::DrawLine(l.left - 1, top, l.left - 1, top + l.char_height - 1, Background());
}

void Run::DrawRow(int row, Look look) {
  const Layout& l = layout_;
  const int32_t index = TopLine() + row - 1;
  // Rows below the last line are drawn blank. They occur even though the view is no taller than
  // the list, for example when the last line stands in row 1.
  const std::string text = index <= p_.LineCount ? Visible(lines_.At(index)) : Visible("");
  // The text covers the whole row, so the rule and the focus marks have to be drawn after it.
  screen::DrawTextAt(l.column, l.RowTop(row), text, 0, ColourOf(look));
  DecorateCells(row, 0, l.view_width, look);
}

void Run::DrawRow(int row) {
  DrawRow(row, LookOfRow(row));
}

// Draws a single column of a row in the row's current look. ScrollColumns uses it for the column
// that comes into view once the rest has been copied.
void Run::DrawCell(int row, int cell) {
  const Layout& l = layout_;
  const Look look = LookOfRow(row);
  const int32_t index = TopLine() + row - 1;
  const std::string text = index <= p_.LineCount ? Visible(lines_.At(index)) : Visible("");
  screen::DrawTextAt(l.column + cell, l.RowTop(row),
                     std::string_view(text).substr(static_cast<std::size_t>(cell), 1), 0,
                     ColourOf(look));
  DecorateCells(row, cell, 1, look);
}

void Run::DrawAllLines() {
  for (int row = 1; row <= layout_.view_lines; ++row)
    DrawRow(row);
}

void Run::DrawRowsFrom(int row) {
  for (; row <= layout_.view_lines; ++row)
    DrawRow(row);
}

void Run::DrawFocusFrame(bool shown) {
  const Layout& l = layout_;
  const int x1 = l.left - 2, y1 = l.top + 2;
  const int x2 = l.left + l.char_width * l.view_width + 1, y2 = l.bottom - 2;
  // Only the shown frame is dotted. It is taken away with a plain outline in the background
  // colour, which covers the dots wherever they fell.
  if (shown) screen::Screen().draw_state.LineStyle = screen::kLineStyleDotted;
  OutlineRect(x1, y1, x2, y2, shown ? Scheme().Outlinecolr : Background());
  focus_frame_ = shown;
}

void Run::DrawingCall() {
  if (p_.RegisterArea == kForgetInterrupted) p_.Interrupted = 0;
  // The frame fills the text area, so it has to come before the lines when one call asks for both.
  if (p_.DrawFrame == kTrue) DrawFrameParts();
  if (p_.RegisterArea == kTrue) Register();
  if (p_.DrawLines == kTrue && p_.Enabled == kTrue) {
    if (layout_.header) DrawHeaderText();
    // The last exit code was stored in Phase; it decides whether the current line is drawn
    // highlighted. The focus marks are left to the editing calls.
    highlighted_ = p_.Phase == kPhaseHighlight;
    marks_shown_ = false;
    DrawAllLines();
  }
}

// ---------------------------------------------------------------------------
// Moves

void Run::LineChanged() {
  // Active looks at this flag to stop the call when ReportMoves is on. It belongs to the Run and
  // so starts false in each call.
  line_changed_ = true;
  ShowChoice();
}

void Run::ShowChoice() {
  ComboListState& combo = Controls().combo_list;
  if (combo.ListOpen == kTrue && combo.ShowChoice) combo.ShowChoice(lines_.At(p_.CurrentLine));
}

void Run::MoveCurrent(int32_t line, int32_t row) {
  if (!HasLines()) return;
  line = std::clamp<int32_t>(line, 1, p_.LineCount);
  row = std::clamp<int32_t>(row, 1, std::min<int32_t>(p_.ViewLines, line));
  if (line == p_.CurrentLine && row == p_.CurrentRow) return;
  const int32_t old_line = p_.CurrentLine;
  const int32_t old_top = TopLine();
  const bool was_highlighted = highlighted_;
  // The old row is drawn plain while the block still holds the old position, because DrawRow finds
  // its text through it. It also has to happen before a scroll, which copies the row as it looks
  // on the screen.
  highlighted_ = false;
  DrawRow(p_.CurrentRow);
  highlighted_ = was_highlighted;
  p_.CurrentLine = line;
  p_.CurrentRow = static_cast<int16_t>(row);
  // Comes after the new line is set and before anything is drawn from the array, since in file
  // mode the lines needed may not be loaded yet.
  ReloadIfDue(line > old_line);
  const int32_t shift = TopLine() - old_top;
  if (shift == 0) {
    DrawRow(p_.CurrentRow);
  } else if ((shift == 1 || shift == -1) && layout_.view_lines > 1) {
    ScrollRows(static_cast<int>(shift));
  } else {
    DrawAllLines();
  }
  if (layout_.vbar) DrawScrollBarTrack(VerticalBar());
  // A change of row alone moves the view but not the choice, so it is not reported.
  if (line != old_line) LineChanged();
}

// The view moved by one line (shift 1: down the array, the text up the
// screen): the rows that stay are copied, the one that comes in is drawn.
void Run::ScrollRows(int shift) {
  const Layout& l = layout_;
  // One row fewer than the view: the row that leaves is not copied, and the one that comes in is
  // drawn from the array.
  const int rows = (l.view_lines - 1) * l.char_height;
  const int left_byte = l.left / 8;
  if (shift > 0) {
    screen::ScreenScroll(left_byte, l.RowTop(2), l.view_width, rows, 0, -l.char_height);
    DrawRow(l.view_lines);
  } else {
    screen::ScreenScroll(left_byte, l.RowTop(1), l.view_width, rows, 0, l.char_height);
    DrawRow(1);
  }
  // The copied rows are all plain, so the highlight is drawn afresh at the row that is current
  // now.
  DrawRow(p_.CurrentRow);
}

int16_t Run::MostFirstColumn() const {
  const int32_t length =
      std::max<int32_t>(static_cast<int32_t>(lines_.At(p_.FileFirst).size()), p_.LineLength);
  // The last start that still fills the view: a length of 100 in a view of 40 gives 61, which
  // shows columns 61 to 100. Lines shorter than the view give 1, so there is nothing to scroll.
  return static_cast<int16_t>(std::clamp<int32_t>(length - p_.ViewWidth + 1, 1, 32767));
}

void Run::ScrollColumns(int first) {
  first = std::clamp(first, 1, static_cast<int>(MostFirstColumn()));
  const int shift = first - p_.FirstColumn;
  if (shift == 0) return;
  const Layout& l = layout_;
  p_.FirstColumn = static_cast<int16_t>(first);
  // One column to the side copies the picture and draws only the column that comes in. A longer
  // way redraws all rows, and so does a view a single column wide, which has nothing to copy.
  if ((shift == 1 || shift == -1) && l.view_width > 1) {
    const int rows = l.view_lines * l.char_height;
    const int left_byte = l.left / 8;
    if (shift > 0) {
      screen::ScreenScroll(left_byte + 1, l.RowTop(1), l.view_width - 1, rows, -1, 0);
    } else {
      screen::ScreenScroll(left_byte, l.RowTop(1), l.view_width - 1, rows, 1, 0);
    }
    const int cell = shift > 0 ? l.view_width - 1 : 0;
    for (int row = 1; row <= l.view_lines; ++row)
      DrawCell(row, cell);
  } else {
    DrawAllLines();
  }
  // The header is cut at the same FirstColumn and has to follow, or it would no longer match the
  // columns below it.
  if (l.header) DrawHeaderText();
  if (l.hbar) DrawScrollBarTrack(HorizontalBar());
}

// The line `delta` lines on (within 1 .. LineCount), its row moving with it
// within the view: at the view's first or last row the view scrolls.
void Run::StepLines(int32_t delta) {
  // With an empty list the upper limit is raised to 1 to keep the clamp valid; MoveCurrent then
  // returns without doing anything.
  const int32_t line = std::clamp<int32_t>(p_.CurrentLine + delta, 1, std::max(p_.LineCount, 1));
  MoveCurrent(line, p_.CurrentRow + (line - p_.CurrentLine));
}

void Run::PageUp() {
  if (p_.CurrentRow > 1) {
    MoveCurrent(p_.CurrentLine - (p_.CurrentRow - 1), 1);
  } else {
    MoveCurrent(p_.CurrentLine - p_.ViewLines, 1);
  }
}

void Run::PageDown() {
  if (p_.CurrentRow < p_.ViewLines) {
    const int32_t line =
        std::min<int32_t>(p_.CurrentLine + (p_.ViewLines - p_.CurrentRow), p_.LineCount);
    MoveCurrent(line, p_.CurrentRow + (line - p_.CurrentLine));
  } else {
    MoveCurrent(p_.CurrentLine + p_.ViewLines, p_.ViewLines);
  }
}

// Makes `line` current in row 1, or near the end so that the last page is
// full.
void Run::ShowFromTop(int32_t line) {
  const int32_t last_top = std::max<int32_t>(p_.LineCount - p_.ViewLines + 1, 1);
  MoveCurrent(line, line <= last_top ? 1 : line - last_top + 1);
}

void Run::LetterJump(int16_t key) {
  const char wanted = UpperAscii(static_cast<char>(key));
  auto starts_with = [&](int32_t index) {
    const std::string& line = lines_.At(index);
    const auto first = std::find_if(line.begin(), line.end(), [](char c) { return c != ' '; });
    return first != line.end() && UpperAscii(*first) == wanted;
  };
  for (int32_t step = 1; step <= p_.LineCount; ++step) {
    const int32_t index = (p_.CurrentLine - 1 + step) % p_.LineCount + 1;
    if (starts_with(index)) {
      ShowFromTop(index);
      return;
    }
  }
}

void Run::ToggleMark(int32_t index) {
  if (p_.CheckMarks != kMarkAtEnd && p_.CheckMarks != kMarkAtStart) return;
  if (!lines_.Holds(index)) return;
  std::string& line = lines_.At(index);
  // An empty line gets one blank first, since front and back need a character to refer to.
  if (line.empty()) line.push_back(' ');
  char& mark = p_.CheckMarks == kMarkAtEnd ? line.back() : line.front();
  // The mark replaces whatever character stands there, and taking it off leaves a blank. The first
  // or last character of each line therefore has to be kept free for it.
  mark = mark == kCheckMark ? ' ' : kCheckMark;
  const int32_t row = index - TopLine() + 1;
  if (row >= 1 && row <= layout_.view_lines) DrawRow(static_cast<int>(row));
}

void Run::ReloadIfDue(bool moved_down) {
  if (p_.FileMode != kTrue) return;
  // Without a record count the number of lines stands for the length of the file.
  const int32_t records = p_.FileRecords > 0 ? p_.FileRecords : p_.LineCount;
  int32_t first = p_.FileFirst;
  if (moved_down) {
    if (p_.CurrentLine < p_.FileFirst + p_.FileHighMark || p_.FileFirst + p_.FileBlock >= records)
      return;
    first = std::min<int32_t>(p_.CurrentLine - p_.CurrentRow, records - p_.FileBlock);
  } else {
    if (p_.CurrentLine > p_.FileFirst + p_.FileLowMark || p_.FileFirst <= 1) return;
    first = p_.CurrentLine - p_.ViewLines;
  }
  p_.FileFirst = std::max<int32_t>(first, 1);
  (void)TextBoxLoadFile(lines_);
}

// ---------------------------------------------------------------------------
// The phases

void Run::Highlight(bool marks) {
  highlighted_ = true;
  marks_shown_ = marks && p_.FocusMarks == kTrue;
  if (HasLines()) DrawRow(p_.CurrentRow);
}

Part Run::PartAt(int x, int y) const {
  const Layout& l = layout_;
  // The order matters: the last test covers the whole box, bars included, so the text area and the
  // bars are tried first and only what is left over counts as the edge.
  if (kernel::StrictlyInside(x, y, l.TextLeft(), l.top, l.TextRight(), l.bottom))
    return Part{kOnLines, 0};
  if (l.vbar) {
    const int part = ScrollBarPartAt(VerticalBar(), x, y);
    if (part != kScrollOutside) return Part{kOnVerticalBar, part};
  }
  if (l.hbar) {
    const int part = ScrollBarPartAt(HorizontalBar(), x, y);
    if (part != kScrollOutside) return Part{kOnHorizontalBar, part};
  }
  if (kernel::InsideOrOnEdge(x, y, l.TextLeft(), l.BoxTop(), l.DrawnRight(), l.DrawnBottom()))
    return Part{kOnEdge, 0};
  return Part{kOffBox, 0};
}

bool Run::InCombo() const {
  return Controls().combo_list.ListOpen == kTrue;
}

int16_t Run::Waiting() {
  kernel::KernelState& kernel = Kernel();
  if (p_.FocusMarks == kTrue) DrawFocusFrame(true);
  kernel::AltWaitRelease();
  for (;;) {
    // Closed input counts as Esc; without this test the loop would go on for ever, as no key or
    // click can come any more.
    if (kernel::InputClosed()) {
      kernel.LastKey = keys::kEsc;
      return kernel::kExitKey;
    }
    const platform::MouseStatus mouse = kernel::MouseRead();
    if (kernel::RightDown(mouse) && kernel.RightButtonExit == kTrue && !InCombo()) {
      kernel.hot_area_block.MouseButtons = 0;
      return kernel::kExitRightClick;
    }
    if (kernel::LeftDown(mouse)) {
      // The press is not used up here. Active finds the left button still set in the kernel's
      // block and handles the press as its first, so one click both enters the box and picks a
      // line.
      if (PartAt(mouse.x, mouse.y).where != kOffBox) return EnterActive();
      kernel.HitTestOff = 0;
      if (kernel::HotAreasCommand(kernel::kHotHitTest) == kernel::kHotHit) return kernel::kExitTab;
      // Nothing took this press. It is waited out, because the next pass would otherwise see the
      // same button held down and test it again.
      kernel::MouseWaitRelease();
      continue;
    }
    const int16_t key = kernel::KeyRead();
    if (key == 0) continue;
    // While waiting, a negative key other than Shift+Tab and Down leaves the box, and so does Esc.
    // Enter is not among them, as it starts the active phase here, while in the active phase it
    // ends the box.
    const int16_t shared = CommonKey(
        key, (key < 0 && key != keys::kShiftTab && key != keys::kDown) || key == keys::kEsc);
    if (shared != kGoOn) return shared;
    // CommonKey has already taken the key, so Down only enters the list; it does not move to the
    // next line as well.
    if (key == keys::kEnter || key == keys::kDown) {
      ShowChoice();
      return EnterActive();
    }
  }
}

// The highlight; with ReportMoves the box stops here (-2) and the next call
// goes on in the active phase.
int16_t Run::EnterActive() {
  Highlight(true);
  if (p_.ReportMoves == kTrue) {
    p_.Interrupted = kTrue;
    return kernel::kExitPressed;
  }
  return kGoOn;
}

// What both phases do with a key: one that `ends` the box gives -3 (the key
// in LastKey, the queue emptied); Tab and Shift+Tab move the focus and give
// 9 / -15; any other key is taken from the queue (kGoOn).
int16_t Run::CommonKey(int16_t key, bool ends) {
  Kernel().LastKey = key;
  if (ends) {
    kernel::KeyFlush();
    return kernel::kExitKey;
  }
  (void)kernel::KeyTake();
  if (key == keys::kTab) {
    kernel::FocusNext();
    return kernel::kExitTab;
  }
  if (key == keys::kShiftTab) {
    kernel::FocusPrevious();
    return kernel::kExitShiftTab;
  }
  return kGoOn;
}

int16_t Run::HandleKey(int16_t key) {
  const int16_t shared =
      CommonKey(key, (key < 0 || key == keys::kEnter || key == keys::kEsc) && !Navigation(key));
  if (shared != kGoOn) return shared;
  switch (key) {
    case keys::kSpace:
      ToggleMark(p_.CurrentLine);
      break;
    case keys::kUp:
      StepLines(-1);
      break;
    case keys::kDown:
      StepLines(1);
      break;
    case keys::kPgUp:
      PageUp();
      break;
    case keys::kPgDn:
      PageDown();
      break;
    case keys::kHome:
      MoveCurrent(1, 1);
      break;
    case keys::kEnd:
      MoveCurrent(p_.LineCount, p_.ViewLines);
      break;
    case keys::kLeft:
      ScrollColumns(p_.FirstColumn - 1);
      break;
    case keys::kRight:
      ScrollColumns(p_.FirstColumn + 1);
      break;
    default:
      // Not in file mode, where the array holds only a block of the records and a search through
      // all the lines would meet empty ones.
      if (LetterOrDigit(key) && p_.LetterJump == kTrue && p_.FileMode != kTrue && HasLines())
        LetterJump(key);
      break;
  }
  return kGoOn;
}

// A left press (or the button held) on a line: that line becomes current.
void Run::PressOnLines(const platform::MouseStatus& mouse, bool first) {
  const Layout& l = layout_;
  // With 16-pixel characters, a pointer 20 pixels below the top edge gives 1 + 17 / 16 = 2, and
  // row 2 does start there. The clamp takes care of the few pixels above the first row and below
  // the last.
  const int row = std::clamp(1 + (mouse.y - l.top - 3) / l.char_height, 1, l.view_lines);
  const int32_t index = TopLine() + row - 1;
  if (index > p_.LineCount || !HasLines()) return;
  // Line and row are moved together, so the top of the view stays: dragging moves the highlight
  // within the view but never scrolls.
  MoveCurrent(index, row);
  // While the button is held, only the current line follows the pointer. The mark, the cursor cell
  // and the line for the double-click test belong to the start of the press; otherwise holding the
  // button would flip the mark on every pass.
  if (!first) return;
  press_.line = index;
  if (p_.Editable == kTrue)
    p_.CursorCell =
        static_cast<int16_t>(std::clamp((mouse.x - l.left) / l.char_width, 0, l.view_width - 1));
  ToggleMark(index);
}

void Run::StepForBarPart(const Part& part) {
  if (part.where == kOnVerticalBar) {
    switch (part.bar_part) {
      case kScrollArrowLess:
        StepLines(-1);
        break;
      case kScrollArrowMore:
        StepLines(1);
        break;
      case kScrollTrackLess:
        PageUp();
        break;
      case kScrollTrackMore:
        PageDown();
        break;
      // The thumb ends up here too: pressing it does nothing, and it cannot be dragged.
      default:
        break;
    }
  } else if (part.where == kOnHorizontalBar) {
    switch (part.bar_part) {
      case kScrollArrowLess:
        ScrollColumns(p_.FirstColumn - 1);
        break;
      case kScrollArrowMore:
        ScrollColumns(p_.FirstColumn + 1);
        break;
      case kScrollTrackLess:
        ScrollColumns(p_.FirstColumn - p_.HStep);
        break;
      case kScrollTrackMore:
        ScrollColumns(p_.FirstColumn + p_.HStep);
        break;
      default:
        break;
    }
  }
}

// The arrow a press is held on follows the press (the kernel's press look).
void Run::TrackArrow() {
  if (!press_.active || !IsScrollArrow(press_.part.bar_part)) return;
  if (press_.part.where == kOnVerticalBar) ScrollBarArrow(VerticalBar(), press_.part.bar_part, 0);
  if (press_.part.where == kOnHorizontalBar)
    ScrollBarArrow(HorizontalBar(), press_.part.bar_part, 0);
}

// A released press on a line: the double-click test.
int16_t Run::ReleasedOnLine() {
  // The line is 0 when the press fell below the last line of the list.
  if (p_.DoubleClickEnds != kTrue || press_.line == 0) return kGoOn;
  kernel::KernelState& kernel = Kernel();
  // The second click has to be on the same line as the first. Lines can scroll between the clicks,
  // so the same spot on the screen is not enough.
  if (press_.line != p_.LastClickLine) kernel.DoubleClickArmed = false;
  p_.LastClickLine = press_.line;
  const int32_t row = press_.line - TopLine() + 1;
  if (row < 1 || row > layout_.view_lines) return kGoOn;
  const Layout& l = layout_;
  const int top = l.RowTop(static_cast<int>(row));
  if (kernel::DoubleClickTest(l.TextLeft(), top - 1, l.TextRight(), top + l.char_height, 0) !=
      kTrue)
    return kGoOn;
  kernel.LastKey = keys::kEnter;
  // The caller finds the Enter both in LastKey and in the queue, as if it had been typed.
  PushBack(keys::kEnter);
  return kernel::kExitKey;
}

int16_t Run::HandleMouse(const platform::MouseStatus& mouse) {
  // Runs before the press is cleared further down, so that on release the arrow is drawn once more
  // with the button up.
  TrackArrow();
  if (!kernel::LeftDown(mouse)) {
    int16_t result = kGoOn;
    if (press_.active && press_.part.where == kOnLines) result = ReleasedOnLine();
    press_ = Press{};
    ignoring_ = false;
    return result;
  }
  if (ignoring_) return kGoOn;
  const Part part = PartAt(mouse.x, mouse.y);
  if (!press_.active) {
    if (part.where == kOffBox) {
      Kernel().HitTestOff = 0;
      // Interrupted is 0 at this point, so Leave does not take this for a reported move and still
      // draws the row without its focus marks.
      if (kernel::HotAreasCommand(kernel::kHotHitTest) == kernel::kHotHit)
        return kernel::kExitPressed;
      ignoring_ = true;
      return kGoOn;
    }
    press_ = Press{};
    press_.active = true;
    press_.part = part;
    press_.pacing.Start();
    if (part.where == kOnLines) {
      PressOnLines(mouse, true);
      return kGoOn;
    }
    TrackArrow();
  }
  if (press_.part.where == kOnLines) {
    if (part.where == kOnLines) PressOnLines(mouse, false);
    return kGoOn;
  }
  // Once the thumb has come under the pointer, the part there is no longer the track that was
  // pressed, and the steps stop.
  if (part == press_.part && press_.pacing.Due()) StepForBarPart(part);
  return kGoOn;
}

// The kernel's hit test is off while the entry field edits a line (the box
// hands the field's clicks to its own loop), and on again afterwards.
class HitTestOffWhileEditing {
 public:
  HitTestOffWhileEditing() { Kernel().HitTestOff = kTrue; }
  ~HitTestOffWhileEditing() { Kernel().HitTestOff = 0; }
  // Not copyable, since the destructor of a copy would turn the hit test on again while the field
  // is still running.
  HitTestOffWhileEditing(const HitTestOffWhileEditing&) = delete;
  HitTestOffWhileEditing& operator=(const HitTestOffWhileEditing&) = delete;
};

int16_t Run::EditorLength() const {
  if (p_.LineLength > 0) return p_.LineLength;
  // Without a LineLength the field is as long as the text, but at least as wide as the view and at
  // most 255: 10 characters in a view of 40 give 40, and 300 give 255.
  return static_cast<int16_t>(std::clamp<std::size_t>(lines_.At(p_.CurrentLine).size(),
                                                      static_cast<std::size_t>(p_.ViewWidth), 255));
}

// The line editor: the entry field over the current line in its report
// mode; returns an exit code of the box, or kGoOn.
int16_t Run::EditCurrentLine() {
  // In file mode the current line may lie outside the loaded block; there is then no string to
  // edit, and the box goes on without the field.
  if (!lines_.Holds(p_.CurrentLine)) return kGoOn;
  EntryParams& e = Controls().entry_params;
  // The field's block is shared as well, so it starts from the defaults, and no setting from
  // another entry field gets in.
  e = EntryParams{};
  e.TextTop = static_cast<int16_t>(layout_.RowTop(p_.CurrentRow));
  e.TextColumn = static_cast<int16_t>(layout_.column);
  e.MaxLength = EditorLength();
  e.ViewWidth = p_.ViewWidth;
  // The field begins at the box's own first column, so the text does not jump when editing starts.
  e.FirstShown = p_.FirstColumn;
  e.CursorCell = p_.CursorCell;
  e.InsertMode = p_.InsertMode;
  e.BlinkTicks = 8;
  e.ReportScroll = kTrue;
  e.TabStop = 0;
  e.FontNo = p_.FontNo;
  e.Colour = p_.Colour;
  kernel::KernelState& kernel = Kernel();
  // The field clears RightButtonExit on its way out; the box still needs it.
  const int16_t right_button_exit = kernel.RightButtonExit;
  int16_t code = kernel::kExitNone;
  {
    HitTestOffWhileEditing hit_test_off;
    code = EntryField(lines_.At(p_.CurrentLine));
  }
  kernel.RightButtonExit = right_button_exit;
  // The cursor and the insert mode go back into the box's block, and the next line edited takes
  // them over from there.
  p_.CursorCell = e.CursorCell;
  p_.InsertMode = e.InsertMode;
  SelectBoxFont();
  return AfterEdit(code, e.ExitKey, e.FirstShown);
}

void Run::PushBack(int16_t key) {
  (void)platform::CurrentDisplay().Keyboard().PushBack(platform::BiosKey::FromCode(key));
}

int16_t Run::AfterEdit(int16_t code, int16_t exit_key, int16_t first_shown) {
  switch (code) {
    case kernel::kExitKey:
      // Enter is used up here to go to the next line and does nothing on the last one. Other keys
      // are put back into the queue, where Active reads them and HandleKey treats them as in a box
      // that is not editable.
      if (exit_key == keys::kEnter) {
        if (p_.CurrentLine < p_.LineCount) EnterDown();
      } else if (exit_key == kernel::kKeyAltAlone) {
        Kernel().LastKey = exit_key;
        return kernel::kExitKey;
      } else {
        PushBack(exit_key);
      }
      return kGoOn;
    case kernel::kExitTab:
      PushBack(keys::kTab);
      return kGoOn;
    case kernel::kExitShiftTab:
      PushBack(keys::kShiftTab);
      return kGoOn;
    case kEntryScrollRight:
    case kEntryScrollLeft:
    case kEntryHome:
    case kEntryEnd:
      // The field asks for a new first column and the box does the scrolling, so that the other
      // lines, the header and the bar move along. The row is drawn once more for the case that the
      // column did not change.
      ScrollColumns(first_shown);
      DrawRow(p_.CurrentRow);
      return kGoOn;
    case kEntryInsertLine:
      InsertLine();
      return kGoOn;
    case kEntryDeleteLine:
      DeleteLine();
      return kGoOn;
    case kernel::kExitRightClick:
      return kernel::kExitRightClick;
    default:  // -10: the box's loop takes the click
      return kGoOn;
  }
}

// Enter above the last line: the next line, the cursor at its start.
void Run::EnterDown() {
  p_.CursorCell = 0;
  if (p_.FirstColumn == 1) {
    StepLines(1);
    return;
  }
  // Set directly instead of through ScrollColumns. StepLines may copy rows that still show the old
  // columns, so all the lines, the header and the bar are drawn afresh afterwards.
  p_.FirstColumn = 1;
  StepLines(1);
  DrawAllLines();
  if (layout_.header) DrawHeaderText();
  if (layout_.hbar) DrawScrollBarTrack(HorizontalBar());
}

void Run::InsertLine() {
  const int32_t last = p_.LineCount;
  // The list keeps its length, so inserting pushes the last line out. It is done only when that
  // line is blank, and no text is lost.
  if (!lines_.Holds(last) || !IsBlank(lines_.At(last))) return;
  for (int32_t index = last; index > p_.CurrentLine; --index)
    lines_.At(index) = std::move(lines_.At(index - 1));
  lines_.At(p_.CurrentLine) = std::string(static_cast<std::size_t>(EditorLength()), ' ');
  DrawRowsFrom(p_.CurrentRow);
}

void Run::DeleteLine() {
  const int32_t last = std::min(p_.LineCount, lines_.UpperBound());
  // Read before the loop, as the length may depend on the current line's text, which the moves
  // replace.
  const std::size_t length = static_cast<std::size_t>(EditorLength());
  for (int32_t index = p_.CurrentLine; index < last; ++index)
    lines_.At(index) = std::move(lines_.At(index + 1));
  if (lines_.Holds(last)) lines_.At(last) = std::string(length, ' ');
  DrawRowsFrom(p_.CurrentRow);
}

int16_t Run::Active() {
  kernel::KernelState& kernel = Kernel();
  kernel::HotAreaBlock& block = kernel.hot_area_block;
  kernel::AltWaitRelease();
  // A phase that begins with the left button down (the click that brought
  // the box here) takes the state the kernel last read as its first.
  bool use_last_read = (block.MouseButtons & platform::kMouseLeft) != 0;
  for (;;) {
    if (kernel::InputClosed()) {
      kernel.LastKey = keys::kEsc;
      return kernel::kExitKey;
    }
    platform::MouseStatus mouse{block.MouseX, block.MouseY, block.MouseButtons};
    if (!use_last_read) mouse = kernel::MouseRead();
    use_last_read = false;
    if (kernel::RightDown(mouse) && kernel.RightButtonExit == kTrue && !InCombo()) {
      kernel.hot_area_block.MouseButtons = 0;
      return kernel::kExitRightClick;
    }
    // The field runs its own loop, so it is started only with the left button up and no press
    // being followed. Otherwise a drag over the lines or a held scroll arrow would be cut off.
    if (p_.Editable == kTrue && HasLines() && !press_.active && !kernel::LeftDown(mouse)) {
      const int16_t edited = EditCurrentLine();
      if (edited != kGoOn) return edited;
      // A press the field handed over (-10) is in the block: it is this
      // pass's mouse, whatever the mouse has done since.
      mouse = platform::MouseStatus{block.MouseX, block.MouseY, block.MouseButtons};
      if (!kernel::LeftDown(mouse)) mouse = kernel::MouseRead();
    }
    int16_t result = HandleMouse(mouse);
    if (result != kGoOn) return result;
    const int16_t key = kernel::KeyRead();
    if (key != 0) result = HandleKey(key);
    if (result != kGoOn) return result;
    // The report waits until the buttons are up and the press is over, so dragging over several
    // lines ends the call once, on the last of them.
    if (p_.ReportMoves == kTrue && line_changed_ && mouse.buttons == 0 && !press_.active) {
      p_.Interrupted = kTrue;
      return kernel::kExitPressed;
    }
  }
}

void Run::Leave(int16_t result) {
  if (focus_frame_) DrawFocusFrame(false);
  // A run that ReportMoves stopped goes on in the next call as it stands.
  if (p_.Interrupted == kTrue && result == kernel::kExitPressed) return;
  if (HasLines() && highlighted_) {
    marks_shown_ = false;
    // Otherwise the line stays highlighted after the box is left, only without the focus marks.
    if (p_.PlainOnExit == kTrue) highlighted_ = false;
    DrawRow(p_.CurrentRow);
  }
}

int16_t Run::EditingCall() {
  int16_t result = kGoOn;
  if (p_.Interrupted == kTrue) {
    p_.Interrupted = 0;
    // Only the flags are set and nothing is drawn: Leave left the highlight and the marks on the
    // screen when it stopped for the report.
    highlighted_ = true;
    marks_shown_ = p_.FocusMarks == kTrue;
  } else if (p_.Phase == kPhaseActive) {
    Highlight(true);
    ShowChoice();
  } else {
    result = Waiting();
  }
  if (result == kGoOn) result = Active();
  Leave(result);
  return result;
}

int16_t Run::Call() {
  // SetUp may lower ViewLines to the length of the list, and the caller's value is put back after
  // the call.
  const int16_t caller_view_lines = p_.ViewLines;
  const bool drawing_call = p_.DrawFrame == kTrue || p_.RegisterArea == kTrue ||
                            p_.RegisterArea == kForgetInterrupted || p_.DrawLines == kTrue;
  SetUp(drawing_call);
  int16_t result = kernel::kExitNone;
  if (drawing_call) {
    DrawingCall();
  } else {
    result = EditingCall();
    // The exit code becomes the phase that the next call starts from; the reset keeps it. Drawing
    // calls leave it alone.
    p_.Phase = result;
  }
  p_.ViewLines = caller_view_lines;
  kernel::KernelState& kernel = Kernel();
  kernel.HitTestOff = 0;
  kernel.RightButtonExit = 0;
  // KeepParams holds for one call and is cleared here, so the next call ends with the reset unless
  // the caller sets it again.
  if (p_.KeepParams == kTrue) {
    p_.KeepParams = 0;
  } else {
    p_ = TextBoxParamsAfterCall(p_);
  }
  return result;
}

}  // namespace
}  // namespace text_box

// The Run and its flags end with the call; a box stopped by ReportMoves goes on only because
// Interrupted and the position are kept in the block.
int16_t TextBox(TextLines& lines, std::string_view header) {
  text_box::Run run(lines, header);
  return run.Call();
}

}  // namespace cardora::ui::controls

/*
 * Draws and runs the card's two entry fields and its text box, each through a parameter block
 * shared by all callers of that control. Every call follows one order: fill the block from the
 * window's position and the layout constants, add the flags for this call, then start the control
 * on the text held in the screen state. The text box also carries its scroll and cursor position
 * from one call to the next through EditorCursor.
 */
#include "app/card_fields.h"

#include "app/card_layout.h"
#include "ui/controls/controls_state.h"
#include "ui/controls/entry_field.h"
#include "ui/controls/text_box.h"
#include "ui/kernel/kernel_state.h"

namespace cardora::app {

namespace {

namespace controls = ui::controls;
namespace kernel = ui::kernel;

// What differs between the two entry fields; SetUpField supplies the settings they have in common.
struct FieldPlace {
  int top = 0;            // from the window's Top
  int column_offset = 0;  // added to Left / 8
  int16_t max_length = 0;
  int16_t view_width = 0;
  int16_t case_mode = 0;
};

constexpr FieldPlace kIdField{kIdFieldTop, kIdFieldColumnOffset, kIdFieldMaxLength,
                              kIdFieldViewWidth, controls::kCaseUpper};
constexpr FieldPlace kPictureField{kPictureFieldTop, kPictureFieldColumnOffset,
                                   kPictureFieldMaxLength, kPictureFieldViewWidth,
                                   controls::kCaseAsTyped};

// The whole block for one call: the values of a plain field with the
// field's own settings, overwrite mode, the view at the text's start.
controls::EntryParams& SetUpField(const CardScreenState& screen, const FieldPlace& place) {
  controls::EntryParams& params = controls::Controls().entry_params;
  // Starting from the defaults drops flags an earlier call may have set. Callers must therefore
  // add their own flags after this function returns, never before.
  params = controls::EntryParams{};
  params.TextTop = static_cast<int16_t>(screen.CardWindow.Top + place.top);
  // Left is in pixels and the column in units of 8, so the division drops a remainder: with Left
  // 100 the id field gets column 100 / 8 + 17 = 29.
  params.TextColumn = static_cast<int16_t>(screen.CardWindow.Left / 8 + place.column_offset);
  params.MaxLength = place.max_length;
  params.ViewWidth = place.view_width;
  params.InsertMode = 0;
  params.CaseMode = place.case_mode;
  params.FontNo = kFieldFont;
  params.CursorCell = 0;
  params.FirstShown = 1;
  return params;
}

void DrawField(CardScreenState& screen, const FieldPlace& place, std::string& text,
               FieldCall call) {
  // A reference to the shared block, not a copy, so the flags set through it below are what
  // EntryField sees.
  controls::EntryParams& params = SetUpField(screen, place);
  params.DrawFrame = kernel::kTrue;
  params.DrawText = kernel::kTrue;
  // A later redraw leaves this out, because the area was registered with the first drawing.
  if (call == FieldCall::kDrawAndRegister) params.RegisterArea = kernel::kTrue;
  (void)controls::EntryField(text);
}

// No draw or register flag is set here, which is what sets an editing call apart from DrawField.
int16_t EditField(CardScreenState& screen, const FieldPlace& place, std::string& text) {
  SetUpField(screen, place);
  return controls::EntryField(text);
}

// The card's text box: the whole block for one call, with the place in the
// text the box had when it was last left.
controls::TextBoxParams& SetUpInfoBox(const CardScreenState& screen) {
  controls::TextBoxParams& params = controls::Controls().text_box_params;
  params = controls::TextBoxParams{};
  params.Left = static_cast<int16_t>(screen.CardWindow.Left + kInfoBoxLeft);
  params.Top = static_cast<int16_t>(screen.CardWindow.Top + kInfoBoxTop);
  params.Editable = kernel::kTrue;
  params.Phase = controls::kPhaseActive;
  params.LineLength = static_cast<int16_t>(kCardLineLength);
  params.ViewWidth = static_cast<int16_t>(kCardLineLength);
  params.ViewLines = kInfoBoxViewLines;
  params.LineCount = -1;
  // These three values reopen the box where the user left it; a plain redraw needs them too, or
  // the text would jump back to its start.
  params.FirstColumn = screen.EditorCursor.FirstColumn;
  params.CurrentLine = screen.EditorCursor.CurrentLine;
  params.CurrentRow = screen.EditorCursor.CurrentRow;
  params.TabStop = kernel::kTrue;
  params.Enabled = kernel::kTrue;
  params.FocusMarks = kernel::kTrue;
  params.ReportMoves = 0;
  params.LetterJump = 0;
  params.Bevel = controls::kBevelSunken;
  params.FontNo = kFieldFont;
  return params;
}

// Runs the box over the screen's lines (0..21).
int16_t RunInfoBox(CardScreenState& screen) {
  // The lines are moved into the control's own type and moved back after the call, so
  // screen.InfoLines must not be read while the box runs.
  controls::TextLines lines{0, std::move(screen.InfoLines)};
  const int16_t exit_code = controls::TextBox(lines);
  screen.InfoLines = std::move(lines.Items);
  // Brings the vector back to its fixed size whatever the box returns: missing entries become
  // empty strings and surplus ones are cut, so code that indexes the lines can count on them.
  screen.InfoLines.resize(kInfoLinesSize);
  return exit_code;
}

}  // namespace

void DrawIdField(CardScreenState& screen, FieldCall call) {
  DrawField(screen, kIdField, screen.CardId, call);
}

void DrawPictureField(CardScreenState& screen, FieldCall call) {
  DrawField(screen, kPictureField, screen.PictureName, call);
}

int16_t EditIdField(CardScreenState& screen) {
  return EditField(screen, kIdField, screen.CardId);
}

int16_t EditPictureField(CardScreenState& screen) {
  return EditField(screen, kPictureField, screen.PictureName);
}

void DrawInfoBox(CardScreenState& screen, FieldCall call) {
  controls::TextBoxParams& params = SetUpInfoBox(screen);
  params.DrawFrame = kernel::kTrue;
  params.DrawLines = kernel::kTrue;
  if (call == FieldCall::kDrawAndRegister) params.RegisterArea = kernel::kTrue;
  (void)RunInfoBox(screen);
}

int16_t EditInfoBox(CardScreenState& screen) {
  controls::TextBoxParams& params = SetUpInfoBox(screen);
  // Keeps the block from being reset when the box ends, since the position is read from it below.
  params.KeepParams = kernel::kTrue;
  const int16_t exit_code = RunInfoBox(screen);
  // The box's place in the text, for its next run.
  screen.EditorCursor = {params.FirstColumn, static_cast<int16_t>(params.CurrentLine),
                         params.CurrentRow};
  // With KeepParams set, the after-call state has to be put in place here, and only once the
  // position has been saved.
  params = controls::TextBoxParamsAfterCall(params);
  return exit_code;
}

}  // namespace cardora::app

#include "app/card_screen.h"

#include <string>

#include "app/card_buttons.h"
#include "app/card_fields.h"
#include "app/card_layout.h"
#include "app/card_operations.h"
#include "app/delete_confirmation.h"
#include "app/error_trap.h"
#include "app/fatal_error.h"
#include "app/number_format.h"
#include "app/program_window.h"
#include "isam/isam.h"
#include "platform/display.h"
#include "ui/kernel/error_trap.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/windows.h"
#include "ui/screen/drawing.h"
#include "ui/screen/fonts.h"
#include "ui/screen/picture_show.h"
#include "ui/screen/screen_state.h"
#include "ui/screen/shapes_3d.h"
#include "ui/screen/text_drawing.h"

namespace cardora::app {

namespace {

namespace kernel = ui::kernel;
namespace screen_layer = ui::screen;

constexpr int16_t kReadLockMode = 1;
constexpr int32_t kDefaultColour = -1;

int16_t& Focus() {
  return kernel::Kernel().hot_area_block.Focus;
}

void NextControl() {
  ++Focus();
}

// The picture box filled with the window's colour, then the picture: a
// picture that is missing, or smaller than the box, leaves no trace of the
// one before it.
void ShowCardPicture(const CardScreenState& screen, int16_t frame) {
  const WindowRect& w = screen.CardWindow;
  const int left = w.Left + kPictureLeft;
  const int top = w.Top + kPictureTop;
  const int right = w.Left + kPictureRight;
  const int bottom = w.Top + kPictureBottom;
  (void)screen_layer::DrawBox(left, top, right, bottom, kCardWindowColour, -1);
  (void)screen_layer::PictureShow(screen.PictureName, left, top, right, bottom, frame,
                                  screen_layer::Screen().colour_scheme.Outlinecolr);
}

void DrawLabel(const CardScreenState& screen, std::string_view text, int x, int y) {
  (void)screen_layer::FontSelect(kLabelFont);
  (void)screen_layer::DrawTextXY(screen.CardWindow.Left + x, screen.CardWindow.Top + y, text, 0,
                                 kLabelColour);
}

void DrawCountPanel(const CardScreenState& screen) {
  (void)screen_layer::DrawPanel3D(screen.CardWindow.Left + kCountPanelX,
                                  screen.CardWindow.Top + kCountPanelY, kCountPanelWidth,
                                  kCountPanelHeight, 0, 0, int32_t{kDefaultColour});
}

// The line n (1..21) of the record's text.
std::string InfoLineOf(const CardRecord& record, std::size_t n) {
  return std::string(record.info + (n - 1) * kCardLineLength, kCardLineLength);
}

std::string Trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

// An arrow button's step through the cards in id order, staying on the first
// (last) card at the end. From past the last card (where a delete of the
// last card leaves the cursor) a step back lands on the last card.
void StepCard(CardProgramState& program, bool forward) {
  CardScreenState& screen = program.screen;
  screen.EditorCursor = {};
  if (forward) {
    (void)isam::IsamNext(CARD_FILE);
    if (isam::IsamEof(CARD_FILE) != 0) {
      (void)isam::IsamLast(CARD_FILE);
    } else if (isam::IsamCurrentRecord(CARD_FILE) == 0) {
      (void)isam::IsamFirst(CARD_FILE);
    }
  } else {
    (void)isam::IsamPrev(CARD_FILE);
    if (isam::IsamBof(CARD_FILE) != 0) {
      (void)isam::IsamFirst(CARD_FILE);
    } else if (isam::IsamCurrentRecord(CARD_FILE) == 0) {
      (void)isam::IsamLast(CARD_FILE);
    }
  }
  ShowCurrentCard(program);
  RedrawCardFields(screen);
}

void SelectIdIndex() {
  CheckStatus(isam::IsamSelectIndex(CARD_FILE, std::string(kCardIndexName)));
}

// The id field was left: an id that was typed and entered is looked up.
void AfterIdField(CardProgramState& program, int16_t exit_code) {
  CardScreenState& screen = program.screen;
  if (screen.CardId == std::string(kIdFieldMaxLength, ' ')) screen.EmptyIdJump = kernel::kTrue;
  screen.CardId = FixedLength(screen.CardId, kCardIdLength);
  if (screen.EmptyIdJump != 0) {
    Focus() = kFocusPrint;
    screen.EmptyIdJump = 0;
  }
  if (exit_code != kernel::kExitKey || CardIsBlank(screen)) return;
  SelectIdIndex();
  SetField(program.SearchKey.data(), program.SearchKey.size(), screen.CardId);
  CheckStatus(isam::IsamFind(CARD_FILE, program.SearchKey.data(), isam::kFindEqual));
  if (isam::IsamEof(CARD_FILE) != 0) {
    // No card has the id: a new card can be filled in under it.
    screen.CardLoaded = 0;
    const std::string typed = screen.CardId;
    ClearCard(program.record, screen.CardId, screen.PictureName, screen.InfoLines, Focus());
    screen.CardId = typed;
    screen.PictureName = screen.CoverPicture;
  } else {
    ShowCurrentCard(program);
  }
  RedrawCardFields(screen);
  NextControl();
}

void SaveShownCard(CardProgramState& program) {
  CardScreenState& screen = program.screen;
  platform::Display& display = platform::CurrentDisplay();
  screen.CardId = FixedLength(screen.CardId, kCardIdLength);
  if (CardIsBlank(screen)) {
    display.Sound().Bell();
    return;
  }
  SaveCard(program.record, screen.CardId, screen.InfoLines, screen.PictureName, screen.CardLoaded);
  ShowCurrentCard(program);
  RedrawCardFields(screen);
  display.Sound().Tone(kSavedToneHigh, 1);
  display.Sound().Tone(kSavedToneLow, 1);
}

void DeleteShownCard(CardProgramState& program) {
  if (program.screen.CardLoaded != 0) {
    int16_t answer = kAnswerCancel;
    ConfirmDelete(answer, program.DeleteWindow);
    if (answer == kAnswerDelete) CheckStatus(isam::IsamDelete(CARD_FILE));
  }
  ClearCardScreen(program);
}

void SearchShownId(CardProgramState& program) {
  CardScreenState& screen = program.screen;
  SearchCard(screen.CardId, program.record, program.SearchKey);
  screen.CardLoaded = kernel::kTrue;
  ShowRecordBuffer(program);
  RedrawCardFields(screen);
  Focus() = kFocusIdField;
}

// Runs the button of the focus and carries out its operation when it was
// pressed; -3 (a key the button does not take) moves on to the next control.
void RunCardButton(CardProgramState& program, int16_t focus, bool& leave) {
  CardScreenState& screen = program.screen;
  const int16_t exit_code = RunButton(CardButtonAt(screen.CardWindow, focus));
  screen.ExitCode = exit_code;
  // A button the user pressed is carried out even when a close request came
  // meanwhile; the request is honoured after it.
  if (kernel::InputClosed() && exit_code != kernel::kExitPressed) return;
  if (exit_code == kernel::kExitKey) {
    NextControl();
    return;
  }
  if (exit_code != kernel::kExitPressed) return;
  const bool has_cards = isam::IsamRecordCount(CARD_FILE) != 0;
  switch (focus) {
    case kFocusLeftArrow:
    case kFocusRightArrow:
      if (!CardIsBlank(screen)) StepCard(program, focus == kFocusRightArrow);
      break;
    case kFocusSave:
      SaveShownCard(program);
      break;
    case kFocusDelete:
      DeleteShownCard(program);
      break;
    case kFocusBeginning:
      if (has_cards) {
        SelectIdIndex();
        (void)isam::IsamFirst(CARD_FILE);
        ShowCurrentCard(program);
        RedrawCardFields(screen);
      }
      break;
    case kFocusEnd:
      if (has_cards) {
        SelectIdIndex();
        if (isam::IsamEof(CARD_FILE) == 0) {
          (void)isam::IsamLast(CARD_FILE);
          ShowCurrentCard(program);
          RedrawCardFields(screen);
        }
      }
      break;
    case kFocusSearch:
      if (has_cards && !CardIsBlank(screen)) SearchShownId(program);
      break;
    case kFocusClear:
      screen.CardLoaded = 0;
      ClearCardScreen(program);
      break;
    case kFocusQuit:
      leave = true;
      break;
    case kFocusPrint:
      if (screen.CardLoaded != 0) PrintCard(program.record);
      break;
    default:
      break;
  }
}

// Runs the control the focus names and acts on its exit code. Sets `leave`
// when the card screen ends (with the window still open) and `result` to
// what it returns.
void RunFocusedControl(CardProgramState& program, bool& leave, int16_t& result) {
  CardScreenState& screen = program.screen;
  const int16_t focus = Focus();
  switch (focus) {
    case kFocusWindowClosed:
      result = -1;
      leave = true;
      return;
    case kFocusWindowMoved: {
      const kernel::HotAreaBlock& block = kernel::Kernel().hot_area_block;
      kernel::WinStack(screen.CardWindow.Left, screen.CardWindow.Top, screen.CardWindow.Right,
                       screen.CardWindow.Bottom, int16_t{kernel::kWinPop});
      screen.CardWindow = {block.MovedLeft, block.MovedTop, block.MovedRight, block.MovedBottom};
      OpenCardWindow(screen);
      return;
    }
    case kFocusIdField:
      screen.ExitCode = EditIdField(screen);
      if (!kernel::InputClosed()) AfterIdField(program, screen.ExitCode);
      break;
    case kFocusInfoBox:
      if (CardIsBlank(screen)) {
        Focus() = kFocusIdField;
        return;
      }
      screen.ExitCode = EditInfoBox(screen);
      if (screen.ExitCode == kernel::kExitKey && !kernel::InputClosed()) NextControl();
      break;
    case kFocusPictureField:
      if (CardIsBlank(screen)) {
        Focus() = kFocusIdField;
        return;
      }
      screen.ExitCode = EditPictureField(screen);
      if (screen.ExitCode == kernel::kExitKey && !kernel::InputClosed()) NextControl();
      break;
    default:
      if (focus >= kFocusLeftArrow && focus <= kFocusPrint) {
        RunCardButton(program, focus, leave);
      } else {
        Focus() = kFocusIdField;
      }
      break;
  }
  // A close request ends the card screen as QUIT does.
  if (kernel::InputClosed()) leave = true;
}

}  // namespace

bool CardIsBlank(const CardScreenState& screen) {
  return screen.CardId.find_first_not_of(' ') == std::string::npos;
}

void OpenCardWindow(CardScreenState& screen) {
  OpenProgramWindow(screen.CardWindow, kCardWindowTitle, kCardWindowColour, kernel::kTrue);
  DrawIdField(screen, FieldCall::kDrawAndRegister);
  DrawInfoBox(screen, FieldCall::kDrawAndRegister);
  DrawPictureField(screen, FieldCall::kDrawAndRegister);
  for (int16_t focus = kFocusLeftArrow; focus <= kFocusPrint; ++focus)
    DrawAndRegisterButton(CardButtonAt(screen.CardWindow, focus));
  DrawLabel(screen, kIdLabel, kIdLabelX, kIdLabelY);
  ShowCardPicture(screen, kPictureFrameFirst);
  (void)screen_layer::DrawFrame3D(screen.CardWindow.Left + kCardFrameX,
                                  screen.CardWindow.Top + kCardFrameY, kCardFrameWidth,
                                  kCardFrameHeight, kDefaultColour, kDefaultColour);
  DrawLabel(screen, kPictureLabel, kPictureLabelX, kPictureLabelY);
  DrawCountPanel(screen);
  (void)screen_layer::FontSelect(kLabelFont);
  DrawRecordCount(screen);
  (void)kernel::HotAreasCommand(kernel::kHotFindRun);
  Focus() = kFocusIdField;
}

void RedrawCardFields(CardScreenState& screen) {
  DrawIdField(screen, FieldCall::kDraw);
  DrawInfoBox(screen, FieldCall::kDraw);
  DrawPictureField(screen, FieldCall::kDraw);
  ShowCardPicture(screen, kPictureFrameRedraw);
}

void DrawRecordCount(const CardScreenState& screen) {
  const int x = screen.CardWindow.Left;
  const int y = screen.CardWindow.Top;
  // The panel's inside first: a shorter count must not leave digits behind.
  (void)screen_layer::DrawBox(x + kCountPanelX + 1, y + kCountPanelY + 1,
                              x + kCountPanelX + kCountPanelWidth - 1,
                              y + kCountPanelY + kCountPanelHeight - 1, kCardWindowColour, -1);
  const std::string text = std::string(kCountLabel) + ShortNumber(isam::IsamRecordCount(CARD_FILE));
  (void)screen_layer::DrawTextXY(x + kCountTextX, y + kCountTextY, text, 0, kCountColour);
}

void ShowRecordBuffer(CardProgramState& program) {
  CardScreenState& screen = program.screen;
  screen.CardId = FieldText(program.record.id, kCardIdLength);
  screen.InfoLines.assign(kInfoLinesSize, std::string());
  for (std::size_t n = 1; n <= kCardLineCount; ++n)
    screen.InfoLines[n] = InfoLineOf(program.record, n);
  screen.PictureName = Trimmed(FieldText(program.record.picture, kCardPictureLength));
  if (screen.PictureName.empty()) screen.PictureName = screen.CoverPicture;
}

void ShowCurrentCard(CardProgramState& program) {
  if (isam::IsamRecordCount(CARD_FILE) == 0) return;
  // Another program may have taken the last cards away meanwhile.
  if (isam::IsamCurrentRecord(CARD_FILE) == 0) return;
  program.screen.CardLoaded = kernel::kTrue;
  CheckStatus(isam::IsamRead(CARD_FILE, &program.record, kReadLockMode));
  ShowRecordBuffer(program);
}

void ClearCardScreen(CardProgramState& program) {
  CardScreenState& screen = program.screen;
  ClearCard(program.record, screen.CardId, screen.PictureName, screen.InfoLines, Focus());
  if (screen.PictureName.empty()) screen.PictureName = screen.CoverPicture;
  screen.CardLoaded = 0;
  RedrawCardFields(screen);
}

int16_t CardScreen(CardProgramState& program) {
  CardScreenState& screen = program.screen;
  screen = CardScreenState{};
  screen.CoverPicture = kCoverPicture;
  screen.PictureName = screen.CoverPicture;
  const int16_t level_below = kernel::Kernel().hot_area_block.WinCount;
  int16_t result = 0;
  try {
    OpenCardWindow(screen);
    bool leave = false;
    while (!leave) {
      (void)screen_layer::FontSelect(kLabelFont);
      DrawRecordCount(screen);
      RunFocusedControl(program, leave, result);
    }
  } catch (...) {
    // The number stays the pending error: the program's end reports it.
    result = kernel::TrapError();
    ShowTrappedError(result);
  }
  // Closes the card window, and whatever a trapped error left open above it.
  while (kernel::Kernel().hot_area_block.WinCount > level_below)
    (void)kernel::WinClose();
  return result;
}

}  // namespace cardora::app

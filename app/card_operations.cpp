/*
 * Moves a card between the screen's strings, the fixed-length record and the engine file. Saving
 * and searching first pad the text to its field length and then call the engine, with CheckStatus
 * around each call; printing hands the finished record to the printer and raises any failure as an
 * error.
 */
#include "app/card_operations.h"

#include "app/card_printout.h"
#include "app/card_program.h"
#include "app/fatal_error.h"
#include "isam/isam.h"
#include "platform/display.h"
#include "ui/kernel/error_trap.h"

namespace cardora::app {

namespace {

constexpr int16_t kReadLockMode = 1;

}  // namespace

void ClearCard(CardRecord& record, std::string& card_id, std::string& picture_name,
               std::vector<std::string>& info_lines, int16_t& focus) {
  record = BlankCardRecord();
  card_id.clear();
  picture_name.clear();
  // Entry 0 is not part of the card's text and keeps its value.
  for (std::size_t line = 1; line < info_lines.size(); ++line)
    info_lines[line].clear();
  focus = 1;
}

std::string CardInfoText(const std::vector<std::string>& info_lines) {
  std::string text;
  for (std::size_t line = 1; line <= kCardLineCount; ++line) {
    // A vector that is too short yields blank lines, so the result is always 21 * 25 = 525
    // characters.
    std::string_view one = line < info_lines.size() ? info_lines[line] : std::string_view();
    if (one == "\r" || one == "\n") one = " ";
    text += FixedLength(one, kCardLineLength);
  }
  return text;
}

void SaveCard(CardRecord& record, const std::string& card_id,
              const std::vector<std::string>& info_lines, const std::string& picture_name,
              int16_t card_loaded) {
  SetField(record.id, kCardIdLength, card_id);
  SetField(record.picture, kCardPictureLength, picture_name);
  SetField(record.info, kCardInfoLength, CardInfoText(info_lines));
  // Pass only -1 or 0: -1 reaches just the update and 0 just the add, while another value would
  // run both.
  if (card_loaded != 0) CheckStatus(isam::IsamUpdate(CARD_FILE, &record, kReadLockMode));
  if (card_loaded != -1) CheckStatus(isam::IsamAdd(CARD_FILE, &record, kReadLockMode));
}

void SearchCard(const std::string& card_id, CardRecord& record,
                std::array<char, kCardIdLength>& search_key) {
  CheckStatus(isam::IsamSelectIndex(CARD_FILE, std::string(kCardIndexName)));
  SetField(search_key.data(), search_key.size(), card_id);
  CheckStatus(isam::IsamFind(CARD_FILE, search_key.data(), isam::kFindNotBelow));
  // Reading needs a current record, and a search past the highest id leaves none.
  if (isam::IsamEof(CARD_FILE) != 0) CheckStatus(isam::IsamLast(CARD_FILE));
  CheckStatus(isam::IsamRead(CARD_FILE, &record, kReadLockMode));
}

void PrintCard(const CardRecord& record) {
  const int16_t status = platform::CurrentDisplay().Printer().Print(CardPrintout(record));
  if (status != 0) ui::kernel::RaiseError(status);
}

}  // namespace cardora::app

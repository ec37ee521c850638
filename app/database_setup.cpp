#include "app/database_setup.h"

#include <cmath>
#include <vector>

#include "app/card_definition.h"
#include "app/number_format.h"
#include "app/program_end.h"
#include "isam/isam.h"
#include "platform/display.h"
#include "platform/host/host_files.h"

namespace cardora::app {

namespace {

constexpr int kTextLineColumns = 80;

// The screen cleared in grey on black, as every failure message is shown.
void ClearForMessage() {
  platform::TextScreen& text = platform::CurrentDisplay().Text();
  text.Clear();
  text.SetColour(7, 0);
}

[[noreturn]] void FailWithLine(const std::string& line) {
  ClearForMessage();
  platform::CurrentDisplay().Text().Print(line + "\n");
  EndProgram(kExitFailure);
}

[[noreturn]] void FailWithCentredLine(const std::string& line) {
  ClearForMessage();
  PrintCentred(line, kOpenFailureRow);
  EndProgram(kExitFailure);
}

// The field lines of the definition as the engine takes them; the program
// carries the lines itself, so a line that does not read is its own fault.
std::vector<isam::FieldDef> CardFields(int16_t field_count) {
  std::vector<isam::FieldDef> fields;
  const auto lines = CardFieldLines();
  if (!lines) return fields;
  for (int16_t i = 0; i < field_count && i < static_cast<int16_t>(lines->size()); ++i) {
    const CardFieldLine& line = (*lines)[i];
    fields.push_back({line.name, line.field_type, line.length, 0});
  }
  return fields;
}

std::vector<CardIndexLine> CardIndexes(int16_t index_count) {
  std::vector<CardIndexLine> indexes;
  const auto lines = CardIndexLines();
  if (!lines) return indexes;
  for (int16_t i = 0; i < index_count && i < static_cast<int16_t>(lines->size()); ++i)
    indexes.push_back((*lines)[i]);
  return indexes;
}

// The statuses only an index's creation gives: a creation that fails with
// one of them is reported as the index's failure.
bool IsIndexStatus(int16_t status) {
  return status == isam::kStatusDirectoryFull || status == isam::kStatusNoSuchIndex ||
         status == isam::kStatusIndexExists || status == isam::kStatusSegmentStart ||
         status == isam::kStatusSegmentEnd || status == isam::kStatusDuplicateKey;
}

// Creates the file with its fields and every index as one change (a failure,
// or the program killed on the way, leaves no file behind) and leaves it
// open in file_number; on a failure shows its message and ends the program.
void CreateCardDatabase(const std::string& file_name, int16_t field_count, int32_t block_size,
                        int32_t initial_size, int16_t index_capacity, int16_t index_count,
                        int16_t file_number) {
  PrintCentred(CreatingIndexLine(file_name), kCreatingIndexRow);
  std::vector<isam::FieldDef> fields = CardFields(field_count);
  std::vector<isam::IndexDef> indexes;
  for (const CardIndexLine& index : CardIndexes(index_count))
    indexes.push_back({index.name, index.option, index.key_fields});
  int16_t slot = file_number;
  const int16_t status = isam::IsamCreateDatabase(file_name, block_size, initial_size, fields,
                                                  index_capacity, indexes, slot);
  if (status == isam::kStatusOk) return;
  if (IsIndexStatus(status) && !indexes.empty()) {
    FailWithLine(IndexFailureLine(status, indexes.front().name, file_name));
  }
  FailWithLine(CreateFailureLine(status, file_name));
}

// Selects the index the card screen moves by; an existing file that lacks it
// (made by an older program, or left so by a failed creation) gets it first.
void SelectCardIndex(const std::string& file_name, int16_t file_number) {
  const std::string index_name(kCardIndexName);
  int16_t status = isam::IsamSelectIndex(file_number, index_name);
  if (status == isam::kStatusNoSuchIndex) {
    for (const CardIndexLine& index : CardIndexes(kCardIndexCount)) {
      if (index.name != index_name) continue;
      status = isam::IsamCreateIndex(file_number, index.name, index.option, index.key_fields);
      if (status != isam::kStatusOk) {
        (void)isam::IsamClose(file_number);
        FailWithLine(IndexFailureLine(status, index.name, file_name));
      }
    }
    status = isam::IsamSelectIndex(file_number, index_name);
  }
  if (status != isam::kStatusOk) {
    (void)isam::IsamClose(file_number);
    FailWithCentredLine(OpenFailureLine(status, file_name));
  }
}

}  // namespace

std::string CreatingIndexLine(const std::string& file_name) {
  return std::string(kCreatingIndexText) + file_name + ")";
}

std::string OpenFailureLine(int16_t status, const std::string& file_name) {
  return "Error " + ShortNumber(status) + " opening file : " + file_name;
}

std::string CreateFailureLine(int16_t status, const std::string& file_name) {
  return "Error : " + LongNumber(status) + " creating database " + file_name;
}

std::string IndexFailureLine(int16_t status, const std::string& index_name,
                             const std::string& file_name) {
  return "Error" + LongNumber(status) + " creating index " + index_name + " in " + file_name;
}

int CentredColumn(std::size_t length) {
  const double exact = (kTextLineColumns - static_cast<double>(length)) / 2.0;
  return static_cast<int>(std::nearbyint(exact));
}

void PrintCentred(std::string_view text, int16_t row) {
  platform::TextScreen& screen = platform::CurrentDisplay().Text();
  screen.Locate(row, CentredColumn(text.size()));
  std::string line(text);
  line += '\n';
  screen.Print(line);
}

void OpenCardDatabase(const std::string& file_name, int16_t field_count, int32_t block_size,
                      int32_t initial_size, int16_t index_capacity, int16_t index_count,
                      int16_t file_number) {
  if (platform::host::HostEntryKindOf(file_name) != platform::host::HostEntryKind::kNone) {
    int16_t slot = file_number;
    const int16_t status = isam::IsamOpen(file_name, slot);
    if (status != isam::kStatusOk) FailWithCentredLine(OpenFailureLine(status, file_name));
  } else {
    CreateCardDatabase(file_name, field_count, block_size, initial_size, index_capacity,
                       index_count, file_number);
  }
  SelectCardIndex(file_name, file_number);
}

}  // namespace cardora::app

// Opening the card database at start-up, creating it with its fields and its
// index when it does not exist yet, and the messages of a set-up that fails.
//
// The set-up runs in the graphics mode, before the toolkit is started: its
// messages are printed on the text rows of the graphics screen and, at the
// same time, on standard output, so that a failure that ends the program is
// still readable in the terminal. A failed set-up ends the program with
// kExitFailure (program_end.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cardora::app {

inline constexpr std::string_view kCreatingIndexText = "Creating Index - Please wait . . . (";
inline constexpr int16_t kCreatingIndexRow = 11;
inline constexpr int16_t kOpenFailureRow = 10;

// The messages, with the status in the number formats of number_format.h.
std::string CreatingIndexLine(const std::string& file_name);
std::string OpenFailureLine(int16_t status, const std::string& file_name);
std::string CreateFailureLine(int16_t status, const std::string& file_name);
std::string IndexFailureLine(int16_t status, const std::string& index_name,
                             const std::string& file_name);

// The column a text starts in when centred on an 80-column line:
// (80 - length) / 2 rounded to the nearest integer, halves to the even one.
int CentredColumn(std::size_t length);

// Prints the text centred on text row `row` (from 1) and moves to the next
// line.
void PrintCentred(std::string_view text, int16_t row);

// Opens the database file into engine slot file_number, or, when no such
// file exists, creates it from the card definition (field_count field lines,
// index_count index lines) and opens it; the file is made whole, with its
// index, or not at all. Returns only with the file open and
// its index "id" selected, so that every move is in id order from the first;
// an existing file without that index gets it first. On any failure the
// matching message is shown and the program ends.
void OpenCardDatabase(const std::string& file_name, int16_t field_count, int32_t block_size,
                      int32_t initial_size, int16_t index_capacity, int16_t index_count,
                      int16_t file_number);

}  // namespace cardora::app

// The card operations behind the card screen's buttons: clearing the card,
// saving it, finding a card by its id and printing it. They work on the
// program's record buffer and search key and on engine file CARD_FILE; every
// engine failure ends the program through the fatal error screen
// (fatal_error.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/card_definition.h"

namespace cardora::app {

// Blanks every field of the record, empties the id, the picture name and the
// card's lines 1..21, and puts the focus on the id field (1).
void ClearCard(CardRecord& record, std::string& card_id, std::string& picture_name,
               std::vector<std::string>& info_lines, int16_t& focus);

// The card's text as stored: lines 1..21 of info_lines, each cut or padded
// to 25 characters; a line that is exactly one carriage return or one line
// feed counts as a blank line.
std::string CardInfoText(const std::vector<std::string>& info_lines);

// Writes the card: the id, the picture name and the text go into the record;
// a shown card (card_loaded -1) is rewritten in place, a card typed on a
// cleared screen (0) is added, even when its id is taken. After an add the
// new card is the current record.
void SaveCard(CardRecord& record, const std::string& card_id,
              const std::vector<std::string>& info_lines, const std::string& picture_name,
              int16_t card_loaded);

// Finds the first card whose id is not below card_id (the last card when
// every id is below it) and reads it into the record. The file must hold at
// least one card.
void SearchCard(const std::string& card_id, CardRecord& record,
                std::array<char, kCardIdLength>& search_key);

// Prints the record (the card as last read or saved) on the printer. A
// printer that fails raises the printer error (ui/kernel/error_trap.h).
void PrintCard(const CardRecord& record);

}  // namespace cardora::app

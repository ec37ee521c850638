// The card screen: one window that shows one card (its id, its 21 lines of
// text, the name of its picture file and the picture), ten buttons and the
// number of cards. The toolkit's focus number says which control runs; the
// control runs until the user leaves it, and the screen acts on its exit
// code and runs the control the focus names next.
//
// Focus numbers (the order the hot areas are registered in, and the Tab
// order): 1 id field, 2 text, 3 picture field, 4 left arrow, 5 right arrow,
// 6 SAVE, 7 DELETE, 8 BEGINNING, 9 END, 10 SEARCH, 11 CLEAR, 12 QUIT,
// 13 PRINT. The text and the picture field are reachable only while the id
// is not blank.
//
// Every engine failure ends the program through the fatal error screen; any
// other error raised meanwhile (error_trap.h) is shown in the toolkit's error
// box and ends the card screen. A close request (the window closed, SIGINT,
// SIGTERM, SIGHUP) ends it as QUIT does, where it waits for input.
#pragma once

#include <cstdint>

#include "app/card_program.h"

namespace cardora::app {

// Runs the card screen until QUIT, a close request, the window reported
// closed by the toolkit (result -1) or a trapped error (its number, also left
// as the toolkit's pending error). Otherwise 0. The engine file CARD_FILE
// must be open with its index "id" selected.
int16_t CardScreen(CardProgramState& program);

// The parts of the card screen, for the loop and its tests.

// Opens the card window at screen.CardWindow and draws and registers every
// control; the focus goes to the id field.
void OpenCardWindow(CardScreenState& screen);
// Draws the three fields and the picture again.
void RedrawCardFields(CardScreenState& screen);
// The record count text for the count the engine gives, on a cleared panel.
void DrawRecordCount(const CardScreenState& screen);
// The screen state from the current record (read into the record buffer);
// nothing when the file holds no card.
void ShowCurrentCard(CardProgramState& program);
// The screen state from the record buffer as it is.
void ShowRecordBuffer(CardProgramState& program);
// A blank card on the screen.
void ClearCardScreen(CardProgramState& program);

// The card is blank: its id is all blanks.
bool CardIsBlank(const CardScreenState& screen);

}  // namespace cardora::app

// What the card program keeps for the whole run, in one object that its
// entry owns and hands down: the card record buffer the engine reads into
// and writes from, the search key, the card screen's state and where the
// delete window was last left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/card_definition.h"

namespace cardora::app {

// A window's rectangle in screen pixels, edges included.
struct WindowRect {
  int16_t Left = 0;
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

inline constexpr WindowRect kCardWindowAtStart{80, 24, 548, 416};
inline constexpr WindowRect kDeleteWindowAtStart{248, 288, 632, 432};
inline constexpr char kCoverPicture[] = "MnemoCover.gif";
// InfoLines runs 0..21; elements 1..21 are the card's lines.
inline constexpr std::size_t kInfoLinesSize = kCardLineCount + 1;

// The text box's place in the card's text, kept between its runs.
struct EditorCursorState {
  int16_t FirstColumn = 1;
  int16_t CurrentLine = 1;
  int16_t CurrentRow = 1;
  friend bool operator==(const EditorCursorState&, const EditorCursorState&) = default;
};

struct CardScreenState {
  WindowRect CardWindow = kCardWindowAtStart;
  std::string CardId;
  std::string PictureName = kCoverPicture;
  std::string CoverPicture = kCoverPicture;
  std::vector<std::string> InfoLines = std::vector<std::string>(kInfoLinesSize);
  EditorCursorState EditorCursor;
  // -1 while the screen shows a card read from the database.
  int16_t CardLoaded = 0;
  // Set when the id field was left empty.
  int16_t EmptyIdJump = 0;
  // The last exit code of the control that ran.
  int16_t ExitCode = 0;
};

// A record of blanks.
CardRecord BlankCardRecord();

struct CardProgramState {
  CardRecord record = BlankCardRecord();
  std::array<char, kCardIdLength> SearchKey = {' ', ' ', ' ', ' ', ' ', ' '};
  CardScreenState screen;
  WindowRect DeleteWindow = kDeleteWindowAtStart;
};

// `text` cut or padded with blanks to `length` characters.
std::string FixedLength(std::string_view text, std::size_t length);
// A record field set from a text, cut or padded with blanks.
void SetField(char* field, std::size_t length, std::string_view text);
// A record field as a text, all of it.
inline std::string FieldText(const char* field, std::size_t length) {
  return std::string(field, length);
}

}  // namespace cardora::app

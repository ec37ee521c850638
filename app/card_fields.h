// The card screen's three text controls, each set up from the layout table
// before every call (the controls reset their blocks after each call): the
// id field, the card's text box and the picture field.
#pragma once

#include <cstdint>

#include "app/card_program.h"

namespace cardora::app {

enum class FieldCall {
  kDrawAndRegister,  // the first drawing, which also registers the hot area
  kDraw,             // drawn again, without editing
};

void DrawIdField(CardScreenState& screen, FieldCall call);
void DrawInfoBox(CardScreenState& screen, FieldCall call);
void DrawPictureField(CardScreenState& screen, FieldCall call);

// Runs the control for the user and returns its exit code. The text box
// leaves its place in the text in EditorCursor.
int16_t EditIdField(CardScreenState& screen);
int16_t EditInfoBox(CardScreenState& screen);
int16_t EditPictureField(CardScreenState& screen);

}  // namespace cardora::app

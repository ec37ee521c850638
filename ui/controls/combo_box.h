// The combo box: an entry field (entry_field.h) joined to a drop-down list,
// the text box (text_box.h) in its pick-list mode, opened by the drop-down
// button right of the field (ComboButton, ui/kernel/small_controls.h) or by
// Down in the field.
//
// The field's place and the list's settings come from
// Controls().entry_params (EntryParams): TextColumn, TextTop, ViewWidth,
// MaxLength, FontNo, Enabled, Bevel, ComboEdit (an editable combo: the
// button 8 pixels right of the field's box) or ComboList (a list-only combo:
// the button touching the box), and ListLines, ListVScroll, ListHScroll,
// ListHStep, ListSort, ListOption, ListRules, ListRuleColour, SingleKey. The
// caller sets them before each call, as for the field itself.
//
// The caller's loop runs the field while Focus names it and the combo box
// while Focus names its button (the area registered right after the field):
// Down in the field moves Focus on to the button and ends the field with -3;
// a click on the button gives it the focus through the hit test. Either way
// the caller then calls ComboBox, which opens the list; when a choice is
// taken or the list is left with Esc, Focus goes back to the field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardora::ui::controls {

// ComboBox's options: -1 a drawing call.
inline constexpr int16_t kComboDraw = -1;
// What ComboBox returns while a list is already open.
inline constexpr int16_t kComboListAlreadyOpen = -1;

// The combo's button is at x = (TextColumn - 1) x CharWidth - 4 + ViewWidth
// x CharWidth + 16 (ComboEdit) or + 8 (ComboList), y = TextTop - 3.
//
// options -1 draws the button (the enabled or the disabled icon as Enabled
// says; a list-only combo whose field has Bevel -1 gets the edge lines that
// join the button to the field's frame) and registers its hot area (not a
// tab stop) right after the field's; returns 0.
// Otherwise: while a list is open it returns -1 and clears LastKey. With
// Down (-80) in LastKey (the key that ended the field) the list opens at
// once; else the button runs (ComboButton) and a press on it opens the list;
// any other result of the button is returned as it is. With the list open
// the result is ComboDropDown's.
int16_t ComboBox(std::string& field, std::vector<std::string>& choices, int16_t options);

// The drop-down list of a combo box over `choices` (elements 1 .. upper
// bound; element 0 is not shown) for the combo's `field` text.
//
//   1. With no choices (upper bound 0), or an empty first choice, nothing
//      happens: the result of the list before is returned.
//   2. The field's font is selected; with ListSort -1 the choices are sorted
//      ascending (before anything else, so that the line found next is the
//      one shown); the choice equal to the field text (trailing blanks
//      ignored) becomes current, else choice 1, in row 1.
//   3. The list opens below the field, its text area's top on the field's
//      box bottom, at x = (TextColumn - 1) x CharWidth - 3, with ListLines
//      lines (8 when ListLines is below 1; fewer when there are fewer
//      choices), CharHeight x lines + 8 pixels high (+ 20 with ListHScroll);
//      when it would reach the screen's last row it opens above the field,
//      its bottom on the field's box top. The screen under it (from text
//      column TextColumn - 2, ViewWidth + 6 columns wide, or + 4 for a
//      list-only combo, CharHeight x lines + 10 pixels high, + 20 with a
//      horizontal bar -- and always the whole of the list with its bars) is
//      copied into spare display memory first and put back, pixel for pixel,
//      when the list closes.
//   4. The list is the text box with the field's ViewWidth and MaxLength
//      (LineLength), ListVScroll (NoVScroll), ListHScroll, ListHStep,
//      ListOption (LetterJump), ListRules and ListRuleColour, DoubleClickEnds
//      and FocusMarks on, not a tab stop, SingleKey as ReportMoves, in the
//      active phase at once. Every change of its current line is shown in
//      the field (its text and a drawing call of the field).
//   5. By the list's result: -2 (a click that another area took): the
//      current choice stays in the field, -2; -3 with LastKey 13 (Enter or a
//      double click): the choice taken, -3, Focus back by one (to the field);
//      9 / -15 (Tab / Shift+Tab, the focus moved on): the field text as it
//      was before the list opened, drawn again, 9 / -15; any other -3 (Esc):
//      the text as it was, drawn again, -3, Focus back by one; -4: -4. When
//      Focus has dropped to 0 or below (a window move or the close box) the
//      earlier text is restored and the result is -3.
//   6. The combo switches of the block (ComboEdit, ComboList, ListVScroll,
//      ListHScroll, ListHStep, ListSort) are cleared and the screen under the
//      list is put back.
int16_t ComboDropDown(std::vector<std::string>& choices, std::string& field);

}  // namespace cardora::ui::controls

// The masked entry field: editing, scrolling, masks, exits and focus moves,
// the report codes of the text box's mode, drawing calls, and FixDate.
#include "ui/controls/entry_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/controls_state.h"
#include "ui/controls/controls_test_support.h"
#include "ui/kernel/hot_areas.h"
#include "ui/kernel/kernel_state.h"

namespace cardora::ui::controls {
namespace {

using kernel::Kernel;
using kernel::kExitKey;
using kernel::kExitRightClick;
using kernel::kExitShiftTab;
using kernel::kExitTab;
using kernel::kTrue;

// The scheme's control colours: black text on white.
constexpr int32_t kFieldColour = 0 + 256 * 15;
constexpr int kTop = 100;
constexpr int kColumn = 10;
constexpr int kX0 = (kColumn - 1) * 8;  // 72
// The box of a field at kColumn, kTop of view width w: (68, 97) to (68 + 8 (w + 1), 117).
constexpr int kBoxLeft = kX0 - 4;
constexpr int kBoxTop = kTop - 3;
// The 16 is the character height, CharHeight in the box geometry of the header, so the bottom edge
// is 100 + 16 + 1 = 117. The pixel checks below hold just for a font of that height.
constexpr int kBoxBottom = kTop + 16 + 1;

// Shared set-up for the editing and drawing tests. A test fills the parameter block through Field
// or CardIdField, adds the switches it is about, and then makes one call through Draw, Edit or
// EntryField itself. Because that call resets part of the block and keeps the rest, the set-up is
// repeated before most calls, and where it is left out the test relies on the kept values.
class EntryFieldTest : public testing::ControlsTest {
 protected:
  // A reference to the live block: what a test writes here is read by the next EntryField call,
  // and what it reads afterwards is what that call left or reset.
  EntryParams& P() { return Controls().entry_params; }

  // A field at kColumn, kTop: `length` characters in a view of `view`.
  void Field(int length, int view, int top = kTop) {
    P().TextTop = static_cast<int16_t>(top);
    P().TextColumn = kColumn;
    P().MaxLength = static_cast<int16_t>(length);
    P().ViewWidth = static_cast<int16_t>(view);
    // FirstShown, CursorCell and InsertMode are kept by EntryField, so they have to be put back
    // here; otherwise a second edit in the same test would start at the view and cursor where the
    // first one ended.
    P().FirstShown = 1;
    P().CursorCell = 0;
    P().InsertMode = 0;
  }
  // The card's identifier field: 9 characters in a view of 7.
  void CardIdField() { Field(9, 7); }

  // A drawing call with all three switches.
  int16_t Draw(std::string& text) {
    // The call resets all three switches on return (KeepParams is 0), so an Edit after a Draw is
    // an editing call again without clearing anything. The same reset takes away MaskKind,
    // CaseMode and the like, which a test must set once more before that Edit.
    P().DrawFrame = P().RegisterArea = P().DrawText = kTrue;
    return EntryField(text);
  }
  // An editing call fed by a headless script.
  int16_t Edit(std::string& text, const std::string& script) {
    // EntryField polls until some input ends it, so the script has to be in place before the call
    // and has to contain such an input: a key like Enter, a click that is reported, or a character
    // that completes a SingleKey or AutoAdvance field.
    Script(script);
    return EntryField(text);
  }

  // Three fields of 10 characters registered in a window, one under the
  // other at kTop, kTop + 40, kTop + 80; Focus on the first.
  void ThreeFieldsInAWindow() {
    ASSERT_EQ(OpenWindow(40, 60, 400, 260, "Fields"), kernel::kWinOpened);
    for (int i = 0; i < 3; ++i) {
      // The step of 40 leaves gaps between the boxes, whose rows are 97 to 117, 137 to 157 and 177
      // to 197. The last pass leaves TextTop at kTop + 80, so a test must call Field again for the
      // field it wants to edit.
      Field(10, 10, kTop + 40 * i);
      std::string text;
      EXPECT_EQ(Draw(text), kEntryDone);
    }
    (void)kernel::HotAreasCommand(kernel::kHotFindRun);
    Block().Focus = 1;
  }

  // Looks at the column of kX0 but at the row in the block, which EntryField keeps. It therefore
  // suits a field at kColumn, and checks the one set up last.
  bool TextShown(std::string_view visible) {
    return ShowsNow(kX0, P().TextTop, visible, kFieldColour);
  }
};

TEST_F(EntryFieldTest, NineCharactersInAViewOfSevenScrollTwice) {
  CardIdField();
  std::string text;
  EXPECT_EQ(Edit(text, "type ABCDEFGHI\nkey Enter\n"), kExitKey);
  EXPECT_EQ(text, "ABCDEFGHI");
  EXPECT_EQ(P().FirstShown, 3) << "two scrolls";
  EXPECT_EQ(P().CursorCell, 6) << "the cursor stays on the last cell";
  EXPECT_EQ(P().ExitKey, 13);
  EXPECT_TRUE(TextShown("CDEFGHI"));

  // Overwriting at the end of a full text stays there.
  EXPECT_EQ(Edit(text, "type Z\nkey Enter\n"), kExitKey);
  EXPECT_EQ(text, "ABCDEFGHZ");
  EXPECT_EQ(P().FirstShown, 3);
  EXPECT_EQ(P().CursorCell, 6);
}

TEST_F(EntryFieldTest, InsertModeShiftsTheTextAndRefusesAFullOne) {
  struct Case {
    const char* name;
    const char* text;
    const char* result;
  };
  // The cursor at cell 2 is text position 3. ABCDEFGH is padded to nine characters, so its last
  // one is a blank that can be pushed out when x goes in before C. In the full text the last
  // character is I, and inserting would lose it, so x is refused.
  for (const Case& c : {Case{"room at the end", "ABCDEFGH", "ABxCDEFGH"},
                        Case{"full text", "ABCDEFGHI", "ABCDEFGHI"}}) {
    SCOPED_TRACE(c.name);
    CardIdField();
    P().InsertMode = kTrue;
    P().CursorCell = 2;
    std::string text = c.text;
    EXPECT_EQ(Edit(text, "type x\nkey Enter\n"), kExitKey);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(P().InsertMode, kTrue) << "kept";
  }
}

TEST_F(EntryFieldTest, IdentityNumberMask) {
  Field(11, 11);
  P().MaskKind = 1;
  std::string text;
  EXPECT_EQ(Draw(text), kEntryDone);
  EXPECT_EQ(text, "   -  -    ");
  EXPECT_TRUE(TextShown("   -  -    "));

  Field(11, 11);
  // The drawing call above reset MaskKind to 0; without this line the edit would run on a plain
  // field that accepts letters and the editing keys.
  P().MaskKind = 1;
  // After 1 and 2 the cursor is at cell 2, and the refused letter and the three editing keys leave
  // it there. The 3 fills that cell and the cursor steps over the dash from cell 3 to cell 4; the
  // 5 does the same past cell 6. The final 9 lands in cell 10, the last one.
  EXPECT_EQ(Edit(text, "type 1a2\nkey Backspace\nkey Del\nkey Ins\ntype 3456789\nkey Enter\n"),
            kExitKey);
  EXPECT_EQ(text, "123-45-6789") << "digits skip the dashes; the letter and the editing keys "
                                    "do nothing";
  EXPECT_EQ(P().InsertMode, 0) << "Insert does nothing in a masked field";
  EXPECT_EQ(P().MaxLength, 11);
  EXPECT_EQ(P().CursorCell, 10);

  // Left steps back over a dash.
  Field(11, 11);
  P().MaskKind = 1;
  text = "";
  EXPECT_EQ(Edit(text, "type 123\nkey Left\ntype 9\ntype 8\nkey Enter\n"), kExitKey);
  // After 123 the cursor stands at cell 4, past the dash. Left goes to cell 2 rather than onto the
  // dash, so 9 replaces the 3, the cursor skips to cell 4 again, and 8 is stored there.
  EXPECT_EQ(text, "129-8 -    ");
}

TEST_F(EntryFieldTest, MaskedFieldsOverwriteEvenInInsertMode) {
  for (int16_t mask = 1; mask <= kMaskCount; ++mask) {
    SCOPED_TRACE(mask);
    // Longer than the longest mask, which has 12 characters. The mask lowers MaxLength and
    // ViewWidth to its own length but pads the text only when it is shorter, so the 20 characters
    // made from the caller's MaxLength remain.
    Field(20, 20);
    P().MaskKind = mask;
    P().InsertMode = kTrue;
    std::string text;
    EXPECT_EQ(Edit(text, "type 1234\nkey Enter\n"), kExitKey);
    std::string expected(kMasks[mask]);
    int digit = 1;
    for (char& c : expected) {
      // Fills the star positions from the left with 1 to 4 and then with blanks, leaving the
      // dashes alone. For mask 5 this turns **-**-** into 12-34 followed by a dash and two blanks.
      // The shortest mask has six star positions, so four digits fit in each.
      if (c == '*') c = digit <= 4 ? static_cast<char>('0' + digit++) : ' ';
    }
    expected.resize(20, ' ');  // the caller's length stays
    EXPECT_EQ(text, expected) << "the dashes stay where the mask puts them";
  }
}

TEST_F(EntryFieldTest, TabAndShiftTabMoveTheFocus) {
  ThreeFieldsInAWindow();
  Field(10, 10, kTop + 40);
  // The middle field has a neighbour on both sides, so Tab to 3 and Shift+Tab to 1 are plain steps
  // that do not depend on what happens at either end of the list.
  Block().Focus = 2;
  std::string text;
  EXPECT_EQ(Edit(text, "key Tab\n"), kExitTab);
  EXPECT_EQ(Block().Focus, 3);
  EXPECT_EQ(P().ExitKey, 9);
  EXPECT_EQ(Kernel().LastKey, 9);

  Field(10, 10, kTop + 40);
  Block().Focus = 2;
  EXPECT_EQ(Edit(text, "key ShiftTab\n"), kExitShiftTab);
  EXPECT_EQ(Block().Focus, 1);
  EXPECT_EQ(P().ExitKey, -15);

  for (const char* key : {"Tab", "ShiftTab"}) {
    SCOPED_TRACE(key);
    Field(10, 10, kTop + 40);
    P().ReportScroll = kTrue;
    Block().Focus = 2;
    EXPECT_EQ(Edit(text, std::string("key ") + key + "\n"),
              std::string(key) == "Tab" ? kExitTab : kExitShiftTab);
    EXPECT_EQ(Block().Focus, 2) << "no focus move in the text box's mode";
  }
}

TEST_F(EntryFieldTest, KeysTheFieldDoesNotHandleEndItWithTheKey) {
  // The keyboard is emptied.
  CardIdField();
  // Both keys are queued before the call, so x is still waiting when Enter ends the field. An
  // empty keyboard afterwards, together with a text of nine blanks, shows that x was thrown away
  // and not stored.
  display().PushKey({13, 28});
  display().PushKey({'x', 0});
  std::string flushed;
  EXPECT_EQ(EntryField(flushed), kExitKey);
  EXPECT_EQ(P().ExitKey, 13);
  EXPECT_EQ(display().Keyboard().Count(), 0);
  EXPECT_EQ(flushed, "         ");

  struct Case {
    const char* key;
    int16_t code;
  };
  // Enter and Esc are reported by character code, F1, the arrows, PgDn and Alt+X by their negative
  // scan codes, and Alt alone as -1. Down counts as an unhandled key here because the field has no
  // drop-down button.
  for (const Case& c :
       {Case{"Enter", 13}, Case{"Esc", 27}, Case{"F1", -59}, Case{"Up", -72}, Case{"Down", -80},
        Case{"PgDn", -81}, Case{"Alt", -1}, Case{"Alt+X", -45}}) {
    SCOPED_TRACE(c.key);
    CardIdField();
    std::string text = "AB";
    EXPECT_EQ(Edit(text, std::string("key ") + c.key + "\n"), kExitKey);
    EXPECT_EQ(P().ExitKey, c.code);
    EXPECT_EQ(Kernel().LastKey, c.code);
    EXPECT_EQ(text, "AB       ");
  }
}

TEST_F(EntryFieldTest, CaseModeFoldsTheWholeText) {
  CardIdField();
  P().CaseMode = kCaseUpper;
  std::string text = "abc";
  EXPECT_EQ(Edit(text, "key Right\nkey Enter\n"), kExitKey);
  EXPECT_EQ(text, "ABC      ") << "letters the user never touched";

  CardIdField();
  P().CaseMode = kCaseLower;
  text = "ABC";
  // X and Y are folded as they are stored over A and B, while the C, which no key touched, is
  // folded with the whole text when the call returns.
  EXPECT_EQ(Edit(text, "type XY\nkey Enter\n"), kExitKey);
  EXPECT_EQ(text, "xyc      ");
  EXPECT_TRUE(TextShown("xyc    "));

  // A drawing call shows the text folded and leaves it as it is.
  CardIdField();
  P().CaseMode = kCaseUpper;
  text = "mixed";
  EXPECT_EQ(Draw(text), kEntryDone);
  EXPECT_EQ(text, "mixed    ");
  EXPECT_TRUE(TextShown("MIXED  "));

  CardIdField();
  P().CaseMode = 7;  // not a mode: as typed
  text = "";
  EXPECT_EQ(Edit(text, "type aB\nkey Enter\n"), kExitKey);
  EXPECT_EQ(text, "aB       ");
}

TEST_F(EntryFieldTest, DrawingCallOfADisabledFieldDrawsTheBoxOnly) {
  ASSERT_EQ(OpenWindow(40, 60, 400, 260, "Fields"), kernel::kWinOpened);
  for (const int16_t enabled : {int16_t{0}, kTrue}) {
    SCOPED_TRACE(enabled);
    // Colour 6 is neither the field's background nor its text colour, so a pixel that the drawing
    // call did not reach can be told from one it painted.
    display().Graphics().FilledBox(kBoxLeft - 2, kBoxTop - 2, kBoxLeft + 90, kBoxBottom + 2, 6);
    CardIdField();
    P().Enabled = enabled;
    std::string text = "HELLO";
    EXPECT_EQ(Draw(text), kEntryDone);
    const int box_right = kBoxLeft + 8 * 8;
    if (enabled == 0) {
      // With edges included the box is 132 - 68 + 1 = 65 pixels wide and 117 - 97 + 1 = 21 high,
      // so all 1365 pixels must be white; a single pixel of text would lower the count.
      EXPECT_EQ(CountColour(kBoxLeft, kBoxTop, box_right, kBoxBottom, 15),
                (box_right - kBoxLeft + 1) * (kBoxBottom - kBoxTop + 1))
          << "the box in the background colour, no text";
    } else {
      EXPECT_TRUE(TextShown("HELLO  "));
    }
    EXPECT_EQ(Pixel(box_right + 1, kBoxTop), 6) << "nothing right of the box";
    // The drawing call leaves the number of the area it registered in AreaId, which leads to the
    // slot. A disabled field is still registered with its full box, and only State tells it from
    // an enabled one.
    const kernel::HotAreaSlot& slot = Kernel().hot_area_table.Slots[Block().AreaId];
    EXPECT_EQ(slot.Left, kBoxLeft);
    EXPECT_EQ(slot.Right, box_right);
    EXPECT_EQ(slot.Top, kBoxTop);
    EXPECT_EQ(slot.Bottom, kBoxBottom);
    EXPECT_EQ(slot.State, enabled);
  }
}

TEST_F(EntryFieldTest, FrameOutlineAndBevel) {
  struct Case {
    int16_t bevel;
    int16_t outline;
    int top_left;      // colour of the line above and left of the box
    int bottom_right;  // below and right of it
    int edge;          // the box's own edge
  };
  // Each row samples one pixel outside the box, where the bevel lies, and the box's own edge,
  // where the outline lies. Sunken gives 8 at the top and left and 15 opposite; raised swaps them.
  // Without a bevel the canvas colour 6 shows through, and without an outline the edge has the
  // background, 15.
  for (const Case& c : {Case{kBevelSunken, 0, 8, 15, 15}, Case{kBevelRaised, kTrue, 15, 8, 0},
                        Case{0, 0, 6, 6, 15}}) {
    SCOPED_TRACE(c.bevel);
    display().Graphics().Clear(6);
    CardIdField();
    P().Bevel = c.bevel;
    P().Outline = c.outline;
    P().DrawFrame = kTrue;
    std::string text;
    EXPECT_EQ(EntryField(text), kEntryDone);
    const int right = kBoxLeft + 64;
    EXPECT_EQ(Pixel(kBoxLeft + 10, kBoxTop - 1), c.top_left);
    EXPECT_EQ(Pixel(kBoxLeft - 1, kBoxTop + 10), c.top_left);
    EXPECT_EQ(Pixel(kBoxLeft + 10, kBoxBottom + 1), c.bottom_right);
    EXPECT_EQ(Pixel(right + 1, kBoxTop + 10), c.bottom_right);
    EXPECT_EQ(Pixel(kBoxLeft, kBoxTop + 10), c.edge);
    EXPECT_EQ(Pixel(kBoxLeft + 10, kBoxTop + 10), 15) << "the background";
    EXPECT_EQ(Pixel(kBoxLeft - 2, kBoxTop - 2), 6);
  }
}

TEST_F(EntryFieldTest, TheCursorShowsWhileWaitingAndLeavesNoTrace) {
  // Time passing in small steps, so that the field sees it pass.
  std::string blinking;
  for (int i = 0; i < 40; ++i)
    blinking += "wait 1\n";
  blinking += "key Esc\n";
  struct Case {
    const char* name;
    int16_t insert;
    int16_t blink;
    const char* script;
    int cursor_pixels;  // of the cursor at cell 2
  };
  // The cursor rows are kTop .. kTop + 14; XOR white on white gives black.
  for (const Case& c : {Case{"insert block", kTrue, 0, "wait 20\nkey Esc\n", 8 * 15},
                        Case{"overwrite bar", 0, 0, "wait 20\nkey Esc\n", 15},
                        Case{"insert, blinking", kTrue, 3, blinking.c_str(), 8 * 15},
                        Case{"overwrite, blinking", 0, 3, blinking.c_str(), 15}}) {
    SCOPED_TRACE(c.name);
    CardIdField();
    std::string text = "AB";
    ASSERT_EQ(Draw(text), kEntryDone);
    // The reference frame, taken with the box and text drawn but no cursor. Frames seen during the
    // edit are compared with it, so it has to be captured before the edit begins.
    const testing::Pixels drawn = Frame();
    CardIdField();
    P().InsertMode = c.insert;
    // Cell 2 is the blank just after AB, so the block cursor lies on plain background, and each of
    // its pixels turns from 15 to 15 XOR 15 = 0 and can be counted as black.
    P().CursorCell = 2;
    // A value of 0 lies outside 1 to 15 and gives a steady cursor; 3 makes it blink, for which the
    // script passes time in many small waits.
    P().BlinkTicks = c.blink;
    WatchScreen();
    EXPECT_EQ(Edit(text, c.script), kExitKey);
    // The insert block starts at the cell's left edge, 72 + 16 = 88, while the overwrite bar is
    // one pixel further left, at 87. Both ranges end at 95, the last column of cell 2.
    const int x = c.insert == kTrue ? kX0 + 16 : kX0 + 15;
    int with_cursor = 0, without = 0;
    for (const testing::Pixels& frame : SeenFrames()) {
      if (frame == drawn) {
        ++without;
      } else {
        EXPECT_EQ(CountIn(frame, x, kTop, kX0 + 23, kTop + 14, 0), c.cursor_pixels);
        EXPECT_EQ(CountIn(frame, kBoxLeft, kBoxTop, kBoxLeft + 64, kBoxBottom, 0),
                  CountIn(drawn, kBoxLeft, kBoxTop, kBoxLeft + 64, kBoxBottom, 0) + c.cursor_pixels)
            << "nothing else changed";
        ++with_cursor;
      }
    }
    EXPECT_GE(with_cursor, c.blink != 0 ? 2 : 1);
    if (c.blink != 0) {
      EXPECT_GE(without, 2) << "blinked away in between";
    }
    EXPECT_EQ(Frame(), drawn) << "no trace of the cursor";
  }
}

TEST_F(EntryFieldTest, ReportScrollCodes) {
  // Each row starts from a given view and cursor. Where a key must be reported, the script stops
  // at that key, since the report itself ends the field. Where nothing should be reported, Enter
  // follows, so the result kExitKey shows that the field went on.
  struct Case {
    const char* name;
    const char* text;
    int16_t first_shown;
    int16_t cell;
    const char* script;
    int16_t result;
    // For End, the cursor belongs at position 11, just past the ten letters, and a view of 5 that
    // ends there starts at 11 - 5 + 1 = 7. Right at FirstShown 8 is not reported, because 12 - 5 +
    // 1 = 8 is already the last start of the view.
    int16_t first_after;
    const char* text_after;
  };
  // A field of 12 characters in a view of 5.
  const Case cases[] = {
      {"typing at the last cell", "ABCDEFGHIJ", 1, 4, "type x\n", kEntryScrollRight, 2,
       "ABCDxFGHIJ  "},
      {"Right at the last cell", "ABCDEFGHIJ", 1, 4, "key Right\n", kEntryScrollRight, 2,
       "ABCDEFGHIJ  "},
      {"Right at the end of the text", "ABCDEFGHIJ", 8, 4, "key Right\nkey Enter\n", kExitKey, 8,
       "ABCDEFGHIJ  "},
      {"Left at the first cell", "ABCDEFGHIJ", 3, 0, "key Left\n", kEntryScrollLeft, 2,
       "ABCDEFGHIJ  "},
      {"Backspace at the first cell", "ABCDEFGHIJ", 3, 0, "key Backspace\n", kEntryScrollLeft, 2,
       "ACDEFGHIJ   "},
      {"Backspace inside the view", "ABCDEFGHIJ", 3, 2, "key Backspace\nkey Enter\n", kExitKey, 3,
       "ABCEFGHIJ   "},
      {"Home", "ABCDEFGHIJ", 4, 3, "key Home\n", kEntryHome, 1, "ABCDEFGHIJ  "},
      {"End moving the view", "ABCDEFGHIJ", 1, 0, "key End\n", kEntryEnd, 7, "ABCDEFGHIJ  "},
      {"End inside the view", "ABC", 1, 0, "key End\nkey Enter\n", kExitKey, 1, "ABC         "},
      {"Ctrl+L", "ABC", 1, 1, "key Ctrl+L\n", kEntryInsertLine, 1, "ABC         "},
      {"Ctrl+D", "ABC", 1, 1, "key Ctrl+D\n", kEntryDeleteLine, 1, "ABC         "},
      {"a click outside the box", "ABC", 1, 1, "click 300 300\n", kEntryClickOutside, 1,
       "ABC         "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(12, 5);
    P().ReportScroll = kTrue;
    P().FirstShown = c.first_shown;
    P().CursorCell = c.cell;
    std::string text = c.text;
    EXPECT_EQ(Edit(text, c.script), c.result);
    EXPECT_EQ(P().FirstShown, c.first_after);
    EXPECT_EQ(text, c.text_after);
    if (c.result == kEntryInsertLine || c.result == kEntryDeleteLine) {
      EXPECT_EQ(P().ExitKey, c.result);
      EXPECT_EQ(Kernel().LastKey, c.result);
    }
    if (c.result == kEntryClickOutside) {
      EXPECT_EQ(Block().MouseX, 300);
      EXPECT_EQ(Block().MouseY, 300);
    }
  }
  // Without the mode the same keys scroll the view and go on.
  Field(12, 5);
  P().CursorCell = 4;
  std::string text = "ABCDEFGHIJ";
  EXPECT_EQ(Edit(text, "key Right\nkey Right\nkey Ctrl+L\nkey Enter\n"), kExitKey);
  // From the last cell each Right moves the view on by one, 1 to 2 to 3. ReportScroll was reset by
  // the last call of the loop, so Ctrl+L is dropped instead of ending the field.
  EXPECT_EQ(P().FirstShown, 3);
  EXPECT_TRUE(TextShown("CDEFG"));
}

TEST_F(EntryFieldTest, AClickOnAnotherAreaEndsTheFieldOneInsideDoesNothing) {
  ThreeFieldsInAWindow();
  Field(10, 10);
  std::string text = "ONE";
  // The first click, at row 105, is inside this field's own box (rows 97 to 117), so X still goes
  // to cell 0. The second, at row 147, falls into the second box (rows 137 to 157) and ends the
  // edit.
  EXPECT_EQ(Edit(text, "click 100 105\ntype X\nclick 100 147\n"), kEntryClickedAway);
  EXPECT_EQ(Block().Focus, 2);
  EXPECT_EQ(Block().MouseX, 100);
  EXPECT_EQ(Block().MouseY, 147);
  EXPECT_EQ(Block().MouseButtons, 1) << "the click goes on to the area that took it";
  EXPECT_EQ(text, "XNE       ") << "the click inside left the cursor where it was";

  // A click on the window where no area is goes on editing.
  Field(10, 10);
  // The click before moved Focus to 2; it is put back so that the check below can show that a
  // click taken by no area leaves it alone.
  Block().Focus = 1;
  EXPECT_EQ(Edit(text, "click 300 240\nkey Enter\n"), kExitKey);
  EXPECT_EQ(Block().Focus, 1);
}

TEST_F(EntryFieldTest, RightClickEndsTheFieldOnlyWhenAsked) {
  CardIdField();
  Kernel().RightButtonExit = kTrue;
  std::string text;
  EXPECT_EQ(Edit(text, "click 300 300 right\n"), kExitRightClick);
  EXPECT_EQ(Block().MouseButtons, 0);
  EXPECT_EQ(Kernel().RightButtonExit, 0) << "cleared on return";

  CardIdField();
  // RightButtonExit was cleared when the first call returned, so the same right click now passes
  // without effect and Enter is needed to end the field.
  EXPECT_EQ(Edit(text, "click 300 300 right\nkey Enter\n"), kExitKey);
}

TEST_F(EntryFieldTest, BackspaceAndDelete) {
  // Half of a view of 7 is 3. From FirstShown 5 at cell 0, Backspace scrolls to 2 and puts the
  // cursor at cell 3, so it stays on position 5 and no text is lost. From FirstShown 3 there is
  // room for a scroll of 2 only, which gives view 1 and cell 2; a second Backspace then removes
  // the B at position 2.
  struct Case {
    const char* name;
    const char* text;
    int16_t first_shown;
    int16_t cell;
    const char* keys;
    const char* text_after;
    int16_t first_after;
    int16_t cell_after;
  };
  // A field of 20 characters in a view of 7.
  const Case cases[] = {
      {"Backspace removes the character before the cursor", "ABCDEF", 1, 3, "key Backspace\n",
       "ABDEF", 1, 2},
      {"Backspace at the first cell of an unscrolled view", "ABCDEF", 1, 0, "key Backspace\n",
       "ABCDEF", 1, 0},
      {"Backspace at the first cell scrolls back half the view", "ABCDEFGHIJ", 5, 0,
       "key Backspace\n", "ABCDEFGHIJ", 2, 3},
      {"the cursor keeps its character at the scroll's last step", "ABCDEFGHIJ", 3, 0,
       "key Backspace\n", "ABCDEFGHIJ", 1, 2},
      {"and the next Backspace removes the one before it", "ABCDEFGHIJ", 3, 0,
       "key Backspace\nkey Backspace\n", "ACDEFGHIJ", 1, 1},
      {"a short scroll", "ABCDEFGHIJ", 2, 0, "key Backspace\n", "ABCDEFGHIJ", 1, 1},
      {"Delete removes the character under the cursor", "ABCDEF", 1, 2, "key Del\n", "ABDEF", 1, 2},
      {"Delete at the end of the text", "ABCDEF", 1, 6, "key Del\n", "ABCDEF", 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(20, 7);
    P().FirstShown = c.first_shown;
    P().CursorCell = c.cell;
    std::string text = c.text;
    EXPECT_EQ(Edit(text, std::string(c.keys) + "key Enter\n"), kExitKey);
    std::string expected = c.text_after;
    expected.resize(20, ' ');
    EXPECT_EQ(text, expected);
    EXPECT_EQ(P().FirstShown, c.first_after);
    EXPECT_EQ(P().CursorCell, c.cell_after);
  }
}

TEST_F(EntryFieldTest, CursorKeysMoveAndScroll) {
  // End aims just past the last non-blank character. Twelve letters give position 13, so the view
  // starts at 13 - 7 + 1 = 7 with the cursor at cell 6. In a full text of 9 there is no position
  // 10, and the view stops at 9 - 7 + 1 = 3 with the cursor on the last character.
  struct Case {
    const char* name;
    int16_t length;
    const char* text;
    int16_t first_shown;
    int16_t cell;
    const char* keys;
    int16_t first_after;
    int16_t cell_after;
  };
  // Fields in a view of 7.
  const Case cases[] = {
      {"End inside the view", 20, "ABC", 1, 0, "key End\n", 1, 3},
      {"End past the view", 20, "ABCDEFGHIJKL", 1, 0, "key End\n", 7, 6},
      {"End before the view, a short text", 20, "AB", 10, 3, "key End\n", 1, 2},
      {"End before the view, a longer text", 20, "ABCDEFGHIJ", 14, 3, "key End\n", 5, 6},
      {"End of a full text", 9, "ABCDEFGHI", 1, 0, "key End\n", 3, 6},
      {"Home", 20, "ABCDEFGHIJ", 5, 4, "key Home\n", 1, 0},
      {"Left in the view", 20, "ABC", 1, 2, "key Left\n", 1, 1},
      {"Left at the first cell", 20, "ABCDEFGHIJ", 4, 0, "key Left\n", 3, 0},
      {"Left at the start", 20, "ABC", 1, 0, "key Left\n", 1, 0},
      {"Right at the last cell", 20, "ABC", 1, 6, "key Right\nkey Right\n", 3, 6},
      {"Right at the end of the text's room", 9, "ABC", 3, 6, "key Right\n", 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(c.length, 7);
    P().FirstShown = c.first_shown;
    P().CursorCell = c.cell;
    std::string text = c.text;
    EXPECT_EQ(Edit(text, std::string(c.keys) + "key Enter\n"), kExitKey);
    EXPECT_EQ(P().FirstShown, c.first_after);
    EXPECT_EQ(P().CursorCell, c.cell_after);
  }
}

TEST_F(EntryFieldTest, AutoAdvanceMovesOnWhenTheTextIsFull) {
  ThreeFieldsInAWindow();
  Field(3, 3);
  P().AutoAdvance = kTrue;
  // A marker that no key in the script produces. ExitKey is a kept field, so finding 77 afterwards
  // shows that this way out writes LastKey but not ExitKey, unlike a real Tab.
  P().ExitKey = 77;
  std::string text;
  EXPECT_EQ(Edit(text, "type abc\n"), kExitTab);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(Block().Focus, 2);
  EXPECT_EQ(Kernel().LastKey, 9);
  EXPECT_EQ(P().ExitKey, 77) << "unchanged";
  EXPECT_TRUE(TextShown("abc"));
}

TEST_F(EntryFieldTest, ReadOnlyNumericAndSingleKeyFields) {
  struct Case {
    const char* name;
    void (*setup)(EntryParams&);
    const char* text;
    const char* script;
    int16_t result;
    const char* text_after;
  };
  const Case cases[] = {
      {"read-only: typing and editing keys do nothing, the cursor moves",
       [](EntryParams& p) { p.ReadOnly = kTrue; }, "ABC",
       "type xy\nkey Del\nkey Right\nkey Backspace\nkey Ins\nkey Enter\n", kExitKey, "ABC"},
      {"a list-only combo is read-only", [](EntryParams& p) { p.ComboList = kTrue; }, "ABC",
       "type xy\nkey Enter\n", kExitKey, "ABC"},
      {"numeric only", [](EntryParams& p) { p.NumericOnly = kTrue; }, "",
       "type a1.b,/-c 2\nkey Enter\n", kExitKey, "1.,/- 2"},
      {"single key after a stored character", [](EntryParams& p) { p.SingleKey = kTrue; }, "ABC",
       "type xy\n", kEntryDone, "xBC"},
      {"single key after a refused one (insert mode, full text)",
       [](EntryParams& p) {
         p.SingleKey = kTrue;
         p.InsertMode = kTrue;
       },
       "ABCDEFGHIJ", "type xy\n", kEntryDone, "ABCDEFGHIJ"},
      {"single key after Backspace",
       [](EntryParams& p) {
         p.SingleKey = kTrue;
         // At cell 0 of an unscrolled view Backspace would have nothing to remove; from cell 1 it
         // takes away the A.
         p.CursorCell = 1;
       },
       "ABC", "key Backspace\n", kEntryDone, "BC"},
      {"code 255 is refused", [](EntryParams&) {}, "ABC", "type \xC2\xA0\nkey Enter\n", kExitKey,
       "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(10, 10);
    // Runs after Field, because Field writes CursorCell and InsertMode and would undo what some of
    // the rows set.
    c.setup(P());
    std::string text = c.text;
    // In the SingleKey rows the y must not reach the text, as the call returns after x whether x
    // was stored or refused. In the last row the typed bytes are the UTF-8 form of a no-break
    // space, which arrives as code 255, one above kLastTypedCode.
    EXPECT_EQ(Edit(text, c.script), c.result);
    std::string expected = c.text_after;
    expected.resize(10, ' ');
    EXPECT_EQ(text, expected);
  }
}

TEST_F(EntryFieldTest, DownOpensTheDropDownOfAComboField) {
  ASSERT_EQ(OpenWindow(40, 60, 400, 260, "Combo"), kernel::kWinOpened);
  Field(10, 10);
  std::string text;
  ASSERT_EQ(Draw(text), kEntryDone);
  // The drop-down button's area, registered after the field.
  const int button_left = kBoxLeft + 8 * 11 + 8;
  (void)kernel::HotAreaRegister(button_left, kBoxTop, button_left + 19, kBoxTop + 20);
  (void)kernel::HotAreasCommand(kernel::kHotFindRun);
  // Down moves Focus on by one from the field, so the button has to be the area registered
  // directly after it, and Focus has to start on the field, for the result to be 2.
  Block().Focus = 1;

  Field(10, 10);
  P().ComboEdit = kTrue;
  EXPECT_EQ(Edit(text, "key Down\n"), kExitKey);
  EXPECT_EQ(P().ExitKey, -80);
  EXPECT_EQ(Block().Focus, 2) << "on the drop-down button";

  // Without a drop-down button Down is a key the field does not handle.
  Field(10, 10);
  Block().Focus = 1;
  EXPECT_EQ(Edit(text, "key Down\n"), kExitKey);
  EXPECT_EQ(P().ExitKey, -80);
  EXPECT_EQ(Block().Focus, 1);

  // With no area to fetch the key is dropped.
  Field(10, 10);
  P().ComboList = kTrue;
  Block().AreaId = 0;
  EXPECT_EQ(Edit(text, "key Down\nkey Enter\n"), kExitKey);
  EXPECT_EQ(P().ExitKey, 13);
}

TEST_F(EntryFieldTest, MouseMoveEndsAFieldThatAsksForIt) {
  CardIdField();
  display().PushMouseMove(200, 200);
  P().ExitOnMouseMove = kTrue;
  // The block is given the position the mouse already has, so the field does not take the starting
  // position for a move. The later step to 210 differs from it and ends the call before cd is
  // typed.
  P().MouseX = 200;
  P().MouseY = 200;
  std::string text;
  EXPECT_EQ(Edit(text, "type ab\nmove 210 200\nwait 5\ntype cd\nkey Enter\n"), kEntryDone);
  EXPECT_EQ(text, "ab       ");
  EXPECT_EQ(P().MouseX, 210);
  EXPECT_EQ(Block().MouseX, 210);
}

TEST_F(EntryFieldTest, SettingsAreClampedAndTheBlockIsReset) {
  P().TextTop = kTop;
  P().TextColumn = 1;
  P().MaxLength = 300;
  P().ViewWidth = 200;
  P().FirstShown = 0;
  P().CursorCell = -1;
  P().MaskKind = 9;
  P().ReadOnly = kTrue;
  P().BlinkTicks = 9;
  P().Colour = 0;
  P().DrawFrame = kTrue;
  std::string text = "abc";
  EXPECT_EQ(EntryField(text), kEntryDone);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(P().TextColumn, 2);
  EXPECT_EQ(P().MaxLength, 255);
  // TextColumn is first raised from 1 to 2, and column plus width may not exceed 80, so the 200
  // asked for becomes 80 - 2 = 78.
  EXPECT_EQ(P().ViewWidth, 78) << "up to column 79";
  EXPECT_EQ(P().FirstShown, 1);
  EXPECT_EQ(P().CursorCell, 0);
  EXPECT_EQ(P().Colour, kFieldColour) << "the scheme's colours, kept";
  EXPECT_EQ(P().ReadOnly, 0) << "reset";
  EXPECT_EQ(P().BlinkTicks, 4);
  EXPECT_EQ(P().DrawFrame, 0);

  // A cursor past the view, a view past the text.
  P().TextColumn = 77;
  P().MaxLength = 5;
  P().ViewWidth = 5;
  P().FirstShown = 9;
  P().CursorCell = 8;
  P().KeepParams = kTrue;
  P().ReadOnly = kTrue;
  P().DrawFrame = kTrue;
  EXPECT_EQ(EntryField(text), kEntryDone);
  // The text came in with the 255 characters of the first call and is cut to the new MaxLength of
  // 5. At column 77 there is room for 80 - 77 = 3 characters, so the view can start no later than
  // 5 - 3 + 1 = 3, and its last cell is 2.
  EXPECT_EQ(text, "abc  ");
  EXPECT_EQ(P().ViewWidth, 3);
  EXPECT_EQ(P().FirstShown, 3);
  EXPECT_EQ(P().CursorCell, 2);
  EXPECT_EQ(P().KeepParams, 0) << "kept for one call";
  EXPECT_EQ(P().ReadOnly, kTrue);
  EXPECT_EQ(P().DrawFrame, kTrue);

  // A mask wider than the room left of column 80 moves the field left.
  P() = EntryParams{};
  P().TextColumn = 75;
  P().MaxLength = 12;
  P().MaskKind = 4;
  P().DrawText = kTrue;
  text = "";
  EXPECT_EQ(EntryField(text), kEntryDone);
  EXPECT_EQ(P().ViewWidth, 12);
  // Mask 4 widens the view from its default of 1 to 12 characters, and 75 + 12 = 87 would pass the
  // limit of 80, so the column becomes 80 - 12 = 68.
  EXPECT_EQ(P().TextColumn, 68);
  EXPECT_EQ(text, "   -   -    ");
}

TEST(FixDate, TidiesADateOfTheDateMask) {
  ControlsReset();
  // A fixed date, so that the parts filled in from today are known: 03, 07 and 24. It is stored in
  // the shared controls state, which is why the state is reset at the end as well as at the start.
  Controls().today = [] { return platform::host::HostDate{2024, 3, 7}; };
  struct Case {
    const char* date;
    const char* fixed;
  };
  // In 13-32 with a blank year, 13 is above 12 and becomes 12, 32 becomes 31, and the year becomes
  // 24. Too high a value is cut to the limit, but one below 01 takes today's value, so month 00
  // turns into 03. Blanks sort below digits by character code and so count as below 01.
  for (const Case& c : {Case{"", "03-07-24"}, Case{"   ", "03-07-24"}, Case{"13-32-  ", "12-31-24"},
                        Case{"00-15-99", "03-15-99"}, Case{"  -  -  ", "03-07-24"},
                        Case{"05-00-21", "05-07-21"}, Case{"11-30-98", "11-30-98"}}) {
    SCOPED_TRACE(c.date);
    std::string date = c.date;
    EXPECT_EQ(FixDate(date), c.fixed);
    EXPECT_EQ(date, c.fixed) << "written back";
  }
  // Built with a count because a string made from a plain literal would end at the first NUL.
  // Eight NULs count as an empty date, just as blanks do.
  std::string nuls(8, '\0');
  EXPECT_EQ(FixDate(nuls), "03-07-24");
  ControlsReset();
}

}  // namespace
}  // namespace cardora::ui::controls

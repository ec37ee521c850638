// Keyboard, mouse, clock, tones, text screen and printer of the display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/headless_display.h"
#include "platform/host/code_page_437.h"
#include "platform/key_translation.h"
#include "platform/window_display.h"

namespace cardora::platform {
namespace {

// The tests play both sides of a HeadlessDisplay: Push calls and script key names stand for the
// host, and the reading calls then show what a program gets from the keyboard, mouse, clock,
// tones, text screen and printer. Small helpers build the host key events that the key tests
// translate into BIOS codes. Displays are made inside the tests, so queued keys, mouse ranges and
// recorded tones do not carry over. The environment and the close signal flag belong to the whole
// process, so the printer fixture puts PATH back and the signal test raises its signals in child
// processes.
HostKeyEvent Letter(char c, int mods = 0) {
  return {HostKey::kLetter, c, 0, mods};
}
HostKeyEvent Key(HostKey key, int mods = 0) {
  return {key, 0, 0, mods};
}
// The number goes into the third field, so F1 and F12 share one HostKey value and differ only
// there.
HostKeyEvent Function(int n, int mods = 0) {
  return {HostKey::kFunction, 0, n, mods};
}

// A positive code is a character; a negative one is the scan code of a key that has none, so Up is
// -72. Modifiers change the value too: F1 gives -59 but Shift+F1 gives -84, and Ctrl turns a
// letter into its place in the alphabet, a to 1 and z to 26.
TEST(Keys, HostKeyEventsGiveBiosCodes) {
  struct Case {
    HostKeyEvent event;
    int code;
  } cases[] = {
      {Key(HostKey::kEnter), 13},
      {Key(HostKey::kEnter, kModCtrl), 10},
      {Key(HostKey::kEsc), 27},
      {Key(HostKey::kTab), 9},
      {Key(HostKey::kTab, kModShift), -15},
      {Key(HostKey::kBackspace), 8},
      {Key(HostKey::kBackspace, kModCtrl), 127},
      {Key(HostKey::kUp), -72},
      {Key(HostKey::kDown), -80},
      {Key(HostKey::kLeft), -75},
      {Key(HostKey::kRight), -77},
      {Key(HostKey::kLeft, kModShift), -75},
      {Key(HostKey::kLeft, kModCtrl), -115},
      {Key(HostKey::kRight, kModCtrl), -116},
      {Key(HostKey::kHome), -71},
      {Key(HostKey::kEnd), -79},
      {Key(HostKey::kPgUp), -73},
      {Key(HostKey::kPgDn), -81},
      {Key(HostKey::kIns), -82},
      {Key(HostKey::kDel), -83},
      {Key(HostKey::kHome, kModCtrl), -119},
      {Function(1), -59},
      {Function(10), -68},
      {Function(1, kModShift), -84},
      {Function(2, kModCtrl), -95},
      {Function(4, kModAlt), -107},
      {Function(12), -134},
      {Letter('a', kModCtrl), 1},
      {Letter('z', kModCtrl), 26},
      {Letter('c', kModCtrl | kModShift), 3},
      {Letter('x', kModAlt), -45},
      {Letter('a', kModAlt), -30},
      {Letter('q', kModAlt | kModShift), -16},
      {{HostKey::kDigit, '1', 0, kModAlt}, -120},
      {{HostKey::kDigit, '0', 0, kModAlt}, -129},
  };
  for (const auto& c : cases) {
    auto key = BiosKeyFromHost(c.event);
    ASSERT_TRUE(key.has_value()) << "expected " << c.code;
    EXPECT_EQ(key->Code(), c.code);
  }
  // Plain typing arrives as text, not as a key of its own.
  EXPECT_FALSE(BiosKeyFromHost(Letter('a')));
  // If these keys gave a code here as well, a typed character would reach the program twice, once
  // as a key and once as text.
  EXPECT_FALSE(BiosKeyFromHost(Letter('a', kModShift)));
  EXPECT_FALSE(BiosKeyFromHost(Key(HostKey::kSpace)));
  EXPECT_FALSE(BiosKeyFromHost({HostKey::kDigit, '5', 0, 0}));
}

// Names pass through HostKeyFromName and PushHostKey before they are peeked. Plain keys such as a,
// 7 and Space must arrive too, although BiosKeyFromHost gives nothing for them, because a script
// has no separate text input for a named key.
TEST(Keys, ScriptKeyNames) {
  struct Case {
    const char* name;
    int code;  // through the headless keyboard
  } cases[] = {
      {"Enter", 13},  {"esc", 27},   {"Tab", 9},     {"ShiftTab", -15}, {"Backspace", 8},
      {"Up", -72},    {"PgDn", -81}, {"Del", -83},   {"F1", -59},       {"F10", -68},
      {"Ctrl+X", 24}, {"ctrl+a", 1}, {"Alt+X", -45}, {"Alt+f", -33},    {"Shift+F1", -84},
      {"Space", 32},  {"a", 'a'},    {"Q", 'Q'},     {"7", '7'},
  };
  for (const auto& c : cases) {
    auto event = HostKeyFromName(c.name);
    ASSERT_TRUE(event.has_value()) << c.name;
    // A fresh display for each name keeps the peek from seeing the key of the case before.
    HeadlessDisplay display;
    ASSERT_TRUE(display.PushHostKey(*event)) << c.name;
    EXPECT_EQ(display.KeyPeek(), c.code) << c.name;
  }
  // Function keys run from F1 to F12, a modifier needs a key after it, and a name must match as a
  // whole, so neither "Enterr" nor "ab" is cut down to something known.
  for (const char* bad : {"", "F0", "F13", "Ctrl+", "Hyper+X", "Enterr", "ab"}) {
    EXPECT_FALSE(HostKeyFromName(bad).has_value()) << bad;
  }
}

TEST(Keys, BufferHoldsFifteenKeysInOrder) {
  HeadlessDisplay display;
  for (int i = 0; i < 15; ++i)
    EXPECT_TRUE(display.PushKey(BiosKey{static_cast<uint8_t>('a' + i), 0}));
  EXPECT_FALSE(display.PushKey(BiosKey{'z', 0})) << "the sixteenth key is dropped";
  EXPECT_EQ(display.KeyCount(), 15);
  // Reading a to o in order also shows that the refused key did not overwrite the oldest or the
  // newest one.
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(display.KeyReadCode(), 'a' + i);
  EXPECT_EQ(display.KeyCount(), 0);
  // Zero means "no key" for a peek, which works because a character code is positive and a scan
  // code is reported as negative.
  EXPECT_EQ(display.KeyPeek(), 0);
  EXPECT_EQ(display.KeyRead(), "");
}

TEST(Keys, ReadGivesOneCharacterOrNulPlusScanCode) {
  HeadlessDisplay display;
  // The first field is the character and the second the scan code. The 45 stays out of sight here,
  // since a scan code is only reported when the character is 0.
  display.PushKey(BiosKey{'x', 45});
  display.PushKey(BiosKey{0, 59});
  display.PushKey(BiosKey{0x82, 0});  // e acute in code page 437
  EXPECT_EQ(display.KeyPeek(), 'x');
  EXPECT_EQ(display.KeyPeek(), 'x') << "peek leaves the key";
  EXPECT_EQ(display.KeyRead(), "x");
  // The length is given because the string would otherwise end at its NUL. The second character is
  // the scan code itself: 59 is the code of ';'.
  EXPECT_EQ(display.KeyRead(), std::string("\0;", 2));
  // 0x82 must come out as 130. Read through a signed char it would be -126 and look like a key
  // with a scan code.
  EXPECT_EQ(display.KeyPeek(), 0x82) << "character codes are not negative";
  display.KeyFlush();
  EXPECT_EQ(display.KeyCount(), 0);
}

TEST(Keys, PushBackPutsKeysInFrontUntilTheBufferIsFull) {
  HeadlessDisplay display;
  display.PushKey(BiosKey{'a', 0});
  display.PushKey(BiosKey{'b', 0});
  const BiosKey back[] = {BiosKey::FromCode('x'), BiosKey::FromCode(keys::kLeft)};
  // The result is the number of keys taken. They keep their own order in front of the waiting
  // ones: x, Left, then a and b.
  EXPECT_EQ(display.KeyPushBack(back), 2);
  EXPECT_EQ(display.KeyReadCode(), 'x');
  EXPECT_EQ(display.KeyReadCode(), keys::kLeft);
  EXPECT_EQ(display.KeyReadCode(), 'a');
  EXPECT_EQ(display.KeyReadCode(), 'b');
  // The four reads emptied the buffer, so 14 keys leave exactly one of the 15 places free.
  for (int i = 0; i < 14; ++i)
    display.PushKey(BiosKey{'k', 0});
  const BiosKey three[] = {BiosKey::FromCode('1'), BiosKey::FromCode('2'), BiosKey::FromCode('3')};
  // Keys are taken from the start of the array, so '1' gets the last place while '2' and '3' are
  // left out.
  EXPECT_EQ(display.KeyPushBack(three), 1) << "only one place was left";
  EXPECT_EQ(display.KeyReadCode(), '1');
  // Reading '1' freed a place; this key fills it again so that the next push back meets a full
  // buffer.
  display.PushKey(BiosKey{'k', 0});
  EXPECT_FALSE(display.KeyPushBack(BiosKey::FromCode('4'))) << "the buffer is full";
  EXPECT_EQ(display.KeyCount(), 15);
}

TEST(Keys, AltPressedAndReleasedAlone) {
  HeadlessDisplay display;
  EXPECT_FALSE(display.TakeAltAlone());
  // The host side reports Alt being held and Alt pressed alone through separate calls; the first
  // is a state, the second a mark that TakeAltAlone clears as it reads it.
  display.PushAltHeld(true);
  EXPECT_TRUE(display.AltHeld());
  display.PushAltHeld(false);
  display.PushAltAlone();
  EXPECT_FALSE(display.AltHeld());
  EXPECT_TRUE(display.TakeAltAlone());
  EXPECT_FALSE(display.TakeAltAlone()) << "reported once";
  // A key after the Alt press clears the mark.
  display.PushAltAlone();
  display.PushKey(BiosKey{'a', 0});
  EXPECT_FALSE(display.TakeAltAlone());
}

TEST(Keys, TypedUnicodeBecomesCodePage437OrIsDropped) {
  HeadlessDisplay display;
  // Five characters go in and four are counted: the euro sign has no place in code page 437 and is
  // skipped without stopping the text after it.
  EXPECT_EQ(display.PushText("é€a╔√"), 4);
  EXPECT_EQ(display.KeyReadCode(), 0x82);
  EXPECT_EQ(display.KeyReadCode(), 'a');
  EXPECT_EQ(display.KeyReadCode(), 0xC9);
  EXPECT_EQ(display.KeyReadCode(), 251);
  // The table both ways.
  for (int b = 0x20; b < 256; ++b) {
    // Going to Unicode and back must return the same byte, which also proves that no two bytes
    // from 0x20 up share a Unicode character.
    auto back = host::Cp437FromUnicode(host::UnicodeFromCp437(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_FALSE(host::Cp437FromUnicode(U'€'));
  EXPECT_EQ(host::Utf8FromCp437("\x82t\xC9\r\n"), "ét╔\r\n");
  // 0xC3 opens a two-byte UTF-8 sequence that never continues. The decoder must give the
  // replacement character and still consume the byte, or a loop over the text would not end.
  std::string_view broken = "\xC3";
  char32_t c = 0;
  ASSERT_TRUE(host::NextUtf8Character(broken, c));
  EXPECT_EQ(c, 0xFFFDu);
  EXPECT_TRUE(broken.empty());
}

TEST(Mouse, StateReleasesRangeAndSaveRestore) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  // The reset returns the number of buttons, 2 here and 0 when there is no mouse.
  EXPECT_EQ(display.MouseReset(), 2);
  EXPECT_FALSE(display.MouseVisible());
  display.PushMouseMove(100, 200);
  display.PushMouseButton(0, true);
  MouseStatus state = display.MouseState();
  EXPECT_EQ(state.x, 100);
  EXPECT_EQ(state.y, 200);
  EXPECT_EQ(state.buttons, kMouseLeft);
  // The pointer moves while the left button is down, so the release is reported at 110, 210 and
  // not at the press position. The right click in between must not add to the left count.
  display.PushMouseMove(110, 210);
  display.PushMouseButton(0, false);
  display.PushMouseButton(1, true);
  display.PushMouseButton(1, false);
  display.PushMouseButton(0, true);
  display.PushMouseButton(0, false);
  MouseReleaseInfo left = display.MouseReleases(0);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 110);
  EXPECT_EQ(left.y, 210);
  EXPECT_EQ(display.MouseReleases(0).count, 0) << "counted since the last ask";
  EXPECT_EQ(display.MouseReleases(1).count, 1);
  // A button number that does not exist gives a count of zero instead of reaching outside the
  // counters.
  EXPECT_EQ(display.MouseReleases(7).count, 0);

  display.MouseSetRange(300, 50, 200, 100);  // corners in any order
  // The range is x 200 to 300 and y 50 to 100, so this move to 0, 479 is held at 200, 100.
  display.PushMouseMove(0, 479);
  state = display.MouseState();
  EXPECT_EQ(state.x, 200);
  EXPECT_EQ(state.y, 100);
  display.MouseSetPosition(250, 60);
  MouseDriverState saved = display.MouseSaveState();
  display.MouseShow();
  display.MouseShow();
  display.MouseHide();
  EXPECT_FALSE(display.MouseVisible()) << "show and hide do not nest";
  // Range and position are both changed after the save, so that the restore has something to undo.
  display.MouseSetRange(0, 0, 639, 479);
  display.MouseSetPosition(5, 5);
  display.MouseRestoreState(saved);
  state = display.MouseState();
  EXPECT_EQ(state.x, 250);
  EXPECT_EQ(state.y, 60);
  display.PushMouseMove(0, 0);
  EXPECT_EQ(display.MouseState().x, 200) << "the saved range came back too";
}

TEST(Mouse, WithoutAMouseEverythingDoesNothing) {
  HeadlessDisplay display;
  // With no buttons the driver counts as absent: host moves and clicks as well as the program's
  // own calls leave position, buttons and release counts at zero.
  display.SetMouseButtons(0);
  EXPECT_EQ(display.MouseReset(), 0);
  display.MouseShow();
  display.PushMouseMove(100, 100);
  display.PushMouseButton(0, true);
  display.PushMouseButton(0, false);
  display.MouseSetPosition(30, 30);
  MouseStatus state = display.MouseState();
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);
  EXPECT_EQ(state.buttons, 0);
  EXPECT_EQ(display.MouseReleases(0).count, 0);
  EXPECT_FALSE(display.MouseVisible());
}

TEST(Mouse, PointerIsDrawnFromItsMasksOnlyInTheFrame) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  display.MouseReset();
  display.Clear(2);
  // Words 0 to 15 are ANDed with the screen and the words from 16 on are XORed with the result,
  // one word per row with the leftmost pixel in the highest bit.
  PointerShape shape;
  shape.masks.fill(0xFFFF);
  shape.masks[0] = 0x3FFF;       // row 0: first two pixels black ...
  shape.masks[16] = 0x4000;      // ... the second of them then inverted: white
  shape.masks[1 + 16] = 0x8000;  // row 1: first pixel inverted (2 ^ 15 = 13)
  shape.hot_x = 1;
  shape.hot_y = 0;
  display.MouseSetShape(shape);
  // The hot spot is one pixel in from the left, so a position of 101 puts the shape's left edge at
  // x 100.
  display.MouseSetPosition(101, 50);
  display.MouseShow();
  auto rgb = display.ComposeFrame();
  // A frame has three bytes per pixel and 640 pixels per row; the added 2 selects blue.
  auto at = [&](int x, int y) { return rgb[(static_cast<std::size_t>(y) * 640 + x) * 3 + 2]; };
  Palette p = StandardVgaPalette();
  EXPECT_EQ(at(100, 50), EightBitFromSixBit(p[0].blue));
  EXPECT_EQ(at(101, 50), EightBitFromSixBit(p[15].blue));
  EXPECT_EQ(at(100, 51), EightBitFromSixBit(p[13].blue));
  EXPECT_EQ(at(102, 50), EightBitFromSixBit(p[2].blue));
  EXPECT_EQ(display.GetPixel(100, 50), 2) << "the framebuffer itself is untouched";
  display.MouseHide();
  rgb = display.ComposeFrame();
  EXPECT_EQ(at(100, 50), EightBitFromSixBit(p[2].blue));
}

TEST(Clock, VirtualClockAdvancesWithReadingsAndWraps) {
  HeadlessDisplay display;
  int32_t first = display.Ticks();
  int32_t later = first;
  // The virtual clock moves only through readings, so the loop has a limit in case it stands
  // still.
  for (int i = 0; i < 100 && later == first; ++i)
    later = display.Ticks();
  EXPECT_GT(later, first) << "a wait on the clock ends";
  display.SetTicks(kTicksPerDay - 1);
  // From the day's last tick, three steps give 0, 1 and 2. The result is read with PeekTicks
  // because Ticks may move the clock on.
  display.AdvanceTicks(3);
  EXPECT_EQ(display.PeekTicks(), 2);
  display.SetTicks(-1);
  EXPECT_EQ(display.PeekTicks(), kTicksPerDay - 1);
  int32_t now = LocalTimeTicks();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, kTicksPerDay);
}

TEST(Tones, TunesBellsAndTonesAreRecorded) {
  HeadlessDisplay display;
  display.Play("L48N62L48N52");
  const auto& tones = display.Tones();
  // Note 46 is 440 Hz and each number is a semitone, so N62 is 440 * 2^(16/12), rounded to 1109,
  // and N52 is 440 * 2^(6/12), rounded to 622.
  ASSERT_EQ(tones.size(), 4u);  // note, its gap, note, its gap
  EXPECT_EQ(tones[0].frequency, 1109);
  EXPECT_EQ(tones[2].frequency, 622);
  EXPECT_EQ(tones[1].kind, ToneEvent::Kind::kRest);
  // A 1/48 note at tempo 120 lasts 2 s / 48 with gap.
  EXPECT_NEAR(tones[0].seconds + tones[1].seconds, 2.0 / 48, 1e-9);
  display.ClearTones();
  display.Tone(5000, 1);
  display.Bell();
  display.Tone(10, 2);  // below the audible range: a rest
  ASSERT_EQ(display.Tones().size(), 3u);
  EXPECT_EQ(display.Tones()[0].frequency, 5000);
  EXPECT_NEAR(display.Tones()[0].seconds, 1 / kTicksPerSecond, 1e-9);
  EXPECT_EQ(display.Tones()[1].kind, ToneEvent::Kind::kBell);
  EXPECT_EQ(display.Tones()[2].kind, ToneEvent::Kind::kRest);
  // Letters, octaves, sharps, rests, dots, tempo.
  auto notes = ParsePlayTune("T60 O2 MLA4. P8 >C# N0 xyz L999 O9");
  // The four events are A, the P8 rest, C sharp one octave up, and N0 as a rest. Legato leaves no
  // gaps between them, and the unknown letters and the L999 and O9 at the end add no event.
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].frequency, 220);
  EXPECT_NEAR(notes[0].seconds, 1.5, 1e-9) << "quarter at 60 dotted, legato";
  EXPECT_EQ(notes[1].kind, ToneEvent::Kind::kRest);
  EXPECT_EQ(notes[2].frequency, 277);
  EXPECT_EQ(notes[3].kind, ToneEvent::Kind::kRest);
  EXPECT_NEAR(PlayNoteFrequency(46), 440.0, 1e-6);
}

TEST(TextScreen, PrintsScrollsAndLeavesATranscript) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeText));
  display.TextSetColour(14, 1);
  display.TextLocate(3, 5);
  display.TextPrint("Error  5 Occured   ");
  display.TextLocate(5, 1);
  display.TextPrint("\xC9\xCD\xBB");
  EXPECT_EQ(display.TextCharAt(3, 5), 'E');
  // The attribute byte holds the background times 16 plus the foreground: 1 * 16 + 14 = 30.
  EXPECT_EQ(display.TextAttributeAt(3, 5), 14 + 16);
  // The transcript leaves out blank rows and trailing spaces but keeps the indent, and turns the
  // line-drawing bytes into UTF-8.
  EXPECT_EQ(display.TextScreenTranscript(), "    Error  5 Occured\n╔═╗\n");
  // The x fills the last cell of the screen; only the y that follows needs a new row, so the E
  // printed on row 3 moves to row 2.
  display.TextLocate(25, 80);
  display.TextPrint("xy");
  EXPECT_EQ(display.TextCharAt(24, 80), 'x') << "scrolled up one row";
  EXPECT_EQ(display.TextCharAt(25, 1), 'y');
  EXPECT_EQ(display.TextCharAt(2, 5), 'E');
  display.TextClear();
  EXPECT_EQ(display.TextScreenTranscript(), "");
  EXPECT_EQ(display.FrameHeight(), 400);
  // In a graphics mode the text is drawn in 8x16 cells.
  ASSERT_TRUE(display.SetMode(kModeVga));
  display.TextSetColour(15, 0);
  display.TextLocate(2, 3);
  display.TextPrint("\xDB");
  // Row 2, column 3 covers x 16 to 23 and y 16 to 31. The full block fills both corners, and x 24
  // already belongs to the next cell.
  EXPECT_EQ(display.GetPixel(16, 16), 15);
  EXPECT_EQ(display.GetPixel(23, 31), 15);
  EXPECT_EQ(display.GetPixel(24, 16), 0);
}

class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cardora_printer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* old_path = std::getenv("PATH");
    saved_path_ = old_path ? old_path : "";
  }
  void TearDown() override {
    unsetenv("CARDORA_PRINTER");
    // PATH must come back before the command below, because the shell finds rm through it and the
    // test has pointed it elsewhere.
    setenv("PATH", saved_path_.c_str(), 1);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
  std::string saved_path_;
};

TEST_F(Printer, FileOutputAppendsAndFailuresRaiseThePrinterError) {
  HeadlessDisplay display;
  std::string file = dir_ + "/out.txt";
  setenv("CARDORA_PRINTER", file.c_str(), 1);
  EXPECT_EQ(display.PrintText("ID : ab\r\n"), 0);
  // The second job must land behind the first, and the file is read in binary so that its CR LF
  // pairs are compared as written.
  EXPECT_EQ(display.PrintText("-----\r\n"), 0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "ID : ab\r\n-----\r\n");
  setenv("CARDORA_PRINTER", (dir_ + "/missing/out.txt").c_str(), 1);
  EXPECT_EQ(display.PrintText("x"), kPrinterError);

  // lp: a stand-in that keeps its input, one that fails, none at all.
  unsetenv("CARDORA_PRINTER");
  std::string kept = dir_ + "/lp_input";
  {
    // The inner block closes the script before it is run, so its text is complete on disk.
    std::ofstream lp(dir_ + "/lp");
    // cat is named by its full path because PATH will hold only the test directory.
    lp << "#!/bin/sh\n/bin/cat > '" << kept << "'\necho request id is x\n";
  }
  chmod((dir_ + "/lp").c_str(), 0755);
  setenv("PATH", dir_.c_str(), 1);
  EXPECT_EQ(display.PrintText("card\r\n"), 0);
  // The kept file is read straight after PrintText returns, so the call has to wait until lp has
  // finished.
  std::ifstream got(kept, std::ios::binary);
  std::stringstream received;
  received << got.rdbuf();
  EXPECT_EQ(received.str(), "card\r\n");
  {
    // Writing over the same file keeps the execute permission set above.
    std::ofstream lp(dir_ + "/lp");
    lp << "#!/bin/sh\nexit 1\n";
  }
  // The text is larger than a pipe usually holds, so the writer is still busy when the client
  // exits. By default, writing to a pipe without a reader raises SIGPIPE, which ends the process.
  EXPECT_EQ(display.PrintText(std::string(200000, 'x')), kPrinterError)
      << "a client that stops reading does not end the program";
  setenv("PATH", (dir_ + "/none").c_str(), 1);
  EXPECT_EQ(display.PrintText("card\r\n"), kPrinterError);
}

TEST(CloseRequests, SignalsBecomeCloseRequests) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // The flag that the handler sets is never cleared and counts for every display, so each signal
    // gets its own process and the parent's flag stays at zero for the checks after the loop.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HeadlessDisplay display;
      InstallCloseSignalHandlers();
      bool before = display.CloseRequested();
      raise(signal_number);
      // _exit leaves without running exit handlers or the rest of the test program in the child;
      // its status carries the result to the parent.
      _exit(!before && display.CloseRequested() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal_number;
  }
  HeadlessDisplay display;
  EXPECT_FALSE(display.CloseRequested());
  display.RequestClose();
  EXPECT_TRUE(display.CloseRequested());
}

}  // namespace
}  // namespace cardora::platform

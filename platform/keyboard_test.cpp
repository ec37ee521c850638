// The keyboard: host keys to BIOS codes, the script's key names, the queue of
// 15, push back, the Alt key alone, typed text in code page 437.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_display.h"
#include "platform/host/code_page_437.h"
#include "platform/key_translation.h"

namespace cardora::platform {
namespace {

// The braces follow the field order of HostKeyEvent: key, letter, function, modifiers.
HostKeyEvent Letter(char c, int mods = 0) {
  return {HostKey::kLetter, c, 0, mods};
}
HostKeyEvent Key(HostKey key, int mods = 0) {
  return {key, 0, 0, mods};
}
HostKeyEvent Function(int n, int mods = 0) {
  return {HostKey::kFunction, 0, n, mods};
}

// Several expected codes are a base plus an offset: Ctrl+F2 is -(94 + 1) = -95, Alt+F4 is -(104 +
// 3) = -107, F12 is -(133 + 1) = -134 and Alt+0 is -(120 + 9) = -129. Shift+Left and Ctrl+Shift+C
// show that Shift changes nothing for those keys.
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
    // Ends the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(key.has_value()) << "expected " << c.code;
    EXPECT_EQ(key->Code(), c.code);
  }
  // Plain typing arrives as text, not as a key of its own.
  EXPECT_FALSE(BiosKeyFromHost(Letter('a')));
  // Shift alone does not make a letter a key of its own; only Ctrl or Alt does.
  EXPECT_FALSE(BiosKeyFromHost(Letter('a', kModShift)));
  EXPECT_FALSE(BiosKeyFromHost(Key(HostKey::kSpace)));
  EXPECT_FALSE(BiosKeyFromHost({HostKey::kDigit, '5', 0, 0}));
}

// Sends each name through HostKeyFromName and then through a headless display. That covers "a",
// "Q" and "7" too, for which BiosKeyFromHost returns nothing: the display must still queue them as
// characters, with the capital restored from the Shift modifier.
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
    // A new display for each name, so that Peek sees this name's key and not one left from an
    // earlier round.
    HeadlessDisplay display;
    ASSERT_TRUE(display.PushHostKey(*event)) << c.name;
    EXPECT_EQ(display.Keyboard().Peek(), c.code) << c.name;
  }
  // "F0" and "F13" lie outside 1 to 12, "Ctrl+" has no key behind its prefix, "Hyper+" is not a
  // prefix, and "Enterr" and "ab" match no name in full.
  for (const char* bad : {"", "F0", "F13", "Ctrl+", "Hyper+X", "Enterr", "ab"}) {
    EXPECT_FALSE(HostKeyFromName(bad).has_value()) << bad;
  }
}

TEST(Keys, BufferHoldsFifteenKeysInOrder) {
  HeadlessDisplay display;
  for (int i = 0; i < 15; ++i)
    EXPECT_TRUE(display.PushKey(BiosKey{static_cast<uint8_t>('a' + i), 0}));
  EXPECT_FALSE(display.PushKey(BiosKey{'z', 0})) << "the sixteenth key is dropped";
  EXPECT_EQ(display.Keyboard().Count(), 15);
  // The codes run from 97 to 111, all different, so a lost or swapped key shows at its place in
  // the queue.
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(display.Keyboard().ReadCode(), 'a' + i);
  EXPECT_EQ(display.Keyboard().Count(), 0);
  // An empty queue answers 0 here and an empty string from Read, without blocking.
  EXPECT_EQ(display.Keyboard().Peek(), 0);
  EXPECT_EQ(display.Keyboard().Read(), "");
}

TEST(Keys, ReadGivesOneCharacterOrNulPlusScanCode) {
  HeadlessDisplay display;
  // This key has both codes, and the character wins: Peek reports 120 for 'x', not -45.
  display.PushKey(BiosKey{'x', 45});
  display.PushKey(BiosKey{0, 59});
  display.PushKey(BiosKey{0x82, 0});  // e acute in code page 437
  EXPECT_EQ(display.Keyboard().Peek(), 'x');
  EXPECT_EQ(display.Keyboard().Peek(), 'x') << "peek leaves the key";
  EXPECT_EQ(display.Keyboard().Read(), "x");
  // The length is given because the text starts with NUL and would otherwise be taken as empty.
  // The ';' is character 59, the scan code pushed above.
  EXPECT_EQ(display.Keyboard().Read(), std::string("\0;", 2));
  // The character is held unsigned, so 0x82 is reported as 130. This key is still waiting when
  // Flush drops it.
  EXPECT_EQ(display.Keyboard().Peek(), 0x82) << "character codes are not negative";
  display.Keyboard().Flush();
  EXPECT_EQ(display.Keyboard().Count(), 0);
}

TEST(Keys, PushBackPutsKeysInFrontUntilTheBufferIsFull) {
  HeadlessDisplay display;
  display.PushKey(BiosKey{'a', 0});
  display.PushKey(BiosKey{'b', 0});
  // FromCode turns kLeft, -75, into scan code 75 without a character. The pair keeps its own order
  // in front of the waiting keys: x, Left, a, b.
  const BiosKey back[] = {BiosKey::FromCode('x'), BiosKey::FromCode(keys::kLeft)};
  EXPECT_EQ(display.Keyboard().PushBack(back), 2);
  EXPECT_EQ(display.Keyboard().ReadCode(), 'x');
  EXPECT_EQ(display.Keyboard().ReadCode(), keys::kLeft);
  EXPECT_EQ(display.Keyboard().ReadCode(), 'a');
  EXPECT_EQ(display.Keyboard().ReadCode(), 'b');
  // The four reads above emptied the queue, so 14 keys leave exactly one place.
  for (int i = 0; i < 14; ++i)
    display.PushKey(BiosKey{'k', 0});
  // With one place free only '1' is taken; '2' and '3' are dropped, which shows that the front of
  // the list has priority.
  const BiosKey three[] = {BiosKey::FromCode('1'), BiosKey::FromCode('2'), BiosKey::FromCode('3')};
  EXPECT_EQ(display.Keyboard().PushBack(three), 1) << "only one place was left";
  EXPECT_EQ(display.Keyboard().ReadCode(), '1');
  // Refills the place that reading '1' freed: 14 + 1 = 15.
  display.PushKey(BiosKey{'k', 0});
  EXPECT_FALSE(display.Keyboard().PushBack(BiosKey::FromCode('4'))) << "the buffer is full";
  EXPECT_EQ(display.Keyboard().Count(), 15);
}

TEST(Keys, AltPressedAndReleasedAlone) {
  HeadlessDisplay display;
  EXPECT_FALSE(display.Keyboard().TakeAltAlone());
  // Being held and having been pressed alone are separate states, so the test sets each with its
  // own call and checks that the mark outlasts the release.
  display.PushAltHeld(true);
  EXPECT_TRUE(display.Keyboard().AltHeld());
  display.PushAltHeld(false);
  display.PushAltAlone();
  EXPECT_FALSE(display.Keyboard().AltHeld());
  EXPECT_TRUE(display.Keyboard().TakeAltAlone());
  EXPECT_FALSE(display.Keyboard().TakeAltAlone()) << "reported once";
  // A key after the Alt press clears the mark.
  display.PushAltAlone();
  display.PushKey(BiosKey{'a', 0});
  EXPECT_FALSE(display.Keyboard().TakeAltAlone());
}

TEST(Keys, TypedUnicodeBecomesCodePage437OrIsDropped) {
  HeadlessDisplay display;
  // Five characters go in and four are counted, because the euro sign has no place in code page
  // 437.
  EXPECT_EQ(display.PushText("é€a╔√"), 4);
  EXPECT_EQ(display.Keyboard().ReadCode(), 0x82);
  EXPECT_EQ(display.Keyboard().ReadCode(), 'a');
  EXPECT_EQ(display.Keyboard().ReadCode(), 0xC9);
  // 251 is the square root sign; codes above 127 come back positive.
  EXPECT_EQ(display.Keyboard().ReadCode(), 251);
  // The table both ways.
  for (int b = 0x20; b < 256; ++b) {
    // Each byte from 0x20 to 0xFF must survive the trip to Unicode and back, which also proves
    // that no two of them share a Unicode character.
    auto back = host::Cp437FromUnicode(host::UnicodeFromCp437(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_FALSE(host::Cp437FromUnicode(U'€'));
  // CR and LF pass through unchanged, while the bytes 0x82 and 0xC9 grow to two and three bytes of
  // UTF-8.
  EXPECT_EQ(host::Utf8FromCp437("\x82t\xC9\r\n"), "ét╔\r\n");
  // 0xC3 opens a two-byte sequence that is cut short here. The decoder must give the replacement
  // character and still consume the byte, so that a loop over broken text comes to an end.
  std::string_view broken = "\xC3";
  char32_t c = 0;
  ASSERT_TRUE(host::NextUtf8Character(broken, c));
  EXPECT_EQ(c, 0xFFFDu);
  EXPECT_TRUE(broken.empty());
}

}  // namespace
}  // namespace cardora::platform

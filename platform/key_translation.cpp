/*
 * Carries a key press through two steps: a script name such as "Ctrl+X" becomes a host key event,
 * and a host key event becomes a BIOS key made of a character and a scan code. Either step returns
 * nothing for input it has no answer to, and neither keeps state between calls. Where held
 * modifiers would give different codes, Alt wins over Ctrl and Ctrl over Shift.
 */
#include "platform/key_translation.h"

#include <cctype>
#include <string>

#include "platform/host/ascii_text.h"

namespace cardora::platform {

namespace {

struct NavigationCodes {
  HostKey key;
  // Stored as positive bytes; BiosKey::Code() negates them because these keys have no character,
  // so 141 is reported as -141.
  uint8_t plain, ctrl, alt;
};

// Scan codes of the navigation keys alone, with Ctrl and with Alt (Shift
// gives the plain code).
constexpr NavigationCodes kNavigation[] = {
    {HostKey::kUp, 72, 141, 152},    {HostKey::kDown, 80, 145, 160}, {HostKey::kLeft, 75, 115, 155},
    {HostKey::kRight, 77, 116, 157}, {HostKey::kHome, 71, 119, 151}, {HostKey::kEnd, 79, 117, 159},
    {HostKey::kPgUp, 73, 132, 153},  {HostKey::kPgDn, 81, 118, 161}, {HostKey::kIns, 82, 146, 162},
    {HostKey::kDel, 83, 147, 163},
};

using platform::host::EqualsIgnoringCase;

bool TakePrefix(std::string_view& name, std::string_view prefix) {
  // The name must be longer than the prefix: "Ctrl+" alone is left whole and later fails as an
  // unknown name.
  if (name.size() > prefix.size() && EqualsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
    name.remove_prefix(prefix.size());
    return true;
  }
  return false;
}

}  // namespace

std::optional<BiosKey> BiosKeyFromHost(const HostKeyEvent& event) {
  bool shift = event.modifiers & kModShift;
  bool ctrl = event.modifiers & kModCtrl;
  bool alt = event.modifiers & kModAlt;
  switch (event.key) {
    case HostKey::kNone:
      return std::nullopt;
    case HostKey::kLetter: {
      int scan = LetterScanCode(event.letter);
      // Past this test the letter is a-z or A-Z, which keeps the Ctrl code below within 1 to 26:
      // 'c' gives 99 - 97 + 1 = 3.
      if (scan == 0) return std::nullopt;
      if (alt) return BiosKey{0, static_cast<uint8_t>(scan)};
      if (ctrl) {
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(event.letter)));
        return BiosKey{static_cast<uint8_t>(lower - 'a' + 1), static_cast<uint8_t>(scan)};
      }
      return std::nullopt;  // arrives as typed text
    }
    case HostKey::kDigit: {
      if (!alt || event.letter < '0' || event.letter > '9') return std::nullopt;
      // 0 comes after 9 in the codes: '1' gives 120, '9' gives 128 and '0' gives 129.
      int index = event.letter == '0' ? 9 : event.letter - '1';
      return BiosKey{0, static_cast<uint8_t>(120 + index)};
    }
    case HostKey::kEnter:
      return ctrl ? BiosKey{10, 28} : BiosKey{13, 28};
    case HostKey::kEsc:
      return BiosKey{27, 1};
    case HostKey::kTab:
      if (alt) return BiosKey{0, 165};
      if (ctrl) return BiosKey{0, 148};
      if (shift) return BiosKey{0, 15};
      return BiosKey{9, 15};
    case HostKey::kBackspace:
      if (alt) return BiosKey{0, 14};
      return ctrl ? BiosKey{127, 14} : BiosKey{8, 14};
    case HostKey::kSpace:
      if (ctrl || alt) return BiosKey{32, 57};
      return std::nullopt;  // arrives as typed text
    case HostKey::kFunction: {
      int n = event.function;
      if (n >= 1 && n <= 10) {
        // Alt+F4 is 104 + 4 - 1 = 107. The plain run ends at 68 for F10, and F11 starts a separate
        // run at 133, hence the second block.
        int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
        return BiosKey{0, static_cast<uint8_t>(base + n - 1)};
      }
      if (n == 11 || n == 12) {
        int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
        return BiosKey{0, static_cast<uint8_t>(base + n - 11)};
      }
      return std::nullopt;
    }
    // What remains are the navigation keys, looked up in the table below. Shift is not consulted
    // there, so Shift+Left equals Left.
    default:
      break;
  }
  for (const auto& nav : kNavigation) {
    if (nav.key == event.key) return BiosKey{0, alt ? nav.alt : ctrl ? nav.ctrl : nav.plain};
  }
  return std::nullopt;
}

std::optional<HostKeyEvent> HostKeyFromName(std::string_view name) {
  HostKeyEvent event;
  // Takes off one prefix a round, so they may come in any order: "Alt+Ctrl+X" and "Ctrl+Alt+X"
  // give the same event.
  for (;;) {
    if (TakePrefix(name, "Ctrl+")) {
      event.modifiers |= kModCtrl;
    } else if (TakePrefix(name, "Alt+")) {
      event.modifiers |= kModAlt;
    } else if (TakePrefix(name, "Shift+")) {
      event.modifiers |= kModShift;
    } else {
      break;
    }
  }
  if (name.size() == 1) {
    auto c = static_cast<unsigned char>(name[0]);
    if (std::isalpha(c)) {
      event.key = HostKey::kLetter;
      event.letter = static_cast<char>(std::tolower(c));
      // The event holds the letter in lower case, so a capital is kept as a modifier: "Q" becomes
      // 'q' with kModShift.
      if (std::isupper(c)) event.modifiers |= kModShift;
      return event;
    }
    if (std::isdigit(c)) {
      event.key = HostKey::kDigit;
      event.letter = static_cast<char>(c);
      return event;
    }
    if (c == ' ') {
      event.key = HostKey::kSpace;
      return event;
    }
    return std::nullopt;
  }
  static constexpr std::pair<std::string_view, HostKey> kNames[] = {
      {"Enter", HostKey::kEnter},         {"Esc", HostKey::kEsc},     {"Tab", HostKey::kTab},
      {"Backspace", HostKey::kBackspace}, {"Space", HostKey::kSpace}, {"Up", HostKey::kUp},
      {"Down", HostKey::kDown},           {"Left", HostKey::kLeft},   {"Right", HostKey::kRight},
      {"Home", HostKey::kHome},           {"End", HostKey::kEnd},     {"PgUp", HostKey::kPgUp},
      {"PgDn", HostKey::kPgDn},           {"Ins", HostKey::kIns},     {"Del", HostKey::kDel},
  };
  // Kept out of the table because it sets a modifier as well as a key; without a plus sign the
  // prefix loop does not split it.
  if (EqualsIgnoringCase(name, "ShiftTab")) {
    event.key = HostKey::kTab;
    event.modifiers |= kModShift;
    return event;
  }
  for (const auto& [text, key] : kNames) {
    if (EqualsIgnoringCase(name, text)) {
      event.key = key;
      return event;
    }
  }
  // "F" alone has already been taken as a letter. At most two digits follow, so n stays below 100
  // before the range test.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) {
      event.key = HostKey::kFunction;
      event.function = n;
      return event;
    }
  }
  return std::nullopt;
}

}  // namespace cardora::platform

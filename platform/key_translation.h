// Host key events to BIOS-style keys, shared by the window back end (SDL key
// events) and the headless script ("key Ctrl+X"), so that both give the same
// codes for the same keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/display.h"

namespace cardora::platform {

// Keys of a PC keyboard that the translation knows.
enum class HostKey : uint8_t {
  kNone,
  kLetter,  // a-z: HostKeyEvent.letter
  kDigit,   // 0-9: HostKeyEvent.letter holds '0'..'9'
  kEnter,
  kEsc,
  kTab,
  kBackspace,
  kSpace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kFunction,  // F1-F12: HostKeyEvent.function
};

inline constexpr int kModShift = 1;
inline constexpr int kModCtrl = 2;
inline constexpr int kModAlt = 4;

struct HostKeyEvent {
  HostKey key = HostKey::kNone;
  char letter = 0;    // lower-case letter or digit for kLetter / kDigit
  int function = 0;   // 1..12 for kFunction
  int modifiers = 0;  // kModShift | kModCtrl | kModAlt
};

// The BIOS key for a key press; nullopt when the press gives no key of its own
// (a plain or shifted letter, digit or space: those arrive as typed text).
std::optional<BiosKey> BiosKeyFromHost(const HostKeyEvent& event);

// A key name of the headless script: Enter, Esc, Tab, ShiftTab, Backspace,
// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F12, Space,
// Ctrl+X, Alt+X, Shift+NAME (names compare without regard to case; a single
// character stands for itself). nullopt for an unknown name.
std::optional<HostKeyEvent> HostKeyFromName(std::string_view name);

}  // namespace cardora::platform

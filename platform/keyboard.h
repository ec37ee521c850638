// The keyboard of a display: the BIOS-style queue of 15 keys and the Alt key.
//
// Reached through the display: CurrentDisplay().Keyboard(). Every call of the
// program's side first polls the host's input. The queue holds keys of a
// character code (a code page 437 byte) and a scan code; peek and read report
// the character code of a key that has one, otherwise the negative scan code.
// Ctrl+A..Ctrl+Z are 1..26.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/device_link.h"

namespace cardora::platform {

namespace keys {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kSpace = 32;
inline constexpr int kCtrlBackspace = 127;

// Keys without a character code: the negative scan code.
inline constexpr int kShiftTab = -15;
inline constexpr int kF1 = -59;  // F1..F10 = -59..-68
inline constexpr int kF10 = -68;
inline constexpr int kHome = -71;
inline constexpr int kUp = -72;
inline constexpr int kPgUp = -73;
inline constexpr int kLeft = -75;
inline constexpr int kRight = -77;
inline constexpr int kEnd = -79;
inline constexpr int kDown = -80;
inline constexpr int kPgDn = -81;
inline constexpr int kIns = -82;
inline constexpr int kDel = -83;
inline constexpr int kShiftF1 = -84;  // Shift+F1..F10 = -84..-93
inline constexpr int kCtrlF1 = -94;   // Ctrl+F1..F10 = -94..-103
inline constexpr int kAltF1 = -104;   // Alt+F1..F10 = -104..-113
inline constexpr int kCtrlLeft = -115;
inline constexpr int kCtrlRight = -116;
inline constexpr int kCtrlEnd = -117;
inline constexpr int kCtrlPgDn = -118;
inline constexpr int kCtrlHome = -119;
inline constexpr int kAlt1 = -120;  // Alt+1..Alt+9, Alt+0 = -120..-129
inline constexpr int kCtrlPgUp = -132;
inline constexpr int kF11 = -133;
inline constexpr int kF12 = -134;
}  // namespace keys

// Scan code of a letter key (Alt+letter reports it negated): 'a'..'z' or
// 'A'..'Z'; 0 for anything else. Alt+A = -30, Alt+X = -45, Alt+Q = -16.
int LetterScanCode(char letter);

// A key in the BIOS buffer.
struct BiosKey {
  uint8_t character = 0;  // 0 for a key without a character code
  uint8_t scan = 0;
  // The code peek and read report: the character code, or -scan.
  int Code() const { return character != 0 ? character : -static_cast<int>(scan); }
  // A key from such a code (scan codes of character keys are not kept).
  static BiosKey FromCode(int code);
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

inline constexpr int kKeyBufferSize = 15;

class KeyboardBuffer {
 public:
  explicit KeyboardBuffer(InputPolling& input);
  KeyboardBuffer(const KeyboardBuffer&) = delete;
  KeyboardBuffer& operator=(const KeyboardBuffer&) = delete;

  // Keys waiting.
  int Count();
  // Code of the next key without removing it (character code, or the negative
  // scan code), 0 when none waits.
  int Peek();
  // Removes and returns the next key as a one-character string or NUL plus
  // scan code; empty when none waits.
  std::string Read();
  // Removes the next key and returns its code (as Peek), 0 when none.
  int ReadCode();
  // Drops the keys waiting. It does not poll: a key that arrives after the
  // call is kept, so that a control emptying the queue as it begins or ends
  // never eats the next key of a headless script (which arrives only once
  // the program has taken the previous one).
  void Flush();
  // Puts keys back at the front of the queue, so that the first of them is
  // read next; keys that find the queue full are dropped. Returns how many
  // were taken. Does not poll.
  int PushBack(std::span<const BiosKey> keys);
  bool PushBack(BiosKey key) { return PushBack(std::span<const BiosKey>(&key, 1)) == 1; }
  // An Alt key is held now.
  bool AltHeld();
  // True once after Alt was pressed and released with no other key between;
  // the mark is cleared by this call and by any key put in the queue.
  bool TakeAltAlone();

  // --- host side: what the back ends put in ---------------------------------

  // A key from the host; dropped (with nothing else changed) when the queue
  // holds 15. Any key clears the Alt-alone mark.
  bool Enqueue(BiosKey key);
  void SetAltHeld(bool held) { alt_held_ = held; }
  void MarkAltAlone() { alt_alone_ = true; }
  // The queue and the mark as they are, without a poll.
  int Queued() const { return count_; }
  bool AltAlonePending() const { return alt_alone_; }

 private:
  // Polls the host, then notes that the program looked at the keyboard.
  void Look();

  InputPolling& input_;
  std::array<BiosKey, kKeyBufferSize> keys_{};
  int count_ = 0;
  bool alt_held_ = false;
  bool alt_alone_ = false;
};

}  // namespace cardora::platform

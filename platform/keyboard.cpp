/*
 * Keeps the waiting keys packed at the front of a fixed array, the oldest at index 0, with count_
 * marking where they end. Calls that report keys or the Alt state poll the host first and note
 * that the program looked; calls that add keys or empty the queue do neither.
 */
#include "platform/keyboard.h"

#include <algorithm>

namespace cardora::platform {

int LetterScanCode(char letter) {
  static constexpr uint8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kScan[letter - 'A'];
  return 0;
}

BiosKey BiosKey::FromCode(int code) {
  if (code > 0 && code < 256) return BiosKey{static_cast<uint8_t>(code), 0};
  if (code < 0 && code > -256) return BiosKey{0, static_cast<uint8_t>(-code)};
  // Zero and codes that do not fit one byte give the empty key, whose Code() is 0.
  return BiosKey{};
}

KeyboardBuffer::KeyboardBuffer(InputPolling& input) : input_(input) {}

void KeyboardBuffer::Look() {
  input_.Poll();
  input_.NoteKeyboardLooked();
}

bool KeyboardBuffer::Enqueue(BiosKey key) {
  // Cleared before the room test, so even a key that finds the queue full ends the mark.
  alt_alone_ = false;
  if (count_ >= kKeyBufferSize) return false;
  keys_[count_++] = key;
  return true;
}

int KeyboardBuffer::Count() {
  Look();
  return count_;
}

int KeyboardBuffer::Peek() {
  Look();
  return count_ > 0 ? keys_[0].Code() : 0;
}

int KeyboardBuffer::ReadCode() {
  Look();
  if (count_ == 0) return 0;
  const BiosKey key = keys_[0];
  std::copy(keys_.begin() + 1, keys_.begin() + count_, keys_.begin());
  --count_;
  return key.Code();
}

std::string KeyboardBuffer::Read() {
  input_.Poll();
  if (count_ == 0) {
    input_.NoteKeyboardLooked();
    return {};
  }
  // Copied first, because ReadCode shifts it out of the array; ReadCode also notes the look.
  const BiosKey key = keys_[0];
  ReadCode();
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  return std::string{'\0', static_cast<char>(key.scan)};
}

void KeyboardBuffer::Flush() {
  count_ = 0;
}

int KeyboardBuffer::PushBack(std::span<const BiosKey> keys) {
  const int room = kKeyBufferSize - count_;
  const int taken = std::min(static_cast<int>(keys.size()), room);
  if (taken <= 0) return 0;
  // Moves from the back: the ranges overlap, and going forwards would overwrite keys not yet
  // moved.
  std::copy_backward(keys_.begin(), keys_.begin() + count_, keys_.begin() + count_ + taken);
  std::copy(keys.begin(), keys.begin() + taken, keys_.begin());
  count_ += taken;
  return taken;
}

bool KeyboardBuffer::AltHeld() {
  Look();
  return alt_held_;
}

bool KeyboardBuffer::TakeAltAlone() {
  Look();
  const bool alone = alt_alone_;
  alt_alone_ = false;
  return alone;
}

}  // namespace cardora::platform

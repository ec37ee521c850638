// Errors raised and trapped. Where the program raises an error for a trap
// further up to handle (the card screen's error trap, which shows the error
// box or the fatal error box), a RaisedError carries the error's number from
// where it is raised to the trap; every other failure is reported through
// the return codes and statuses of the routines.
//
// The number is the one the error box and the fatal error box show: a
// DOS-style error number, those with a standard text listed in
// ui/controls/error_texts.h (7 out of memory, 25 device fault, 53 file not
// found, 75 access denied, ...).
//
// The hand-over:
//
//   try {
//     ...                      // somewhere below: RaiseError(53);
//   } catch (...) {
//     const int16_t number = TrapError();  // now the pending error
//     ...                      // ErrorBox(number, ...), or FatalError()
//   }
//
// TrapError makes the number the pending error (Kernel().PendingError):
// FatalError shows the pending error and ends the program; the program's end
// may report it. ClearPendingError forgets it once the error is dealt with.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace cardora::ui::kernel {

// The numbers TrapError gives to exceptions that carry none.
inline constexpr int16_t kErrorOutOfMemory = 7;  // std::bad_alloc
inline constexpr int16_t kErrorInternal = 51;    // any other exception

class RaisedError : public std::exception {
 public:
  explicit RaisedError(int16_t number);
  int16_t Number() const { return number_; }
  // "error " and the number.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int16_t number_;
  std::string what_;
};

// Throws a RaisedError with the number.
[[noreturn]] void RaiseError(int16_t number);

// Called in a catch block: the number of the exception being handled (a
// RaisedError's own; 7 for std::bad_alloc; 51 for anything else) becomes the
// pending error and is returned. Outside a catch block nothing changes and
// the result is 0.
int16_t TrapError();

// The pending error's number, 0 when none.
int16_t PendingError();
// Makes `number` the pending error (0: none).
void SetPendingError(int16_t number);
void ClearPendingError();

}  // namespace cardora::ui::kernel

/*
 * Carries an error number from a throw to the catch block that handles it and keeps it in
 * Kernel().PendingError, which the small functions at the end read, set and clear.
 */
#include "ui/kernel/error_trap.h"

#include <new>

#include "ui/kernel/kernel_state.h"

namespace cardora::ui::kernel {

RaisedError::RaisedError(int16_t number)
    : number_(number), what_("error " + std::to_string(number)) {}

void RaiseError(int16_t number) {
  throw RaisedError(number);
}

int16_t TrapError() {
  const std::exception_ptr handled = std::current_exception();
  if (!handled) return 0;
  int16_t number = kErrorInternal;
  try {
    // Rethrowing the exception being handled lets its type choose the number: after RaiseError(53)
    // it is 53.
    std::rethrow_exception(handled);
  } catch (const RaisedError& error) {
    number = error.Number();
  } catch (const std::bad_alloc&) {
    number = kErrorOutOfMemory;
  } catch (...) {
    number = kErrorInternal;
  }
  SetPendingError(number);
  return number;
}

int16_t PendingError() {
  return Kernel().PendingError;
}

void SetPendingError(int16_t number) {
  Kernel().PendingError = number;
}

void ClearPendingError() {
  Kernel().PendingError = 0;
}

}  // namespace cardora::ui::kernel

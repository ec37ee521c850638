// DOS error numbers and the one place where errno values become them.
//
// The engine and its callers speak DOS error numbers (2 file not found,
// 5 access denied, 33 lock violation, ...). Every errno the host side meets is
// turned into one of these by DosErrorFromErrno, so that the mapping is made
// once and the same errno always gives the same number.
#pragma once

#include <cstdint>

namespace cardora::platform::host {

inline constexpr int16_t kDosInvalidFunction = 1;
inline constexpr int16_t kDosFileNotFound = 2;
inline constexpr int16_t kDosPathNotFound = 3;
inline constexpr int16_t kDosTooManyOpenFiles = 4;
inline constexpr int16_t kDosAccessDenied = 5;
inline constexpr int16_t kDosInvalidHandle = 6;
inline constexpr int16_t kDosInsufficientMemory = 8;
inline constexpr int16_t kDosInvalidDrive = 15;
inline constexpr int16_t kDosNotSameDevice = 17;
inline constexpr int16_t kDosWriteProtected = 19;
inline constexpr int16_t kDosWriteFault = 29;
inline constexpr int16_t kDosReadFault = 30;
inline constexpr int16_t kDosGeneralFailure = 31;
inline constexpr int16_t kDosSharingViolation = 32;
inline constexpr int16_t kDosLockViolation = 33;
inline constexpr int16_t kDosSharingBufferExceeded = 36;
inline constexpr int16_t kDosDiskFull = 39;
inline constexpr int16_t kDosFileExists = 80;
inline constexpr int16_t kDosInvalidParameter = 87;

// What the failing call was doing; a few errno values mean different things
// for a byte-range lock (EACCES and EAGAIN: another program holds the range),
// and an I/O error of the device (EIO) is a write fault when writing or
// forcing data to the disk, and a read fault otherwise.
enum class ErrnoContext { kGeneral, kRangeLock, kRead, kWrite };

// The DOS error number for an errno value; never 0 (an unknown errno gives
// 31, general failure). errno 0 also gives 31: a call failed without saying why.
// In one context the same errno always gives the same number.
int16_t DosErrorFromErrno(int error_number, ErrnoContext context = ErrnoContext::kGeneral);

}  // namespace cardora::platform::host

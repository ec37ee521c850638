#include "isam/core/byte_range_moves.h"

#include "isam/core/status_codes.h"
#include "isam/services/file_services.h"
#include "isam/services/memory_services.h"
#include "isam/services/services.h"

namespace cardora::isam::core {
namespace {

constexpr int32_t kLargestMove = 32767;

// A memory block of the services, given back when it goes out of scope.
class WorkBuffer {
 public:
  explicit WorkBuffer(int32_t size) {
    int32_t wanted = size;
    int16_t kind = services::kMemoryConventional;
    block_ = services::MemAlloc(wanted, kind);
    if (block_ == 0) status_ = services::LastError();
  }
  ~WorkBuffer() {
    if (block_ != 0) services::MemFree(block_);
  }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  int16_t status() const { return status_; }
  uint8_t* data() const { return services::MemAddress(block_); }

 private:
  int16_t block_ = 0;
  int16_t status_ = 0;
};

int16_t ReadAt(int16_t handle, int32_t position, uint8_t* into, int32_t length) {
  int16_t status = services::FileSeek(handle, position);
  if (status != 0) return status;
  int32_t count = length;
  return services::FileRead(handle, into, count);
}

int16_t WriteAt(int16_t handle, int32_t position, const uint8_t* from, int32_t length) {
  int16_t status = services::FileSeek(handle, position);
  if (status != 0) return status;
  int32_t count = length;
  return services::FileWrite(handle, from, count);
}

// A failed allocation with no cause recorded still has to report a failure.
int16_t AllocationStatus(const WorkBuffer& buffer) {
  return buffer.status() != 0 ? buffer.status() : services::kStatusInsufficientMemory;
}

}  // namespace

int16_t FileSwapRanges(int16_t handle, int32_t position_a, int32_t position_b, int32_t length) {
  if (length < 0 || length > kLargestMove) return kStatusNoRecord;
  if (length == 0) return kStatusOk;
  WorkBuffer buffer(2 * length);
  uint8_t* data = buffer.data();
  if (data == nullptr) return AllocationStatus(buffer);
  int16_t status = ReadAt(handle, position_a, data, length);
  if (status == 0) status = ReadAt(handle, position_b, data + length, length);
  if (status == 0) status = WriteAt(handle, position_b, data, length);
  if (status == 0) status = WriteAt(handle, position_a, data + length, length);
  return status;
}

int16_t FileCopyRange(int16_t handle, int32_t position_a, int32_t position_b, int32_t length) {
  if (length < 0 || length > kLargestMove) return kStatusNoRecord;
  if (length == 0) return kStatusOk;
  WorkBuffer buffer(length);
  uint8_t* data = buffer.data();
  if (data == nullptr) return AllocationStatus(buffer);
  int16_t status = ReadAt(handle, position_b, data, length);
  if (status == 0) status = WriteAt(handle, position_a, data, length);
  return status;
}

int16_t FileSwapRanges2(int16_t handle, int32_t position_a, int32_t position_b, int32_t position_c,
                        int32_t length) {
  int16_t status = FileSwapRanges(handle, position_a, position_b, length);
  if (status != 0) return status;
  return FileSwapRanges(handle, position_c + length, position_b + length, length);
}

int16_t FileCopyRange2(int16_t handle, int32_t position_a, int32_t position_b, int32_t position_c,
                       int32_t length) {
  int16_t status = FileCopyRange(handle, position_a, position_b, length);
  if (status != 0) return status;
  return FileCopyRange(handle, position_c + length, position_b + length, length);
}

}  // namespace cardora::isam::core

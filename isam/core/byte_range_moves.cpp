/*
 * Each of the four public functions builds one Moves for the handle, returns its status if the
 * constructor failed, runs Swap or Copy through it and hands the result to Finish, which closes
 * the change. The Moves constructor decides once whether the reads and writes go through the
 * current slot under a HeaderHold or straight to the services. Swap and Copy read all they need
 * into a WorkBuffer before the first write, so a failing read leaves the ranges as they were. The
 * engine's current slot is shared state: the constructor may select another one, and Finish
 * selects the former slot again.
 */
#include "isam/core/byte_range_moves.h"

#include <memory>

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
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
    // The cause is fetched only when no block was given, so status() stays 0 after a successful
    // allocation.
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

// The moves of one call on a handle. When the handle is the file of an open
// slot, they are one change of that file (under block 0's range, journaled
// like every other change), else they go straight to the file.
class Moves {
 public:
  // previous_ is taken in the initializer list, before FileSelect can make another slot current.
  // Slots count from 1, so slot_ == 0 can mean that the handle belongs to none of them.
  explicit Moves(int16_t handle) : handle_(handle), previous_(Engine().current_slot) {
    EngineGlobals& engine = Engine();
    for (int16_t slot = 1; slot <= engine.max_files; ++slot) {
      const SlotTable* table = SlotOf(slot);
      if (table != nullptr && table->IsOpen() &&
          FileState::FromBytes(table->file_state).handle == handle) {
        slot_ = slot;
        break;
      }
    }
    // This is the direct path: status_ stays kStatusOk and hold_ stays empty, and Read, Write and
    // Finish choose their way by hold_ alone.
    if (slot_ == 0 || engine.engine_state != kEngineStarted) return;
    status_ = FileSelect(slot_, "", false, false);
    if (status_ != kStatusOk) return;
    // HeaderHold is given no slot, so the file has to be selected before it is built.
    hold_ = std::make_unique<HeaderHold>();
    status_ = hold_->status();
  }
  // This does work only when the hold is still open, as after a constructor whose hold reported a
  // failure. The failing status passed here tells the hold that the moves did not succeed.
  ~Moves() { Finish(kStatusNoRecord); }
  Moves(const Moves&) = delete;
  Moves& operator=(const Moves&) = delete;

  int16_t status() const { return status_; }

  int16_t Read(int32_t position, uint8_t* into, int32_t length) {
    if (hold_) return FileReadAt(static_cast<uint32_t>(position), into, length);
    int32_t count = length;
    return services::FileReadAt(handle_, position, into, count);
  }

  int16_t Write(int32_t position, const uint8_t* from, int32_t length) {
    if (hold_) return FileWriteAt(static_cast<uint32_t>(position), from, length);
    int32_t count = length;
    return services::FileWriteAt(handle_, position, from, count);
  }

  int16_t Finish(int16_t status) {
    if (hold_) {
      // The hold's own result replaces the status of the moves, so a failure while ending the
      // change reaches the caller too. The hold is released before another slot is selected, and a
      // second Finish finds it empty and only returns its argument.
      status = hold_->Finish(status);
      hold_.reset();
      if (previous_ != 0 && previous_ != slot_) FileSelect(previous_, "", false, false);
    }
    return status;
  }

 private:
  int16_t handle_;
  int16_t previous_;
  int16_t slot_ = 0;
  int16_t status_ = kStatusOk;
  std::unique_ptr<HeaderHold> hold_;
};

// A failed allocation with no cause recorded still has to report a failure.
int16_t AllocationStatus(const WorkBuffer& buffer) {
  return buffer.status() != 0 ? buffer.status() : services::kStatusInsufficientMemory;
}

}  // namespace

namespace {

int16_t Swap(Moves& moves, int32_t position_a, int32_t position_b, int32_t length) {
  if (length < 0 || length > kLargestMove) return kStatusNoRecord;
  if (length == 0) return kStatusOk;
  // The first half takes the bytes of position_a, the second half those of position_b. For a = 10,
  // b = 50 and length 5, data[0..4] holds bytes 10..14 and data[5..9] holds 50..54, and the halves
  // are then written crosswise. The length check above keeps this size at 65534 or less.
  WorkBuffer buffer(2 * length);
  uint8_t* data = buffer.data();
  if (data == nullptr) return AllocationStatus(buffer);
  int16_t status = moves.Read(position_a, data, length);
  if (status == 0) status = moves.Read(position_b, data + length, length);
  if (status == 0) status = moves.Write(position_b, data, length);
  if (status == 0) status = moves.Write(position_a, data + length, length);
  return status;
}

int16_t Copy(Moves& moves, int32_t position_a, int32_t position_b, int32_t length) {
  if (length < 0 || length > kLargestMove) return kStatusNoRecord;
  if (length == 0) return kStatusOk;
  WorkBuffer buffer(length);
  uint8_t* data = buffer.data();
  if (data == nullptr) return AllocationStatus(buffer);
  // position_b is the source and position_a the target. The whole source is in memory before the
  // write, so overlapping ranges copy correctly.
  int16_t status = moves.Read(position_b, data, length);
  if (status == 0) status = moves.Write(position_a, data, length);
  return status;
}

}  // namespace

int16_t FileSwapRanges(int16_t handle, int32_t position_a, int32_t position_b, int32_t length) {
  Moves moves(handle);
  if (moves.status() != kStatusOk) return moves.status();
  return moves.Finish(Swap(moves, position_a, position_b, length));
}

int16_t FileCopyRange(int16_t handle, int32_t position_a, int32_t position_b, int32_t length) {
  Moves moves(handle);
  if (moves.status() != kStatusOk) return moves.status();
  return moves.Finish(Copy(moves, position_a, position_b, length));
}

int16_t FileSwapRanges2(int16_t handle, int32_t position_a, int32_t position_b, int32_t position_c,
                        int32_t length) {
  Moves moves(handle);
  if (moves.status() != kStatusOk) return moves.status();
  int16_t status = Swap(moves, position_a, position_b, length);
  // With b = 50, c = 70 and length 4, the second pair is 74 and 54. It uses the same Moves as the
  // first, so on the file of a slot both swaps belong to one change.
  if (status == 0) status = Swap(moves, position_c + length, position_b + length, length);
  return moves.Finish(status);
}

int16_t FileCopyRange2(int16_t handle, int32_t position_a, int32_t position_b, int32_t position_c,
                       int32_t length) {
  Moves moves(handle);
  if (moves.status() != kStatusOk) return moves.status();
  int16_t status = Copy(moves, position_a, position_b, length);
  if (status == 0) status = Copy(moves, position_c + length, position_b + length, length);
  return moves.Finish(status);
}

}  // namespace cardora::isam::core

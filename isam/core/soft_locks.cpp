#include "isam/core/soft_locks.h"

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {

int16_t SoftUnlockAll() {
  EngineGlobals& engine = Engine();
  SlotTable* slot = SlotOf(engine.current_slot);
  if (slot == nullptr || !slot->IsOpen()) return kStatusBadSlot;
  const int32_t block_size = engine.file_state.block_size;
  slot->soft_lock_count = 0;
  for (int32_t& address : slot->soft_locks) {
    if (address == 0) continue;
    const int32_t record = address;
    address = 0;
    const int32_t block = RecordAddressBlock(record);
    const int32_t offset = RecordAddressOffset(record);
    // An address that names no slot of a block has no counter to lower.
    if (!BlockNumberValid(block) ||
        offset + static_cast<int32_t>(record_slot::kHeaderSize) > block_size) {
      continue;
    }
    const int16_t status = LockBlock(block, kWaitForever);
    if (status != kStatusOk) return status;
    const int64_t counter = RecordSlotPosition(record, block_size) + record_slot::kLockCount;
    int32_t mark = 0;
    int16_t io = ReadLongAt(counter, mark);
    // A free slot has no counter to lower (its free mark stays).
    const auto count = static_cast<int16_t>(mark & 0xFFFF);
    if (io == kStatusOk && mark != -1) io = WriteWordAt(counter, count <= 1 ? 0 : count - 1);
    UnlockBlock(block);
    if (io != kStatusOk) return io;
  }
  return kStatusOk;
}

}  // namespace cardora::isam::core

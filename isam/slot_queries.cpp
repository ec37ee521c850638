// Questions about an open slot, answered from its FileState without file
// access, and the free space and kind of the file system holding a path.

#include <string>

#include "isam/core/engine_state.h"
#include "isam/core/file_layout.h"
#include "isam/isam.h"
#include "isam/services/file_services.h"
#include "isam/services/services.h"

namespace cardora::isam {

using namespace core;
namespace {

// The slot's FileState, or nullptr when the slot is not open.
const SlotTable* OpenSlot(int16_t slot) {
  const SlotTable* table = SlotOf(slot);
  return table != nullptr && table->IsOpen() ? table : nullptr;
}

FileState StateOf(const SlotTable& table) {
  return FileState::FromBytes(table.file_state);
}

}  // namespace

int16_t IsamFileHandle(int16_t slot) {
  const SlotTable* table = OpenSlot(slot);
  return table == nullptr ? -1 : StateOf(*table).handle;
}

int32_t IsamBlockSize(int16_t slot) {
  const SlotTable* table = OpenSlot(slot);
  if (table == nullptr) return 0;
  const int32_t size = StateOf(*table).block_size;
  return size >= kBlockSizeUnit && size <= 65535 && size % kBlockSizeUnit == 0 ? size : 0;
}

int32_t IsamRecordLength(int16_t slot) {
  const SlotTable* table = OpenSlot(slot);
  return table == nullptr ? -1 : StateOf(*table).record_length;
}

int16_t IsamHasVariableTail(int16_t slot) {
  const SlotTable* table = OpenSlot(slot);
  return table == nullptr ? 0 : StateOf(*table).variable_tail;
}

int32_t IsamCurrentRecord(int16_t slot) {
  const SlotTable* table = OpenSlot(slot);
  return table == nullptr ? 0 : StateOf(*table).current_record;
}

uint32_t IsamCurrentCrc(int16_t slot) {
  const SlotTable* table = OpenSlot(slot);
  return table == nullptr ? 0 : StateOf(*table).current_crc;
}

int64_t IsamSystemCallCount() {
  return services::SystemCallCount();
}

std::string IsamIndexName(int16_t slot) {
  const SlotTable* table = OpenSlot(slot);
  return table == nullptr ? std::string() : CursorState::FromBytes(table->cursor_state).IndexName();
}

int32_t IsamFreeSpace(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    // A drive letter: this system has no drives to ask.
    return -1;
  }
  return services::DiskFreeOfPath(path.empty() ? std::string_view(".") : std::string_view(path));
}

int16_t IsamFileSystemKind(const std::string& path, FileSystemKind& kind) {
  const int16_t status = services::FileSystemKindOf(
      path.empty() ? std::string_view(".") : std::string_view(path), kind);
  return status == services::kStatusBadArgument ? kStatusNoRecord : status;
}

}  // namespace cardora::isam

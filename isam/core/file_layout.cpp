#include "isam/core/file_layout.h"

#include <algorithm>
#include <cstdint>

namespace cardora::isam::core {
namespace {

constexpr int64_t kLargestNeed = 65535;
// Index sizes are planned for keys of this many bytes.
constexpr int64_t kPlanningKeyLength = 64;

int64_t RoundUpToUnit(int64_t value) {
  return (value + kBlockSizeUnit - 1) / kBlockSizeUnit * kBlockSizeUnit;
}

}  // namespace

int32_t BlockSizeChoose(int32_t record_length, int32_t field_count, int32_t planned_indexes,
                        int32_t request) {
  if (record_length < 0 || field_count < 0) return 0;
  const int64_t fields = field_count;

  // Header: block 0 must hold the header fields and, when they fit in a
  // block at all, every descriptor; else the descriptors go to field blocks.
  int64_t header_need = kInitialBlockSize;
  int64_t field_block_need = 0;
  if (fields > 0) {
    header_need = RoundUpToUnit(fields * field_descriptor::kSize + file_header::kFieldDescriptors);
    if (header_need > kLargestNeed) {
      header_need = kInitialBlockSize;
      field_block_need = fields * field_descriptor::kSize + 20;
    }
  }

  // Directory: room for entries of up to 5 segments.
  const int64_t directory_need =
      planned_indexes >= 1 ? static_cast<int64_t>(planned_indexes) * 144 + index_directory::kEntries
                           : 0;

  // Node: 20 keys of the planning key length and their pointers.
  int64_t node_need = kPlanningKeyLength * 20 + 176;
  while (node_need > kLargestNeed)
    node_need -= kPlanningKeyLength + 8;
  if ((node_need - static_cast<int64_t>(node::kHeaderSize)) / (kPlanningKeyLength + 8) <
      kMinimumLeafCapacity) {
    node_need = kLargestNeed + 1;
  }

  const int64_t slot_need = static_cast<int64_t>(record_length) + record_slot::kHeaderSize;
  if (slot_need > kLargestNeed || directory_need > kLargestNeed || node_need > kLargestNeed) {
    return 0;
  }
  // A data block must hold its 20-byte header and at least one slot.
  const int64_t data_block_need = slot_need + data_block::kSlots;

  const int64_t minimum = RoundUpToUnit(
      std::max({header_need, field_block_need, data_block_need, directory_need, node_need}));
  if (minimum > kLargestBlockSize) return 0;

  int64_t best_fit = minimum;
  int64_t best_waste = (minimum - data_block::kSlots) % slot_need;
  for (int64_t size = minimum + kBlockSizeUnit; size <= kLargestBlockSize && best_waste > 0;
       size += kBlockSizeUnit) {
    const int64_t waste = (size - data_block::kSlots) % slot_need;
    if (waste < best_waste) {
      best_waste = waste;
      best_fit = size;
    }
  }

  if (request == 0) return static_cast<int32_t>(best_fit);
  if (request == -1) return static_cast<int32_t>(minimum);
  const int64_t wanted = request < 0 ? 0 : RoundUpToUnit(request);
  return static_cast<int32_t>(std::clamp(wanted, minimum, best_fit));
}

}  // namespace cardora::isam::core

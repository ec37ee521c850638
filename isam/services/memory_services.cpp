/*
 * Hands out zero-filled heap blocks by number from a fixed table, and copies, fills, reads and
 * writes memory at flat addresses. A block's number is its table index plus one, and a slot whose
 * size is 0 is free, so the size doubles as the in-use flag. MemAlloc and MemFree keep
 * State().memory_in_use equal to the sum of the block sizes, which FreeBytes subtracts from the
 * cap. Bad requests are reported through Fail.
 */
#include "isam/services/memory_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "isam/services/service_state.h"
#include "isam/services/services.h"
#include "platform/host/host_files.h"

namespace cardora::services {

using detail::Fail;
using detail::State;

namespace {

// Gives null both for a number outside the table and for a free slot, so callers need a single
// test.
detail::MemoryBlock* BlockOf(int16_t block) {
  if (block < 1 || block > kMemoryTableSize) return nullptr;
  detail::MemoryBlock& entry = State().blocks[block - 1];
  return entry.size > 0 ? &entry : nullptr;
}

// CARDORA_MEMORY as a number of bytes; unset or not a plain decimal number:
// no cap.
std::optional<int64_t> MemoryCap() {
  const char* text = std::getenv("CARDORA_MEMORY");
  if (text == nullptr || *text == '\0') return std::nullopt;
  int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    const int digit = *p - '0';
    // Tested before multiplying, because signed overflow is undefined. A number too large for 64
    // bits becomes the largest value, and FreeBytes then uses the machine's figure.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      value = std::numeric_limits<int64_t>::max();
      break;
    }
    value = value * 10 + digit;
  }
  return value;
}

int64_t FreeBytes() {
  int64_t free_bytes = platform::host::HostAvailableMemory();
  if (const auto cap = MemoryCap()) {
    // The environment is read at every call, so the cap can drop below what is already in use; the
    // inner maximum keeps the result at 0 then.
    free_bytes = std::min(free_bytes, std::max<int64_t>(0, *cap - State().memory_in_use));
  }
  return free_bytes;
}

}  // namespace

int16_t MemAlloc(int32_t& size, int16_t& kind) {
  // The cast to unsigned makes negative sizes wrap too: 65576 becomes 40 and -65535 becomes 1.
  size = static_cast<int32_t>(static_cast<uint32_t>(size) & 0xFFFF);
  if (kind == kMemoryExpanded) {
    size = 0;
    Fail(kStatusNoExpandedMemory);
    return 0;
  }
  if ((kind != kMemoryAny && kind != kMemoryConventional) || size == 0) {
    Fail(kStatusBadArgument);
    return 0;
  }
  auto& blocks = State().blocks;
  // The lowest free slot is taken, so a freed number is handed out again before higher free ones.
  const auto free_entry = std::find_if(blocks.begin(), blocks.end(),
                                       [](const detail::MemoryBlock& b) { return b.size == 0; });
  if (free_entry == blocks.end()) {
    Fail(kStatusTableFull);
    return 0;
  }
  // 17 + 15 = 32 stays 32, and 65535 becomes 65536. The rounded size is what is checked, stored
  // and counted.
  const int32_t rounded = (size + 15) & ~15;
  if (rounded > FreeBytes()) {
    Fail(kStatusInsufficientMemory);
    return 0;
  }
  // nothrow turns exhaustion into a status, and the trailing () zeroes the bytes. The slot is
  // filled only after this succeeds.
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[rounded]());
  if (!data) {
    Fail(kStatusInsufficientMemory);
    return 0;
  }
  free_entry->data = std::move(data);
  free_entry->size = rounded;
  State().memory_in_use += rounded;
  return static_cast<int16_t>(free_entry - blocks.begin() + 1);
}

uint8_t* MemAddress(int16_t block) {
  detail::MemoryBlock* entry = BlockOf(block);
  if (entry == nullptr) {
    Fail(kStatusBadArgument);
    return nullptr;
  }
  return entry->data.get();
}

int16_t MemFree(int16_t block) {
  detail::MemoryBlock* entry = BlockOf(block);
  if (entry == nullptr) return Fail(kStatusBadArgument);
  State().memory_in_use -= entry->size;
  entry->data.reset();
  entry->size = 0;
  return 0;
}

void MemFreeAll() {
  for (int16_t block = 1; block <= kMemoryTableSize; ++block) {
    // Free slots are skipped, since MemFree would record a failure for them.
    if (BlockOf(block) != nullptr) MemFree(block);
  }
}

int32_t MemSize(int16_t block) {
  detail::MemoryBlock* entry = BlockOf(block);
  return entry == nullptr ? 0 : entry->size;
}

int32_t MemFreeConventional() {
  return static_cast<int32_t>(
      std::clamp<int64_t>(FreeBytes(), 0, std::numeric_limits<int32_t>::max()));
}

int16_t MemMove(const void* source, void* destination, int32_t count) {
  // Widened before negating, because the negation of the smallest int32_t does not fit in 32 bits.
  const int64_t bytes = count < 0 ? -static_cast<int64_t>(count) : count;
  // Comes before the null test, so a zero count succeeds even with null addresses.
  if (bytes == 0) return 0;
  if (source == nullptr || destination == nullptr) return Fail(kStatusBadArgument);
  std::memmove(destination, source, static_cast<std::size_t>(bytes));
  return 0;
}

int16_t MemFill(void* address, int32_t count, uint8_t value) {
  if (count < 0 || (address == nullptr && count > 0)) return Fail(kStatusBadArgument);
  if (count > 0) std::memset(address, value, static_cast<std::size_t>(count));
  return 0;
}

uint8_t PeekByte(const void* address) {
  if (address == nullptr) {
    Fail(kStatusBadArgument);
    return 0;
  }
  return *static_cast<const uint8_t*>(address);
}

uint16_t PeekWord(const void* address) {
  if (address == nullptr) {
    Fail(kStatusBadArgument);
    return 0;
  }
  const auto* p = static_cast<const uint8_t*>(address);
  // Built byte by byte, so neither alignment nor the machine's byte order matters: B2 A1 reads as
  // 0xA1B2.
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t PeekLong(const void* address) {
  if (address == nullptr) {
    Fail(kStatusBadArgument);
    return 0;
  }
  const auto* p = static_cast<const uint8_t*>(address);
  // Each byte is widened to unsigned first; shifting a promoted int by 24 could run into the sign
  // bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PokeByte(void* address, uint8_t value) {
  if (address == nullptr) {
    Fail(kStatusBadArgument);
    return;
  }
  *static_cast<uint8_t*>(address) = value;
}

void PokeWord(void* address, uint16_t value) {
  if (address == nullptr) {
    Fail(kStatusBadArgument);
    return;
  }
  auto* p = static_cast<uint8_t*>(address);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void PokeLong(void* address, uint32_t value) {
  if (address == nullptr) {
    Fail(kStatusBadArgument);
    return;
  }
  auto* p = static_cast<uint8_t*>(address);
  // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace cardora::services

// Numbered memory blocks on the heap and raw memory access.
//
// Addresses are flat pointers. There is no expanded memory: kind 0 means
// conventional memory (the heap), kind 1 (expanded memory only) always fails.
// The environment variable CARDORA_MEMORY (decimal bytes) caps the free memory
// the layer reports; blocks taken count against the cap, and a block that
// does not fit under it is refused as a full memory would refuse it.
#pragma once

#include <cstdint>

namespace cardora::services {

inline constexpr int kMemoryTableSize = 100;
inline constexpr int16_t kMemoryAny = 0;           // expanded when present, else conventional
inline constexpr int16_t kMemoryExpanded = 1;      // expanded memory only
inline constexpr int16_t kMemoryConventional = 2;  // conventional memory only
// LastError after a kind-1 request: expanded-memory error 0x88 (not enough
// pages; there are none) reported as 300 + code.
inline constexpr int16_t kStatusNoExpandedMemory = 300 + 0x88;

// Takes a block of size bytes (size is taken modulo 65536 and written back so),
// rounded up to whole 16-byte paragraphs, filled with zeros. Returns its
// number 1..100, or 0 on failure with the cause in LastError: -1 size 0 or a
// kind outside 0..2, -2 table full, 8 not enough memory, 300 + 0x88 for kind 1
// (size is then set to 0, the largest expanded amount available).
int16_t MemAlloc(int32_t& size, int16_t& kind);
// The block's address; nullptr for an unknown block. Valid until MemFree.
uint8_t* MemAddress(int16_t block);
// Frees a block: 0, or -1 for an unknown block.
int16_t MemFree(int16_t block);
// Frees every block.
void MemFreeAll();
// Size in bytes (whole paragraphs); 0 for an unknown block.
int32_t MemSize(int16_t block);

// Conventional memory free for blocks, in bytes: what the machine has
// available, or under CARDORA_MEMORY the cap less the bytes of the blocks in
// use (never below 0); held at 2147483647. The toolkit's screen-save areas
// ask this before they keep a screen in memory.
int32_t MemFreeConventional();

// Copies |count| bytes from source to destination. A negative count copies
// the same number of bytes starting from the last one (the way to move
// overlapping data toward higher addresses); any overlap is safe. -1 for a null
// address with a non-zero count, else 0.
int16_t MemMove(const void* source, void* destination, int32_t count);
// Fills count bytes (0 or more) with value: 0, or -1 for a negative count or
// a null address with a non-zero count.
int16_t MemFill(void* address, int32_t count, uint8_t value);

// Reads or writes a byte, a little-endian 16-bit word or a 32-bit long at any
// address (no alignment needed). A null address reads 0 and writes nothing
// (LastError -1).
uint8_t PeekByte(const void* address);
uint16_t PeekWord(const void* address);
uint32_t PeekLong(const void* address);
void PokeByte(void* address, uint8_t value);
void PokeWord(void* address, uint16_t value);
void PokeLong(void* address, uint32_t value);

}  // namespace cardora::services

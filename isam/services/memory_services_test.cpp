/*
 * Checks block numbering and rounding, failure causes, reuse of table slots, the cap's arithmetic,
 * overlapping copies and byte order, all through the public functions. The block table and
 * CARDORA_MEMORY belong to the whole process, so the fixture clears both before and after each
 * test. Most expected sizes are literals that follow from rounding up to 16 bytes.
 */
#include "isam/services/memory_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "isam/services/services.h"
#include "isam/services/test_support.h"

namespace cardora::services {
namespace {

class MemoryServicesTest : public ::testing::Test {
 protected:
  // A cap inherited from the shell would change the free-memory figures, so it is removed before
  // the test as well as after.
  void SetUp() override {
    unsetenv("CARDORA_MEMORY");
    ServiceReset();
  }
  void TearDown() override {
    unsetenv("CARDORA_MEMORY");
    ServiceReset();
  }
  // MemAlloc takes references and writes the size back; the by-value parameters absorb that, so
  // tests can pass literals.
  static int16_t Alloc(int32_t size, int16_t kind = kMemoryConventional) {
    return MemAlloc(size, kind);
  }
};

TEST_F(MemoryServicesTest, BlocksAreNumberedZeroFilledAndSizedInParagraphs) {
  const struct {
    int32_t asked;
    int32_t size_after;  // taken modulo 65536
    int32_t block_bytes;
  } cases[] = {{1, 1, 16},           {16, 16, 16},   {17, 17, 32}, {65535, 65535, 65536},
               {65536 + 40, 40, 48}, {-65535, 1, 16}};
  // The last two rows wrap first: 65576 leaves 40, which rounds to 48, and -65535 leaves 1, which
  // rounds to 16.
  for (const auto& c : cases) {
    int32_t size = c.asked;
    int16_t kind = kMemoryAny;
    const int16_t block = MemAlloc(size, kind);
    ASSERT_GE(block, 1) << c.asked;
    EXPECT_EQ(size, c.size_after) << c.asked;
    EXPECT_EQ(MemSize(block), c.block_bytes) << c.asked;
    const uint8_t* bytes = MemAddress(block);
    ASSERT_NE(bytes, nullptr);
    // Runs over the rounded size, so the padding beyond the requested bytes must be zero too.
    for (int32_t i = 0; i < c.block_bytes; ++i)
      ASSERT_EQ(bytes[i], 0) << c.asked << " @" << i;
    EXPECT_EQ(MemFree(block), 0);
  }
}

TEST_F(MemoryServicesTest, FailuresReturnZeroWithTheCause) {
  int32_t size = 100;
  int16_t kind = kMemoryExpanded;
  EXPECT_EQ(MemAlloc(size, kind), 0);
  EXPECT_EQ(size, 0);  // the largest expanded amount available
  EXPECT_EQ(LastError(), 300 + 0x88);

  size = 65536;  // 0 after the modulo
  kind = kMemoryConventional;
  EXPECT_EQ(MemAlloc(size, kind), 0);
  EXPECT_EQ(LastError(), -1);

  size = 10;
  kind = 3;
  EXPECT_EQ(MemAlloc(size, kind), 0);
  EXPECT_EQ(LastError(), -1);
}

TEST_F(MemoryServicesTest, TableOfHundredBlocks) {
  // After a reset the first free slot is always the next one, so the numbers come out in order.
  for (int i = 1; i <= kMemoryTableSize; ++i)
    ASSERT_EQ(Alloc(16), i);
  EXPECT_EQ(Alloc(16), 0);
  EXPECT_EQ(LastError(), -2);
  // A slot freed in the middle must refuse every use of its number and then be the next one handed
  // out.
  ASSERT_EQ(MemFree(42), 0);
  EXPECT_EQ(MemSize(42), 0);
  EXPECT_EQ(MemAddress(42), nullptr);
  EXPECT_EQ(MemFree(42), -1);
  EXPECT_EQ(Alloc(32), 42);
  MemFreeAll();
  // Mixes numbers outside the table (0, 101, -1) with ones that MemFreeAll has just freed; both
  // kinds must be refused alike.
  for (int16_t block : {0, 1, 42, 100, 101, -1}) {
    EXPECT_EQ(MemAddress(block), nullptr) << block;
    EXPECT_EQ(MemSize(block), 0) << block;
    EXPECT_EQ(MemFree(block), -1) << block;
  }
}

TEST_F(MemoryServicesTest, CapOnFreeMemoryCountsBlocksAndRefusesWhatDoesNotFit) {
  EXPECT_GT(MemFreeConventional(), 0);
  setenv("CARDORA_MEMORY", "1000", 1);
  EXPECT_EQ(MemFreeConventional(), 1000);
  // 1000 - 608 leaves 392. Requests for 400 and 385 both need 400 bytes and fail, while 384 fits
  // and leaves 8. Freeing the 608 then gives 616.
  const int16_t block = Alloc(600);  // 608 bytes
  ASSERT_GT(block, 0);
  EXPECT_EQ(MemFreeConventional(), 392);
  EXPECT_EQ(Alloc(400), 0);
  EXPECT_EQ(LastError(), 8);
  EXPECT_EQ(Alloc(385), 0);  // 400 bytes in whole paragraphs
  EXPECT_GT(Alloc(384), 0);
  EXPECT_EQ(MemFreeConventional(), 8);
  ASSERT_EQ(MemFree(block), 0);
  EXPECT_EQ(MemFreeConventional(), 616);
  // A setting that is not a number of bytes is no cap.
  for (const char* text : {"", "lots", "-5", "12k"}) {
    setenv("CARDORA_MEMORY", text, 1);
    // More than 616 shows that the earlier cap of 1000 no longer applies.
    EXPECT_GT(MemFreeConventional(), 616) << text;
  }
  // A cap beyond what the machine has leaves the machine's figure.
  setenv("CARDORA_MEMORY", "99999999999999999999", 1);
  // Twenty nines do not fit in 64 bits, so the parser's overflow branch is taken.
  const int32_t huge_cap = MemFreeConventional();
  unsetenv("CARDORA_MEMORY");
  EXPECT_GT(huge_cap, 616);
  // The machine's available memory can shift between the two readings, hence a tolerance of 64
  // MiB.
  EXPECT_NEAR(huge_cap, MemFreeConventional(), 64 << 20);
}

TEST_F(MemoryServicesTest, MoveAndFill) {
  uint8_t bytes[12];
  for (int i = 0; i < 12; ++i)
    bytes[i] = static_cast<uint8_t>(i);
  // Toward higher addresses over itself: a negative count does it safely.
  ASSERT_EQ(MemMove(bytes, bytes + 2, -6), 0);
  // Bytes 0 to 5 land at offsets 2 to 7. The ninth byte compared, still 8, shows that the copy
  // stopped in time.
  EXPECT_EQ(std::memcmp(bytes, "\x00\x01\x00\x01\x02\x03\x04\x05\x08", 9), 0);
  // Toward lower addresses with a positive count.
  ASSERT_EQ(MemMove(bytes + 2, bytes, 6), 0);
  EXPECT_EQ(std::memcmp(bytes, "\x00\x01\x02\x03\x04\x05\x04\x05\x08", 9), 0);
  ASSERT_EQ(MemFill(bytes + 1, 3, 0xEE), 0);
  EXPECT_EQ(std::memcmp(bytes, "\x00\xEE\xEE\xEE\x04", 5), 0);
  EXPECT_EQ(MemMove(nullptr, bytes, 0), 0);
  EXPECT_EQ(MemMove(nullptr, bytes, 4), -1);
  EXPECT_EQ(MemFill(bytes, -1, 0), -1);
  EXPECT_EQ(MemFill(nullptr, 2, 0), -1);
  EXPECT_EQ(bytes[0], 0);
}

TEST_F(MemoryServicesTest, PeekAndPokeAreLittleEndianAtAnyAddress) {
  uint8_t bytes[9] = {};
  PokeLong(bytes + 1, 0x11223344u);
  PokeWord(bytes + 6, 0xA1B2);
  PokeByte(bytes + 8, 0x7F);
  // The bytes at offsets 0 and 5 are never written, so their zeros show that no poke spills over
  // its neighbours.
  const uint8_t expected[9] = {0, 0x44, 0x33, 0x22, 0x11, 0, 0xB2, 0xA1, 0x7F};
  EXPECT_EQ(std::memcmp(bytes, expected, 9), 0);
  EXPECT_EQ(PeekLong(bytes + 1), 0x11223344u);
  EXPECT_EQ(PeekWord(bytes + 6), 0xA1B2);
  // Reads across the middle of the stored long: 33 then 22 gives 0x2233.
  EXPECT_EQ(PeekWord(bytes + 2), 0x2233);
  EXPECT_EQ(PeekByte(bytes + 8), 0x7F);
  EXPECT_EQ(PeekLong(nullptr), 0u);
  // A stored value can also be 0, so only LastError tells a null address apart.
  EXPECT_EQ(LastError(), -1);
  PokeWord(nullptr, 1);  // nothing happens
}

}  // namespace
}  // namespace cardora::services

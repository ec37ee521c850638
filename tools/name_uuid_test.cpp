/*
 * Tests the digest against known values and the UUID for its form and for depending on its name.
 */
#include "tools/name_uuid.h"

#include <gtest/gtest.h>

namespace cardora::tools {
namespace {

std::string Hex(const std::array<uint8_t, 20>& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : digest) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

TEST(NameUuidTest, Sha1GivesThePublishedDigests) {
  EXPECT_EQ(Hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // These 56 bytes leave no room for the length in the first block, so the padding must open a
  // second one.
  EXPECT_EQ(Hex(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // Exactly 15625 full blocks, after which the padding takes a block of its own.
  EXPECT_EQ(Hex(Sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(NameUuidTest, UuidsAreVersion5AndFollowTheirNameAlone) {
  const std::string uuid = NameBasedUuid("SMITH\nJo Smith");
  ASSERT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid[8], '-');
  // Character 14 is the high digit of byte 6, the version; character 19 is that of byte 8, where
  // the variant leaves only 8, 9, a or b.
  EXPECT_EQ(uuid[14], '5');
  EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos);
  EXPECT_EQ(uuid, NameBasedUuid("SMITH\nJo Smith"));
  EXPECT_NE(uuid, NameBasedUuid("SMITH\nJo Smith "));
}

}  // namespace
}  // namespace cardora::tools

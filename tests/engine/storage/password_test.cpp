// Password blocks: building, opening, and the layout of the 172 bytes.
#include "engine/storage/ESFSPassword.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/ETblExcept.h"
#include "engine/storage/ETblCipher.h"

namespace {

TEST(PasswordBlockTest, OpensOnlyWithItsPassword) {
  struct Case {
    std::string password;
    std::string tried;
    bool right;
  };
  const std::string max32(32, 'p');
  const Case cases[] = {
      {"letmein", "letmein", true},     {"letmein", "letmeiN", false}, {"letmein", "letmein ", false},
      {max32, max32, true},             {"a", "", false},              {std::string("z\0z", 3), "z", false},
      {std::string("z\0z", 3), std::string("z\0z", 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password + " / " + c.tried);
    const auto block = BuildPasswordBlock(c.password);
    std::string key;
    EXPECT_EQ(c.right, OpenPasswordBlock(block.data(), c.tried, key));
    if (c.tried.empty()) {
      EXPECT_TRUE(key.empty());
      continue;
    }
    ASSERT_EQ(kKeyTextLength, key.size());
    EXPECT_EQ('\0', key[32]);
    if (c.right) {
      // The key text's 32 bytes are the random bytes whose CRC-16 the block keeps.
      TESFSPasswordBlock decoded;
      ASSERT_TRUE(TESFSPasswordBlock::DecodeFrom(block.data(), block.size(), decoded));
      EXPECT_EQ(Crc16Arc(key.data(), 32), decoded.KeyCheck);
    }
  }
}

TEST(PasswordBlockTest, TooLongPasswordIsRefusedWithItsMessage) {
  try {
    BuildPasswordBlock(std::string(33, 'x'));
    FAIL() << "a 33-character password was accepted";
  } catch (const EEngineError& e) {
    EXPECT_STREQ("Password length should be shorter then 32", e.what());
  }
}

TEST(PasswordBlockTest, LayoutAndFreshKeys) {
  const auto a = BuildPasswordBlock("same");
  const auto b = BuildPasswordBlock("same");
  ASSERT_EQ(172u, a.size());
  // Fresh random bytes each time: the encrypted keys differ, yet both open.
  EXPECT_NE(0, std::memcmp(a.data(), b.data(), 32));
  std::string ka, kb;
  EXPECT_TRUE(OpenPasswordBlock(a.data(), "same", ka));
  EXPECT_TRUE(OpenPasswordBlock(b.data(), "same", kb));
  EXPECT_NE(ka, kb);
  // Reserved ranges are zero; the check is a zero-extended CRC-16.
  for (size_t i = 32; i < 64; ++i) EXPECT_EQ(0, a[i]) << i;
  for (size_t i = 66; i < 172; ++i) EXPECT_EQ(0, a[i]) << i;
  // Reading ignores the reserved ranges.
  auto noisy = a;
  for (size_t i = 32; i < 64; ++i) noisy[i] = 0x5A;
  for (size_t i = 68; i < 172; ++i) noisy[i] = 0xA5;
  std::string kn;
  EXPECT_TRUE(OpenPasswordBlock(noisy.data(), "same", kn));
  EXPECT_EQ(ka, kn);
  // A damaged check refuses the right password.
  auto damaged = a;
  damaged[64] ^= 1;
  EXPECT_FALSE(OpenPasswordBlock(damaged.data(), "same", kn));

  TESFSPasswordBlock empty;
  EXPECT_TRUE(empty.IsEmpty());
  TESFSPasswordBlock decoded;
  ASSERT_TRUE(TESFSPasswordBlock::DecodeFrom(a.data(), a.size(), decoded));
  EXPECT_FALSE(decoded.IsEmpty());
  EXPECT_FALSE(TESFSPasswordBlock::DecodeFrom(a.data(), 171, decoded));
  uint8_t again[172];
  decoded.EncodeTo(again);
  EXPECT_EQ(0, std::memcmp(again, a.data(), 172));
}

}  // namespace

// The engine cipher and checksums: published vectors, and the feedback mode checked against a
// second implementation written here on OpenSSL's single-block AES calls.
#include "engine/storage/ETblCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives two lower-case digits per byte, high half first, so 0x0A becomes "0a". The expected
// digests and cipher texts are written in the same form and compared as text.
std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The sequence of mt19937 is fixed by the C++ standard, so a given seed yields the same bytes on
// every platform and a failure can be repeated.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// The engine's feedback mode, written from its definition on one-block OpenSSL calls.
class ReferenceMode {
 public:
  explicit ReferenceMode(const std::string& keyText) {
    // The key text is never used as the AES key directly. Its 32-byte RIPEMD-256 digest is, which
    // fits AES-256 exactly and lets a key text have any length, zero bytes included.
    const auto key = Ripemd256(keyText.data(), keyText.size());
    enc_ = EVP_CIPHER_CTX_new();
    dec_ = EVP_CIPHER_CTX_new();
    EXPECT_EQ(1, EVP_EncryptInit_ex(enc_, EVP_aes_256_ecb(), nullptr, key.data(), nullptr));
    EXPECT_EQ(1, EVP_DecryptInit_ex(dec_, EVP_aes_256_ecb(), nullptr, key.data(), nullptr));
    // Padding must be off in both contexts. With it on, OpenSSL's decryption holds back the last
    // full block, and Block would get 0 bytes where it checks for 16.
    EVP_CIPHER_CTX_set_padding(enc_, 0);
    EVP_CIPHER_CTX_set_padding(dec_, 0);
  }
  ~ReferenceMode() {
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
  }

  // The feedback F starts as E(16 bytes of 0xFF). For each whole block C = E(P ^ F), then F
  // becomes F ^ C; decryption computes P = D(C) ^ F and updates F in the same way. F is rebuilt on
  // every call, so one object can process many separate buffers, and the caller's data stays
  // untouched because it is passed by value.
  std::vector<uint8_t> Run(std::vector<uint8_t> data, bool encrypt) {
    uint8_t f[16], ones[16];
    std::memset(ones, 0xFF, 16);
    Block(enc_, ones, f);
    size_t i = 0;
    for (; i + 16 <= data.size(); i += 16) {
      uint8_t in[16], out[16];
      if (encrypt) {
        for (int j = 0; j < 16; ++j) in[j] = data[i + j] ^ f[j];
        Block(enc_, in, out);
        for (int j = 0; j < 16; ++j) {
          data[i + j] = out[j];
          f[j] ^= out[j];
        }
      } else {
        // The cipher text is copied out first, since the loop below overwrites it in data while
        // the feedback still needs it.
        std::memcpy(in, &data[i], 16);
        Block(dec_, in, out);
        for (int j = 0; j < 16; ++j) {
          data[i + j] = out[j] ^ f[j];
          f[j] ^= in[j];
        }
      }
    }
    // The remaining 1 to 15 bytes are XORed with E(F), so the length doesn't grow. XOR undoes
    // itself, which is why both directions use enc_ here: F has the same value at this point
    // whether the blocks before were encrypted or decrypted.
    if (i < data.size()) {
      uint8_t b[16];
      Block(enc_, f, b);
      for (size_t j = i; j < data.size(); ++j) data[j] ^= b[j - i];
    }
    return data;
  }

 private:
  static void Block(EVP_CIPHER_CTX* ctx, const uint8_t* in, uint8_t* out) {
    int n = 0;
    // The direction comes from how the context was initialised. In ECB mode without padding one
    // 16-byte input gives exactly one 16-byte output, and no state carries over to the next call.
    ASSERT_EQ(1, EVP_CipherUpdate(ctx, out, &n, in, 16));
    ASSERT_EQ(16, n);
  }
  EVP_CIPHER_CTX* enc_;
  EVP_CIPHER_CTX* dec_;
};

TEST(CipherTest, ChecksumVectors) {
  struct Case {
    std::string data;
    uint16_t crc16;
    uint32_t crc32;
    const char* check;
  };
  // The check text is the Base64 form of the CRC-32 in little-endian byte order: for "abc",
  // 0x352441C2 is the bytes C2 41 24 35, which encode as "wkEkNQ==".
  const Case cases[] = {
      {"abc", 0x9738, 0x352441C2, "wkEkNQ=="},
      {"123456789", 0xBB3D, 0xCBF43926, "Jjn0yw=="},
      {"", 0x0000, 0x00000000, "AAAAAA=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(c.crc16, Crc16Arc(c.data.data(), c.data.size()));
    EXPECT_EQ(c.crc32, Crc32(c.data.data(), c.data.size()));
    EXPECT_EQ(c.check, CheckString(c.data.data(), c.data.size()));
    uint8_t field[kCheckStringFieldLength];
    // The filler makes sure that a byte CheckStringField fails to write can't match by chance.
    std::memset(field, 0xAA, sizeof field);
    CheckStringField(c.data.data(), c.data.size(), field);
    // The field is a length byte followed by the characters. Four CRC bytes always encode to eight
    // Base64 characters, so the length is 8 even for empty data.
    EXPECT_EQ(8, field[0]);
    EXPECT_EQ(0, std::memcmp(field + 1, c.check, 8));
    EXPECT_TRUE(CheckStringMatches(field, c.data.data(), c.data.size()));
    // Flipping one bit in the third character of the stored text must be enough for the match to
    // fail.
    field[3] ^= 1;
    EXPECT_FALSE(CheckStringMatches(field, c.data.data(), c.data.size()));
  }
}

TEST(CipherTest, Base64AndXor32) {
  const std::pair<std::string, std::string> base64[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                        {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                        {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [in, out] : base64) EXPECT_EQ(out, Base64Encode(in.data(), in.size())) << in;

  const uint8_t words[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // the trailing byte is not covered
  // The words are read little-endian: 0x04030201 ^ 0x08070605 = 0x0C040404. With 7 bytes only the
  // first word is whole, and with 3 there is none, so the result is 0.
  EXPECT_EQ(0x0C040404u, Xor32(words, sizeof words));
  EXPECT_EQ(0x04030201u, Xor32(words, 7));
  EXPECT_EQ(0u, Xor32(words, 3));

  // Page-sized buffers of every length around the word and block boundaries agree with the
  // plain word-by-word XOR.
  std::vector<uint8_t> page(4064 + 7);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 131 + 7);
  for (size_t size : {size_t(31), size_t(32), size_t(33), size_t(39), size_t(40), size_t(4063), size_t(4064), page.size()}) {
    uint32_t expected = 0;
    // The bound drops a trailing partial word: a size of 39 covers 36 bytes, the same as nine
    // words.
    for (size_t i = 0; i + 4 <= size; i += 4)
      expected ^= uint32_t(page[i]) | uint32_t(page[i + 1]) << 8 | uint32_t(page[i + 2]) << 16 | uint32_t(page[i + 3]) << 24;
    EXPECT_EQ(expected, Xor32(page.data(), size)) << size;
  }
}

TEST(CipherTest, Ripemd256PublishedVectors) {
  const std::pair<std::string, const char*> vectors[] = {
      {"", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
      {"a", "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
      {"abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
      {"message digest", "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
      {"abcdefghijklmnopqrstuvwxyz", "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
      {std::string(1000000, 'a'), "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
  };
  // The 56-byte and 62-byte texts leave no room for the padding and length in their first 64-byte
  // block, so they exercise the extra block. The failure message is cut to 20 characters because
  // one input is a million letters long.
  for (const auto& [text, hex] : vectors) {
    const auto digest = Ripemd256(text.data(), text.size());
    EXPECT_EQ(hex, Hex(digest.data(), digest.size())) << text.substr(0, 20);
  }
}

TEST(CipherTest, ModeMatchesReferenceAndRoundTrips) {
  // Key texts may hold zero bytes; all of them count.
  const std::string keys[] = {"secret", std::string("secret\0", 7), std::string(33, '\0'), "x"};
  // The lengths lie on and around the block size. 4064 is 254 whole blocks with no tail, and the
  // last is 4149 bytes: 259 blocks and a tail of 5.
  const size_t lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 4064, 4096 + 16 * 3 + 5};
  for (const auto& key : keys) {
    ReferenceMode reference(key);
    for (size_t n : lengths) {
      SCOPED_TRACE("key of " + std::to_string(key.size()) + " bytes, length " + std::to_string(n));
      const auto plain = RandomBytes(n, static_cast<unsigned>(n * 7 + key.size()));
      auto buffer = plain;
      EncodeBuffer(buffer.data(), buffer.size(), key);
      EXPECT_EQ(reference.Run(plain, true), buffer);
      // Short buffers are left out because they may legitimately equal their cipher text: an empty
      // one does, and a single byte can by chance.
      if (n >= 16) {
        EXPECT_NE(plain, buffer);
      }
      // The reference decrypts what the engine encrypted, so an error made alike in EncodeBuffer
      // and DecodeBuffer can't cancel out unseen.
      EXPECT_EQ(plain, reference.Run(buffer, false));
      DecodeBuffer(buffer.data(), buffer.size(), key);
      EXPECT_EQ(plain, buffer);
    }
  }
  // Different key texts (even differing only in a trailing zero) give different cipher text.
  auto a = Bytes("sixteen bytes!!!"), b = a;
  EncodeBuffer(a.data(), a.size(), "secret");
  EncodeBuffer(b.data(), b.size(), std::string("secret\0", 7));
  EXPECT_NE(a, b);
}

TEST(CipherTest, BlocksAreIndependentOfLaterBytesAndTailsKeepLength) {
  const std::string key = "k";
  auto p16 = RandomBytes(16, 1);
  auto p17 = p16;
  p17.push_back(0x42);
  auto p10 = std::vector<uint8_t>(p16.begin(), p16.begin() + 10);
  EncodeBuffer(p16.data(), p16.size(), key);
  EncodeBuffer(p17.data(), p17.size(), key);
  EncodeBuffer(p10.data(), p10.size(), key);
  EXPECT_EQ(17u, p17.size());
  EXPECT_EQ(10u, p10.size());
  // The first block depends only on the key and its own 16 bytes. The extra byte in p17 is handled
  // afterwards as a tail and must not alter what came before it.
  EXPECT_TRUE(std::equal(p16.begin(), p16.end(), p17.begin()));
  // A 10-byte buffer is all tail: XORed with E(F0), unlike the first block's E(P ^ F0).
  EXPECT_FALSE(std::equal(p10.begin(), p10.end(), p16.begin()));
}

TEST(CipherTest, CacheServesOneCipherPerKeyAndSurvivesEviction) {
  // The cache is shared between tests, so it is emptied first to start from a known state.
  TEngineCipher::ClearCache();
  const auto first = TEngineCipher::ForKey("page key");
  EXPECT_EQ(first.get(), TEngineCipher::ForKey("page key").get());
  // Push the key out of the cache; a holder keeps working and a new lookup encrypts the same.
  for (int i = 0; i < 40; ++i) TEngineCipher::ForKey("other " + std::to_string(i));
  auto viaHolder = RandomBytes(100, 3), viaCache = viaHolder;
  first->Encrypt(viaHolder.data(), viaHolder.size());
  EncodeBuffer(viaCache.data(), viaCache.size(), "page key");
  EXPECT_EQ(viaHolder, viaCache);
}

}  // namespace

// The stored form of encrypted pages must never change: cipher text pinned once for three whole
// blocks and a tail, under a word and under a 33-byte key text with a zero byte, and for a buffer
// that is all tail.
TEST(CipherTest, KnownAnswers) {
  const std::string plain = "Quillrun 2007 known answer: three blocks and a tail.";
  // 52 bytes are three blocks of 16 and a tail of 4, which the pinned cipher texts depend on.
  ASSERT_EQ(52u, plain.size());
  std::string keyText(33, '\0');
  // Only the first 32 bytes are filled, and none of these values is zero modulo 256, so the single
  // zero byte is the last one. A key text cut at its end by C string handling would give other
  // cipher text.
  for (int i = 0; i < 32; ++i) keyText[size_t(i)] = char(i * 9 + 1);
  struct Case {
    std::string key, plain, cipher;
  };
  const Case cases[] = {
      {"secret", plain,
       "22e95f6b7ca01db454db41f89d9ccf2d" "ac56d264c66f8b0cd4bf3b60a0f41e3e"
       "33c6f4baee5104fcdc54489770d53625" "288e0a1f"},
      {keyText, plain,
       "4510cfe4b8bcaa79ad75e9187848d1aa" "17b23ca9aa8eb06c684d591b93342c2d"
       "af7b823aeb6ff2ac22c4ca4a7954b811" "915e527d"},
      {"secret", "ten bytes!", "099e99c7e8efe7509d57"},
  };
  for (const Case& c : cases) {
    auto buffer = Bytes(c.plain);
    EncodeBuffer(buffer.data(), buffer.size(), c.key);
    EXPECT_EQ(c.cipher, Hex(buffer.data(), buffer.size())) << c.plain;
    DecodeBuffer(buffer.data(), buffer.size(), c.key);
    EXPECT_EQ(Bytes(c.plain), buffer);
  }
}

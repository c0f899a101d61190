// The engine cipher and checksums; see ETblCipher.h.
#include "engine/storage/ETblCipher.h"

#include "engine/platform/PlatformByteOrder.h"

#include <cryptopp/rijndael.h>
#include <cryptopp/ripemd.h>
#include <libdeflate.h>

#include <bit>

#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string.h>  // explicit_bzero
#include <vector>

namespace {

using CryptoPP::BlockTransformation;

inline void Xor16(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
  uint64_t x[2], y[2];
  std::memcpy(x, a, 16);
  std::memcpy(y, b, 16);
  x[0] ^= y[0];
  x[1] ^= y[1];
  std::memcpy(dst, x, 16);
}

// Bytes decrypted per multi-block call; a page (4064 data bytes) fits in one.
constexpr size_t kDecryptChunk = 4096;

}  // namespace

std::array<uint8_t, kRipemd256Length> Ripemd256(const void* data, size_t size) {
  std::array<uint8_t, kRipemd256Length> digest{};
  CryptoPP::RIPEMD256 hash;
  hash.CalculateDigest(digest.data(), static_cast<const CryptoPP::byte*>(data), size);
  return digest;
}

struct TEngineCipher::Impl {
  CryptoPP::Rijndael::Encryption enc;
  CryptoPP::Rijndael::Decryption dec;
  alignas(16) uint8_t f0[kCipherBlockSize];
};

TEngineCipher::TEngineCipher(const std::string& keyText) : impl_(std::make_unique<Impl>()) {
  auto key = Ripemd256(keyText.data(), keyText.size());
  impl_->enc.SetKey(key.data(), key.size());
  impl_->dec.SetKey(key.data(), key.size());
  SecureWipe(key.data(), key.size());
  uint8_t ones[kCipherBlockSize];
  std::memset(ones, 0xFF, sizeof ones);
  impl_->enc.ProcessBlock(ones, impl_->f0);
}

TEngineCipher::~TEngineCipher() {
  // The key schedules wipe themselves (Crypto++ secure blocks); F0 is ours.
  SecureWipe(impl_->f0, sizeof impl_->f0);
}

void TEngineCipher::Encrypt(void* buffer, size_t size) const {
  auto* p = static_cast<uint8_t*>(buffer);
  alignas(16) uint8_t f[kCipherBlockSize];
  std::memcpy(f, impl_->f0, sizeof f);
  const size_t whole = size / kCipherBlockSize * kCipherBlockSize;
  for (size_t i = 0; i < whole; i += kCipherBlockSize) {
    // C = E(P ^ F) in one call, then F ^= C.
    impl_->enc.AdvancedProcessBlocks(p + i, f, p + i, kCipherBlockSize, BlockTransformation::BT_XorInput);
    Xor16(f, f, p + i);
  }
  if (whole < size) {
    alignas(16) uint8_t b[kCipherBlockSize];
    impl_->enc.ProcessBlock(f, b);
    for (size_t i = whole; i < size; ++i) p[i] ^= b[i - whole];
    SecureWipe(b, sizeof b);
  }
  SecureWipe(f, sizeof f);
}

void TEngineCipher::Decrypt(void* buffer, size_t size) const {
  auto* p = static_cast<uint8_t*>(buffer);
  alignas(16) uint8_t f[kCipherBlockSize];
  std::memcpy(f, impl_->f0, sizeof f);
  const size_t whole = size / kCipherBlockSize * kCipherBlockSize;
  alignas(16) uint8_t plain[kDecryptChunk];
  for (size_t at = 0; at < whole; at += kDecryptChunk) {
    const size_t n = std::min(kDecryptChunk, whole - at);
    // All blocks of the chunk at once: D(C) does not depend on anything earlier.
    impl_->dec.AdvancedProcessBlocks(p + at, nullptr, plain, n, BlockTransformation::BT_AllowParallel);
#if defined(__SSE2__)
    __m128i fv = _mm_load_si128(reinterpret_cast<const __m128i*>(f));
    for (size_t i = 0; i < n; i += kCipherBlockSize) {
      auto* block = reinterpret_cast<__m128i*>(p + at + i);
      const __m128i c = _mm_loadu_si128(block);
      _mm_storeu_si128(block, _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(plain + i)), fv));
      fv = _mm_xor_si128(fv, c);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(f), fv);
#else
    for (size_t i = 0; i < n; i += kCipherBlockSize) {
      alignas(16) uint8_t c[kCipherBlockSize];
      std::memcpy(c, p + at + i, kCipherBlockSize);
      Xor16(p + at + i, plain + i, f);
      Xor16(f, f, c);
    }
#endif
  }
  if (whole > 0) SecureWipe(plain, std::min(kDecryptChunk, whole));
  if (whole < size) {
    alignas(16) uint8_t b[kCipherBlockSize];
    impl_->enc.ProcessBlock(f, b);
    for (size_t i = whole; i < size; ++i) p[i] ^= b[i - whole];
    SecureWipe(b, sizeof b);
  }
  SecureWipe(f, sizeof f);
}

namespace {

// A few key texts in use at once: the container key, perhaps a file key, table passwords.
constexpr size_t kCacheSlots = 16;

struct TCacheSlot {
  std::string keyText;
  std::shared_ptr<const TEngineCipher> cipher;
  uint64_t lastUse = 0;
};

std::mutex gCacheLock;
std::vector<TCacheSlot> gCache;
uint64_t gCacheClock = 0;

}  // namespace

std::shared_ptr<const TEngineCipher> TEngineCipher::ForKey(const std::string& keyText) {
  {
    std::lock_guard<std::mutex> guard(gCacheLock);
    for (auto& slot : gCache) {
      if (slot.keyText == keyText) {
        slot.lastUse = ++gCacheClock;
        return slot.cipher;
      }
    }
  }
  // Derive outside the lock; another thread may race us to the same key, which is harmless.
  auto cipher = std::make_shared<const TEngineCipher>(keyText);
  std::lock_guard<std::mutex> guard(gCacheLock);
  if (gCache.size() < kCacheSlots) {
    gCache.push_back({keyText, cipher, ++gCacheClock});
    return cipher;
  }
  size_t oldest = 0;
  for (size_t i = 1; i < gCache.size(); ++i)
    if (gCache[i].lastUse < gCache[oldest].lastUse) oldest = i;
  SecureWipe(gCache[oldest].keyText);
  gCache[oldest].keyText = keyText;
  gCache[oldest].cipher = cipher;
  gCache[oldest].lastUse = ++gCacheClock;
  return cipher;
}

void TEngineCipher::ClearCache() {
  std::lock_guard<std::mutex> guard(gCacheLock);
  for (auto& slot : gCache) SecureWipe(slot.keyText);
  gCache.clear();
}

void EncodeBuffer(void* buffer, size_t size, const std::string& keyText) {
  if (size == 0) return;
  TEngineCipher::ForKey(keyText)->Encrypt(buffer, size);
}

void DecodeBuffer(void* buffer, size_t size, const std::string& keyText) {
  if (size == 0) return;
  TEngineCipher::ForKey(keyText)->Decrypt(buffer, size);
}

namespace {

struct TCrc16Table {
  uint16_t v[256];
  TCrc16Table() {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      v[i] = c;
    }
  }
};

const TCrc16Table kCrc16;

}  // namespace

uint16_t Crc16Arc(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16.v[(crc ^ p[i]) & 0xFF]);
  return crc;
}

uint32_t Xor32(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  uint32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Every page read checks its page this way: fold eight bytes at a time, which on a
    // little-endian machine is the XOR of two little-endian words.
    uint64_t wide = 0;
    for (; i + 32 <= size; i += 32) {
      uint64_t w[4];
      std::memcpy(w, p + i, sizeof w);
      wide ^= w[0] ^ w[1] ^ w[2] ^ w[3];
    }
    for (; i + 8 <= size; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, sizeof w);
      wide ^= w;
    }
    x = static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
  }
  for (; i + 4 <= size; i += 4)
    x ^= byteorder::LoadU32(p + i);
  return x;
}

uint32_t Crc32(const void* data, size_t size) {
  // The common CRC-32 (the one zlib computes), folded with carry-less multiplication where the
  // processor has it.
  return libdeflate_crc32(0, data, size);
}

std::string Base64Encode(const void* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* p = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16 | static_cast<uint32_t>(p[i + 1]) << 8 | p[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (size - i == 1) {
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16 | static_cast<uint32_t>(p[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string CheckString(const void* data, size_t size) {
  const uint32_t crc = Crc32(data, size);
  const uint8_t le[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                         static_cast<uint8_t>(crc >> 24)};
  return Base64Encode(le, sizeof le);
}

void CheckStringField(const void* data, size_t size, uint8_t field[kCheckStringFieldLength]) {
  const std::string text = CheckString(data, size);
  std::memset(field, 0, kCheckStringFieldLength);
  field[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

bool CheckStringMatches(const uint8_t field[kCheckStringFieldLength], const void* data, size_t size) {
  const std::string text = CheckString(data, size);
  const size_t length = field[0];
  return length == text.size() && std::memcmp(field + 1, text.data(), length) == 0;
}

void SecureWipe(void* data, size_t size) {
  if (data && size) explicit_bzero(data, size);
}

void SecureWipe(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

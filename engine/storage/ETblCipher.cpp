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
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Turns key text into an AES-256 cipher, runs it over buffers in place, and supplies checksums and
// wiping. The text is hashed to 32 bytes, which give the round keys and the starting chain value
// F0. Encrypt and Decrypt copy F0 to a local F and fold each ciphertext block into it, so a cipher
// keeps no state between calls and ForKey can share it. Whole blocks use the processor's AES
// instructions where present, otherwise the library, with the same bytes as result. EncodeBuffer
// and DecodeBuffer take their ciphers from a small locked cache.
#define QUILL_CIPHER_AESNI 1
#endif
#include <string.h>  // explicit_bzero
#include <vector>

namespace {

using CryptoPP::BlockTransformation;

// Both inputs are loaded before the store, so dst may be a or b, as in the callers that update F
// in place. The copies through memcpy also allow unaligned addresses.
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

#if defined(QUILL_CIPHER_AESNI)
// Encryption is one chain per buffer: each block waits for the one before it, so the time is
// the latency of fourteen rounds per block. The library's per-call path adds its dispatch to
// every block; with the processor's AES instructions the whole chain runs in registers, the
// round keys loaded once. The round keys are expanded here from the same 256-bit key (the
// standard key schedule), so the bytes are those of the library's path.
constexpr int kRoundKeys = 15;

// The three shifts turn the words a, b, c, d into a, a^b, a^b^c, a^b^c^d, which is the schedule's
// chain of XORs done in one register. 0xFF spreads the top word of assist, the one that was
// substituted, rotated and mixed with the round constant.
__attribute__((target("aes,sse2"))) inline __m128i ExpandEven(__m128i k, __m128i assist) {
  assist = _mm_shuffle_epi32(assist, 0xFF);
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  return _mm_xor_si128(k, assist);
}

// Same chain as ExpandEven, but 0xAA picks the word that was substituted without rotation or
// constant, as a 256-bit schedule wants for every second round key.
__attribute__((target("aes,sse2"))) inline __m128i ExpandOdd(__m128i k, __m128i assist) {
  assist = _mm_shuffle_epi32(assist, 0xAA);
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  return _mm_xor_si128(k, assist);
}

__attribute__((target("aes,sse2"))) void ExpandKey256(const uint8_t key[32], __m128i rk[kRoundKeys]) {
  // The first two round keys are the key itself; each later one comes from the two before it.
  rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  rk[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
// A macro and not a loop, because the instruction takes its round constant as an immediate that
// must be known at compile time.
#define QUILL_EXPAND_PAIR(i, rcon)                                                  \
  rk[i] = ExpandEven(rk[i - 2], _mm_aeskeygenassist_si128(rk[i - 1], rcon));      \
  if (i + 1 < kRoundKeys) rk[i + 1] = ExpandOdd(rk[i - 1], _mm_aeskeygenassist_si128(rk[i], 0x00));
  // Six pairs fill rk[2] to rk[13]. The last round key has no partner, so it is made by itself.
  QUILL_EXPAND_PAIR(2, 0x01)
  QUILL_EXPAND_PAIR(4, 0x02)
  QUILL_EXPAND_PAIR(6, 0x04)
  QUILL_EXPAND_PAIR(8, 0x08)
  QUILL_EXPAND_PAIR(10, 0x10)
  QUILL_EXPAND_PAIR(12, 0x20)
  rk[14] = ExpandEven(rk[12], _mm_aeskeygenassist_si128(rk[13], 0x40));
#undef QUILL_EXPAND_PAIR
}

// The whole blocks of the engine mode: C = E(P ^ F), F ^= C. Answers the final F.
__attribute__((target("aes,sse2"))) __m128i EncryptChain(const __m128i rk[kRoundKeys], uint8_t* p, size_t whole,
                                                         __m128i f) {
  // Local copies let the keys stay in registers across the loop, so they need not be loaded again
  // for each block.
  const __m128i k0 = rk[0], k1 = rk[1], k2 = rk[2], k3 = rk[3], k4 = rk[4], k5 = rk[5], k6 = rk[6], k7 = rk[7];
  const __m128i k8 = rk[8], k9 = rk[9], k10 = rk[10], k11 = rk[11], k12 = rk[12], k13 = rk[13], k14 = rk[14];
  for (size_t i = 0; i < whole; i += kCipherBlockSize) {
    auto* block = reinterpret_cast<__m128i*>(p + i);
    // F and the first round key are both XORed in before the first round. The load is unaligned
    // because p is the caller's buffer.
    __m128i x = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(block), f), k0);
    x = _mm_aesenc_si128(x, k1);
    x = _mm_aesenc_si128(x, k2);
    x = _mm_aesenc_si128(x, k3);
    x = _mm_aesenc_si128(x, k4);
    x = _mm_aesenc_si128(x, k5);
    x = _mm_aesenc_si128(x, k6);
    x = _mm_aesenc_si128(x, k7);
    x = _mm_aesenc_si128(x, k8);
    x = _mm_aesenc_si128(x, k9);
    x = _mm_aesenc_si128(x, k10);
    x = _mm_aesenc_si128(x, k11);
    x = _mm_aesenc_si128(x, k12);
    x = _mm_aesenc_si128(x, k13);
    x = _mm_aesenclast_si128(x, k14);
    _mm_storeu_si128(block, x);
    // After n blocks F is F0 ^ C1 ^ ... ^ Cn, so it depends on all the ciphertext so far.
    f = _mm_xor_si128(f, x);
  }
  return f;
}

// The decryption round keys of the equivalent inverse cipher, from the encryption ones.
__attribute__((target("aes,sse2"))) void InverseKeys(const __m128i rk[kRoundKeys], __m128i dk[kRoundKeys]) {
  // Decryption takes the keys in reverse. The thirteen inner ones go through inverse MixColumns,
  // as the aesdec instruction expects; the first and last are used as they are.
  dk[0] = rk[kRoundKeys - 1];
  for (int i = 1; i < kRoundKeys - 1; ++i) dk[i] = _mm_aesimc_si128(rk[kRoundKeys - 1 - i]);
  dk[kRoundKeys - 1] = rk[0];
}

// The whole blocks of the engine mode backwards: P = D(C) ^ F, F ^= C. D(C) depends on nothing
// earlier, so eight blocks go through the rounds side by side. Answers the final F.
__attribute__((target("aes,sse2"))) __m128i DecryptBlocks(const __m128i dk[kRoundKeys], uint8_t* p, size_t whole,
                                                          __m128i f) {
  constexpr size_t kLanes = 8;
  size_t i = 0;
  // Takes 128 bytes at a time. Of a page of 4064 bytes, 31 turns cover 3968 and the loop below
  // does the remaining six blocks one by one.
  for (; i + kLanes * kCipherBlockSize <= whole; i += kLanes * kCipherBlockSize) {
    auto* block = reinterpret_cast<__m128i*>(p + i);
    // The plaintext is written over the ciphertext, so all eight blocks are loaded first: F still
    // needs them afterwards.
    const __m128i c0 = _mm_loadu_si128(block), c1 = _mm_loadu_si128(block + 1), c2 = _mm_loadu_si128(block + 2),
                  c3 = _mm_loadu_si128(block + 3), c4 = _mm_loadu_si128(block + 4), c5 = _mm_loadu_si128(block + 5),
                  c6 = _mm_loadu_si128(block + 6), c7 = _mm_loadu_si128(block + 7);
    __m128i k = dk[0];
    __m128i x0 = _mm_xor_si128(c0, k), x1 = _mm_xor_si128(c1, k), x2 = _mm_xor_si128(c2, k),
            x3 = _mm_xor_si128(c3, k), x4 = _mm_xor_si128(c4, k), x5 = _mm_xor_si128(c5, k),
            x6 = _mm_xor_si128(c6, k), x7 = _mm_xor_si128(c7, k);
#define QUILL_DEC_ROUND(r)          \
  k = dk[r];                        \
  x0 = _mm_aesdec_si128(x0, k);     \
  x1 = _mm_aesdec_si128(x1, k);     \
  x2 = _mm_aesdec_si128(x2, k);     \
  x3 = _mm_aesdec_si128(x3, k);     \
  x4 = _mm_aesdec_si128(x4, k);     \
  x5 = _mm_aesdec_si128(x5, k);     \
  x6 = _mm_aesdec_si128(x6, k);     \
  x7 = _mm_aesdec_si128(x7, k);
    QUILL_DEC_ROUND(1)
    QUILL_DEC_ROUND(2)
    QUILL_DEC_ROUND(3)
    QUILL_DEC_ROUND(4)
    QUILL_DEC_ROUND(5)
    QUILL_DEC_ROUND(6)
    QUILL_DEC_ROUND(7)
    QUILL_DEC_ROUND(8)
    QUILL_DEC_ROUND(9)
    QUILL_DEC_ROUND(10)
    QUILL_DEC_ROUND(11)
    QUILL_DEC_ROUND(12)
    QUILL_DEC_ROUND(13)
#undef QUILL_DEC_ROUND
    k = dk[14];
    // The rounds ran side by side, but F has to be applied in block order: each block uses F as it
    // was before its own ciphertext is folded in.
    _mm_storeu_si128(block, _mm_xor_si128(_mm_aesdeclast_si128(x0, k), f));
    f = _mm_xor_si128(f, c0);
    _mm_storeu_si128(block + 1, _mm_xor_si128(_mm_aesdeclast_si128(x1, k), f));
    f = _mm_xor_si128(f, c1);
    _mm_storeu_si128(block + 2, _mm_xor_si128(_mm_aesdeclast_si128(x2, k), f));
    f = _mm_xor_si128(f, c2);
    _mm_storeu_si128(block + 3, _mm_xor_si128(_mm_aesdeclast_si128(x3, k), f));
    f = _mm_xor_si128(f, c3);
    _mm_storeu_si128(block + 4, _mm_xor_si128(_mm_aesdeclast_si128(x4, k), f));
    f = _mm_xor_si128(f, c4);
    _mm_storeu_si128(block + 5, _mm_xor_si128(_mm_aesdeclast_si128(x5, k), f));
    f = _mm_xor_si128(f, c5);
    _mm_storeu_si128(block + 6, _mm_xor_si128(_mm_aesdeclast_si128(x6, k), f));
    f = _mm_xor_si128(f, c6);
    _mm_storeu_si128(block + 7, _mm_xor_si128(_mm_aesdeclast_si128(x7, k), f));
    f = _mm_xor_si128(f, c7);
  }
  // Fewer than eight blocks are left. F carries on from the wide loop, so the split does not show
  // in the result.
  for (; i < whole; i += kCipherBlockSize) {
    auto* block = reinterpret_cast<__m128i*>(p + i);
    const __m128i c = _mm_loadu_si128(block);
    __m128i x = _mm_xor_si128(c, dk[0]);
    for (int r = 1; r < kRoundKeys - 1; ++r) x = _mm_aesdec_si128(x, dk[r]);
    x = _mm_aesdeclast_si128(x, dk[kRoundKeys - 1]);
    _mm_storeu_si128(block, _mm_xor_si128(x, f));
    f = _mm_xor_si128(f, c);
  }
  return f;
}

bool HasAesInstructions() {
  // Asked once and remembered. The functions marked with target("aes,sse2") may run only when this
  // is true, because the instructions fault on a processor without them.
  static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return has;
}
#endif

}  // namespace

std::array<uint8_t, kRipemd256Length> Ripemd256(const void* data, size_t size) {
  // The digest is 32 bytes long, exactly one AES-256 key, so key text of whatever length, even
  // empty, gives a full key.
  std::array<uint8_t, kRipemd256Length> digest{};
  CryptoPP::RIPEMD256 hash;
  hash.CalculateDigest(digest.data(), static_cast<const CryptoPP::byte*>(data), size);
  return digest;
}

struct TEngineCipher::Impl {
  CryptoPP::Rijndael::Encryption enc;
  CryptoPP::Rijndael::Decryption dec;
  alignas(16) uint8_t f0[kCipherBlockSize];
#if defined(QUILL_CIPHER_AESNI)
  // Chosen once in the constructor; the two arrays below hold round keys only when it is true.
  bool aesni = false;
  __m128i roundKeys[kRoundKeys];
  __m128i inverseKeys[kRoundKeys];
#endif
};

TEngineCipher::TEngineCipher(const std::string& keyText) : impl_(std::make_unique<Impl>()) {
  auto key = Ripemd256(keyText.data(), keyText.size());
  // The library's keys are set even when the AES instructions are used, because F0 and the tail of
  // a buffer still go through enc.
  impl_->enc.SetKey(key.data(), key.size());
  impl_->dec.SetKey(key.data(), key.size());
#if defined(QUILL_CIPHER_AESNI)
  if (HasAesInstructions()) {
    ExpandKey256(key.data(), impl_->roundKeys);
    InverseKeys(impl_->roundKeys, impl_->inverseKeys);
    impl_->aesni = true;
  }
#endif
  // The round keys are derived by now, so the raw key is not needed any more.
  SecureWipe(key.data(), key.size());
  uint8_t ones[kCipherBlockSize];
  std::memset(ones, 0xFF, sizeof ones);
  // F0 is the encryption of sixteen 0xFF bytes. It follows from the key alone, so nothing has to
  // be stored beside the data to decrypt it.
  impl_->enc.ProcessBlock(ones, impl_->f0);
}

TEngineCipher::~TEngineCipher() {
  // The library's key schedules wipe themselves (secure blocks); F0 and our round keys are ours.
  SecureWipe(impl_->f0, sizeof impl_->f0);
#if defined(QUILL_CIPHER_AESNI)
  SecureWipe(impl_->roundKeys, sizeof impl_->roundKeys);
  SecureWipe(impl_->inverseKeys, sizeof impl_->inverseKeys);
#endif
}

// Encrypts in place and keeps the length. Of 40 bytes, the first 32 are chained as two blocks and
// the last 8 are XORed with the start of E(F). A buffer under 16 bytes is all tail and uses E(F0).
void TEngineCipher::Encrypt(void* buffer, size_t size) const {
  auto* p = static_cast<uint8_t*>(buffer);
  alignas(16) uint8_t f[kCipherBlockSize];
  std::memcpy(f, impl_->f0, sizeof f);
  const size_t whole = size / kCipherBlockSize * kCipherBlockSize;
#if defined(QUILL_CIPHER_AESNI)
  if (impl_->aesni) {
    const __m128i last = EncryptChain(impl_->roundKeys, p, whole, _mm_load_si128(reinterpret_cast<const __m128i*>(f)));
    // F is stored back because the tail below continues the chain from it.
    _mm_store_si128(reinterpret_cast<__m128i*>(f), last);
  } else
#endif
  for (size_t i = 0; i < whole; i += kCipherBlockSize) {
    // C = E(P ^ F) in one call, then F ^= C.
    impl_->enc.AdvancedProcessBlocks(p + i, f, p + i, kCipherBlockSize, BlockTransformation::BT_XorInput);
    // Folds in the ciphertext just written, so it has to follow the block's encryption.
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

// Undoes Encrypt with the same key text and the same size. The size matters: it decides where the
// whole blocks end and the tail begins, so a buffer must be decrypted in the pieces it was
// encrypted in.
void TEngineCipher::Decrypt(void* buffer, size_t size) const {
  auto* p = static_cast<uint8_t*>(buffer);
  alignas(16) uint8_t f[kCipherBlockSize];
  std::memcpy(f, impl_->f0, sizeof f);
  const size_t whole = size / kCipherBlockSize * kCipherBlockSize;
#if defined(QUILL_CIPHER_AESNI)
  if (impl_->aesni) {
    const __m128i last = DecryptBlocks(impl_->inverseKeys, p, whole, _mm_load_si128(reinterpret_cast<const __m128i*>(f)));
    _mm_store_si128(reinterpret_cast<__m128i*>(f), last);
    if (whole < size) {
      alignas(16) uint8_t b[kCipherBlockSize];
      // The tail was XORed with E(F), and the same XOR takes it off again, so decryption also uses
      // enc here. F matches because it is built from the ciphertext in both directions.
      impl_->enc.ProcessBlock(f, b);
      for (size_t i = whole; i < size; ++i) p[i] ^= b[i - whole];
      SecureWipe(b, sizeof b);
    }
    SecureWipe(f, sizeof f);
    return;
  }
#endif
  // The library's output goes to a separate buffer because the ciphertext in p is still needed to
  // advance F.
  alignas(16) uint8_t plain[kDecryptChunk];
  for (size_t at = 0; at < whole; at += kDecryptChunk) {
    const size_t n = std::min(kDecryptChunk, whole - at);
    // All blocks of the chunk at once: D(C) does not depend on anything earlier.
    impl_->dec.AdvancedProcessBlocks(p + at, nullptr, plain, n, BlockTransformation::BT_AllowParallel);
#if defined(__SSE2__)
    // F is loaded from and stored back to f around each chunk, so the chain runs on across chunk
    // borders.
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
      // Saved before the next line overwrites it with plaintext; F needs the ciphertext.
      std::memcpy(c, p + at + i, kCipherBlockSize);
      Xor16(p + at + i, plain + i, f);
      Xor16(f, f, c);
    }
#endif
  }
  // The first chunk is the largest, so this covers all of plain that was ever filled.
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

// The key text is the lookup key and so stays in memory while the slot lives; it is wiped when the
// slot is reused or the cache is cleared.
struct TCacheSlot {
  std::string keyText;
  std::shared_ptr<const TEngineCipher> cipher;
  uint64_t lastUse = 0;
};

// Guards both the slots and the clock. The clock is a counter raised at each use, so a smaller
// lastUse means used longer ago.
std::mutex gCacheLock;
std::vector<TCacheSlot> gCache;
uint64_t gCacheClock = 0;

}  // namespace

// Hashing and expanding a key costs more than a lookup, so ciphers are kept by key text. The
// answer is a shared pointer: a cipher whose slot is reused stays valid for those still holding
// it.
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
  // The text is not looked up again here, so two threads that derived the same key may fill two
  // slots. Both ciphers give the same bytes, and lookups find the first.
  if (gCache.size() < kCacheSlots) {
    gCache.push_back({keyText, cipher, ++gCacheClock});
    return cipher;
  }
  // The cache is full, so the slot used longest ago is replaced. Its place is found by a plain
  // scan, which is cheap for sixteen slots.
  size_t oldest = 0;
  for (size_t i = 1; i < gCache.size(); ++i)
    if (gCache[i].lastUse < gCache[oldest].lastUse) oldest = i;
  // Wiped before the assignment, which might otherwise free the old buffer with the text still in
  // it.
  SecureWipe(gCache[oldest].keyText);
  gCache[oldest].keyText = keyText;
  gCache[oldest].cipher = cipher;
  gCache[oldest].lastUse = ++gCacheClock;
  return cipher;
}

void TEngineCipher::ClearCache() {
  std::lock_guard<std::mutex> guard(gCacheLock);
  // Clearing the vector frees the strings without overwriting them, so they are wiped first.
  // Ciphers still held by callers go on working.
  for (auto& slot : gCache) SecureWipe(slot.keyText);
  gCache.clear();
}

void EncodeBuffer(void* buffer, size_t size, const std::string& keyText) {
  // Nothing to encrypt, so no cipher is derived and no slot is taken for it.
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
      // Eight shift steps per byte value, low bit first. For i = 1 they run 0xA001, 0xF001, 0xD801
      // and so on to 0xC0C1, which is v[1].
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
  // The low byte of crc and the next input byte select the table entry. Starting from 0, the
  // single byte 0x01 gives v[1], 0xC0C1; an empty buffer gives 0, and leading zero bytes change
  // nothing.
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16.v[(crc ^ p[i]) & 0xFF]);
  return crc;
}

// XORs the buffer as little-endian 32-bit words, with the same result on each byte order. One to
// three bytes behind the last whole word do not enter: of 10 bytes, the first 8 count.
uint32_t Xor32(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  uint32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Every page read checks its page this way: fold eight bytes at a time, which on a
    // little-endian machine is the XOR of two little-endian words.
    uint64_t wide = 0;
    // XOR may be grouped freely, so the stride does not affect the sum. 44 bytes go as 32 here, 8
    // in the next loop and 4 in the last.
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
    // The even words gathered in the low half and the odd ones in the high half, so one more XOR
    // joins them.
    x = static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
  }
  // Takes the single word that may be left, or the whole buffer on a big-endian machine.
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
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes make 24 bits, cut into four groups of six from the top: the bytes of "Man"
    // become "TWFu".
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16 | static_cast<uint32_t>(p[i + 1]) << 8 | p[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over fills two characters, the second padded with zero bits, and "==" completes
  // the group: "M" becomes "TQ==".
  if (size - i == 1) {
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    // Two bytes left over are 16 bits, which need three characters and one '='.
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
  // The byte order is spelled out, so the text is the same on every machine. Four bytes encode to
  // eight characters, the last two being "==".
  const uint8_t le[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                         static_cast<uint8_t>(crc >> 24)};
  return Base64Encode(le, sizeof le);
}

void CheckStringField(const void* data, size_t size, uint8_t field[kCheckStringFieldLength]) {
  const std::string text = CheckString(data, size);
  // Cleared first, so the bytes behind the text are the same each time. The field is a length
  // byte, here 8, followed by the characters without a closing zero.
  std::memset(field, 0, kCheckStringFieldLength);
  field[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

bool CheckStringMatches(const uint8_t field[kCheckStringFieldLength], const void* data, size_t size) {
  const std::string text = CheckString(data, size);
  const size_t length = field[0];
  // The length is compared first, so a damaged length byte such as 200 answers false before memcmp
  // could read past the eight characters.
  return length == text.size() && std::memcmp(field + 1, text.data(), length) == 0;
}

void SecureWipe(void* data, size_t size) {
  // A plain memset on memory that is not read again may be dropped by the compiler; explicit_bzero
  // is kept. Null or an empty range does nothing.
  if (data && size) explicit_bzero(data, size);
}

void SecureWipe(std::string& text) {
  // The bytes are overwritten before clear(), which sets the length to zero but leaves the
  // characters in the buffer.
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

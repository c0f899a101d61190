// The engine cipher and the small checksums used across the engine's files.
//
// Engine cipher: AES-256 (128-bit block, 14 rounds) keyed by the RIPEMD-256 digest of a key text
// (all its bytes, zeros included), in the engine's own feedback mode:
//   F0 = E(16 x 0xFF);  encrypt each whole block: C = E(P ^ F), F ^= C;
//   decrypt each whole block: P = D(C) ^ F, F ^= C;  a 1..15-byte tail is XORed with E(F).
// Every buffer is processed on its own from F0, in place, and keeps its length.
//
// Decryption does not depend on earlier plain text, so whole blocks are decrypted with the block
// cipher's multi-block path and then XORed with the running F. Key schedules and F0 are kept per
// key text in a small cache (TEngineCipher::ForKey), so a page read does not hash the key again.
//
// Checksums: CRC-16/ARC (reflected 0x8005, init 0, no final XOR), XOR32 (XOR of the whole
// little-endian 32-bit words), CRC-32 (IEEE, via zlib), Base64, and the check string (Base64 of
// the little-endian CRC-32 in a length-prefixed 13-byte field).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr size_t kRipemd256Length = 32;
constexpr size_t kCipherBlockSize = 16;

// RIPEMD-256 digest of size bytes.
std::array<uint8_t, kRipemd256Length> Ripemd256(const void* data, size_t size);

class TEngineCipher {
 public:
  // Derives the AES-256 key schedules and F0 from the key text. The key text is not kept.
  explicit TEngineCipher(const std::string& keyText);
  ~TEngineCipher();  // wipes the key material

  TEngineCipher(const TEngineCipher&) = delete;
  TEngineCipher& operator=(const TEngineCipher&) = delete;

  // In place; size may be any length (0 does nothing).
  void Encrypt(void* buffer, size_t size) const;
  void Decrypt(void* buffer, size_t size) const;

  // The cipher for a key text, from a small process-wide cache (thread-safe). The key texts the
  // cache holds are wiped when they leave it.
  static std::shared_ptr<const TEngineCipher> ForKey(const std::string& keyText);
  static void ClearCache();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// In-place encryption and decryption of one buffer under a key text (through the cache).
void EncodeBuffer(void* buffer, size_t size, const std::string& keyText);
void DecodeBuffer(void* buffer, size_t size, const std::string& keyText);

uint16_t Crc16Arc(const void* data, size_t size);
uint32_t Xor32(const void* data, size_t size);  // bytes beyond the last whole word not covered
uint32_t Crc32(const void* data, size_t size);
std::string Base64Encode(const void* data, size_t size);

// Check string of the plain bytes: the 8-character Base64 text of their little-endian CRC-32.
std::string CheckString(const void* data, size_t size);
// The 13-byte stored form: length byte 8, the 8 characters, 4 bytes zero (not significant).
constexpr size_t kCheckStringFieldLength = 13;
void CheckStringField(const void* data, size_t size, uint8_t field[kCheckStringFieldLength]);
// Whether a stored 13-byte field holds the check string of the bytes (the length byte and the
// characters it covers are compared; the rest of the field is not significant).
bool CheckStringMatches(const uint8_t field[kCheckStringFieldLength], const void* data, size_t size);

// Overwrites memory so the compiler cannot drop it; for copies of passwords and keys.
void SecureWipe(void* data, size_t size);
void SecureWipe(std::string& text);  // wipes the characters and clears the string

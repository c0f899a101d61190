// Password blocks; see ESFSPassword.h.
#include "engine/storage/ESFSPassword.h"

#include <cstring>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/PlatformRandom.h"
#include "engine/storage/ETblCipher.h"

// Builds and opens the record that ties a random page key to a password. Building draws the random
// bytes, takes their CRC, encrypts them under the password and lays the result out as bytes.
// Opening goes the other way: decode, decrypt, then compare the CRC of the result with the stored
// one. No state is kept between calls.
void TESFSPasswordBlock::EncodeTo(uint8_t* out) const {
  std::memset(out, 0, kEncodedLength);
  std::memcpy(out + kEncryptedKeyOffset, EncryptedKey.data(), kEncryptedKeyLength);
  // Low byte first: a KeyCheck of 0x1234 is stored as 34 12 00 00.
  for (int i = 0; i < 4; ++i) out[kKeyCheckOffset + i] = static_cast<uint8_t>(KeyCheck >> (8 * i));
}

bool TESFSPasswordBlock::DecodeFrom(const uint8_t* in, size_t size, TESFSPasswordBlock& block) {
  if (in == nullptr || size < kEncodedLength) return false;
  std::memcpy(block.EncryptedKey.data(), in + kEncryptedKeyOffset, kEncryptedKeyLength);
  block.KeyCheck = 0;
  for (int i = 0; i < 4; ++i) block.KeyCheck |= static_cast<uint32_t>(in[kKeyCheckOffset + i]) << (8 * i);
  return true;
}

bool TESFSPasswordBlock::IsEmpty() const {
  if (KeyCheck != 0) return false;
  for (uint8_t b : EncryptedKey)
    if (b != 0) return false;
  return true;
}

TPasswordBlockBytes BuildPasswordBlock(const std::string& password) {
  if (password.size() > kMaxPasswordLength)
    throw EEngineError("Password length should be shorter then " + std::to_string(kMaxPasswordLength));
  TESFSPasswordBlock block;
  uint8_t random[TESFSPasswordBlock::kEncryptedKeyLength];
  if (!platform::RandomBytes(random, sizeof random))
    throw EEngineError("BuildPasswordBlock - no random bytes available.");
  // The CRC is of the plain bytes, so it is taken before the encryption below, which works in
  // place.
  block.KeyCheck = Crc16Arc(random, sizeof random);
  std::memcpy(block.EncryptedKey.data(), random, sizeof random);
  SecureWipe(random, sizeof random);
  // A local cipher rather than the cache: the password must not outlive this call.
  TEngineCipher(password).Encrypt(block.EncryptedKey.data(), block.EncryptedKey.size());
  TPasswordBlockBytes bytes{};
  block.EncodeTo(bytes.data());
  return bytes;
}

bool OpenPasswordBlock(const uint8_t* block, const std::string& password, std::string& keyText) {
  // Wiped first, so both early returns leave an empty key text.
  SecureWipe(keyText);
  if (password.empty() || block == nullptr) return false;
  TESFSPasswordBlock decoded;
  TESFSPasswordBlock::DecodeFrom(block, TESFSPasswordBlock::kEncodedLength, decoded);
  uint8_t key[TESFSPasswordBlock::kEncryptedKeyLength];
  std::memcpy(key, decoded.EncryptedKey.data(), sizeof key);
  TEngineCipher(password).Decrypt(key, sizeof key);
  // All 32 stored bits are compared, so a block with anything in the upper half is refused.
  const bool right = static_cast<uint32_t>(Crc16Arc(key, sizeof key)) == decoded.KeyCheck;
  keyText.assign(reinterpret_cast<const char*>(key), sizeof key);
  keyText.push_back('\0');
  SecureWipe(key, sizeof key);
  return right;
}

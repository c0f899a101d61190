// Password blocks: the 172-byte record that protects a container (header offset 52) or a file
// (directory entry offset 48) with a password.
//
// A block holds 32 random bytes encrypted with the password as key text, and the CRC-16 of the
// plain random bytes. Opening the block with the right password gives the key text (the 32
// decrypted bytes and one zero byte) under which the container's or file's pages are encrypted.
// An all-zero block means no password. The reserved ranges (an optional question and answer the
// system never stores) are written zero and ignored when read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kMaxPasswordLength = 32;
constexpr size_t kKeyTextLength = 33;

struct TESFSPasswordBlock {
  static constexpr size_t kEncodedLength = 172;
  static constexpr size_t kEncryptedKeyOffset = 0;
  static constexpr size_t kEncryptedKeyLength = 32;
  static constexpr size_t kKeyCheckOffset = 64;

  std::array<uint8_t, kEncryptedKeyLength> EncryptedKey{};
  uint32_t KeyCheck = 0;  // CRC-16 of the plain random bytes, zero-extended

  void EncodeTo(uint8_t* out) const;  // kEncodedLength bytes, reserved ranges zero
  // Reads a stored block; answers false only when size is too small (reserved bytes ignored).
  static bool DecodeFrom(const uint8_t* in, size_t size, TESFSPasswordBlock& block);
  bool IsEmpty() const;  // all zero: no password
};

using TPasswordBlockBytes = std::array<uint8_t, TESFSPasswordBlock::kEncodedLength>;

// Builds a block for password from 32 fresh random bytes (getrandom). A password longer than 32
// characters raises "Password length should be shorter then 32". An empty password is the
// caller's business (containers and files stay plain then).
TPasswordBlockBytes BuildPasswordBlock(const std::string& password);

// Decrypts the block's key with password. keyText receives the 32 decrypted bytes and a zero byte
// whether or not the check passed (use it only after true); an empty password answers false with
// an empty key text. Answers whether the password is right.
bool OpenPasswordBlock(const uint8_t* block, const std::string& password, std::string& keyText);

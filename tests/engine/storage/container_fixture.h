// Shared helpers for the container tests: a temporary folder, raw file access and small
// wrappers that create, open, write and read container files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/ESFSCheck.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/storage/ETblCipher.h"

namespace container_test {

using Bytes = std::vector<uint8_t>;

// Lets a test move between a container as the engine sees it and the same file as raw bytes. The
// usual path is to create and fill a container, close it, read the file whole, change bytes at a
// computed offset, repair the checksum if the change should pass it, write the file back and
// reopen. Repairs come after the edits they cover, since they sum the bytes as they stand. A file
// that cannot be opened reads as an empty vector.
inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter image leaves no tail of the old file; the stream closes on return
// and the container can be opened at once.
inline void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Stores the low byte first, as Get32 expects: 0x01020304 becomes 04 03 02 01. The caller must
// keep at + 3 inside the vector.
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Offsets inside a one-part container file without foreign prefix.
constexpr size_t kPartHeader = 280;
// Page 0 begins right after the part header, and page 3 of 4096 bytes is at 280 + 12288 = 12568.
inline size_t PageOffset(int32_t page, int32_t pageSize) { return kPartHeader + size_t(page) * size_t(pageSize); }

// Recomputes the container header checksum after a deliberate change.
inline void FixHeaderChecksum(Bytes& b) { Put32(b, kPartHeader + 8, Xor32(&b[kPartHeader + 12], 256 - 12)); }
// Recomputes the XOR32 checksum of a page over dataBytes data bytes.
inline void FixPageChecksum(Bytes& b, int32_t page, int32_t pageSize, size_t dataBytes) {
  // The sum is kept at byte 4 of the page and covers data from byte 32 on; dataBytes must match
  // the length the engine checks for that kind of page.
  const size_t at = PageOffset(page, pageSize);
  Put32(b, at + 4, Xor32(&b[at + 32], dataBytes));
}

class TempFolder {
 public:
  TempFolder() {
    std::string templ = ::testing::TempDir() + "containerXXXXXX";
    char* made = mkdtemp(templ.data());
    if (made != nullptr) path_ = made;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::unique_ptr<TESingleFileSystem> CreateContainer(const std::string& path, int32_t pageSize = 4096,
                                                           int32_t extent = 8, const std::string& password = {},
                                                           int64_t partSize = -1) {
  return std::make_unique<TESingleFileSystem>(path, partSize, extent, pageSize, password, false, kESFSModeCreate);
}

inline std::unique_ptr<TESingleFileSystem> OpenContainer(const std::string& path, const std::string& password = {},
                                                         uint32_t mode = kESFSModeReadWrite, bool inMemory = false) {
  // The sizes passed here need not match the file: containers created with 1024-byte pages are
  // reopened through this too.
  return std::make_unique<TESingleFileSystem>(path, -1, 8, 4096, password, inMemory, mode);
}

inline Bytes Pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  // Adding 1 keeps seed 0 from giving a zero state, which the shifts and xors would never leave.
  // Equal seeds give equal bytes, and a shorter pattern is the beginning of a longer one.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = uint8_t(x);
  }
  return b;
}

// Writes the whole content of a file inside the container (created or replaced).
inline void PutFile(TESingleFileSystem& fs, const std::string& name, const Bytes& content) {
  const int32_t h = fs.FileOpen(name, kESFSModeCreate);
  ASSERT_GE(h, 0) << name << " code " << fs.LastError();
  if (!content.empty()) {
    ASSERT_EQ(int32_t(content.size()), fs.FileWrite(h, content.data(), int32_t(content.size())))
        << name << " code " << fs.LastError();
  }
  fs.FileClose(h);
}

// Reads a whole file; an empty optional-like flag through ok.
inline Bytes GetFile(TESingleFileSystem& fs, const std::string& name, bool* ok = nullptr) {
  Bytes out;
  const int32_t h = fs.FileOpen(name, kESFSModeRead);
  if (h < 0) {
    if (ok) *ok = false;
    return out;
  }
  out.resize(size_t(fs.FileGetSize(h)));
  // An empty file is not read at all and counts as success, since 0 equals its size. After a short
  // read the vector keeps its full size, so only ok tells the caller.
  const int32_t n = out.empty() ? 0 : fs.FileRead(h, out.data(), int32_t(out.size()));
  fs.FileClose(h);
  if (ok) *ok = n == int32_t(out.size());
  return out;
}

inline std::string Problems(const TESFSCheckReport& r) {
  std::string s;
  for (const auto& p : r.Problems) s += p + "\n";
  return s;
}

}  // namespace container_test

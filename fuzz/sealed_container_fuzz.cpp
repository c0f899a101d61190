// Fuzz target that reaches past the checksums and the encryption: a small encrypted container
// (folders, files of one page, of many pages and of more than one map page) is built once; each
// input changes it the way damage would have to look to pass the page checks, and the result is
// sealed as the engine writes it: the container header gets a fresh checksum, a page's plain
// content is encrypted again and checksummed, or its stored bytes are changed and only the
// checksum is redone (content that decrypts to garbage). The container is then opened, every
// file read, checked, written, grown, cut, deleted and created, and checked again.
//
// A sound container stays sound: when the first check finds nothing and every change succeeds,
// the second check must find nothing either (anything else aborts, as a crash would).
//
// Input: byte 0 chooses the operations; then records of five bytes: a page byte (0: the
// container header, else a page number modulo the page count), a mode byte (even: plain
// content, odd: stored bytes), a 16-bit offset (below 32: the page header) and the new byte.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "engine/platform/ETblExcept.h"
#include "engine/storage/ESFSCheck.h"
#include "engine/storage/ESFSEngine.h"
#include "engine/storage/ESFSPassword.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/storage/ETblCipher.h"

namespace {

constexpr int32_t kPageSize = 544;  // small pages: many pages and map pages from little data
constexpr size_t kPartHeader = 280;
const char kPassword[] = "fuzz";

std::string Scratch() {
  static const std::string path = fuzzfiles::ScratchPath("sealed_fuzz", "c.edb");
  return path;
}

std::vector<uint8_t> ReadAll(const std::string& path) { return fuzzfiles::ReadAll(path); }
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) { fuzzfiles::WriteAll(path, bytes); }

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + size_t(seed) * 7) & 0xFF);
  return s;
}

bool Put(TESingleFileSystem& fs, const std::string& name, const std::string& bytes) {
  const int32_t h = fs.FileOpen(name, kESFSModeCreate);
  if (h < 0) return false;
  const bool ok = fs.FileWrite(h, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
  fs.FileClose(h);
  return ok;
}

// The seed container and, per page, how many data bytes its checksum covers (-1: all).
struct Seed {
  std::vector<uint8_t> bytes;
  std::map<int32_t, int32_t> covered;
  int32_t pageCount = 0;
  std::string key;  // the container key text the pages are encrypted under

  Seed() {
    {
      TESingleFileSystem fs(Scratch(), -1, 8, kPageSize, kPassword, false, kESFSModeCreate);
      fs.CreateDir("sub");
      if (!Put(fs, "a.dat", Pattern(40, 1)) || !Put(fs, "sub\\b.idx", Pattern(3000, 2)) ||
          !Put(fs, "big.bdf", Pattern(80000, 3)) || !Put(fs, "gone", Pattern(600, 4)) || !fs.FileDelete("gone"))
        abort();
      fs.Flush();
    }
    TESingleFileSystem fs(Scratch(), -1, 8, kPageSize, kPassword, false, kESFSModeRead);
    TFreeSpaceManager& space = fs.FreeSpace();
    for (int32_t p : space.PFSPages().Items()) covered[p] = space.PFSBytes();
    for (int32_t p : space.GAMPages().Items()) covered[p] = covered[p + 1] = space.GAMBytes();
    for (int32_t p : fs.Directory().Pages().Items()) covered[p] = fs.Directory().EntriesPerPage() * 512;
    pageCount = fs.PageFile().Header().PageCount;
    if (!OpenPasswordBlock(fs.PageFile().Header().PasswordBlock.data(), kPassword, key)) abort();
    if (!CheckContainer(fs).Sound()) abort();
    bytes = ReadAll(Scratch());
  }
};

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Applies the input's changes to a copy of the seed and seals every page it touched.
std::vector<uint8_t> Damage(const Seed& seed, const uint8_t* data, size_t size) {
  std::vector<uint8_t> image = seed.bytes;
  const int32_t pds = kPageSize - 32;
  // Pages whose plain content changes: decrypted once, changed, encrypted again at the end.
  std::map<int32_t, std::vector<uint8_t>> plain;
  std::map<int32_t, bool> stored;  // pages whose stored bytes changed: checksum only
  auto at = [&](int32_t page) { return kPartHeader + size_t(page) * kPageSize; };
  for (size_t i = 1; i + 5 <= size; i += 5) {
    const int32_t page = data[i] == 0 ? 0 : 1 + int32_t(data[i] - 1) % (seed.pageCount - 1);
    const bool raw = data[i + 1] & 1;
    const uint32_t offset = uint32_t(data[i + 2]) | uint32_t(data[i + 3]) << 8;
    const uint8_t value = data[i + 4];
    if (page == 0) {
      image[kPartHeader + 12 + offset % (256 - 12)] = value;
      continue;
    }
    if (at(page) + kPageSize > image.size()) continue;
    const size_t off = offset % kPageSize;
    if (off < 32 || raw) {
      image[at(page) + off] = value;
      stored[page] = true;
      continue;
    }
    auto it = plain.find(page);
    if (it == plain.end()) {
      std::vector<uint8_t> content(image.begin() + long(at(page) + 32), image.begin() + long(at(page) + kPageSize));
      const auto cov = seed.covered.find(page);
      const size_t n = cov == seed.covered.end() ? size_t(pds) : size_t(cov->second);
      if (image[at(page) + 9] == 1) DecodeBuffer(content.data(), n, seed.key);
      it = plain.emplace(page, std::move(content)).first;
    }
    it->second[off - 32] = value;
  }
  for (auto& [page, content] : plain) {
    const auto cov = seed.covered.find(page);
    const size_t n = cov == seed.covered.end() ? size_t(pds) : size_t(cov->second);
    if (image[at(page) + 9] == 1) EncodeBuffer(content.data(), n, seed.key);
    std::memcpy(&image[at(page) + 32], content.data(), content.size());
    stored[page] = true;
  }
  for (const auto& [page, unused] : stored) {
    (void)unused;
    const auto cov = seed.covered.find(page);
    const size_t n = cov == seed.covered.end() ? size_t(pds) : size_t(cov->second);
    uint8_t* p = &image[at(page)];
    Put32(p + 4, PageChecksum(p[10], p + 32, n));
  }
  uint8_t* h = &image[kPartHeader];
  Put32(h + 8, Xor32(h + 12, 256 - 12));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Seed seed;
  if (size < 1 || size > 5 * 64 + 1) return 0;
  WriteAll(Scratch(), Damage(seed, data, size));
  const uint8_t ops = data[0];
  try {
    TESingleFileSystem fs(Scratch(), -1, 8, kPageSize, kPassword, false, kESFSModeReadWrite);
    std::vector<uint8_t> buffer(1 << 14);
    std::vector<std::string> names;
    for (int32_t i = 0; i < fs.Directory().ItemCount(); ++i) {
      const TDIRItem& item = fs.Directory().ReadItem(i);
      if (item.Deleted || item.IsDirectory) continue;
      names.push_back(ESFSItemPath(fs, i));
    }
    for (const std::string& name : names) {
      const int32_t h = fs.FileOpen(name, kESFSModeRead);
      if (h < 0) continue;
      int64_t total = 0;
      for (int32_t n; (n = fs.FileRead(h, buffer.data(), int32_t(buffer.size()))) > 0 && total < (4 << 20);)
        total += n;
      fs.FileClose(h);
    }
    const bool soundBefore = CheckContainer(fs).Sound();
    bool allOk = true;
    const std::string target = names.empty() ? std::string("\\new") : names[size_t(ops >> 4) % names.size()];
    const int32_t h = fs.FileOpen(target, kESFSModeReadWrite);
    if (h >= 0) {
      const std::string text = Pattern(size_t(ops) * 37 + 1, ops);
      if (ops & 1) {  // write in the middle
        fs.FileSeek(h, 0, fs.FileGetSize(h) / 2);
        allOk &= fs.FileWrite(h, text.data(), int32_t(text.size())) == int32_t(text.size());
      }
      if (ops & 2) allOk &= fs.FileSetSize(h, fs.FileGetSize(h) + 70000) >= 0;  // grow past a map page
      if (ops & 4) allOk &= fs.FileSetSize(h, fs.FileGetSize(h) / 3) >= 0;      // cut
      fs.FileClose(h);
    } else {
      allOk = false;
    }
    if (ops & 8) allOk &= fs.FileDelete(target);
    allOk &= Put(fs, "sub\\fresh", Pattern(size_t(ops) * 211 + 5, 9));
    fs.Flush();
    const TESFSCheckReport after = CheckContainer(fs);
    if (soundBefore && allOk && !after.Sound()) {
      std::fprintf(stderr, "a sound container was damaged by its own operations: %s\n", after.Problems[0].c_str());
      abort();
    }
  } catch (const EEngineError&) {
  }
  return 0;
}

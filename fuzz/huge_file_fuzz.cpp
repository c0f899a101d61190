// Fuzz target: arbitrary bytes as the part files of a multi-part stream. The stream is opened
// with tolerance for a broken chain, read to its end, and (when writable) written, cut and
// reopened. Hostile headers and chains must give an engine error or a refused open, never a
// crash, a hang or a huge allocation.
//
// Input: byte 0 chooses memory or disk and the number of part files (1 to 3); then per extra
// part a 16-bit little-endian length of the preceding file; the rest is split accordingly into
// "input.edb", "input.edb1" and "input.edb2".
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSHugeFile.h"

namespace {

const std::string& ScratchFolder() {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/huge_file_fuzz_XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) abort();
    return templ + "/";
  }();
  return path;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void Exercise(const std::string& base, bool inMemory) {
  TESFSHugeFile stream(base, -1, inMemory, false, false);
  if (!stream.InternalOpen(false, true)) return;
  std::vector<uint8_t> buffer(4096);
  int64_t total = 0;
  while (total < stream.GetSize()) {
    const int64_t got = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (got <= 0) break;
    total += got;
  }
  if (stream.ReadOnly()) return;
  const int64_t size = stream.GetSize();
  stream.Seek(2, 7);
  stream.Write(buffer.data(), 300);
  stream.SetSize(size / 2);
  stream.Flush();
  stream.Close();
  if (stream.InternalOpen(false, true)) stream.Seek(0, stream.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  const bool inMemory = (data[0] & 1) != 0;
  const int parts = 1 + (data[0] >> 1) % 3;
  size_t at = 1;
  std::vector<size_t> lengths;
  for (int i = 1; i < parts; ++i) {
    if (at + 2 > size) return 0;
    lengths.push_back(static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8);
    at += 2;
  }
  const std::string base = ScratchFolder() + "input.edb";
  const std::string names[] = {base, base + "1", base + "2"};
  for (const auto& n : names) platform::DeleteFile(n);
  for (int i = 0; i < parts; ++i) {
    const size_t n = i + 1 < parts ? std::min(lengths[static_cast<size_t>(i)], size - at) : size - at;
    if (!WriteFile(names[i], data + at, n)) return 0;
    at += n;
  }
  try {
    Exercise(base, inMemory);
  } catch (const EEngineError&) {
    // A clear refusal is the expected answer to damage.
  }
  return 0;
}

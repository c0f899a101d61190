// Fuzz target: arbitrary bytes opened as a container in memory. Every file in it is read and the
// container's consistency check runs over it. Damage must give an engine error, never a crash,
// a hang or a huge allocation (any other exception escapes and counts as a crash).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/storage/ESFSCheck.h"
#include "engine/storage/ESingleFileSystem.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/container_fuzz_XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) abort();
    return templ + "/input.edb";
  }();
  return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20) || !WriteInput(data, size)) return 0;
  try {
    // Seeds that carry a password use this one; plain containers accept any.
    TESingleFileSystem fs(ScratchFile(), -1, 8, 4096, "fuzz", true, kESFSModeReadWrite);
    std::vector<uint8_t> buffer(1 << 16);
    for (int32_t i = 0; i < fs.Directory().ItemCount(); ++i) {
      const TDIRItem& item = fs.Directory().ReadItem(i);
      if (item.Deleted || item.IsDirectory) continue;
      const std::string path = ESFSItemPath(fs, i);
      const int32_t h = fs.FileOpen(path, kESFSModeRead);
      if (h < 0) continue;
      try {
        int64_t total = 0;
        for (int32_t n; (n = fs.FileRead(h, buffer.data(), int32_t(buffer.size()))) > 0 && total < (16 << 20);)
          total += n;
      } catch (const EEngineError&) {
      }
      fs.FileClose(h);
    }
    CheckContainer(fs);
  } catch (const EEngineError&) {
  }
  return 0;
}

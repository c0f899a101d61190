// Files of the fuzz targets: a scratch file in a folder of its own, made once per process, and
// whole-file reads and writes. Any failure aborts: a target that cannot set up its input has
// nothing to say.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzfiles {

// TMPDIR (or /tmp) / prefix_XXXXXX / name, the folder made on the first call.
inline std::string ScratchPath(const char* prefix, const char* name) {
  const char* tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) abort();
  return templ + "/" + name;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) abort();
  uint8_t buf[1 << 14];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  std::fclose(f);
}

}  // namespace fuzzfiles

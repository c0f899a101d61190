// zlib level 1 for modes 0 and 1; modes 2 and 3 refused.
#include "engine/tables/ETblCompress.h"

#include <zlib.h>

#include <string>

#include "engine/ETblExcept.h"

void CheckCompressionMode(int mode) {
  if (mode == 0 || mode == 1) return;
  if (mode == 2 || mode == 3)
    throw EEngineError("Error in TEasyDataManager - BLOB compression mode " + std::to_string(mode) +
                       " (PPMd) is not supported by this engine.");
  throw EEngineError("Error in TEasyDataManager - unknown BLOB compression mode " + std::to_string(mode) + ".");
}

bool aaCompress(int mode, const uint8_t* in, size_t n, std::vector<uint8_t>& out) {
  CheckCompressionMode(mode);
  if (mode == 0) {
    out.assign(in, in + n);
    return true;
  }
  uLongf bound = compressBound(uLong(n));
  out.resize(bound);
  int rc = compress2(out.data(), &bound, n ? in : reinterpret_cast<const Bytef*>(""), uLong(n), 1);
  if (rc != Z_OK) {
    out.clear();
    return false;
  }
  out.resize(bound);
  return true;
}

bool aaDecompress(int mode, const uint8_t* in, size_t n, size_t originalSize, std::vector<uint8_t>& out) {
  CheckCompressionMode(mode);
  if (mode == 0) {
    if (n != originalSize) return false;
    out.assign(in, in + n);
    return true;
  }
  // One byte more than expected lets an over-long stream show itself instead of being cut.
  out.resize(originalSize + 1);
  uLongf got = uLongf(out.size());
  int rc = uncompress(out.data(), &got, n ? in : reinterpret_cast<const Bytef*>(""), uLong(n));
  if (rc != Z_OK || got != originalSize) {
    out.clear();
    return false;
  }
  out.resize(originalSize);
  return true;
}

// zlib level 1 for modes 0 and 1; modes 2 and 3 refused.
#include "engine/tables/ETblCompress.h"

#include <zlib.h>

#include <algorithm>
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
  // Inflate into a buffer that grows with the output actually produced, so that a damaged length
  // never causes a large allocation up front; one byte beyond the expected size shows an
  // over-long stream.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(n ? in : reinterpret_cast<const Bytef*>(""));
  z.avail_in = uInt(n);
  size_t limit = originalSize + 1;
  out.assign(std::min(limit, n * 4 + 4096), 0);
  int rc = Z_OK;
  size_t produced = 0;
  while (rc == Z_OK) {
    if (produced == out.size()) {
      if (out.size() >= limit) break;
      out.resize(std::min(limit, out.size() * 2));
    }
    z.next_out = out.data() + produced;
    z.avail_out = uInt(out.size() - produced);
    rc = inflate(&z, Z_NO_FLUSH);
    produced = size_t(z.next_out - out.data());
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ended before the stream did
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END || produced != originalSize) {
    out.clear();
    return false;
  }
  out.resize(originalSize);
  return true;
}

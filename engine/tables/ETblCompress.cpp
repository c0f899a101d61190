// Mode 1 is a zlib stream at level 1 (written and read with libdeflate, which zlib reads too); mode 0
// stores the bytes as they are; modes 2 and 3 are refused.
#include "engine/tables/ETblCompress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include "engine/platform/ETblExcept.h"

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
  // libdeflate at level 1 writes the same format (a zlib stream, RFC 1950) several times faster
  // than zlib; one compressor per thread, which holds no state between calls.
  struct TCompressor {
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    ~TCompressor() { libdeflate_free_compressor(c); }
  };
  thread_local TCompressor compressor;
  if (compressor.c == nullptr) return false;
  out.resize(libdeflate_zlib_compress_bound(compressor.c, n));
  const size_t written =
      libdeflate_zlib_compress(compressor.c, n ? in : reinterpret_cast<const uint8_t*>(""), n, out.data(), out.size());
  if (written == 0) {
    out.clear();
    return false;
  }
  out.resize(written);
  return true;
}

namespace {

// Decompresses into out (a vector of bytes or a string), resized to originalSize.
template <class Buffer>
bool DecompressInto(int mode, const uint8_t* in, size_t n, size_t originalSize, Buffer& out,
                    size_t* consumed = nullptr);

}  // namespace

bool aaDecompress(int mode, const uint8_t* in, size_t n, size_t originalSize, std::vector<uint8_t>& out) {
  return DecompressInto(mode, in, n, originalSize, out);
}

bool aaDecompress(int mode, const uint8_t* in, size_t n, size_t originalSize, std::string& out) {
  return DecompressInto(mode, in, n, originalSize, out);
}

namespace {

template <class Buffer>
bool DecompressInto(int mode, const uint8_t* in, size_t n, size_t originalSize, Buffer& out, size_t* consumed) {
  CheckCompressionMode(mode);
  if (mode == 0) {
    if (n != originalSize) return false;
    out.assign(in, in + n);
    return true;
  }
  // A deflate stream expands at most 1032 times (plus the zlib frame), so a stored size beyond
  // that is damage; refusing it keeps a damaged length from causing a large allocation.
  if (originalSize > n * 1032 + 64) return false;
  // One decompressor per thread: it holds no state between calls, only its tables.
  struct TDecompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~TDecompressor() { libdeflate_free_decompressor(d); }
  };
  thread_local TDecompressor decompressor;
  if (decompressor.d == nullptr) return false;
  out.resize(originalSize);
  // Without an actual-size answer the stream must fill the buffer exactly: a shorter or longer
  // stream, a bad block or a wrong Adler-32 all fail.
  const libdeflate_result rc =
      libdeflate_zlib_decompress_ex(decompressor.d, n ? in : reinterpret_cast<const uint8_t*>(""), n,
                                    originalSize ? reinterpret_cast<uint8_t*>(out.data()) : nullptr, originalSize,
                                    consumed, nullptr);
  if (rc != LIBDEFLATE_SUCCESS) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

bool aaDecompressStream(const uint8_t* in, size_t n, size_t originalSize, std::vector<uint8_t>& out,
                        size_t& consumed) {
  consumed = 0;
  return DecompressInto(1, in, n, originalSize, out, &consumed);
}

bool aaDecompressPrefix(const uint8_t* in, size_t n, size_t want, std::vector<uint8_t>& out) {
  out.assign(want, 0);
  if (want == 0) return true;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(n ? in : reinterpret_cast<const Bytef*>(""));
  z.avail_in = uInt(n);
  z.next_out = out.data();
  z.avail_out = uInt(want);
  int rc = Z_OK;
  while (rc == Z_OK && z.avail_out > 0 && z.avail_in > 0) rc = inflate(&z, Z_SYNC_FLUSH);
  const bool whole = z.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END);
  inflateEnd(&z);
  if (!whole) out.clear();
  return whole;
}

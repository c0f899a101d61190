// The compression wrapper of BLOB values and of the BLOB index image.
//
// Mode 0 stores the bytes themselves; mode 1 stores one zlib stream made at level 1. Modes 2 and 3
// (chunked PPMd variant G) have no coder in this build: CheckCompressionMode refuses them, naming the
// mode, and so do aaCompress and aaDecompress. Decompression is always told the original size and
// fails unless exactly that many bytes come out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Raises EEngineError for every mode other than 0 and 1.
void CheckCompressionMode(int mode);

// Compress n bytes by mode into out (replaced). False when the coder fails.
bool aaCompress(int mode, const uint8_t* in, size_t n, std::vector<uint8_t>& out);
// Decompress n stored bytes into exactly originalSize bytes. False on damage or another length.
bool aaDecompress(int mode, const uint8_t* in, size_t n, size_t originalSize, std::vector<uint8_t>& out);
// The same into a text (a memo's or BLOB's value), without a copy through another buffer.
bool aaDecompress(int mode, const uint8_t* in, size_t n, size_t originalSize, std::string& out);
// A mode 1 stream at the front of n bytes, decompressed into exactly originalSize bytes; consumed
// answers the stream's length (bytes after it are not looked at). False on damage or another length.
bool aaDecompressStream(const uint8_t* in, size_t n, size_t originalSize, std::vector<uint8_t>& out,
                        size_t& consumed);
// The first `want` bytes a mode 1 stream decompresses to, from as much of the stream as `in`
// holds (n bytes, possibly cut short). False when the bytes are damaged or end before `want`.
bool aaDecompressPrefix(const uint8_t* in, size_t n, size_t want, std::vector<uint8_t>& out);

// cipher-bench: the engine cipher on 4064-byte pages against OpenSSL AES-256-CBC on the same bytes.
//
// Decryption of the engine mode runs its blocks in parallel, like CBC decryption; encryption is
// chained, like CBC encryption. The target is at least 0.8 of OpenSSL's speed both ways; a
// ratio short of it is named on a line of its own. Each side is timed over the same page buffers and reported in
// MB/s with the ratio engine / OpenSSL. --quick runs a short smoke pass (well under a second).
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/ETblCipher.h"

namespace {

constexpr size_t kPage = 4064;
constexpr double kTarget = 0.80;  // engine / OpenSSL, decrypt and encrypt

using Clock = std::chrono::steady_clock;

template <typename F>
double MegabytesPerSecond(size_t bytesPerRound, double minSeconds, F&& round) {
  size_t rounds = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    round();
    ++rounds;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < minSeconds);
  return static_cast<double>(bytesPerRound) * static_cast<double>(rounds) / elapsed / 1e6;
}

// One CBC context per direction, keyed once; each page restarts only the IV, so OpenSSL is not
// charged a key schedule per page (the engine keeps its schedule per key text as well).
struct TCbc {
  EVP_CIPHER_CTX* ctx = nullptr;
  bool Init(bool encrypt, const unsigned char* key) {
    ctx = EVP_CIPHER_CTX_new();
    if (!ctx || EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    return true;
  }
  bool Page(const unsigned char* iv, unsigned char* buf, size_t n) {
    int out = 0;
    return EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1) == 1 &&
           EVP_CipherUpdate(ctx, buf, &out, buf, static_cast<int>(n)) == 1 && static_cast<size_t>(out) == n;
  }
  ~TCbc() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      std::fprintf(stderr, "usage: cipher-bench [--quick]\n");
      return 2;
    }
  }
  const size_t pages = quick ? 64 : 1024;  // 260 KB or 4.1 MB of page data
  const double minSeconds = quick ? 0.02 : 0.25;

  std::vector<unsigned char> data(pages * kPage);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  const std::string keyText = std::string("benchmark key text") + '\0';
  const auto cipher = TEngineCipher::ForKey(keyText);
  unsigned char key[32], iv[16];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i * 3 + 1);
  std::memset(iv, 0x5A, sizeof iv);
  TCbc cbcEnc, cbcDec;
  if (!cbcEnc.Init(true, key) || !cbcDec.Init(false, key)) {
    std::fprintf(stderr, "cipher-bench: OpenSSL set-up failed\n");
    return 1;
  }

  // The four measurements take turns, several times, and each keeps its best: a busy machine
  // then slows all of them alike instead of whichever happened to run at the wrong moment.
  const size_t bytes = data.size();
  const int turns = quick ? 2 : 5;
  bool ok = true;
  double engineEnc = 0, engineDec = 0, sslEnc = 0, sslDec = 0;
  for (int turn = 0; turn < turns; ++turn) {
    engineEnc = std::max(engineEnc, MegabytesPerSecond(bytes, minSeconds, [&] {
      for (size_t p = 0; p < pages; ++p) cipher->Encrypt(data.data() + p * kPage, kPage);
    }));
    sslEnc = std::max(sslEnc, MegabytesPerSecond(bytes, minSeconds, [&] {
      for (size_t p = 0; p < pages; ++p) ok &= cbcEnc.Page(iv, data.data() + p * kPage, kPage);
    }));
    engineDec = std::max(engineDec, MegabytesPerSecond(bytes, minSeconds, [&] {
      for (size_t p = 0; p < pages; ++p) cipher->Decrypt(data.data() + p * kPage, kPage);
    }));
    sslDec = std::max(sslDec, MegabytesPerSecond(bytes, minSeconds, [&] {
      for (size_t p = 0; p < pages; ++p) ok &= cbcDec.Page(iv, data.data() + p * kPage, kPage);
    }));
  }
  if (!ok) {
    std::fprintf(stderr, "cipher-bench: OpenSSL failed\n");
    return 1;
  }

  std::printf("page size %zu bytes, %zu pages per round%s\n", kPage, pages, quick ? " (quick)" : "");
  const struct {
    const char* name;
    double engine, ssl;
  } rows[] = {{"decrypt", engineDec, sslDec}, {"encrypt", engineEnc, sslEnc}};
  for (const auto& r : rows)
    std::printf("%s: engine %9.1f MB/s   OpenSSL AES-256-CBC %9.1f MB/s   ratio %.2f (target >= %.2f)\n", r.name,
                r.engine, r.ssl, r.engine / r.ssl, kTarget);
  for (const auto& r : rows)
    if (r.engine / r.ssl < kTarget) std::printf("short of target: %s ratio %.2f < %.2f\n", r.name, r.engine / r.ssl, kTarget);
  return 0;
}

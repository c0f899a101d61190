// The container's page layer and its stored layouts.
//
// The container stream (TESFSHugeFile) is an array of pages of PageSize bytes: page n starts at
// logical offset n * PageSize. Page 0 holds the 256-byte container header (TESFSHeader); every
// other page is a 32-byte page header (TPageHeader) followed by PageSize - 32 bytes of page data.
// The page data is checksummed as stored (after encryption); the page header is never encrypted.
//
// TPageFileManager owns the stream, the in-memory copy of the header (the truth while the
// container is open; SaveHeader writes it through), the container key and the last page error.
// Page reads and writes never raise on input/output failures: they answer false and leave one of
// the codes -7 .. -13 in LastError().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TESFSHugeFile;
class TEngineCipher;
class TESFSPageCache;

// ---------------------------------------------------------------------------------------------
// Stored layouts

constexpr int32_t kESFSMinPageSize = 544;
constexpr int32_t kESFSMaxPageSize = 1 << 20;         // larger values in a header are damage
constexpr int32_t kESFSMaxExtentPageCount = 1 << 16;  // likewise
constexpr int32_t kESFSPageHeaderSize = 32;

// Page types.
enum TESFSPageType : uint8_t {
  ptDirectory = 1,
  ptGAM = 2,
  ptSGAM = 3,
  ptPFS = 4,
  ptFileMap = 5,
  ptFileData = 6,
};
// Checksum kinds: 0 XOR32, 1 CRC-16/ARC, anything else none.
enum TESFSChecksumType : uint8_t { ctXor32 = 0, ctCrc16 = 1 };
// Encryption kinds: 0 plain, 1 the engine cipher.
enum TESFSEncryptionType : uint8_t { etPlain = 0, etEngineCipher = 1 };

// Checksum of n bytes by kind; 0 for an unknown kind.
uint32_t PageChecksum(uint8_t checksumType, const uint8_t* data, size_t n);

// The container header: the first 256 bytes of page 0.
struct TESFSHeader {
  static constexpr size_t kEncodedLength = 256;
  static constexpr size_t kPasswordBlockOffset = 52;
  static constexpr size_t kPasswordBlockLength = 172;
  static constexpr size_t kEncryptedOffset = 224;
  static constexpr char kSignature[9] = "AASFSSGN";
  static constexpr uint32_t kVersionBits = 0x4019999A;  // single-precision 2.4

  uint32_t Version = kVersionBits;
  int32_t PageSize = 0;
  int32_t ExtentPageCount = 0;
  int32_t FirstExtentPageNo = 1;
  int32_t GAMPageCount = 0;
  int32_t PFSPageCount = 0;
  int32_t DIRPageCount = 0;
  int32_t FirstDIRPageNo = 0;
  int32_t DIRItemCount = 0;
  int32_t PageCount = 1;
  std::array<uint8_t, kPasswordBlockLength> PasswordBlock{};
  uint8_t Encrypted = 0;

  // Writes 256 bytes with the signature and a fresh HeaderChecksum.
  void EncodeTo(uint8_t* out) const;
  // Checks signature and checksum only (what decides "header is corrupted").
  static bool DecodeFrom(const uint8_t* in, TESFSHeader& header);
  // Checks that the values can be used: geometry, counts and page numbers in range.
  bool ValuesSound() const;

  int32_t PageDataSize() const { return PageSize - kESFSPageHeaderSize; }
};

// The 32-byte header in front of every page but page 0.
struct TPageHeader {
  static constexpr size_t kEncodedLength = kESFSPageHeaderSize;

  int32_t NextPageNo = -1;
  uint32_t Checksum = 0;
  uint8_t PageType = 0;
  uint8_t EncryptionType = etPlain;
  uint8_t ChecksumType = ctXor32;

  void EncodeTo(uint8_t* out) const;  // reserved bytes zero
  static TPageHeader DecodeFrom(const uint8_t* in);
};

// A page header with the caller's data buffer (page data size bytes, zero-filled by the caller).
struct TPageRecord {
  TPageHeader Header;
  uint8_t* Data = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Page layer

class TPageFileManager {
 public:
  // openMode 0xFFFF creates the container (deleting every part of an older one); any other mode
  // opens it (read-only when the mode has no write access, exclusive with 0x10). Raises
  // EEngineError for a refused geometry, a missing file or a damaged header. The password is
  // wiped from the caller's copy once the container key is derived.
  TPageFileManager(const std::string& fileName, int64_t partSize, int32_t extentPageCount, int32_t pageSize,
                   bool inMemory, std::string password, uint32_t openMode);
  ~TPageFileManager();

  TPageFileManager(const TPageFileManager&) = delete;
  TPageFileManager& operator=(const TPageFileManager&) = delete;

  // Reads the page header and, when size != 0, size data bytes (size < 0: the page data size),
  // checks the checksum and, unless skipDecrypt, decrypts by the page's EncryptionType under key
  // (nullptr or empty: the container key). Raises "TPageFileManager.ReadPage - pData is nil."
  // when data is asked for without a buffer.
  // Checked, decrypted pages are kept in a page cache (see ESFSPageCache.h) and served from there
  // while they stay; reads with skipDecrypt always go to the stream.
  bool ReadPage(TPageRecord& record, int32_t pageNo, bool skipDecrypt, const std::string* key, int32_t size);
  // count bytes of the page's decrypted data from offset on, as ReadPage would read them.
  bool ReadPageData(int32_t pageNo, const std::string* key, int32_t offset, int32_t count, uint8_t* out);
  // The data of pages[0..n) in turn, from offset in the first page on, count bytes in all, as
  // ReadPageData would read them page by page; pages not cached whose numbers follow each other
  // are read from the stream in one transfer. Answers the bytes delivered (fewer than count when
  // a page fails; LastError tells why).
  int64_t ReadPagesData(const int32_t* pages, int32_t n, const std::string* key, int64_t offset, int64_t count,
                        uint8_t* out);
  // The most bytes of page data the page cache keeps (0 turns it off); kDefaultPageCacheBytes
  // unless set. Setting it empties the cache.
  static constexpr size_t kDefaultPageCacheBytes = size_t(32) << 20;
  void SetPageCacheBytes(size_t bytes);
  size_t PageCacheBytes() const;
  // Encrypts the buffer in place by record.Header.EncryptionType, sets the checksum and writes
  // header and data (size < 0: the page data size; 0 or no buffer: the header alone).
  bool WritePage(TPageRecord& record, int32_t pageNo, const std::string* key, int32_t size);

  // In-place encryption by type: 0 leaves the buffer, 1 runs the engine cipher. Encode raises
  // "TPageFileManager.EncodeBuffer - Unknown encryption type" for other types; Decode fails.
  bool EncodeBuffer(uint8_t* buffer, size_t size, const std::string* key, uint8_t encryptionType);
  bool DecodeBuffer(uint8_t* buffer, size_t size, const std::string* key, uint8_t encryptionType);

  void LoadHeader();  // raises "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is corrupted."
  void SaveHeader();  // nothing on a read-only container; raises on a failed write
  bool AddPages(int32_t count);
  // Makes the stream long enough to hold page pageNo (pages beyond a cut end are written again).
  bool CoverPage(int32_t pageNo);
  // Cuts the stream to end right before page pageNo (never below the header).
  bool CutBeforePage(int32_t pageNo);
  bool Flush();  // commits every change (see TESFSHugeFile::Flush); answers success

  int32_t PageSize() const { return header_.PageSize; }
  int32_t PageDataSize() const { return header_.PageDataSize(); }
  TESFSHeader& Header() { return header_; }
  const TESFSHeader& Header() const { return header_; }
  bool ReadOnly() const { return readOnly_; }
  bool Exclusive() const { return exclusive_; }
  bool Encrypted() const { return header_.Encrypted == 1; }
  // Whether the password opened the header's block (always true for a plain container).
  bool PasswordAccepted() const { return passwordAccepted_; }
  int32_t LastError() const { return lastError_; }
  void SetLastError(int32_t code) { lastError_ = code; }
  int64_t StreamSize() const;
  TESFSHugeFile& Stream() { return *stream_; }

 private:
  const TEngineCipher* CipherFor(const std::string* key, std::shared_ptr<const TEngineCipher>& holder) const;
  int64_t Transfer(int64_t offset, void* buffer, int64_t count, bool write);  // bytes moved

  std::unique_ptr<TESFSHugeFile> stream_;
  TESFSHeader header_;
  bool readOnly_ = false;
  bool exclusive_ = false;
  bool passwordAccepted_ = true;
  std::unique_ptr<TEngineCipher> containerCipher_;
  int32_t lastError_ = 0;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> writePlain_;  // the data of a page being written, before encryption
  std::unique_ptr<TESFSPageCache> cache_;
  // Checks a page as it came from the stream (got bytes at raw: its header, then size data bytes)
  // and decrypts the data in place unless skipDecrypt; false with LastError -7, -9, -11 or -12.
  bool CheckPage(uint8_t* raw, int64_t got, int32_t size, bool skipDecrypt, const std::string* key,
                 TPageHeader& header);
  // The cached page when it may serve a read under key, else nullptr.
  const uint8_t* CachedData(int32_t pageNo, const std::string* key, TPageHeader* header);
  // Keeps a copy of a page's decrypted data, read or written under key.
  void Remember(int32_t pageNo, const TPageHeader& header, const uint8_t* data, const std::string* key);
};

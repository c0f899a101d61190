// The container's page layer; see ESFSPageFile.h.
#include "engine/storage/ESFSPageFile.h"

#include <algorithm>
#include <cstring>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSHugeFile.h"
#include "engine/storage/ESFSPageCache.h"
#include "engine/storage/ESFSPassword.h"
#include "engine/storage/ETblCipher.h"

namespace {

// Writes the low byte first whatever the host's byte order, so 0x4019999A is stored as 9A 99 19
// 40; Get32 is its exact inverse.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }

const char kHeaderCorrupted[] = "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is corrupted.";

}  // namespace

// The 16-bit CRC is widened with zeros to fill the 32-bit field. An unknown kind yields 0, so
// CheckPage accepts such a page only when its stored checksum is 0 as well.
uint32_t PageChecksum(uint8_t checksumType, const uint8_t* data, size_t n) {
  switch (checksumType) {
    case ctXor32: return Xor32(data, n);
    case ctCrc16: return Crc16Arc(data, n);
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// TESFSHeader

void TESFSHeader::EncodeTo(uint8_t* out) const {
  std::memset(out, 0, kEncodedLength);
  std::memcpy(out, kSignature, 8);
  Put32(out + 12, Version);
  Put32(out + 16, static_cast<uint32_t>(PageSize));
  Put32(out + 20, static_cast<uint32_t>(ExtentPageCount));
  Put32(out + 24, static_cast<uint32_t>(FirstExtentPageNo));
  Put32(out + 28, static_cast<uint32_t>(GAMPageCount));
  Put32(out + 32, static_cast<uint32_t>(PFSPageCount));
  Put32(out + 36, static_cast<uint32_t>(DIRPageCount));
  Put32(out + 40, static_cast<uint32_t>(FirstDIRPageNo));
  Put32(out + 44, static_cast<uint32_t>(DIRItemCount));
  Put32(out + 48, static_cast<uint32_t>(PageCount));
  std::memcpy(out + kPasswordBlockOffset, PasswordBlock.data(), kPasswordBlockLength);
  out[kEncryptedOffset] = Encrypted;
  // The checksum comes last because it covers bytes 12 to 255, which include the password block
  // and the encrypted flag. The signature and the checksum field itself lie outside it, so
  // DecodeFrom can repeat the same sum on the stored bytes.
  Put32(out + 8, Xor32(out + 12, kEncodedLength - 12));
}

// Reads 256 bytes from in and leaves h untouched when it answers false. The numbers are taken as
// they are stored, so ValuesSound has to pass before any of them is used for sizes or offsets.
bool TESFSHeader::DecodeFrom(const uint8_t* in, TESFSHeader& h) {
  if (std::memcmp(in, kSignature, 8) != 0) return false;
  if (Get32(in + 8) != Xor32(in + 12, kEncodedLength - 12)) return false;
  h.Version = Get32(in + 12);
  h.PageSize = GetI32(in + 16);
  h.ExtentPageCount = GetI32(in + 20);
  h.FirstExtentPageNo = GetI32(in + 24);
  h.GAMPageCount = GetI32(in + 28);
  h.PFSPageCount = GetI32(in + 32);
  h.DIRPageCount = GetI32(in + 36);
  h.FirstDIRPageNo = GetI32(in + 40);
  h.DIRItemCount = GetI32(in + 44);
  h.PageCount = GetI32(in + 48);
  std::memcpy(h.PasswordBlock.data(), in + kPasswordBlockOffset, kPasswordBlockLength);
  h.Encrypted = in[kEncryptedOffset];
  return true;
}

bool TESFSHeader::ValuesSound() const {
  if (PageSize < kESFSMinPageSize || PageSize > kESFSMaxPageSize) return false;
  if (ExtentPageCount < 1 || ExtentPageCount > kESFSMaxExtentPageCount) return false;
  if (FirstExtentPageNo != 1 || PageCount < 1) return false;
  if (GAMPageCount < 0 || PFSPageCount < 0 || DIRPageCount < 0 || DIRItemCount < 0) return false;
  // Page 0 counts towards PageCount, so each kind of page must number fewer than PageCount; a new
  // container with PageCount 1 passes only with all three at 0.
  if (GAMPageCount >= PageCount || PFSPageCount >= PageCount || DIRPageCount >= PageCount) return false;
  if (DIRPageCount == 0 ? FirstDIRPageNo != 0 : (FirstDIRPageNo < 1 || FirstDIRPageNo >= PageCount)) return false;
  // A directory item is counted as 512 bytes and does not span pages: a 4096-byte page has 4064
  // data bytes and so room for 7 items, while the smallest page, 544 bytes, has room for exactly
  // one.
  const int64_t perPage = PageDataSize() / 512;
  if (int64_t(DIRItemCount) > int64_t(DIRPageCount) * perPage) return false;
  return Encrypted == 0 || Encrypted == 1;
}

// ---------------------------------------------------------------------------------------------
// TPageHeader

void TPageHeader::EncodeTo(uint8_t* out) const {
  // Clearing first gives bytes 11 to 31, which no field uses, a fixed value of zero.
  std::memset(out, 0, kEncodedLength);
  Put32(out, static_cast<uint32_t>(NextPageNo));
  Put32(out + 4, Checksum);
  out[8] = PageType;
  out[9] = EncryptionType;
  out[10] = ChecksumType;
}

TPageHeader TPageHeader::DecodeFrom(const uint8_t* in) {
  TPageHeader h;
  h.NextPageNo = GetI32(in);
  h.Checksum = Get32(in + 4);
  h.PageType = in[8];
  h.EncryptionType = in[9];
  h.ChecksumType = in[10];
  return h;
}

// ---------------------------------------------------------------------------------------------
// TPageFileManager

TPageFileManager::TPageFileManager(const std::string& fileName, int64_t partSize, int32_t extentPageCount,
                                   int32_t pageSize, bool inMemory, std::string password, uint32_t openMode) {
  // The destructor wipes the password on every way out of the constructor, including each throw
  // below, which a plain call at the end would miss.
  struct Wipe {
    std::string& s;
    ~Wipe() { SecureWipe(s); }
  } wipe{password};

  if (pageSize < kESFSMinPageSize)
    throw EEngineError("TPageFileManager.Create - page size should be >= " + std::to_string(kESFSMinPageSize) +
                       "bytes .");
  if (pageSize > kESFSMaxPageSize)
    throw EEngineError("TPageFileManager.Create - page size should be <= " + std::to_string(kESFSMaxPageSize) +
                       "bytes .");
  if (extentPageCount < 1)
    throw EEngineError("TPageFileManager.Create - extent page count should be >= 1 Page.");
  if (extentPageCount > kESFSMaxExtentPageCount)
    throw EEngineError("TPageFileManager.Create - extent page count should be <= " +
                       std::to_string(kESFSMaxExtentPageCount) + " Pages.");

  // The value 0xFFFF has the 0x10 bit set too, so the exclusive test has to leave creation out, or
  // every new container would be opened exclusively.
  const bool create = openMode == 0xFFFF;
  // 0xFFFF says nothing about sharing: a created container shares like a read-write open.
  exclusive_ = !create && (openMode & 0x10) != 0;
  if (create) {
    readOnly_ = false;
    stream_ = std::make_unique<TESFSHugeFile>(fileName, partSize, inMemory, exclusive_, false);
    if (!stream_->InternalOpen(true, false)) throw EEngineError("Cannot create file \"" + fileName + "\"");
    header_ = TESFSHeader{};
    header_.PageSize = pageSize;
    header_.ExtentPageCount = extentPageCount;
    header_.FirstExtentPageNo = 1;
    header_.PageCount = 1;
    if (!password.empty()) {
      header_.Encrypted = 1;
      TPasswordBlockBytes block = BuildPasswordBlock(password);
      std::memcpy(header_.PasswordBlock.data(), block.data(), block.size());
    }
    SaveHeader();
  } else {
    // The two low bits hold the access mode: 0 reads only, and any other value allows writing
    // unless the stream itself turns out to be read-only further down.
    readOnly_ = (openMode & 3) == 0;
    if (!platform::FileExists(fileName)) throw EEngineError("File '" + fileName + "' not found");
    stream_ = std::make_unique<TESFSHugeFile>(fileName, -1, inMemory, exclusive_, readOnly_);
    bool opened = false;
    try {
      opened = stream_->InternalOpen(false, true);
    } catch (const EEngineError&) {
      opened = false;
    }
    // A raised error and a plain false from InternalOpen end in this same message, so callers
    // cannot tell the causes apart by its text.
    if (!opened) throw EEngineError("File " + platform::ExtractFileName(fileName) + " has corrupted header.");
    // A chain of parts that broke off opens with the parts found, and only for reading.
    if (stream_->ReadOnly()) readOnly_ = true;
    LoadHeader();
  }

  // Has to follow the setting or loading of header_, because the capacity in pages is worked out
  // from its PageSize; the page reads and writes use cache_ without testing it for null.
  SetPageCacheBytes(kDefaultPageCacheBytes);
  // A new container takes this path as well, deriving its key from the block just built. A refused
  // password does not raise: containerCipher_ stays null, plain pages can still be read, and
  // encrypted pages read without a key of their own fail with -12. Callers should look at
  // PasswordAccepted().
  if (header_.Encrypted == 1) {
    std::string keyText;
    passwordAccepted_ = OpenPasswordBlock(header_.PasswordBlock.data(), password, keyText);
    if (passwordAccepted_) containerCipher_ = std::make_unique<TEngineCipher>(keyText);
    SecureWipe(keyText);
  }
}

TPageFileManager::~TPageFileManager() {
  try {
    if (stream_) {
      stream_->Flush();
      stream_->Close();
    }
  } catch (...) {
    // Closing never raises; a failed flush shows on the next open.
  }
}

int64_t TPageFileManager::StreamSize() const { return stream_->GetSize(); }

// Turns an engine error from the stream into 0 bytes moved, which the callers treat as a short
// transfer. It does not set lastError_; CheckPage and WritePage choose the code from the count.
int64_t TPageFileManager::Transfer(int64_t offset, void* buffer, int64_t count, bool write) {
  try {
    stream_->Seek(0, offset);
    return write ? stream_->Write(buffer, count) : stream_->Read(buffer, count);
  } catch (const EEngineError&) {
    return 0;
  }
}

void TPageFileManager::LoadHeader() {
  uint8_t raw[TESFSHeader::kEncodedLength];
  TESFSHeader h;
  // The tests run in this order because each relies on the one before: enough bytes, then
  // signature and checksum, then usable values. header_ is replaced only after all of them pass,
  // so a failed load keeps the old one.
  if (stream_->GetSize() < int64_t(sizeof raw) || Transfer(0, raw, sizeof raw, false) != int64_t(sizeof raw) ||
      !TESFSHeader::DecodeFrom(raw, h) || !h.ValuesSound())
    throw EEngineError(kHeaderCorrupted);
  header_ = h;
}

void TPageFileManager::SaveHeader() {
  if (readOnly_) return;
  uint8_t raw[TESFSHeader::kEncodedLength];
  header_.EncodeTo(raw);
  if (Transfer(0, raw, sizeof raw, true) != int64_t(sizeof raw))
    throw EEngineError("TPageFileManager.SaveHeader - can not save header.");
}

// The stream is lengthened before the header counts the new pages, so the stored PageCount does
// not run ahead of the stream. With 10 pages of 4096 bytes, adding 8 sets the size to 18 * 4096 =
// 73728.
bool TPageFileManager::AddPages(int32_t count) {
  if (count <= 0) return false;
  const int64_t newCount = int64_t(header_.PageCount) + count;
  if (newCount > INT32_MAX) return false;
  try {
    const int64_t size = newCount * header_.PageSize;
    if (!stream_->SetSize(size) || stream_->GetSize() != size) return false;
    header_.PageCount = static_cast<int32_t>(newCount);
    SaveHeader();
    return true;
  } catch (const EEngineError&) {
    // Puts the count back to its value before the call, whether SetSize raised before it changed
    // or SaveHeader raised after. The stream may stay longer than the count says.
    header_.PageCount = static_cast<int32_t>(newCount - count);
    return false;
  }
}

// Only lengthens the stream and leaves PageCount alone. The product is taken in 64 bits, since a
// page number times the page size can exceed 32 bits.
bool TPageFileManager::CoverPage(int32_t pageNo) {
  const int64_t end = (int64_t(pageNo) + 1) * header_.PageSize;
  if (stream_->GetSize() >= end) return true;
  try {
    return stream_->SetSize(end);
  } catch (const EEngineError&) {
    return false;
  }
}

bool TPageFileManager::CutBeforePage(int32_t pageNo) {
  if (pageNo < 1 || readOnly_) return false;
  // The cached pages go before the stream is touched, so none of them can outlive its stored
  // bytes; if the cut then fails, they are simply read again. PageCount is not changed here.
  cache_->DropFrom(pageNo);
  const int64_t end = int64_t(pageNo) * header_.PageSize;
  if (stream_->GetSize() <= end) return true;
  try {
    return stream_->SetSize(end);
  } catch (const EEngineError&) {
    return false;
  }
}

bool TPageFileManager::Flush() { return stream_->Flush(); }

// A cipher for a caller's key is owned through holder, so the returned pointer is good only while
// holder or a copy of it lives. For the container key holder is left as it was, because the
// manager itself owns that cipher; the answer is null when no container key was accepted.
const TEngineCipher* TPageFileManager::CipherFor(const std::string* key,
                                                 std::shared_ptr<const TEngineCipher>& holder) const {
  if (key != nullptr && !key->empty()) {
    holder = TEngineCipher::ForKey(*key);
    return holder.get();
  }
  return containerCipher_.get();
}

bool TPageFileManager::EncodeBuffer(uint8_t* buffer, size_t size, const std::string* key, uint8_t type) {
  if (type == etPlain) return true;
  // An unknown type is a caller's mistake here and raises, also out of WritePage, before anything
  // is written. In DecodeBuffer the type comes from the stored page, so there it is an ordinary
  // failure that CheckPage reports as -12.
  if (type != etEngineCipher) throw EEngineError("TPageFileManager.EncodeBuffer - Unknown encryption type");
  try {
    std::shared_ptr<const TEngineCipher> holder;
    const TEngineCipher* cipher = CipherFor(key, holder);
    if (cipher == nullptr) return false;
    cipher->Encrypt(buffer, size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TPageFileManager::DecodeBuffer(uint8_t* buffer, size_t size, const std::string* key, uint8_t type) {
  if (type == etPlain) return true;
  if (type != etEngineCipher) return false;
  try {
    std::shared_ptr<const TEngineCipher> holder;
    const TEngineCipher* cipher = CipherFor(key, holder);
    if (cipher == nullptr) return false;
    cipher->Decrypt(buffer, size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TPageFileManager::SetPageCacheBytes(size_t bytes) {
  const size_t pageBytes = size_t(header_.PageSize > 0 ? header_.PageSize : kESFSMinPageSize);
  // The division rounds down, so PageCacheBytes can answer less than was set: 10000 bytes with
  // 4096-byte pages keeps 2 pages and reports 8192. Fewer bytes than one page turn the cache off.
  cache_ = std::make_unique<TESFSPageCache>(bytes / pageBytes);
}

size_t TPageFileManager::PageCacheBytes() const {
  return cache_->Capacity() * size_t(header_.PageSize > 0 ? header_.PageSize : kESFSMinPageSize);
}

// The pointer leads into the cache entry, so copy from it before the next Remember, which may
// recycle that entry.
const uint8_t* TPageFileManager::CachedData(int32_t pageNo, const std::string* key, TPageHeader* header) {
  TESFSPageCache::TEntry* e = cache_->Find(pageNo);
  if (e == nullptr) return nullptr;
  if (e->Header.EncryptionType != etPlain) {
    std::shared_ptr<const TEngineCipher> holder;
    // Comparing addresses is enough because the entry's Holder keeps its cipher alive, so no other
    // cipher can come to have the same address. A different cipher object counts as a miss and the
    // page is read from the stream again; plain pages are served whatever the key.
    if (e->Cipher == nullptr || CipherFor(key, holder) != e->Cipher) return nullptr;
  }
  if (header != nullptr) *header = e->Header;
  return e->Data.data();
}

void TPageFileManager::Remember(int32_t pageNo, const TPageHeader& header, const uint8_t* data,
                                const std::string* key) {
  std::shared_ptr<const TEngineCipher> holder;
  const TEngineCipher* cipher = nullptr;
  // The cipher is settled before Put is called, so a page that cannot be kept neither recycles
  // another entry nor leaves one half filled.
  if (header.EncryptionType == etEngineCipher) {
    cipher = CipherFor(key, holder);
    if (cipher == nullptr) return;
  } else if (header.EncryptionType != etPlain) {
    return;
  }
  TESFSPageCache::TEntry* e = cache_->Put(pageNo, size_t(PageDataSize()));
  if (e == nullptr) return;
  e->Header = header;
  e->Cipher = cipher;
  e->Holder = std::move(holder);
  // Copies a full page of data whatever the caller read or wrote, so data must hold PageDataSize()
  // bytes; ReadPage and WritePage therefore come here only for full pages.
  std::memcpy(e->Data.data(), data, size_t(PageDataSize()));
}

bool TPageFileManager::CheckPage(uint8_t* raw, int64_t got, int32_t size, bool skipDecrypt, const std::string* key,
                                 TPageHeader& header) {
  // The count got may be zero or negative, as for the later pages of a run that was cut short;
  // both end here as -7.
  if (got < int64_t(TPageHeader::kEncodedLength)) {
    lastError_ = -7;
    return false;
  }
  header = TPageHeader::DecodeFrom(raw);
  if (size == 0) return true;
  if (got < int64_t(TPageHeader::kEncodedLength) + size) {
    lastError_ = -9;
    return false;
  }
  uint8_t* data = raw + TPageHeader::kEncodedLength;
  // The checksum is taken over the stored bytes, so it must be tested before DecodeBuffer changes
  // them in place. It covers just size bytes: a page written with 100 data bytes has to be read
  // back with 100 for the sums to agree.
  if (PageChecksum(header.ChecksumType, data, static_cast<size_t>(size)) != header.Checksum) {
    lastError_ = -11;
    return false;
  }
  if (!skipDecrypt && !DecodeBuffer(data, static_cast<size_t>(size), key, header.EncryptionType)) {
    lastError_ = -12;
    return false;
  }
  return true;
}

// The offset must lie inside the first page's data and is set to 0 once that page is served. After
// a failure, the bytes already placed in out stay there and their count is returned.
int64_t TPageFileManager::ReadPagesData(const int32_t* pages, int32_t n, const std::string* key, int64_t offset,
                                        int64_t count, uint8_t* out) {
  // Pages read in one transfer at most: 64 pages (256 KiB at the usual page size).
  constexpr int32_t kMaxRun = 64;
  const int64_t pds = PageDataSize();
  const int64_t ps = header_.PageSize;
  int64_t done = 0;
  int32_t i = 0;
  while (i < n && done < count) {
    if (pages[i] < 1) {  // page 0 is the container header, never a page of data
      lastError_ = -7;
      return done;
    }
    if (const uint8_t* cached = CachedData(pages[i], key, nullptr)) {
      const int64_t take = std::min<int64_t>(count - done, pds - offset);
      std::memcpy(out + done, cached + offset, size_t(take));
      done += take, offset = 0, ++i;
      continue;
    }
    // The uncached pages from here that follow each other in the stream, as far as count needs.
    int32_t run = 1;
    // Here needed is what the run so far will deliver. With 4064 data bytes per page, offset 4000,
    // count 5000 and uncached pages 10, 11 and 12, it goes 64, 4128, 8192, so the run stops at
    // three pages, giving 64 + 4064 + 872 bytes.
    for (int64_t needed = pds - offset; i + run < n && run < kMaxRun && done + needed < count &&
                                        pages[i + run] == pages[i] + run &&
                                        CachedData(pages[i + run], key, nullptr) == nullptr;
         ++run)
      needed += pds;
    std::vector<uint8_t>& raw = scratch_;
    raw.resize(size_t(run) * size_t(ps));
    const int64_t got = Transfer(int64_t(pages[i]) * ps, raw.data(), int64_t(raw.size()), false);
    for (int32_t k = 0; k < run && done < count; ++k) {
      uint8_t* at = raw.data() + size_t(k) * size_t(ps);
      TPageHeader header;
      // Each page is judged by the bytes that arrived from its own start on, so a short transfer
      // still delivers the whole pages before the break.
      if (!CheckPage(at, got - int64_t(k) * ps, int32_t(pds), false, key, header)) return done;
      const uint8_t* data = at + TPageHeader::kEncodedLength;
      // The decrypted data lies in scratch_, not in the cache, so recycling an entry here cannot
      // disturb the copy that follows.
      Remember(pages[i + k], header, data, key);
      const int64_t take = std::min<int64_t>(count - done, pds - offset);
      std::memcpy(out + done, data + offset, size_t(take));
      done += take;
      offset = 0;
    }
    i += run;
  }
  return done;
}

// A page moves as one transfer of header and data together, so a write that fails moves
// nothing and never leaves a header whose checksum belongs to other data.
bool TPageFileManager::ReadPage(TPageRecord& record, int32_t pageNo, bool skipDecrypt, const std::string* key,
                                int32_t size) {
  if (size < 0 || size > PageDataSize()) size = PageDataSize();
  if (size != 0 && record.Data == nullptr) throw EEngineError("TPageFileManager.ReadPage - pData is nil.");
  if (!skipDecrypt && pageNo >= 1) {
    if (const uint8_t* cached = CachedData(pageNo, key, &record.Header)) {
      if (size > 0) std::memcpy(record.Data, cached, size_t(size));
      return true;
    }
  }
  std::vector<uint8_t>& raw = scratch_;
  raw.resize(TPageHeader::kEncodedLength + size_t(size));
  // A page number below 1 counts as nothing read, so CheckPage refuses it with -7 and page 0 is
  // never taken for a data page.
  const int64_t got = pageNo < 1 ? 0 : Transfer(int64_t(pageNo) * header_.PageSize, raw.data(), int64_t(raw.size()), false);
  if (!CheckPage(raw.data(), got, size, skipDecrypt, key, record.Header)) return false;
  if (size == 0) return true;
  // The caller's buffer is filled only after every check has passed; on failure its data is
  // untouched, though record.Header may already hold what was read.
  std::memcpy(record.Data, raw.data() + TPageHeader::kEncodedLength, size_t(size));
  if (!skipDecrypt && size == PageDataSize()) Remember(pageNo, record.Header, record.Data, key);
  return true;
}

bool TPageFileManager::ReadPageData(int32_t pageNo, const std::string* key, int32_t offset, int32_t count,
                                    uint8_t* out) {
  if (offset < 0 || count < 0 || int64_t(offset) + count > PageDataSize())
    throw EEngineError("TPageFileManager.ReadPageData - range outside the page.");
  return ReadPagesData(&pageNo, 1, key, offset, count, out) == count;
}

bool TPageFileManager::WritePage(TPageRecord& record, int32_t pageNo, const std::string* key, int32_t size) {
  if (size < 0 || size > PageDataSize()) size = PageDataSize();
  // When only the header is written, its Checksum goes out as the caller passed it, so it must
  // still match the data that stays in the stream.
  if (record.Data == nullptr) size = 0;
  // The cached copy goes first: whatever happens below, a later read sees what the stream holds.
  cache_->Drop(pageNo);
  const bool full = size == PageDataSize() && pageNo >= 1 && !readOnly_;
  const bool keep = full && cache_->Capacity() > 0;
  // EncodeBuffer works in place, so the plain data has to be copied now for the cache. The
  // caller's buffer is left holding the encrypted bytes after the call.
  if (keep) writePlain_.assign(record.Data, record.Data + size);
  if (size > 0) {
    if (!EncodeBuffer(record.Data, static_cast<size_t>(size), key, record.Header.EncryptionType)) {
      lastError_ = -13;
      return false;
    }
    record.Header.Checksum = PageChecksum(record.Header.ChecksumType, record.Data, static_cast<size_t>(size));
  }
  std::vector<uint8_t>& raw = scratch_;
  raw.resize(TPageHeader::kEncodedLength + size_t(size));
  record.Header.EncodeTo(raw.data());
  if (size > 0) std::memcpy(raw.data() + TPageHeader::kEncodedLength, record.Data, size_t(size));
  // A refused page number or a read-only container counts as 0 bytes written and so ends as -8,
  // the same as a failed transfer.
  const int64_t put =
      (pageNo < 1 || readOnly_) ? 0 : Transfer(int64_t(pageNo) * header_.PageSize, raw.data(), int64_t(raw.size()), true);
  if (put < int64_t(TPageHeader::kEncodedLength)) {
    lastError_ = -8;
    return false;
  }
  if (put < int64_t(raw.size())) {
    lastError_ = -10;
    return false;
  }
  // Only a write that went through completely is cached; every earlier return leaves the page out,
  // so the next read goes to the stream.
  if (keep) Remember(pageNo, record.Header, writePlain_.data(), key);
  return true;
}

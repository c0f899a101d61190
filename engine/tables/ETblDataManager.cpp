// The table manager: files, header, records, record cache, write-behind log, BLOB storage and
// the table password. Indexes are in ETblBuildIndex.cpp.
#include "engine/tables/ETblDataManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/PlatformClock.h"
#include "engine/platform/PlatformFile.h"
#include "engine/platform/PlatformRandom.h"
#include "engine/storage/ESFSFileCtrl.h"
#include "engine/storage/ETblCipher.h"
#include "engine/tables/ETblCompress.h"

#include <zlib.h>

using namespace tblformat;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Compares byte by byte through std::tolower, so it follows the C locale and not the engine's
// collation. The unsigned char casts are needed because tolower is undefined for negative values.
bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// Strips control characters as well as spaces, since every byte up to 0x20 counts as blank. The
// unsigned cast keeps accented letters from looking negative and being stripped too.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

const char kInvalidNameHint[] =
    "Make sure that the name doen't contain a period (.),"
    "bracket ([]) leading or trailing space, or non-printable "
    "character such as a carriage return";

// Name rules shared by field and index names of a new table.
void CheckNewName(const std::string& name, bool isIndex) {
  const char* what = isIndex ? "index" : "field";
  const char* What = isIndex ? "Index" : "Field";
  if (name.size() > 253)
    throw EEngineError(std::string(What) + " name must have <= 253 chars. Please shorten " + what + " name " +
                       Quoted(name));
  // A blank field name passes this function; CreateTable refuses it itself with its own message.
  if (isIndex && name.empty())
    throw EEngineError("Index name cannot be not blank. Please set non-blank index name.");
  // Comparing with the trimmed name catches leading and trailing blanks and control characters,
  // but not ones in the middle of the name.
  if (name.find_first_of(".[]") != std::string::npos || Trim(name) != name)
    throw EEngineError(std::string("Invalid ") + what + " name " + Quoted(name) + ". " + kInvalidNameHint);
}

// A table name makes the names of its files: one that a store would cut or resolve ("..\x",
// "a//b", more than 255 characters) is refused, so that no table lands under another name.
void CheckTableName(const std::string& name, const char* operation) {
  // ".dat" stands in for the four extensions: they are equally long, so a name that passes with
  // one passes with the others.
  if (name.size() > 255 || !ESFSValidNewPath(name + ".dat"))
    throw EEngineError(std::string("Error in TEasyDataManager.") + operation + " - invalid table name " + Quoted(name) + ".");
}

// What TBlobHeaderRec::Decode reads and checks, without copying the check string: run on every
// BLOB header when a table opens.
bool DecodeBlobHeaderNumbers(const uint8_t* h, TBlobHeaderRec& rec) {
  // StoredSize is not tested here because a value of zero or less is legal: the loaders read it as
  // "no BLOB stored". Byte 16 is the length of the check string and has to fit the field behind
  // it.
  rec.PartCount = GetI32(h);
  rec.PartsOffset = GetI32(h + 4);
  rec.StoredSize = GetI32(h + 8);
  rec.OriginalSize = GetI32(h + 12);
  return h[16] <= TBlobHeaderRec::kCheckWidth - 1 && rec.PartCount >= 0 && rec.PartsOffset >= 0 &&
         rec.OriginalSize >= 0;
}

// A BLOB index log entry, appended to the ".bif" file after the image's stream by a flush:
//   magic, payload length L, L payload bytes, CRC-32 of everything before it, end mark.
// Payload: the record count; how many leading parts of the free list stay, then the count and
// parts appended to it; the count of changed records, then per record its position and its
// BLOB headers, each the 32-byte header (parts offset 0) followed by its parts. Signed 32-bit
// little-endian numbers throughout.
constexpr uint32_t kBlobLogMagic = 0x4C584942;
// BlobLogOnFile looks for this mark in the last four bytes of the file, so it must stay the final
// item of an entry.
constexpr uint32_t kBlobLogEnd = 0x444E4542;
// Four numbers of 4 bytes around the payload: an entry with 100 payload bytes takes 116. The
// payload starts at offset 8, the CRC is at 8 + L and the end mark at 12 + L.
constexpr int64_t kBlobLogFrame = 16;  // magic, length, CRC-32, end mark

// Shared by the tables of the process and read without a common lock, hence atomic. Zero leaves
// the limit to SaveBlobChanges, which derives it from the image's size.
std::atomic<int64_t> blobLogFoldSize{0};

uint32_t Crc32(const uint8_t* data, size_t size) {
  return uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(data), size));
}

std::string VersionText(double v, const char* format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

// Opens no files; CreateTable and OpenTable do that. The store is held by a plain pointer and is
// used again when an open table closes, so it has to outlive the table.
TEasyDataManager::TEasyDataManager(TAbstractPlainFileSystem* store, std::string tableName)
    : store_(store), tableName_(std::move(tableName)) {
  // A store that could not be opened (a refused password, a damaged container) arrives as none.
  if (store_ == nullptr) throw EEngineError("TEasyDataManager.Create - table \"" + tableName_ + "\" has no store.");
}

TEasyDataManager::~TEasyDataManager() {
  // CloseTable raises when the last changes cannot be written, and an exception leaving a
  // destructor would end the program. A caller who needs to know about that failure must call
  // CloseTable first.
  try {
    CloseTable();
  } catch (...) {
    // Nothing can be reported from here; the table is freed either way.
  }
  // FreeTable leaves the password in place, so it is wiped here, after closing has finished with
  // it.
  SecureWipe(password_);
}

// ---------------------------------------------------------------------------------------------
// Files

void TEasyDataManager::CheckFileLimit(int64_t size, const char* op) const {
  // Positions and sizes go to the store as 32-bit signed numbers. Checking in 64 bits first keeps
  // the casts in ReadAt, WriteAt and the SetSize calls exact.
  if (size > kMaxFileSize)
    throw EEngineError(std::string("Error in TEasyDataManager.") + op + " - table " + Quoted(tableName_) +
                       " would grow beyond 2147483647 bytes.");
}

// All or nothing: a short read raises just like a failed seek, so callers may use the whole buffer
// without looking at a count.
void TEasyDataManager::ReadAt(TAbstractFile* f, int64_t pos, void* buffer, int64_t count, const char* op) {
  if (pos < 0 || count < 0 || pos + count > kMaxFileSize)
    throw EEngineError(std::string("Error in TEasyDataManager.") + op + " - read outside the file " +
                       Quoted(f->FileName()) + ".");
  if (count == 0) return;
  if (f->Seek(int32_t(pos), soBeginning) != int32_t(pos) || f->Read(buffer, int32_t(count)) != int32_t(count))
    throw EEngineError(std::string("Error in TEasyDataManager.") + op + " - cannot read file " +
                       Quoted(f->FileName()) + ".");
  // The counter covers the record file alone; BLOB and index reads are left out.
  if (f == dat_.get()) ++stats_.FileReads;
}

void TEasyDataManager::WriteAt(TAbstractFile* f, int64_t pos, const void* buffer, int64_t count, const char* op) {
  CheckFileLimit(pos + count, op);
  if (count == 0) return;
  // Stays 0 when the seek fails, so a bad seek and a short write end in the same error branch.
  int32_t written = 0;
  if (f->Seek(int32_t(pos), soBeginning) == int32_t(pos)) written = f->Write(buffer, int32_t(count));
  if (written != int32_t(count)) {
    if (f == bdf_.get())
      throw EEngineError("TaaBufferLogArray.FlushBuffers - error writing data to blob file, xx = " +
                         std::to_string(written) + ", bc = " + std::to_string(count));
    // WriteLog passes "FlushBuffers" as op, which selects this message. Header writes to the same
    // file pass another op and get the general text below.
    if (f == dat_.get() && std::strcmp(op, "FlushBuffers") == 0)
      throw EEngineError("TaaBufferLogArray.FlushBuffers - error writing data to table file, xx = " +
                         std::to_string(written) + ", bc = " + std::to_string(count));
    throw EEngineError(std::string("Error in TEasyDataManager.") + op + " - cannot write file " +
                       Quoted(f->FileName()) + ".");
  }
}

// OpenTable calls this twice. The first call opens just ".dat", because headerSize_ is still 0;
// ReadTableHeader then finds out whether there are BLOB fields, and the second call opens the
// remaining files.
void TEasyDataManager::OpenFiles(bool create) {
  auto open = [&](const char* ext, bool createIt) {
    std::string name = FileName(ext);
    std::unique_ptr<TAbstractFile> f;
    try {
      f = store_->OpenFile(name, createIt, readOnly_, false);
    } catch (const std::exception&) {
      // An exception from the store is treated like a missing file, so the caller sees the message
      // of fail with the file name and mode, not the store's own error.
      f.reset();
    }
    if (!f) return f;
    // One file that comes back read-only makes the whole table read-only, and the files opened
    // after it are then requested that way as well.
    if (f->ReadOnly()) readOnly_ = true;
    return f;
  };
  auto fail = [&](const char* ext) {
    throw EEngineError("TEasyDataManager.OpenFiles - can not open file " + Quoted(FileName(ext)) +
                       ", bCreated = " + (create ? "1" : "0") + ", ReadOnly = " + (readOnly_ ? "1" : "0"));
  };
  if (!dat_) {
    dat_ = open(".dat", create);
    if (!dat_) fail(".dat");
  }
  if (!create && headerSize_ == 0) return;  // the caller reads the header, then comes back
  idx_ = open(".idx", create);
  // A writable table without an index file gets a new one. The BLOB files have no such fallback,
  // since their contents cannot be derived from the records.
  if (!idx_ && !readOnly_) idx_ = open(".idx", true);
  if (!idx_) fail(".idx");
  if (blobFieldCount_ > 0 || create) {
    bif_ = open(".bif", create);
    if (!bif_) fail(".bif");
    bdf_ = open(".bdf", create);
    if (!bdf_) fail(".bdf");
  }
}

void TEasyDataManager::CloseFiles() {
  bdf_.reset();
  bif_.reset();
  idx_.reset();
  dat_.reset();
}

// Drops the state in memory without writing anything, so queued changes are lost. It is the last
// step of CloseTable and the cleanup of failed creates and opens; it may run on a table that never
// became active.
void TEasyDataManager::FreeTable() {
  try {
    CloseFiles();
  } catch (...) {
  }
  active_ = false;
  dirty_ = false;
  blobIndexDirty_ = false;
  blobIndexPending_ = false;
  connections_ = 0;
  fields_.clear();
  blobGroups_.clear();
  blobValues_.clear();
  freeBlobSlots_.clear();
  // Swapping with an empty vector gives the memory back, which clear would not do.
  std::vector<uint8_t>().swap(blobImage_);
  freeParts_.clear();
  releasedParts_.clear();
  changedBlobRecs_.clear();
  freeKept_ = 0;
  blobStreamEnd_ = 0;
  blobLogBytes_ = 0;
  foldBlobLog_ = false;
  writtenHeaders_.clear();
  log_.clear();
  pendingRecord_.clear();
  logBytes_ = 0;
  cache_.Clear();
  indexes_.clear();
  // Zero is what tells OpenFiles that the header has not been read yet.
  headerSize_ = 0;
  totalBlocks_ = 0;
  savedIndexChangeCount_ = -1;
  burstCount_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Structure

void TEasyDataManager::ComputeLayout(const char* operation) {
  // Lays the fields end to end: sizes 4, 21 and 8 get offsets 0, 4 and 25, and dataSize_ becomes
  // 33. The identifier follows at 33, the null map at 37 and the check string after it. BLOB
  // fields are also numbered among themselves, others get -1.
  const std::string tooLarge = std::string("Error in TEasyDataManager.") + operation + " - table " + Quoted(tableName_) +
                               " has a record larger than " + std::to_string(tblformat::kMaxRecordSize) + " bytes.";
  int64_t offset = 0;
  blobFieldCount_ = 0;
  for (auto& f : fields_) {
    f.Offset = int32_t(offset);
    f.BlobIndex = IsBlobType(f.Type) ? blobFieldCount_++ : -1;
    offset += f.Size;
    // Tested inside the loop, so the running offset stays small enough for the 32-bit Offset of
    // the next field.
    if (offset > tblformat::kMaxRecordSize) throw EEngineError(tooLarge);
  }
  nullMapSize_ = header_.Version < 1.24 ? 8 : tblformat::NullMapSize(int32_t(fields_.size()));
  int64_t record = offset + tblformat::TrailerSize(nullMapSize_);
  bool old = OldLayout();
  int64_t headerSize = TTableHeader::EncodedLength(old) + int64_t(fields_.size()) * TFieldHeaderRec::EncodedLength(old);
  if (record > tblformat::kMaxRecordSize) throw EEngineError(tooLarge);
  if (headerSize > kMaxFileSize)
    throw EEngineError("Error in TEasyDataManager." + std::string(operation) + " - table " + Quoted(tableName_) +
                       " has a header larger than 2147483647 bytes.");
  // The three sizes are stored after the checks, so a refused layout leaves the former ones in
  // place.
  dataSize_ = int32_t(offset);
  recordSize_ = int32_t(record);
  headerSize_ = int32_t(headerSize);
}

// Works out the version first, because it decides how long the header and the field headers are,
// then decodes both and lets ComputeLayout turn the fields into offsets. Counts are compared with
// the file's size before they are used.
void TEasyDataManager::ReadTableHeader() {
  const std::string damaged = "Error in TEasyDataManager.OpenTable - table file " + Quoted(FileName(".dat")) +
                              " is damaged";
  int64_t size = dat_->GetSize();
  if (size < TTableHeader::kOldEncodedLength) throw EEngineError(damaged + " (shorter than a table header).");
  // Zeroed because a file in the old layout can be shorter than this buffer; what the read does
  // not fill then decodes as zeros.
  uint8_t head[TTableHeader::kEncodedLength] = {};
  ReadAt(dat_.get(), 0, head, std::min<int64_t>(size, TTableHeader::kEncodedLength), "OpenTable");
  double version = GetF64(head + 40);
  // The version is first looked for at offset 40. A value outside the range, NaN included thanks
  // to the negated test, leads to a second look at offset 268, where just 4.5 is accepted. If that
  // fails too, the 2.1 set here makes the table refused below as older than 2.20.
  if (!(version > 1.11 && version < 4.501)) {
    version = 2.1;
    if (size > 272) {
      double v = GetF64(head + 268);
      if (v > 4.499 && v < 4.501) version = v;
    }
  }
  if (version < 1) throw EEngineError("Error opening table - invalid version = " + VersionText(version, "%g"));
  if (version > 4.5)
    throw EEngineError("Error in TEasyDataManager.OpenTable - Invalid db engine version in file " + FileName(".dat") +
                       " (version = " + VersionText(version, "%.2f") + ", internalCurrentVersion = 4.50) !");
  if (version < 2.2)
    throw EEngineError("Unsupported table format. Table " + Quoted(tableName_) + " (version " +
                       VersionText(version, "%.2f") + ") is older than 2.20 and cannot be converted.");
  bool old = version < 4.49;
  if (size < TTableHeader::EncodedLength(old) || !header_.Decode(head, old))
    throw EEngineError(damaged + " (invalid table header).");
  // The version found above replaces the decoded one, since ComputeLayout takes the size of the
  // null map from it.
  header_.Version = version;
  int fhLen = TFieldHeaderRec::EncodedLength(old);
  // Done before the buffer is sized, so that a damaged count does not cause a huge allocation.
  // Dividing the remaining size avoids multiplying by an unchecked number.
  if ((size - TTableHeader::EncodedLength(old)) / fhLen < header_.FieldCount)
    throw EEngineError(damaged + " (field count beyond the file).");
  std::vector<uint8_t> buf(size_t(header_.FieldCount) * size_t(fhLen));
  ReadAt(dat_.get(), TTableHeader::EncodedLength(old), buf.data(), int64_t(buf.size()), "OpenTable");
  fields_.clear();
  for (int32_t i = 0; i < header_.FieldCount; ++i) {
    TFieldHeaderRec rec;
    if (!rec.Decode(buf.data() + size_t(i) * size_t(fhLen), old))
      throw EEngineError(damaged + " (invalid field header " + std::to_string(i) + ").");
    // Offset 0 and BLOB index -1 are placeholders until ComputeLayout fills them in.
    fields_.push_back(TFieldInfo{rec.FieldName, rec.FieldType, rec.FieldSize, rec.Required != 0, 0, -1});
  }
  ComputeLayout("OpenTable");
  // A longer file is accepted, since OpenTable cuts the surplus; a shorter one would leave counted
  // records unreadable.
  int64_t expected = int64_t(headerSize_) + int64_t(header_.RecordCount) * recordSize_;
  if (expected > size) throw EEngineError(damaged + " (it holds fewer records than its header counts).");
  // Refuses an unsupported mode at open instead of at the first BLOB access.
  CheckCompressionMode(header_.CompressionMode);
}

void TEasyDataManager::WriteHeaders() {
  bool old = OldLayout();
  std::vector<uint8_t> buf(static_cast<size_t>(headerSize_));
  header_.FieldCount = int32_t(fields_.size());
  header_.Encode(buf.data(), old);
  int fhLen = TFieldHeaderRec::EncodedLength(old);
  for (size_t i = 0; i < fields_.size(); ++i) {
    TFieldHeaderRec rec;
    rec.FieldName = fields_[i].Name;
    rec.FieldType = uint8_t(fields_[i].Type);
    rec.FieldSize = fields_[i].Size;
    rec.Required = fields_[i].Required ? 1 : 0;
    rec.Encode(buf.data() + TTableHeader::EncodedLength(old) + i * size_t(fhLen), old);
  }
  // A flush changes a few numbers of the header and, as a rule, no field header: only the bytes
  // from the first to the last that differ from the ones written before are written again, so
  // that the pages of unchanged field headers are neither rewritten nor journaled.
  size_t first = 0, end = buf.size();
  // After FreeTable the remembered copy is empty, the sizes differ and the whole header is
  // written. Otherwise, if bytes 60 to 63 and byte 100 changed, the 41 bytes from 60 to 100 go
  // out.
  if (writtenHeaders_.size() == buf.size()) {
    while (first < end && buf[first] == writtenHeaders_[first]) ++first;
    while (end > first && buf[end - 1] == writtenHeaders_[end - 1]) --end;
  }
  if (first < end) WriteAt(dat_.get(), int64_t(first), buf.data() + first, int64_t(end - first), "SaveTableHeaders");
  // Remembered after the write succeeded: if WriteAt raises, the old copy stays and the next
  // attempt finds the same differences again.
  writtenHeaders_ = std::move(buf);
}

void TEasyDataManager::SaveTableHeaders() {
  Guard g(lock_);
  if (!active_ || readOnly_) return;
  WriteHeaders();
}

// Returns -1 for the identifier, the number that IsFieldNull and SetFieldNull treat specially.
// Stored fields are searched first, so one of them wins over an identifier of the same name. An
// unknown name raises.
int32_t TEasyDataManager::InternalGetFieldNo(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameNameNoCase(fields_[i].Name, name)) return int32_t(i);
  if (SameNameNoCase(header_.IDFieldName, name)) return -1;
  throw EEngineError("Error in TEasyDataManager.InternalGetFieldNo - field " + Quoted(name) + " not found!");
}

void TEasyDataManager::ConfigureCache(const TTableOpenParams& params) {
  // A hint of -1 stands for 1000, a hint of 30 gives 11 and other negative hints give 1, so a page
  // holds at least one record.
  int32_t perPage = params.RecordCacheHint == -1 ? 1000 : std::max(params.RecordCacheHint, 0) / 3 + 1;
  int32_t pages = 25, records = 1;
  // Pages of about 4 KiB of records (never more than the hint asks), as many as cover the table
  // up to a bound: with single-record pages, walking a large table in an index's order read
  // nearly every record from the file on its own, and with pages of hundreds of records reading
  // a few records in an index's order loaded most of the table. The cache serves reads by
  // position (a grid, an index-order walk, look-ups); walks in stored order read runs of records
  // past it (TRecordRun), so it is bounded: the container's page cache below already holds the
  // table's recent pages, and a record cache the size of the table only held the same bytes
  // twice. A bound this small always fits in memory, so free memory is not asked for.
  if (params.CacheEnabled) {
    records = std::clamp<int32_t>(int32_t(kRecordCachePageBytes / std::max<int32_t>(recordSize_, 1)), 1, perPage);
    // A quarter more than the table holds now, for the records it gains while open.
    const int64_t covered = int64_t(header_.RecordCount) + int64_t(header_.RecordCount) / 4;
    const int64_t bound = std::max<int64_t>(50, kRecordCacheBytes / (int64_t(records) * std::max<int32_t>(recordSize_, 1)));
    // For 1000 records at 20 per page, covered is 1250 and (1250 + 19) / 20 gives 63 pages. Both
    // limits have a floor of 50, so small tables still get that many.
    pages = int32_t(std::min(bound, std::max<int64_t>(50, (covered + records - 1) / records)));
  }
  // A miss comes back to LoadRecordsFromFile, so the cache holds decrypted records that already
  // include queued writes.
  cache_.Configure(pages, records, recordSize_,
                   [this](int32_t first, int32_t count, uint8_t* out) { LoadRecordsFromFile(first, count, out); });
}

// ---------------------------------------------------------------------------------------------
// Create, open, close

void TEasyDataManager::CreateTable(const std::vector<TTableFieldDef>& fieldDefs,
                                   const std::vector<TTableIndexDef>& indexDefs, const TTableCreateParams& params) {
  Guard g(lock_);
  if (active_) throw EEngineError("Error in TEasyDataManager.CreateTable - table is open.");
  // Names and the compression mode are checked before a file is touched. Field types and sizes
  // follow while still in memory, so a refused definition leaves nothing in the store.
  CheckTableName(tableName_, "CreateTable");
  for (const auto& f : fieldDefs) CheckNewName(f.Name, false);
  for (const auto& i : indexDefs) CheckNewName(i.Name, true);
  CheckCompressionMode(params.CompressionMode);

  header_ = TTableHeader{};
  header_.Encrypted = params.Encrypted ? 1 : 0;
  header_.CompressionMode = uint8_t(params.CompressionMode);
  blockSize_ = params.BlockSize > 0 ? params.BlockSize : 512;
  fields_.clear();
  bool haveId = false;
  for (const auto& def : fieldDefs) {
    int type = def.DataType;
    // The first AutoInc field becomes the identifier in the header and takes no place among the
    // stored fields. Later ones are stored as plain integers: of ID AutoInc, N AutoInc and S
    // String, the table stores N and S.
    if (type == ftAutoInc) {
      if (!haveId) {
        if (def.Name.empty()) throw EEngineError("TEasyDataManager.CreateTable - field name is empty.");
        haveId = true;
        header_.IDFieldName = def.Name;
        header_.IDFieldMode = kIDFieldModeAutoInc;
        continue;
      }
      type = ftInteger;
    }
    if (!IsStoredType(type)) throw EEngineError("Error in TEasyDataManager.CreateTable - Unsupported DB type!");
    int32_t size = StoredFieldSize(type, def.Size);
    if (size < 0) {
      if (type == ftString) throw EEngineError("Error in TEasyDataManager.CreateTable - illegal string size !");
      if (type == ftWideString)
        throw EEngineError("Error in TEasyDataManager.CreateTable - illegal wide string size !");
      throw EEngineError("Error in TEasyDataManager.CreateTable - illegal ftBytes size !");
    }
    if (def.Name.empty()) throw EEngineError("TEasyDataManager.CreateTable - field name is empty.");
    fields_.push_back(TFieldInfo{def.Name, type, size, def.Required, 0, -1});
  }
  if (!haveId) {
    // A table without an AutoInc field still needs a name for its identifier. Random names are
    // drawn until one differs from the field names, because InternalGetFieldNo would otherwise
    // find the field.
    for (;;) {
      std::string name = "id" + std::to_string(platform::RandomBelow(0x7FFFFFFF));
      bool clash = false;
      for (const auto& f : fields_) clash = clash || SameNameNoCase(f.Name, name);
      if (!clash) {
        header_.IDFieldName = name;
        break;
      }
    }
  }
  header_.FieldCount = int32_t(fields_.size());
  ComputeLayout("CreateTable");

  readOnly_ = false;
  password_ = params.Password;
  try {
    // Commit is the last step inside the group, so an exception on the way leaves the group
    // uncommitted.
    TWriteGroup group(store_);
    OpenFiles(true);
    WriteHeaders();
    dat_->SetSize(headerSize_);
    recordsOnDisk_ = 0;
    active_ = true;
    TTableOpenParams cacheParams;
    cacheParams.CacheEnabled = false;
    ConfigureCache(cacheParams);
    if (blobFieldCount_ > 0) {
      totalBlocks_ = 0;
      SaveBlobIndex();
    } else {
      // OpenFiles creates all four files whatever the fields are. A table without BLOB fields
      // drops these two again, closing the handles before the files are deleted.
      bif_.reset();
      bdf_.reset();
      store_->DeleteFile(FileName(".bif"));
      store_->DeleteFile(FileName(".bdf"));
    }
    CreateAutomaticIndexes(params.AutoIndexes);
    for (const auto& def : indexDefs)
      InternalAddIndex(def.Name, def.Fields, def.CaseInsFields, def.DescFields, def.Options, true);
    // Written after the automatic and the given indexes have been added, so that one save covers
    // them all.
    SaveIndexes();
    dat_->Flush();
    if (bif_) bif_->Flush();
    if (bdf_) bdf_->Flush();
    group.Commit();
  } catch (...) {
    FreeTable();
    throw;
  }
  // A created table is left closed; OpenTable or ConnectDataset must follow before it can be used.
  FreeTable();
}

int TEasyDataManager::OpenTable(const TTableOpenParams& params) {
  Guard g(lock_);
  if (active_) throw EEngineError("Error in TEasyDataManager.OpenTable - table is already open.");
  readOnly_ = params.ReadOnly;
  password_ = params.Password;
  headerSize_ = 0;
  try {
    OpenFiles(false);
    ReadTableHeader();
    int64_t exact = int64_t(headerSize_) + int64_t(header_.RecordCount) * recordSize_;
    // Bytes past the counted records belong to no record in the header, for instance when a flush
    // ended before its header was written. Read-only tables keep them and rely on the count.
    if (!readOnly_ && dat_->GetSize() > exact) dat_->SetSize(int32_t(exact));
    OpenFiles(false);
    recordsOnDisk_ = header_.RecordCount;
    pendingRecord_.clear();  // grows with the first queued write: nothing is pending yet
    ConfigureCache(params);
    if (blobFieldCount_ > 0) PeekBlobIndex();
    active_ = true;
    // A wrong password is an answer and not an exception: the table is closed again and
    // kInvalidPassword returned, so a caller can ask anew. Ignoring the result would leave the
    // caller with a closed table.
    if (header_.Encrypted && !CheckTablePassword()) {
      FreeTable();
      return kInvalidPassword;
    }
    LoadIndexes();
    // When PeekBlobIndex leaves the index pending, its count already matched. Otherwise the groups
    // are evened out with the records and saved at once. On a read-only table the correction stays
    // in memory, since FlushBuffers returns without writing.
    if (blobFieldCount_ > 0 && !blobIndexPending_ && int64_t(blobGroups_.size()) != header_.RecordCount) {
      AlignBlobGroups();
      ++header_.ChangeCount;
      dirty_ = true;
      FlushBuffers();
    }
  } catch (...) {
    FreeTable();
    throw;
  }
  return 0;
}

// Writes what is outstanding, frees the table and then reports. A failed write does not keep the
// table open: the error text is held back until FreeTable has run, and the changes that could not
// be written are gone.
void TEasyDataManager::CloseTable() {
  Guard g(lock_);
  if (!active_) {
    FreeTable();
    return;
  }
  std::string error;
  if (!readOnly_) {
    // A BLOB index still on file was checked against the record count at open and never changed.
    if (blobFieldCount_ > 0 && !blobIndexPending_ && int64_t(blobGroups_.size()) != header_.RecordCount) {
      error = "TEasyDataManager.CloseTable - tableHeader.RecordCount <> blobFileHeader.RecordCount";
    } else {
      try {
        TWriteGroup group(store_);
        // Makes the flush write a full BLOB image instead of another log entry. FoldBlobIndex
        // afterwards deals with a log left by earlier flushes when this one had no BLOB change to
        // write.
        foldBlobLog_ = true;
        FlushBuffers();
        foldBlobLog_ = false;
        FoldBlobIndex();
        // The change counter tells whether records changed since the orders were last saved; if
        // not, the index file is left as it is.
        if (savedIndexChangeCount_ != header_.ChangeCount) SaveIndexes();
        int64_t exact = int64_t(headerSize_) + int64_t(header_.RecordCount) * recordSize_;
        if (dat_->GetSize() != exact) dat_->SetSize(int32_t(exact));
        group.Commit();
      } catch (const std::exception&) {
        error = "TEasyDataManager.CloseTable - Cannot flush changes. Probably the table is opened by other application.";
      }
    }
  }
  FreeTable();
  if (!error.empty()) throw EEngineError(error);
}

// The first dataset opens the table and later ones share it by count. For the first, a wrong
// password comes back as a return code without a connection being counted; for later ones it
// raises.
int TEasyDataManager::ConnectDataset(const TTableOpenParams& params) {
  Guard g(lock_);
  if (!active_) {
    int rc = OpenTable(params);
    if (rc != 0) return rc;
    connections_ = 1;
    inMemory_ = params.InMemory;
    return 0;
  }
  if (params.InMemory != inMemory_)
    throw EEngineError("TEasyDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes.");
  if (header_.Encrypted && params.Password != password_)
    throw EEngineError("TEasyDataManager.ConnectDataset - Inavlid password for table " + Quoted(tableName_));
  ++connections_;
  return 0;
}

void TEasyDataManager::DisconnectDataset() {
  Guard g(lock_);
  // A surplus disconnect does nothing, and the last one closes the table, which can raise if the
  // changes cannot be written.
  if (connections_ > 0 && --connections_ == 0) CloseTable();
}

void TEasyDataManager::SaveInMemoryTable(TAbstractPlainFileSystem* target) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.SaveInMemoryTable - table is not opened.");
  // The copy below takes bytes straight from the files, so queued records, the BLOB index and the
  // index orders have to reach them first.
  FlushBuffers();
  FoldBlobIndex();
  SaveIndexes();
  std::vector<std::pair<const char*, TAbstractFile*>> files = {{".dat", dat_.get()}, {".idx", idx_.get()}};
  if (blobFieldCount_ > 0) {
    files.push_back({".bif", bif_.get()});
    files.push_back({".bdf", bdf_.get()});
  }
  for (auto [ext, from] : files) {
    int64_t size = from->GetSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    ReadAt(from, 0, bytes.data(), size, "SaveInMemoryTable");
    std::unique_ptr<TAbstractFile> to = target->OpenFile(FileName(ext), true, false, false);
    if (!to)
      throw EEngineError("Error in TEasyDataManager.SaveInMemoryTable - cannot create file " +
                         Quoted(FileName(ext)) + ".");
    WriteAt(to.get(), 0, bytes.data(), size, "SaveInMemoryTable");
    // Cuts a longer file that was already there under this name.
    to->SetSize(int32_t(size));
    to->Flush();
  }
}

void TEasyDataManager::DeleteTable() {
  Guard g(lock_);
  if (active_) throw EEngineError("Error in TEasyDataManager.DeleteTable - table is opened.");
  TWriteGroup group(store_);
  // The ".dat" file goes last, so a failure before it still leaves the file a table is opened by.
  // Files that do not exist, such as the BLOB pair of a table without BLOBs, are passed over.
  for (const char* ext : {".bdf", ".bif", ".idx", ".dat"}) {
    std::string name = FileName(ext);
    if (store_->FileExists(name) && !store_->DeleteFile(name))
      throw EEngineError("Error in TEasyDataManager.DeleteTable - " + name + " file cannot be deleted.");
  }
  group.Commit();
}

void TEasyDataManager::RenameTable(const std::string& newName) {
  Guard g(lock_);
  if (active_) throw EEngineError("Error in TEasyDataManager.RenameTable - table is opened.");
  CheckTableName(newName, "RenameTable");
  for (const char* ext : {".bdf", ".bif", ".idx", ".dat"}) {
    std::string from = FileName(ext), to = newName + ext;
    if (!store_->FileExists(from)) continue;
    // Renaming "cust" to "CUST" may find the target because it is the source itself in a store
    // that ignores case. The name comparison keeps it from being deleted then.
    if (store_->FileExists(to) && !SameNameNoCase(from, to) && !store_->DeleteFile(to))
      throw EEngineError("Error in TEasyDataManager.RenameTable - " + to + " file cannot be overwritten");
    if (!store_->RenameFile(from, to))
      throw EEngineError("Error in TEasyDataManager.RenameTable - " + from + " file cannot be renamed.");
  }
  // Changed after the files have moved, because FileName builds the source names from it during
  // the loop.
  tableName_ = newName;
}

void TEasyDataManager::EmptyTable() {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.EmptyTable - table is not opened.");
  if (readOnly_) throw EEngineError("Error in TEasyDataManager.EmptyTable - table is read only.");
  // LastID is kept, so new records go on counting after the deleted ones and do not reuse their
  // identifiers.
  header_.RecordCount = 0;
  ++header_.ChangeCount;
  log_.clear();
  logBytes_ = 0;
  pendingRecord_.clear();
  cache_.Clear();
  blobGroups_.clear();
  blobValues_.clear();
  freeBlobSlots_.clear();
  std::vector<uint8_t>().swap(blobImage_);
  freeParts_.clear();
  releasedParts_.clear();
  changedBlobRecs_.clear();
  freeKept_ = 0;
  totalBlocks_ = 0;
  // With no groups left, the flush goes through SaveBlobIndex, which also cuts the ".bdf" file to
  // nothing.
  blobIndexDirty_ = blobFieldCount_ > 0;
  blobIndexPending_ = false;  // the emptied index replaces the one on file
  // An empty order is the correct one for no records, so the indexes count as built without
  // reading anything.
  for (auto& ix : indexes_) {
    ix.Order.clear();
    ix.Built = true;
    ix.StoredAt = -1;
  }
  dirty_ = true;
  TWriteGroup group(store_);
  FlushBuffers();
  SaveIndexes();
  group.Commit();
}

void TEasyDataManager::SetLastID(int32_t id) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.SetLastID - table is not opened.");
  if (readOnly_) throw EEngineError("Error in TEasyDataManager.SetLastID - table is read only.");
  std::vector<uint8_t> rec(static_cast<size_t>(recordSize_));
  for (int32_t n = 0; n < header_.RecordCount; ++n) {
    ReadRecord(n, rec.data());
    // The result cannot fall below an identifier in use: asking for 5 while a record holds 12 sets
    // 12. It may lower LastID when the records allow it. The price is a read of every record.
    id = std::max(id, GetRecordID(rec.data()));
  }
  if (id == header_.LastID) return;
  header_.LastID = id;
  dirty_ = true;
  FlushBuffers();
}

// ---------------------------------------------------------------------------------------------
// Record buffers and records

void TEasyDataManager::InitRecordBuffer(uint8_t* buffer) const {
  std::memset(buffer, 0, size_t(recordSize_));
  // The number is a proposal: LastID does not move until the record is stored.
  SetRecordID(buffer, header_.LastID + 1);
  for (int32_t i = 0; i < FieldCount(); ++i) SetFieldNull(buffer, i, true);
}

bool TEasyDataManager::IsFieldNull(const uint8_t* buffer, int32_t fieldNo) const {
  // The identifier, field -1, has no bit in the null map and so is never NULL.
  if (fieldNo < 0) return false;
  // A set bit means NULL. Field 10 is bit 2 of the second map byte, at dataSize_ + 5; the first 4
  // bytes after the data are the identifier.
  return (buffer[dataSize_ + 4 + fieldNo / 8] >> (fieldNo % 8)) & 1;
}

void TEasyDataManager::SetFieldNull(uint8_t* buffer, int32_t fieldNo, bool isNull) const {
  if (fieldNo < 0) return;
  uint8_t& b = buffer[dataSize_ + 4 + fieldNo / 8];
  if (isNull)
    b = uint8_t(b | (1u << (fieldNo % 8)));
  else
    b = uint8_t(b & ~(1u << (fieldNo % 8)));
}

void TEasyDataManager::LoadRecordsFromFile(int32_t first, int32_t count, uint8_t* buffer) {
  size_t rs = size_t(recordSize_);
  // Records beyond recordsOnDisk_ exist just in the log. With 10 on disk, a request for 5 from
  // number 8 reads two from the file and zeroes three, which the loop below then fills from the
  // log.
  int32_t fromFile = std::max(0, std::min(count, recordsOnDisk_ - first));
  if (fromFile > 0) {
    ReadAt(dat_.get(), int64_t(headerSize_) + int64_t(first) * recordSize_, buffer, int64_t(fromFile) * recordSize_,
           "ReadRecord");
    stats_.RecordsReadFromFile += fromFile;
  }
  if (fromFile < count) std::memset(buffer + size_t(fromFile) * rs, 0, size_t(count - fromFile) * rs);
  for (int32_t i = 0; i < count; ++i) {
    int32_t n = first + i;
    int64_t e = size_t(n) < pendingRecord_.size() ? pendingRecord_[size_t(n)] : -1;
    // A queued version is newer than the file's and replaces it. Log and file both hold encrypted
    // bytes in an encrypted table, so one decryption afterwards serves either source.
    if (e >= 0) std::memcpy(buffer + size_t(i) * rs, log_[size_t(e)].Data.data(), rs);
    if (header_.Encrypted) ChangeBufferEncryption(buffer + size_t(i) * rs, false);
  }
}

// Hands out the stored bytes without decrypting or checking them, so that CheckTablePassword can
// try a password without the exception a normal read would raise.
void TEasyDataManager::ReadRawRecordFromFile(int32_t recNo, uint8_t* buffer) {
  int64_t e = size_t(recNo) < pendingRecord_.size() ? pendingRecord_[size_t(recNo)] : -1;
  if (e >= 0) {
    std::memcpy(buffer, log_[size_t(e)].Data.data(), size_t(recordSize_));
    return;
  }
  ReadAt(dat_.get(), int64_t(headerSize_) + int64_t(recNo) * recordSize_, buffer, recordSize_, "ReadRecord");
  ++stats_.RecordsReadFromFile;
}

void TEasyDataManager::ReadRecord(int32_t recNo, uint8_t* buffer) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.ReadRecord - table is not opened.");
  if (recNo < 0 || recNo >= header_.RecordCount)
    throw EEngineError("Error in TEasyDataManager.ReadRecord - invalid record number " + std::to_string(recNo) + ".");
  cache_.GetRecord(recNo, header_.RecordCount, buffer);
}

const uint8_t* TEasyDataManager::RecordInPlace(int32_t recNo) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.ReadRecord - table is not opened.");
  if (recNo < 0 || recNo >= header_.RecordCount)
    throw EEngineError("Error in TEasyDataManager.ReadRecord - invalid record number " + std::to_string(recNo) + ".");
  // Returns a pointer from the record cache instead of a copy. Treat it as short-lived: later
  // reads and writes go through the same cache.
  return cache_.Record(recNo, header_.RecordCount);
}

void TEasyDataManager::ReadRecords(int32_t first, int32_t count, uint8_t* buffer) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.ReadRecord - table is not opened.");
  if (count <= 0) return;
  // Comparing count with what is left after first avoids the sum first + count, which could
  // overflow.
  if (first < 0 || first >= header_.RecordCount || count > header_.RecordCount - first)
    throw EEngineError("Error in TEasyDataManager.ReadRecord - invalid record number " + std::to_string(first) + ".");
  ++stats_.RecordRuns;
  // Goes past the cache, neither using nor filling it. Queued writes are still seen, because the
  // loader looks at the log itself.
  LoadRecordsFromFile(first, count, buffer);
}

void TEasyDataManager::QueueRecordWrite(int32_t recNo, const uint8_t* plain) {
  int64_t offset = int64_t(headerSize_) + int64_t(recNo) * recordSize_;
  CheckFileLimit(offset + recordSize_, "PostRecord");
  TLogEntry e;
  e.Offset = offset;
  e.RecNo = recNo;
  e.Tick = platform::TickCountMs();
  // Encryption works on this copy, so the caller's buffer stays plain and can go into the cache
  // below.
  e.Data.assign(plain, plain + recordSize_);
  if (header_.Encrypted) ChangeBufferEncryption(e.Data.data(), true);
  logBytes_ += recordSize_;
  log_.push_back(std::move(e));
  // New places are filled with -1, which means "nothing queued, read the file".
  if (pendingRecord_.size() <= size_t(recNo)) pendingRecord_.resize(size_t(recNo) + 1, -1);
  // Points at the newest entry. Older entries for the same record stay in the log and are written
  // before it, so the newest version ends up in the file.
  pendingRecord_[size_t(recNo)] = int64_t(log_.size()) - 1;
  cache_.PutRecord(recNo, plain);
  dirty_ = true;
}

// Decides by three limits: 10000 entries, the bytes held, or an age of more than a second. It is
// asked after a change and not by a timer, so a lone change can wait in the log until the next
// one, a flush or the close.
bool TEasyDataManager::LogDue() {
  if (log_.empty()) return false;
  if (log_.size() >= 10000) return true;
  uint64_t now = platform::TickCountMs();
  // Free memory is looked up at most once a second; reading it costs a system call.
  if (freeMemoryTick_ == 0 || now - freeMemoryTick_ > 1000) {
    freeMemory_ = platform::FreePhysicalMemory();
    freeMemoryTick_ = now;
  }
  // With 1,000,000,000 bytes free the log may hold 50,000,000 before it is written.
  if (uint64_t(logBytes_) >= freeMemory_ / 20) return true;
  // Entries are appended in time order, so the front one is the oldest.
  return now - log_.front().Tick > 1000;
}

void TEasyDataManager::AfterChange() {
  if (unitDepth_ > 0) return;  // checked when the unit ends
  if (autoFlush_ && !readOnly_ && LogDue()) FlushBuffers();
}

// Writes the entries in the order they were queued, which matters when a record was changed twice.
// If a write raises, the log is still complete, and running it again puts the same bytes at the
// same places.
void TEasyDataManager::WriteLog() {
  for (const auto& e : log_) {
    TAbstractFile* f = e.Blob ? bdf_.get() : dat_.get();
    WriteAt(f, e.Offset, e.Data.data(), int64_t(e.Data.size()), "FlushBuffers");
    if (!e.Blob) recordsOnDisk_ = std::max(recordsOnDisk_, e.RecNo + 1);
  }
  log_.clear();
  logBytes_ = 0;
  // The numbers were positions in the log just cleared, so they have to go with it.
  std::fill(pendingRecord_.begin(), pendingRecord_.end(), -1);
}

void TEasyDataManager::FlushBuffers() {
  Guard g(lock_);
  if (!active_ || readOnly_) return;
  if (!dirty_ && !blobIndexDirty_ && log_.empty()) return;
  // One write group: the store commits records, BLOB blocks, BLOB index and header together.
  // Within it the order still holds: records and BLOB blocks first, the BLOB index next, the
  // header last, so that even without a journal the old header describes records in the file.
  TWriteGroup group(store_);
  bool blocks = false;
  for (const auto& e : log_) blocks = blocks || e.Blob;
  WriteLog();
  dat_->Flush();
  // The last block of a value is queued without padding. 700 bytes in blocks of 512 use two blocks
  // but end the file at 700; extending it to 1024 makes it hold the second block. Otherwise
  // LoadBlobIndex would count one block and take the value for damaged.
  if (bdf_ && int64_t(bdf_->GetSize()) < int64_t(totalBlocks_) * blockSize_) {
    bdf_->SetSize(int32_t(int64_t(totalBlocks_) * blockSize_));
    blocks = true;
  }
  if (bdf_ && blocks) bdf_->Flush();
  if (blobFieldCount_ > 0 && blobIndexDirty_) {
    SaveBlobChanges(foldBlobLog_);
    bif_->Flush();
  }
  WriteHeaders();
  int64_t exact = int64_t(headerSize_) + int64_t(header_.RecordCount) * recordSize_;
  // Deleted records leave the file longer than the new count; this cuts it after the header has
  // been written.
  if (dat_->GetSize() != exact) dat_->SetSize(int32_t(exact));
  recordsOnDisk_ = header_.RecordCount;
  dat_->Flush();
  group.Commit();
  // Cleared after the commit, so a failed flush leaves the table marked as changed and the next
  // one tries again.
  dirty_ = false;
}

int32_t TEasyDataManager::AppendRecord(const uint8_t* buffer, int32_t currentIndex) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.AppendRecord - table is not opened.");
  if (readOnly_) throw EEngineError("Error in TEasyDataManager.AppendRecord - table is read only.");
  int32_t n = header_.RecordCount;
  CheckFileLimit(int64_t(headerSize_) + (int64_t(n) + 1) * recordSize_, "AppendRecord");
  // Saved orders and the BLOB index are brought in here, while the record count is still the one
  // they describe.
  ReadSavedOrders();
  EnsureBlobIndex();
  // Has to come before the count goes up: aaAddBLOBRecord raises unless there are as many groups
  // as records. A caller may have added the group beforehand, which the comparison allows for.
  if (blobFieldCount_ > 0 && int64_t(blobGroups_.size()) == n) aaAddBLOBRecord();
  if (n > 10 && !indexesDeferred_) EnsureIndexesBuilt();
  int32_t id = GetRecordID(buffer);
  // Keeps LastID at the highest identifier stored, including numbers the caller chose.
  // UpdateRecord does the same.
  if (id > header_.LastID) header_.LastID = id;
  ++header_.ChangeCount;
  header_.RecordCount = n + 1;
  QueueRecordWrite(n, buffer);
  int32_t position = -1;
  // While indexes are deferred, each append just drops the orders instead of finding a place in
  // them. They have to be built again before use, and the answer stays -1.
  if (indexesDeferred_) {
    for (auto& ix : indexes_) {
      ix.Built = false;
      ix.StoredAt = -1;
      ix.Order.clear();
    }
  } else {
    InsertIntoIndexes(n, buffer, currentIndex, position);
  }
  AfterChange();
  return position;
}

int32_t TEasyDataManager::UpdateRecord(const uint8_t* buffer, int32_t recNo, int32_t currentIndex) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.UpdateRecord - table is not opened.");
  if (readOnly_) throw EEngineError("Error in TEasyDataManager.UpdateRecord - table is read only.");
  if (recNo < 0 || recNo >= header_.RecordCount)
    throw EEngineError("Error in TEasyDataManager.UpdateRecord - invalid record number " + std::to_string(recNo) + ".");
  ReadSavedOrders();
  if (header_.RecordCount > 10) EnsureIndexesBuilt();
  std::vector<uint8_t> old(static_cast<size_t>(recordSize_));
  // The old contents are needed to tell which keys change, so they are copied before the new ones
  // reach the log and the cache.
  ReadRecord(recNo, old.data());
  std::vector<int32_t> maintained = MaintainedIndexes(currentIndex);
  std::vector<int32_t> moved;
  for (int32_t i : maintained) {
    // An equal key keeps its place, so this index needs no work. Otherwise the record leaves the
    // order now, while the stored record still agrees with it, and goes back in after the write.
    if (CompareKeys(i, old.data(), buffer) == 0) continue;
    int32_t pos = FindRecordInIndex(i, recNo);
    // The order does not contain the record and cannot be relied on; it is marked as not built
    // instead of being changed further.
    if (pos < 0) {
      indexes_[size_t(i)].Built = false;
      continue;
    }
    auto& order = indexes_[size_t(i)].Order;
    order.erase(order.begin() + pos);
    moved.push_back(i);
  }
  int32_t id = GetRecordID(buffer);
  if (id > header_.LastID) header_.LastID = id;
  ++header_.ChangeCount;
  QueueRecordWrite(recNo, buffer);
  int32_t position = -1;
  for (int32_t i : moved) {
    // The record is absent from this order at this point, so the search compares its new key with
    // the other records alone.
    int32_t pos = FindInsertPosition(i, buffer);
    auto& order = indexes_[size_t(i)].Order;
    order.insert(order.begin() + pos, recNo);
    if (i == currentIndex) position = pos;
  }
  // The current index did not move or was not maintained, so its order is obtained and the record
  // looked up there.
  if (position < 0 && currentIndex >= 0 && currentIndex < IndexCount()) {
    IndexOrder(currentIndex);
    position = FindRecordInIndex(currentIndex, recNo);
  }
  AfterChange();
  return position;
}

int32_t TEasyDataManager::aaDeleteRecord(int32_t recNo, int32_t currentIndex) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.aaDeleteRecord - table is not opened.");
  if (readOnly_) throw EEngineError("Error in TEasyDataManager.aaDeleteRecord - table is read only.");
  if (recNo < 0 || recNo >= header_.RecordCount)
    throw EEngineError("TEasyDataManager.aaDeleteRecord - invalid record Number, recPos = " + std::to_string(recNo));
  ReadSavedOrders();
  if (header_.RecordCount > 10) EnsureIndexesBuilt();
  // Records have no gaps: the last one moves into the place of the deleted one. Deleting number 3
  // of ten makes record 9 the new number 3 and leaves nine, so record numbers held elsewhere may
  // now mean another record.
  int32_t last = header_.RecordCount - 1;
  EnsureBlobIndex();
  if (blobFieldCount_ > 0 && int64_t(blobGroups_.size()) == header_.RecordCount) aaDeleteBLOBRecord(recNo);
  std::vector<int32_t> maintained = MaintainedIndexes(currentIndex);
  if (currentIndex >= 0 && currentIndex < IndexCount() && !indexes_[size_t(currentIndex)].Built) {
    BuildIndex(currentIndex, true);  // the answer is a position in it
    maintained.push_back(currentIndex);
  }
  int32_t position = -1;
  for (int32_t i : maintained) {
    int32_t pos = FindRecordInIndex(i, recNo);
    if (pos < 0)
      throw EEngineError("TEasyDataManager.aaDeleteRecord - invalid record Number, recPos = " + std::to_string(recNo));
    auto& order = indexes_[size_t(i)].Order;
    order.erase(order.begin() + pos);
    if (i == currentIndex) position = pos;
    // The moved record keeps its key and so its place in the order; just its number changes from
    // last to recNo. This is skipped when the deleted record was the last one.
    if (recNo != last) {
      int32_t q = FindRecordInIndex(i, last);
      if (q < 0)
        throw EEngineError("TEasyDataManager.aaDeleteRecord - invalid record Number, last = " + std::to_string(last));
      order[size_t(q)] = recNo;
    }
  }
  ++header_.ChangeCount;
  std::vector<uint8_t> moved;
  // Read before the count goes down, because ReadRecord refuses a number at or beyond RecordCount.
  if (recNo != last) {
    moved.resize(size_t(recordSize_));
    ReadRecord(last, moved.data());
  }
  header_.RecordCount = last;
  if (recNo != last) QueueRecordWrite(recNo, moved.data());
  // A queued version of the removed last number must no longer be served. Its log entry may still
  // be written, but FlushBuffers then cuts the file to the record count.
  if (size_t(last) < pendingRecord_.size()) pendingRecord_[size_t(last)] = -1;
  dirty_ = true;
  AfterChange();
  return position;
}

// ---------------------------------------------------------------------------------------------
// Table password

void TEasyDataManager::ChangeBufferEncryption(uint8_t* buffer, bool encrypt) {
  if (!buffer) throw EEngineError("Error in TEasyDataManager.ChangeBufferEncryption - buffer 0 pointer.");
  // The check string lies behind the identifier and the null map, outside the dataSize_ bytes that
  // are encoded in place.
  uint8_t* check = buffer + dataSize_ + 4 + nullMapSize_;
  if (encrypt) {
    try {
      // Taken from the plain data, so it has to be computed before the encoding below overwrites
      // it. Decoding goes the other way round: first the data, then the comparison.
      CheckStringField(buffer, size_t(dataSize_), check);
    } catch (const std::exception&) {
      throw EEngineError("Error in TEasyDataManager.CountBufferCrc - crc calc error, encoding");
    }
    try {
      EncodeBuffer(buffer, size_t(dataSize_), password_);
    } catch (const std::exception&) {
      throw EEngineError("Error in TEasyDataManager.ChangeBufferEncryption - encoding error.");
    }
    return;
  }
  try {
    DecodeBuffer(buffer, size_t(dataSize_), password_);
  } catch (const std::exception&) {
    throw EEngineError("Error in TEasyDataManager.ChangeBufferEncryption - decoding error.");
  }
  bool ok;
  try {
    ok = CheckStringMatches(check, buffer, size_t(dataSize_));
  } catch (const std::exception&) {
    throw EEngineError("Error in TEasyDataManager.ChangeBufferEncryption - crc calc error, decoding 2");
  }
  // Both a wrong password and damaged data end here, since either gives plain data that does not
  // match the check string. The buffer has been overwritten by then.
  if (!ok) throw EEngineError("Error in TEasyDataManager.ChangeBufferEncryption - crc error, decoding");
}

bool TEasyDataManager::CheckTablePassword() {
  Guard g(lock_);
  if (password_.empty()) return false;
  // Record 0 serves as the sample to test the password on; with no records there is nothing to
  // compare and the answer is true.
  if (!header_.Encrypted || header_.RecordCount == 0) return true;
  std::vector<uint8_t> rec(static_cast<size_t>(recordSize_));
  ReadRawRecordFromFile(0, rec.data());
  try {
    DecodeBuffer(rec.data(), size_t(dataSize_), password_);
  } catch (const std::exception&) {
    return false;
  }
  return CheckStringMatches(rec.data() + dataSize_ + 4 + nullMapSize_, rec.data(), size_t(dataSize_));
}

// ---------------------------------------------------------------------------------------------
// BLOBs

TEasyDataManager::TBlobValue& TEasyDataManager::BlobAt(int32_t fieldNo, int32_t recNo, const char* op) {
  return const_cast<TBlobValue&>(static_cast<const TEasyDataManager*>(this)->BlobAt(fieldNo, recNo, op));
}

// The shared entry check for BLOB access. It loads a pending index first, since blobGroups_ is
// empty until then, and returns the field's number among the BLOB fields: if the second and fourth
// fields are BLOBs, field 3 gives 1.
int32_t TEasyDataManager::BlobSlotOf(int32_t fieldNo, int32_t recNo, const char* op) const {
  if (!active_) throw EEngineError(std::string("Error in TEasyDataManager.") + op + " - table is not opened.");
  EnsureBlobIndex();
  if (fieldNo < 0 || fieldNo >= FieldCount() || fields_[size_t(fieldNo)].BlobIndex < 0)
    throw EEngineError(std::string("Error in TEasyDataManager.") + op + " - field " + std::to_string(fieldNo) +
                       " is not a BLOB field.");
  if (recNo < 0 || size_t(recNo) >= blobGroups_.size())
    throw EEngineError(std::string("Error in TEasyDataManager.") + op + " - invalid record number " +
                       std::to_string(recNo) + ".");
  return fields_[size_t(fieldNo)].BlobIndex;
}

const TEasyDataManager::TBlobValue& TEasyDataManager::BlobAt(int32_t fieldNo, int32_t recNo, const char* op) const {
  const int32_t b = BlobSlotOf(fieldNo, recNo, op);
  return BlobGroup(size_t(recNo))[size_t(b)];
}

const TEasyDataManager::TBlobValue& TEasyDataManager::BlobForRead(int32_t fieldNo, int32_t recNo, const char* op,
                                                                  TBlobValue& scratch) const {
  const int32_t b = BlobSlotOf(fieldNo, recNo, op);
  const int32_t entry = blobGroups_[size_t(recNo)];
  // A value still in the image is decoded into the caller's scratch and the group stays undecoded,
  // so reading many values does not fill memory. The returned reference then lives just as long as
  // scratch does.
  if (entry >= 0) {
    DecodeBlobValue(entry, b, scratch);
    return scratch;
  }
  return blobValues_[size_t(-1 - entry)][size_t(b)];
}

std::span<TEasyDataManager::TBlobValue> TEasyDataManager::BlobGroup(size_t recNo) const {
  Guard g(lock_);
  int32_t& entry = blobGroups_[recNo];
  // An entry of zero or more is a row of the loaded image; a negative one is a decoded slot,
  // stored as -1 - slot, so slot 0 is -1 and slot 4 is -5. The first use for a change decodes the
  // row and switches the entry over for good.
  if (entry >= 0) {
    const int32_t slot = NewBlobSlot();
    TBlobValue* values = blobValues_[size_t(slot)].get();
    for (int32_t b = 0; b < blobFieldCount_; ++b) DecodeBlobValue(entry, b, values[b]);
    entry = -1 - slot;
  }
  return {blobValues_[size_t(-1 - entry)].get(), size_t(blobFieldCount_)};
}

int32_t TEasyDataManager::NewBlobSlot() const {
  // Each group has an array of its own on the heap, so references to its values stay valid when
  // blobValues_ grows.
  auto values = std::make_unique<TBlobValue[]>(size_t(blobFieldCount_));
  if (!freeBlobSlots_.empty()) {
    const int32_t slot = freeBlobSlots_.back();
    freeBlobSlots_.pop_back();
    blobValues_[size_t(slot)] = std::move(values);
    return slot;
  }
  blobValues_.push_back(std::move(values));
  return int32_t(blobValues_.size()) - 1;
}

void TEasyDataManager::DropBlobGroup(int32_t entry) {
  // Image rows own no slot, so there is nothing to free. After the call the entry is stale and the
  // caller must remove or replace it, because the slot can be handed out again.
  if (entry >= 0) return;
  blobValues_[size_t(-1 - entry)].reset();
  freeBlobSlots_.push_back(-1 - entry);
}

void TEasyDataManager::DecodeBlobValue(int32_t src, int32_t b, TBlobValue& v) const {
  // Headers lie record by record: with two BLOB fields, value 1 of row 3 is header number 7. No
  // bounds are tested here, since LoadBlobIndex checked the image before it was put to use.
  const uint8_t* h = blobImage_.data() + TBlobFileHeader::kEncodedLength +
                     (size_t(src) * size_t(blobFieldCount_) + size_t(b)) * TBlobHeaderRec::kEncodedLength;
  TBlobHeaderRec rec;
  v = TBlobValue{};
  // A header without parts or stored bytes leaves v as the empty value set just above.
  if (!rec.Decode(h) || rec.PartCount == 0 || rec.StoredSize <= 0) return;
  v.Parts.resize(size_t(rec.PartCount));
  for (int32_t k = 0; k < rec.PartCount; ++k) {
    const uint8_t* p = blobImage_.data() + rec.PartsOffset + size_t(k) * TBlobPart::kEncodedLength;
    v.Parts[size_t(k)] = TBlobPart{GetI32(p), GetI32(p + 4)};
  }
  v.StoredSize = rec.StoredSize;
  v.OriginalSize = rec.OriginalSize;
  v.CheckString = std::move(rec.CheckString);
}

void TEasyDataManager::AddBlobGroup() { blobGroups_.push_back(-1 - NewBlobSlot()); }

void TEasyDataManager::aaAddBLOBRecord() {
  EnsureBlobIndex();
  Guard g(lock_);
  // Expects to run before the new record is counted; the group it adds belongs to number
  // RecordCount.
  if (int64_t(blobGroups_.size()) != header_.RecordCount)
    throw EEngineError("TEasyDataManager.aaAddBLOBRecord - blobMap.ItemCount <> blobFileHeader.RecordCount");
  AddBlobGroup();
  NoteBlobChange(int32_t(blobGroups_.size()) - 1);
  blobIndexDirty_ = true;
}

void TEasyDataManager::aaDeleteBLOBRecord(int32_t recNo) {
  EnsureBlobIndex();
  Guard g(lock_);
  if (recNo < 0 || size_t(recNo) >= blobGroups_.size())
    throw EEngineError("Error in TEasyDataManager.aaDeleteBLOBRecord - invalid record number " +
                       std::to_string(recNo) + ".");
  // The blocks are released first, which needs the group decoded; after DropBlobGroup its parts
  // would be lost.
  for (auto& v : BlobGroup(size_t(recNo))) ReleaseParts(v);
  DropBlobGroup(blobGroups_[size_t(recNo)]);
  // Follows the move of the last record in aaDeleteRecord. The entry can be copied as it is,
  // because a row or slot number does not depend on the record's position. The shorter list itself
  // is told by the record count of the next log entry.
  if (size_t(recNo) + 1 != blobGroups_.size()) {
    blobGroups_[size_t(recNo)] = blobGroups_.back();
    NoteBlobChange(recNo);
  }
  blobGroups_.pop_back();
  blobIndexDirty_ = true;
  dirty_ = true;
}

void TEasyDataManager::AlignBlobGroups() {
  EnsureBlobIndex();
  // Surplus groups give their blocks back and missing ones become empty values, so that each
  // record has a group again.
  while (int64_t(blobGroups_.size()) > header_.RecordCount) {
    for (auto& v : BlobGroup(blobGroups_.size() - 1)) ReleaseParts(v);
    DropBlobGroup(blobGroups_.back());
    blobGroups_.pop_back();
  }
  while (int64_t(blobGroups_.size()) < header_.RecordCount) {
    AddBlobGroup();
    NoteBlobChange(int32_t(blobGroups_.size()) - 1);
  }
  blobIndexDirty_ = true;
}

void TEasyDataManager::ReleaseParts(TBlobValue& v) {
  if (!v.Parts.empty()) {
    // Not reusable before the BLOB index that frees them is written: until then the index on
    // disk still gives these blocks to the old value.
    releasedParts_.insert(releasedParts_.end(), v.Parts.begin(), v.Parts.end());
    blobIndexDirty_ = true;
  }
  v = TBlobValue{};
}

// Takes free parts from the back of the list until the need is met and puts the rest at the end of
// the file. A need of 5 with (10, 3) at the back takes blocks 10 to 12 and still needs 2, so a
// value can end up in several parts.
void TEasyDataManager::AllocateBlocks(int32_t count, std::vector<TBlobPart>& parts, const char* op) {
  int32_t need = count;
  while (need > 0 && !freeParts_.empty()) {
    // The back part is taken or cut: the parts before it are what stays of the saved list.
    freeKept_ = std::min(freeKept_, freeParts_.size() - 1);
    TBlobPart& p = freeParts_.back();
    // Cuts a larger part at its front: 2 blocks from (20, 8) hand out (20, 2) and leave (22, 6).
    if (p.BlockCount > need) {
      parts.push_back(TBlobPart{p.FirstBlock, need});
      p.FirstBlock += need;
      p.BlockCount -= need;
      need = 0;
    } else {
      parts.push_back(p);
      need -= p.BlockCount;
      freeParts_.pop_back();
    }
  }
  if (need > 0) {
    // New blocks follow every block handed out so far, written or still in the log.
    CheckFileLimit((int64_t(totalBlocks_) + need) * blockSize_, op);
    parts.push_back(TBlobPart{totalBlocks_, need});
    totalBlocks_ += need;
  }
}

void TEasyDataManager::DeleteBLOBValue(int32_t fieldNo, int32_t recNo) {
  Guard g(lock_);
  if (readOnly_) throw EEngineError("Error in TEasyDataManager.DeleteBLOBValue - table is read only.");
  // The blocks go to the released list and the value becomes empty; the record itself is not
  // touched.
  ReleaseParts(BlobAt(fieldNo, recNo, "DeleteBLOBValue"));
  NoteBlobChange(recNo);
  blobIndexDirty_ = true;
  dirty_ = true;
}

int32_t TEasyDataManager::BLOBSize(int32_t fieldNo, int32_t recNo) const {
  Guard g(lock_);
  TBlobValue scratch;
  // Answered from the index without reading the BLOB file. This is the size before compression.
  return BlobForRead(fieldNo, recNo, "BLOBSize", scratch).OriginalSize;
}

std::vector<TBlobPart> TEasyDataManager::BLOBParts(int32_t fieldNo, int32_t recNo) const {
  Guard g(lock_);
  TBlobValue scratch;
  return BlobForRead(fieldNo, recNo, "BLOBParts", scratch).Parts;
}

void TEasyDataManager::WriteBLOBValue(const std::string& value, int32_t fieldNo, int32_t recNo) {
  Guard g(lock_);
  TBlobValue& v = BlobAt(fieldNo, recNo, "aaWriteBLOBValue");
  if (readOnly_) throw EEngineError("Error in TEasyDataManager.aaWriteBLOBValue - table is read only.");
  // An empty text is stored as no value at all, so reading cannot tell the two apart.
  if (value.empty()) {
    DeleteBLOBValue(fieldNo, recNo);
    return;
  }
  const uint8_t* data = reinterpret_cast<const uint8_t*>(value.data());
  size_t size = value.size();
  // Graphic fields may arrive with the 8-byte graphic prefix in front of a bitmap; only a graphic
  // field drops it, so a file attachment that begins with the same bytes is stored whole.
  static const uint8_t kPrefix[5] = {1, 0, 0, 0, 1};
  if (fields_[size_t(fieldNo)].Type == ftGraphic && size >= 10 && std::memcmp(data, kPrefix, 5) == 0 &&
      data[8] == 'B' && data[9] == 'M') {
    data += 8;
    size -= 8;
  }
  if (size > size_t(kMaxFileSize)) CheckFileLimit(int64_t(size), "aaWriteBLOBValue");
  // Taken from the plain bytes before compression and encryption, so that a read checks the final
  // result of undoing both.
  std::string check = CheckString(data, size);
  std::vector<uint8_t> stored;
  int mode = header_.CompressionMode;
  if (mode != 0) {
    if (!aaCompress(mode, data, size, stored))
      throw EEngineError("Error in TEasyDataManager.aaWriteBLOBValue - aaCompress compressing error! mode = " +
                         std::to_string(mode) + ", tSize = " + std::to_string(size) +
                         ", hSize = " + std::to_string(stored.size()));
  } else {
    stored.assign(data, data + size);
  }
  if (header_.Encrypted) {
    if (password_.empty())
      throw EEngineError("Error in TEasyDataManager.aaWriteBLOBValue - no password specified.");
    // Compression comes first and encryption second; ReadBLOBValue undoes them in the opposite
    // order.
    EncodeBuffer(stored.data(), stored.size(), password_);  // a cipher failure raises; nothing is stored
  }
  CheckFileLimit(int64_t(stored.size()), "aaWriteBLOBValue");
  // The old value is given up after compressing and encrypting have succeeded, so a failure in
  // either leaves it as it was.
  ReleaseParts(v);
  // Rounds up to whole blocks: 1025 bytes in blocks of 512 give (1025 + 511) / 512 = 3.
  int32_t blocks = int32_t((int64_t(stored.size()) + blockSize_ - 1) / blockSize_);
  std::vector<TBlobPart> parts;
  AllocateBlocks(blocks, parts, "aaWriteBLOBValue");
  // Each part is queued as the stored bytes it holds; the flush extends the ".bdf" file to a whole
  // number of blocks afterwards.
  size_t at = 0;
  uint64_t now = platform::TickCountMs();
  for (const auto& p : parts) {
    // The last part usually has room to spare, so its entry is cut to the bytes that are left.
    size_t len = std::min(size_t(p.BlockCount) * size_t(blockSize_), stored.size() - at);
    TLogEntry e;
    e.Blob = true;
    e.Offset = int64_t(p.FirstBlock) * blockSize_;
    e.Tick = now;
    e.Data.assign(stored.begin() + long(at), stored.begin() + long(at + len));
    at += len;
    logBytes_ += int64_t(len);
    log_.push_back(std::move(e));
  }
  v.Parts = std::move(parts);
  v.StoredSize = int32_t(stored.size());
  v.OriginalSize = int32_t(size);
  v.CheckString = check;
  NoteBlobChange(recNo);
  blobIndexDirty_ = true;
  dirty_ = true;
}

void TEasyDataManager::ReadBLOBValue(std::string& value, int32_t fieldNo, int32_t recNo) {
  Guard g(lock_);
  ++stats_.BlobReads;
  value.clear();
  TBlobValue scratch;
  const TBlobValue* v = &BlobForRead(fieldNo, recNo, "aaReadBLOBValue", scratch);
  if (v->Parts.empty()) return;
  // The read below goes straight to the BLOB file and does not look into the log, so queued blocks
  // have to be written first. The header is fetched again because the flush may have saved the
  // index in between.
  if (!log_.empty()) {
    FlushBuffers();
    v = &BlobForRead(fieldNo, recNo, "aaReadBLOBValue", scratch);
  }
  const int mode = header_.CompressionMode;
  if (header_.Encrypted && password_.empty())
    throw EEngineError("Error in TEasyDataManager.aaReadBLOBValue - no password specified.");
  // Stored bytes that are the value itself (no compression) are read straight into the caller's
  // text; compressed ones into a buffer kept between reads, then decompressed into the text.
  const size_t storedSize = size_t(v->StoredSize);
  uint8_t* stored = nullptr;
  if (mode == 0) {
    if (v->StoredSize < v->OriginalSize) throw EEngineError("Error in TEasyDataManager.aaReadBLOBValue - crc error");
    value.resize(storedSize);
    stored = reinterpret_cast<uint8_t*>(value.data());
  } else {
    if (blobScratch_.size() < storedSize) blobScratch_.resize(storedSize);
    stored = blobScratch_.data();
  }
  size_t got = 0;  // less than stored when the parts fall short of it (damage)
  try {
    for (const auto& p : v->Parts) {
      // Reads the stored bytes and not the unused rest of the last block.
      const size_t len = std::min(size_t(p.BlockCount) * size_t(blockSize_), storedSize - got);
      ReadAt(bdf_.get(), int64_t(p.FirstBlock) * blockSize_, stored + got, int64_t(len), "aaReadBLOBValue");
      got += len;
      if (got == storedSize) break;
    }
    // Without compression nothing later would notice missing bytes, so the shortfall is tested
    // here. With compression the decompressor fails on it.
    if (mode == 0 && got < size_t(v->OriginalSize))
      throw EEngineError("Error in TEasyDataManager.aaReadBLOBValue - crc error");
    if (header_.Encrypted) DecodeBuffer(stored, got, password_);
  } catch (...) {
    value.clear();
    throw;
  }
  if (mode != 0) {
    if (!aaDecompress(mode, stored, got, size_t(v->OriginalSize), value))
      throw EEngineError("Error in TEasyDataManager.aaReadBLOBValue - decompressing error! mode = " +
                         std::to_string(mode) + ", k = " + std::to_string(value.size()) +
                         ", tSize = " + std::to_string(v->OriginalSize) + ", hSize = " + std::to_string(v->StoredSize));
    // A large buffer is not kept once a value needed it: the table's memory stays bounded.
    if (blobScratch_.size() > kBlobScratchKept) std::vector<uint8_t>().swap(blobScratch_);
  } else {
    // Drops stored bytes beyond the value's real length.
    value.resize(size_t(v->OriginalSize));
  }
  // Covers cases in which each step worked but the bytes are not those that were written. The
  // caller's text is emptied so that no wrong value is left in it.
  if (CheckString(value.data(), value.size()) != v->CheckString) {
    value.clear();
    throw EEngineError("Error in TEasyDataManager.aaReadBLOBValue - crc error");
  }
}

std::string TEasyDataManager::BlobIndexDamage() const {
  return "Table is corrupted - blob headers are damaged. TableName = " + tableName_;
}

int64_t TEasyDataManager::StatedBlobImageSize(const uint8_t* file, int64_t size) const {
  // The file starts with the unpacked size of the image, followed by the packed stream. A file of
  // 104 bytes may claim up to 100 * 1040 + 64 = 104064.
  const int64_t u = GetI32(file);
  // zlib never expands by more than about 1032:1; a larger claim is damage, not a reason to allocate.
  if (u < TBlobFileHeader::kEncodedLength || u > (size - 4) * 1040 + 64) throw EEngineError(BlobIndexDamage());
  return u;
}

void TEasyDataManager::CheckBlobHead(const TBlobFileHeader& head, int64_t u, int64_t& headersEnd,
                                     int64_t& freeStart) const {
  // The image holds the file header, the value headers, the parts of the values and, at its very
  // end, the free parts. The limits are computed in 64 bits so that damaged counts cannot wrap
  // around.
  headersEnd = TBlobFileHeader::kEncodedLength +
               int64_t(head.RecordCount) * blobFieldCount_ * TBlobHeaderRec::kEncodedLength;
  freeStart = u - int64_t(head.FreePartCount) * TBlobPart::kEncodedLength;
  if (head.BlobFieldCount != blobFieldCount_ || headersEnd > u || freeStart < headersEnd)
    throw EEngineError(BlobIndexDamage());
}

void TEasyDataManager::PeekBlobIndex() {
  const int64_t size = bif_->GetSize();
  if (size < 4) throw EEngineError(BlobIndexDamage());
  // The head is the first bytes of the stream: a few KiB of it always hold them, and most often
  // the first few hundred bytes do (one container page read instead of three at open).
  std::vector<uint8_t> file;
  std::vector<uint8_t> head;
  bool decoded = false;
  // The second, larger read happens when the first 1024 stream bytes did not yield the head and
  // the file holds more.
  for (const int64_t want : {int64_t(4 + 1024), int64_t(4 + 8192)}) {
    const int64_t first = std::min<int64_t>(size, want);
    file.resize(static_cast<size_t>(first));
    ReadAt(bif_.get(), 0, file.data(), first, "LoadBlobIndex");
    decoded = aaDecompressPrefix(file.data() + 4, size_t(first - 4), TBlobFileHeader::kEncodedLength, head);
    if (decoded || first == size) break;
  }
  const int64_t u = StatedBlobImageSize(file.data(), size);
  TBlobFileHeader h;
  // The head describes the image alone. A log behind it may have changed the number of records,
  // and that too shows up as a mismatch here and leads to the full load.
  if (!decoded || !h.Decode(head.data()) || h.BlobFieldCount != blobFieldCount_ || h.RecordCount != header_.RecordCount) {
    // Whatever is wrong or unusual (a head that does not decompress or does not fit the table,
    // records without BLOB headers to align at open) is for the full load to report or settle.
    LoadBlobIndex();
    return;
  }
  int64_t headersEnd = 0, freeStart = 0;
  CheckBlobHead(h, u, headersEnd, freeStart);
  blockSize_ = h.BlockSize;
  // The block count comes from the file's length, so new blocks are placed behind whatever is
  // there.
  totalBlocks_ = int32_t(bdf_->GetSize() / blockSize_);
  std::vector<uint8_t>().swap(blobImage_);
  blobGroups_.clear();
  blobValues_.clear();
  freeBlobSlots_.clear();
  freeParts_.clear();
  releasedParts_.clear();
  changedBlobRecs_.clear();
  freeKept_ = 0;
  blobStreamEnd_ = 0;
  blobLogBytes_ = 0;
  blobIndexDirty_ = false;
  // From here on the groups and the free list are empty but not valid. Code that uses them has to
  // call EnsureBlobIndex first.
  blobIndexPending_ = true;
}

void TEasyDataManager::EnsureBlobIndex() const {
  if (!blobIndexPending_) return;
  // Reading the index changes nothing seen from outside: what it holds was there since the open.
  const_cast<TEasyDataManager*>(this)->LoadBlobIndex();
}

void TEasyDataManager::LoadBlobIndex() {
  const std::string corrupted = "Table is corrupted - blob headers cannot be decompressed. TableName = " + tableName_;
  const std::string damaged = BlobIndexDamage();
  int64_t size = bif_->GetSize();
  if (size < 4) throw EEngineError(damaged);
  std::vector<uint8_t> file(static_cast<size_t>(size));
  ReadAt(bif_.get(), 0, file.data(), size, "LoadBlobIndex");
  const int64_t u = StatedBlobImageSize(file.data(), size);
  std::vector<uint8_t> image;
  size_t streamLength = 0;
  // The stream's length is needed because log entries may follow it in the same file.
  if (!aaDecompressStream(file.data() + 4, size_t(size - 4), size_t(u), image, streamLength))
    throw EEngineError(corrupted);
  TBlobFileHeader head;
  if (!head.Decode(image.data())) throw EEngineError(damaged);
  int64_t headersEnd = 0, freeStart = 0;
  CheckBlobHead(head, u, headersEnd, freeStart);
  blockSize_ = head.BlockSize;
  int64_t blocks = bdf_->GetSize() / blockSize_;
  totalBlocks_ = int32_t(blocks);
  auto readPart = [&](int64_t at, TBlobPart& p) {
    p.FirstBlock = GetI32(image.data() + at);
    p.BlockCount = GetI32(image.data() + at + 4);
    // A part must lie wholly within the blocks the BLOB file has, and a part of no blocks counts
    // as damage.
    return p.FirstBlock >= 0 && p.BlockCount > 0 && int64_t(p.FirstBlock) + p.BlockCount <= blocks;
  };
  // Every header is checked now, so that damage shows on this first use of the index; the values
  // themselves are decoded per record when first used (BlobGroup).
  const uint8_t* h = image.data() + TBlobFileHeader::kEncodedLength;
  for (int32_t r = 0; r < head.RecordCount; ++r) {
    for (int32_t b = 0; b < blobFieldCount_; ++b, h += TBlobHeaderRec::kEncodedLength) {
      TBlobHeaderRec rec;
      if (!DecodeBlobHeaderNumbers(h, rec)) throw EEngineError(damaged);
      // Such a header means an empty value; its offset is not used and so not checked.
      if (rec.PartCount == 0 || rec.StoredSize <= 0) continue;
      // The list of parts has to lie between the headers and the free list. Decoding later relies
      // on this and reads without further tests.
      if (int64_t(rec.PartsOffset) < headersEnd ||
          int64_t(rec.PartsOffset) + int64_t(rec.PartCount) * TBlobPart::kEncodedLength > freeStart)
        throw EEngineError(damaged);
      int64_t covered = 0;
      for (int32_t k = 0; k < rec.PartCount; ++k) {
        TBlobPart p;
        if (!readPart(rec.PartsOffset + int64_t(k) * TBlobPart::kEncodedLength, p)) throw EEngineError(damaged);
        covered += int64_t(p.BlockCount) * blockSize_;
      }
      // The parts may hold more than the stored bytes, since the last block is rarely full, but
      // not less.
      if (rec.StoredSize > covered) throw EEngineError(damaged);
    }
  }
  freeParts_.clear();
  releasedParts_.clear();
  for (int32_t k = 0; k < head.FreePartCount; ++k) {
    TBlobPart p;
    if (!readPart(freeStart + int64_t(k) * TBlobPart::kEncodedLength, p)) throw EEngineError(damaged);
    freeParts_.push_back(p);
  }
  blobImage_ = std::move(image);
  blobValues_.clear();
  freeBlobSlots_.clear();
  blobGroups_.resize(size_t(head.RecordCount));
  // At first each record has the image row of its own number; deletions and the log change that
  // later.
  for (int32_t r = 0; r < head.RecordCount; ++r) blobGroups_[size_t(r)] = r;
  const int64_t streamEnd = 4 + int64_t(streamLength);
  try {
    // Runs after the image, the groups and the free list are in place, because log entries
    // describe changes to exactly that state.
    ApplyBlobLog(file.data(), streamEnd, size, blocks);
  } catch (...) {
    // Nothing of a damaged index stays in use: the next BLOB use reads and reports it again.
    std::vector<uint8_t>().swap(blobImage_);
    blobGroups_.clear();
    blobValues_.clear();
    freeBlobSlots_.clear();
    freeParts_.clear();
    throw;
  }
  blobStreamEnd_ = streamEnd;
  blobLogBytes_ = size - streamEnd;
  changedBlobRecs_.clear();
  // The whole free list is on file now, so the next entry needs to write just what changes from
  // here.
  freeKept_ = freeParts_.size();
  blobIndexDirty_ = false;
  blobIndexPending_ = false;
}

void TEasyDataManager::SaveBlobIndex() {
  EnsureBlobIndex();
  // The index written now frees the blocks released since the last one; they are reused only
  // after it (allocations made later in this flush take none).
  freeParts_.insert(freeParts_.end(), releasedParts_.begin(), releasedParts_.end());
  releasedParts_.clear();
  // Without records no block is in use: the BLOB file is cut to nothing and the free list dropped,
  // since it would name blocks that no longer exist. An image for zero records is still written
  // below.
  if (blobGroups_.empty()) {
    bdf_->SetSize(0);
    bif_->SetSize(0);
    totalBlocks_ = 0;
    freeParts_.clear();
  releasedParts_.clear();
  }
  int64_t headerCount = int64_t(blobGroups_.size()) * blobFieldCount_;
  int64_t partCount = int64_t(freeParts_.size());
  // Headers not decoded yet are written from the loaded image through a scratch value.
  TBlobValue scratch;
  // An undecoded value is returned in the shared scratch, so the reference is good until the next
  // call.
  auto valueAt = [&](int32_t entry, int32_t b) -> const TBlobValue& {
    if (entry < 0) return blobValues_[size_t(-1 - entry)][b];
    DecodeBlobValue(entry, b, scratch);
    return scratch;
  };
  for (int32_t g : blobGroups_)
    for (int32_t b = 0; b < blobFieldCount_; ++b) {
      const TBlobValue& v = valueAt(g, b);
      // This pass sizes the image and the one below fills it. Both have to skip the same values,
      // or the parts would not end where the image does.
      if (v.StoredSize > 0) partCount += int64_t(v.Parts.size());
    }
  int64_t imageSize = TBlobFileHeader::kEncodedLength + headerCount * TBlobHeaderRec::kEncodedLength +
                      partCount * TBlobPart::kEncodedLength;
  CheckFileLimit(imageSize, "SaveBlobIndex");
  std::vector<uint8_t> image(size_t(imageSize), 0);
  TBlobFileHeader head;
  head.BlockSize = blockSize_;
  head.FreePartCount = int32_t(freeParts_.size());
  head.BlobFieldCount = blobFieldCount_;
  head.RecordCount = int32_t(blobGroups_.size());
  head.Version = header_.Version;
  head.Encode(image.data());
  uint8_t* h = image.data() + TBlobFileHeader::kEncodedLength;
  // Parts are written from behind the last header on, while h moves through the headers, so both
  // areas fill in one pass.
  int64_t partsAt = TBlobFileHeader::kEncodedLength + headerCount * TBlobHeaderRec::kEncodedLength;
  auto putPart = [&](const TBlobPart& p) {
    PutI32(image.data() + partsAt, p.FirstBlock);
    PutI32(image.data() + partsAt + 4, p.BlockCount);
    partsAt += TBlobPart::kEncodedLength;
  };
  for (int32_t g : blobGroups_) {
    for (int32_t b = 0; b < blobFieldCount_; ++b) {
      const TBlobValue& v = valueAt(g, b);
      TBlobHeaderRec rec;
      if (v.StoredSize > 0) {
        rec.PartCount = int32_t(v.Parts.size());
        rec.PartsOffset = int32_t(partsAt);
        rec.StoredSize = v.StoredSize;
        rec.OriginalSize = v.OriginalSize;
        rec.CheckString = v.CheckString;
        for (const auto& p : v.Parts) putPart(p);
      }
      rec.Encode(h);
      h += TBlobHeaderRec::kEncodedLength;
    }
  }
  // The free list must come last, because CheckBlobHead finds it by counting back from the end of
  // the image.
  for (const auto& p : freeParts_) putPart(p);
  std::vector<uint8_t> packed;
  if (!aaCompress(1, image.data(), image.size(), packed))
    throw EEngineError("Error in TEasyDataManager.SaveBlobIndex - blob headers cannot be compressed.");
  // Each buffer is let go as soon as the next is made: at x10 the image is several MB, and the
  // write that follows holds the container's changed pages as well.
  std::vector<uint8_t>().swap(image);
  std::vector<uint8_t> file(4 + packed.size());
  PutI32(file.data(), int32_t(imageSize));
  std::memcpy(file.data() + 4, packed.data(), packed.size());
  std::vector<uint8_t>().swap(packed);
  WriteAt(bif_.get(), 0, file.data(), int64_t(file.size()), "SaveBlobIndex");
  // Cuts off the log that followed the former image; its changes are part of the new one.
  if (bif_->GetSize() != int32_t(file.size())) bif_->SetSize(int32_t(file.size()));
  blobStreamEnd_ = int64_t(file.size());
  blobLogBytes_ = 0;
  // blobImage_ still holds the image loaded earlier, and entries of undecoded groups go on
  // pointing at its rows, not at those of the file just written.
  changedBlobRecs_.clear();
  freeKept_ = freeParts_.size();
  blobIndexDirty_ = false;
}

std::vector<uint8_t> TEasyDataManager::EncodeBlobLogEntry() {
  auto& changed = changedBlobRecs_;
  // ApplyBlobLog demands rising record numbers without repeats. Numbers at or past the end belong
  // to records deleted since they were noted and are dropped.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  while (!changed.empty() && size_t(changed.back()) >= blobGroups_.size()) changed.pop_back();
  // Leaves room for the magic and the length, which are filled in once the payload is complete.
  std::vector<uint8_t> e(8);
  auto put = [&](int32_t v) {
    const size_t at = e.size();
    e.resize(at + 4);
    PutI32(e.data() + at, v);
  };
  auto putPart = [&](const TBlobPart& p) {
    put(p.FirstBlock);
    put(p.BlockCount);
  };
  put(int32_t(blobGroups_.size()));
  put(int32_t(freeKept_));
  // With 5 free parts of which 4 are unchanged, and 2 released ones, the entry carries 1 + 2 = 3
  // parts. Loading cuts the list to the 4 kept and appends these 3.
  put(int32_t(freeParts_.size() - freeKept_ + releasedParts_.size()));
  for (size_t k = freeKept_; k < freeParts_.size(); ++k) putPart(freeParts_[k]);
  for (const TBlobPart& p : releasedParts_) putPart(p);
  put(int32_t(changed.size()));
  for (int32_t recNo : changed) {
    put(recNo);
    for (const TBlobValue& v : BlobGroup(size_t(recNo))) {
      TBlobHeaderRec rec;
      const bool stored = v.StoredSize > 0;
      if (stored) {
        rec.PartCount = int32_t(v.Parts.size());
        rec.StoredSize = v.StoredSize;
        rec.OriginalSize = v.OriginalSize;
        rec.CheckString = v.CheckString;
      }
      const size_t at = e.size();
      e.resize(at + TBlobHeaderRec::kEncodedLength);
      rec.Encode(e.data() + at);
      if (stored)
        for (const TBlobPart& p : v.Parts) putPart(p);
    }
  }
  PutI32(e.data(), int32_t(kBlobLogMagic));
  PutI32(e.data() + 4, int32_t(e.size() - 8));
  // The CRC is computed before put makes the entry longer, so it covers the magic, the length and
  // the payload but not itself.
  put(int32_t(Crc32(e.data(), e.size())));
  put(int32_t(kBlobLogEnd));
  return e;
}

// Replays the entries behind the image in file order; each builds on the state the previous one
// left. Anything that does not fit raises, and LoadBlobIndex then discards the whole index.
void TEasyDataManager::ApplyBlobLog(const uint8_t* file, int64_t from, int64_t size, int64_t blocks) {
  const std::string damaged = BlobIndexDamage();
  struct TChanged {
    int32_t RecNo = 0;
    std::vector<TBlobValue> Values;
  };
  int64_t at = from;
  while (at < size) {
    // The whole entry is read and checked before any of it is applied.
    const uint8_t* e = file + at;
    if (size - at < kBlobLogFrame || uint32_t(GetI32(e)) != kBlobLogMagic) throw EEngineError(damaged);
    const int64_t length = int64_t(uint32_t(GetI32(e + 4)));
    // The length is tested first, since the CRC and the end mark are read at places computed from
    // it. The subtraction also covers the frame, so both reads stay inside the file.
    if (length > size - at - kBlobLogFrame || uint32_t(GetI32(e + 8 + length)) != Crc32(e, size_t(8 + length)) ||
        uint32_t(GetI32(e + 12 + length)) != kBlobLogEnd)
      throw EEngineError(damaged);
    const uint8_t* p = e + 8;
    const uint8_t* const end = p + length;
    auto get = [&]() {
      if (end - p < 4) throw EEngineError(damaged);
      const int32_t v = GetI32(p);
      p += 4;
      return v;
    };
    auto getPart = [&]() {
      TBlobPart part;
      part.FirstBlock = get();
      part.BlockCount = get();
      if (part.FirstBlock < 0 || part.BlockCount <= 0 || int64_t(part.FirstBlock) + part.BlockCount > blocks)
        throw EEngineError(damaged);
      return part;
    };
    const int32_t count = get();
    const int32_t kept = get();
    const int32_t added = get();
    // The kept count refers to the free list as the entries before this one left it. The number of
    // added parts is measured against the bytes left before the loop relies on it.
    if (count < 0 || kept < 0 || size_t(kept) > freeParts_.size() || added < 0 ||
        int64_t(added) * TBlobPart::kEncodedLength > end - p)
      throw EEngineError(damaged);
    std::vector<TBlobPart> addedParts;
    for (int32_t k = 0; k < added; ++k) addedParts.push_back(getPart());
    const int32_t changedCount = get();
    if (changedCount < 0 || changedCount > count) throw EEngineError(damaged);
    std::vector<TChanged> changed;
    for (int32_t c = 0; c < changedCount; ++c) {
      TChanged ch;
      ch.RecNo = get();
      // Strictly rising numbers mean that no record appears twice in an entry.
      if (ch.RecNo < 0 || ch.RecNo >= count || (!changed.empty() && ch.RecNo <= changed.back().RecNo))
        throw EEngineError(damaged);
      ch.Values.resize(size_t(blobFieldCount_));
      for (TBlobValue& v : ch.Values) {
        if (end - p < TBlobHeaderRec::kEncodedLength) throw EEngineError(damaged);
        TBlobHeaderRec rec;
        if (!DecodeBlobHeaderNumbers(p, rec) || !rec.Decode(p) ||
            int64_t(rec.PartCount) * TBlobPart::kEncodedLength > end - p - TBlobHeaderRec::kEncodedLength)
          throw EEngineError(damaged);
        p += TBlobHeaderRec::kEncodedLength;
        int64_t covered = 0;
        for (int32_t k = 0; k < rec.PartCount; ++k) {
          v.Parts.push_back(getPart());
          covered += int64_t(v.Parts.back().BlockCount) * blockSize_;
        }
        // The parts were read even for an empty value, because they have to be passed over to
        // reach the next header.
        if (rec.PartCount == 0 || rec.StoredSize <= 0) {
          v = TBlobValue{};
          continue;
        }
        if (rec.StoredSize > covered) throw EEngineError(damaged);
        v.StoredSize = rec.StoredSize;
        v.OriginalSize = rec.OriginalSize;
        v.CheckString = std::move(rec.CheckString);
      }
      changed.push_back(std::move(ch));
    }
    // Bytes left over would mean that writer and reader disagree about the contents, so they count
    // as damage.
    if (p != end) throw EEngineError(damaged);

    // The list gets its new length first, so that the record numbers below, which are checked
    // against count, find their entries.
    while (blobGroups_.size() > size_t(count)) {
      DropBlobGroup(blobGroups_.back());
      blobGroups_.pop_back();
    }
    while (blobGroups_.size() < size_t(count)) AddBlobGroup();
    for (TChanged& ch : changed) {
      // This reference stays valid through NewBlobSlot, which changes the slots but not
      // blobGroups_.
      int32_t& entry = blobGroups_[size_t(ch.RecNo)];
      DropBlobGroup(entry);
      const int32_t slot = NewBlobSlot();
      for (int32_t b = 0; b < blobFieldCount_; ++b) blobValues_[size_t(slot)][b] = std::move(ch.Values[size_t(b)]);
      entry = -1 - slot;
    }
    freeParts_.resize(size_t(kept));
    freeParts_.insert(freeParts_.end(), addedParts.begin(), addedParts.end());
    at += kBlobLogFrame + length;
  }
}

void TEasyDataManager::SaveBlobChanges(bool fold) {
  EnsureBlobIndex();
  // An entry can be appended just when the file is exactly as long as the image and log known
  // here. After a create, with no records, or when the length differs, a complete image is written
  // instead.
  if (fold || blobGroups_.empty() || blobStreamEnd_ <= 0 || bif_->GetSize() != blobStreamEnd_ + blobLogBytes_) {
    SaveBlobIndex();
    return;
  }
  const std::vector<uint8_t> entry = EncodeBlobLogEntry();
  // The log is folded into a new image once it outgrows a quarter of the image's stream: the
  // cost of a full save is spread over at least that many bytes of changes.
  const int64_t set = blobLogFoldSize.load(std::memory_order_relaxed);
  // A stream of 1,000,000 bytes allows a log of 250,000; streams below 256 KiB get the minimum of
  // 64 KiB.
  const int64_t limit = set > 0 ? set : std::max<int64_t>(64 * 1024, (blobStreamEnd_ - 4) / 4);
  // The entry is thrown away here, since the full image written instead contains the same changes.
  if (blobLogBytes_ + int64_t(entry.size()) > limit) {
    SaveBlobIndex();
    return;
  }
  WriteAt(bif_.get(), blobStreamEnd_ + blobLogBytes_, entry.data(), int64_t(entry.size()), "SaveBlobIndex");
  blobLogBytes_ += int64_t(entry.size());
  // The entry frees the blocks released since the last one; they are reused only after it.
  freeParts_.insert(freeParts_.end(), releasedParts_.begin(), releasedParts_.end());
  releasedParts_.clear();
  changedBlobRecs_.clear();
  freeKept_ = freeParts_.size();
  blobIndexDirty_ = false;
}

bool TEasyDataManager::BlobLogOnFile() {
  const int64_t size = bif_->GetSize();
  if (size < 4 + kBlobLogFrame) return false;
  uint8_t tail[4];
  ReadAt(bif_.get(), size - 4, tail, 4, "LoadBlobIndex");
  // A stream that happens to end in the same four bytes gives a false yes. FoldBlobIndex then
  // loads the index for nothing and stops when it finds no log bytes.
  return uint32_t(GetI32(tail)) == kBlobLogEnd;
}

// Turns the image and its log into a single new image, so that the next open finds all of it in
// one stream. It has nothing to do for read-only tables or tables without BLOB fields.
void TEasyDataManager::FoldBlobIndex() {
  if (!active_ || readOnly_ || blobFieldCount_ == 0) return;
  if (blobIndexPending_) {
    // An index not used since the open is loaded just when a log has to be merged; otherwise
    // closing costs one short read.
    if (!BlobLogOnFile()) return;
    try {
      EnsureBlobIndex();
    } catch (const EEngineError&) {
      return;  // a damaged index is reported where it is used; nothing is written over it
    }
  }
  // Groups that do not match the records are not written back.
  if (blobLogBytes_ == 0 || int64_t(blobGroups_.size()) != header_.RecordCount) return;
  TWriteGroup group(store_);
  SaveBlobIndex();
  bif_->Flush();
  group.Commit();
}

// Applies to every table of the process from its next BLOB save on. Zero or a negative size brings
// back the limit derived from the image.
void TEasyDataManager::SetBlobLogFoldSize(int64_t bytes) { blobLogFoldSize.store(bytes, std::memory_order_relaxed); }

// TEasyDataManager: the one object per open table that owns the table's four files and everything
// read from them.
//
//   name.dat  table header, field headers, then RecordCount fixed-size records
//   name.idx  index definitions and complete index orders (ETblBuildIndex.cpp)
//   name.bif  BLOB index: the BLOB headers, part lists and free-part list, zlib-compressed
//   name.bdf  BLOB data blocks
//
// Records are dense: record n lies at HeaderSize + n * RecordSize; deleting moves the last record
// into the gap. Every record carries a 32-bit identifier that stays with it. Changes go to a
// write-behind log and reach the files on a flush, in this order: records and BLOB blocks, then
// the BLOB index, then the header, so that a crash leaves the old header over valid records.
// Every offset is computed in 64 bits; a table file that would pass 2^31-1 bytes is refused.
//
// A record buffer is RecordSize bytes in the stored form, plain (never encrypted): the field
// slots, the identifier, the null map (bit set = NULL) and the check field.
//
// A re-entrant lock guards every public operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblRecordsArray.h"
#include "engine/tables/ETblTableFormat.h"

// A field of a table being created. An auto-increment field (type 14) becomes the identifier
// when it is the first one, an integer field otherwise. Size is the declared size of strings,
// wide strings (characters) and bytes.
struct TTableFieldDef {
  std::string Name;
  int DataType = 0;
  int32_t Size = 0;
  bool Required = false;
};

// An index declared with a new table. Field lists are names separated by "," or ";".
struct TTableIndexDef {
  std::string Name;
  std::string Fields;
  std::string CaseInsFields;
  std::string DescFields;
  int Options = 0;
};

struct TTableCreateParams {
  bool Encrypted = false;
  std::string Password;
  int CompressionMode = 0;   // 0 none, 1 zlib; 2 and 3 are refused
  int32_t BlockSize = 512;   // 512 when not positive
  bool AutoIndexes = false;
};

struct TTableOpenParams {
  std::string Password;
  bool ReadOnly = false;
  bool CacheEnabled = true;
  int32_t RecordCacheHint = 1000;  // -1 gives 1000 records per page
  bool InMemory = false;           // the connecting dataset is an in-memory one
};

// A field as the manager holds it: the stored header plus its offset in the record.
struct TFieldInfo {
  std::string Name;
  int Type = 0;
  int32_t Size = 0;  // bytes in the record
  bool Required = false;
  int32_t Offset = 0;
  int32_t BlobIndex = -1;  // position among the BLOB fields, -1 for other fields
};

// One index in memory: its definition, its order (record numbers) and the built flag.
struct TTableIndex {
  tblformat::TIndexHeader Def;
  std::vector<int32_t> Order;
  bool Built = false;
  // Where the ".idx" file holds this index's current order, still to be read (-1: nothing to read).
  int64_t StoredAt = -1;
};

// One comparison for GetMatchedRecordsArray.
enum TIndexCompareOp { icoEqual, icoNotEqual, icoLess, icoLessEqual, icoGreater, icoGreaterEqual };

class TEasyDataManager {
 public:
  // Bytes of records the record cache of one table holds at most.
  static constexpr int64_t kRecordCacheBytes = 1 << 20;
  static constexpr int64_t kRecordCachePageBytes = 1024;
  // Answer of OpenTable / ConnectDataset when the table password check fails.
  static constexpr int kInvalidPassword = 253;

  // Raises EEngineError when store is null.
  TEasyDataManager(TAbstractPlainFileSystem* store, std::string tableName);
  ~TEasyDataManager();  // closes an open table; never raises

  TEasyDataManager(const TEasyDataManager&) = delete;
  TEasyDataManager& operator=(const TEasyDataManager&) = delete;

  std::recursive_mutex& Lock() { return lock_; }

  // ---- table lifetime -------------------------------------------------------------------
  // Creates the four files (two without BLOB fields) and leaves the table closed.
  void CreateTable(const std::vector<TTableFieldDef>& fields, const std::vector<TTableIndexDef>& indexes,
                   const TTableCreateParams& params);
  // 0 when open; kInvalidPassword when the table is encrypted and the password does not fit
  // (the files are closed again). Every other failure raises.
  int OpenTable(const TTableOpenParams& params);
  // Flushes, saves stale indexes and frees everything. When the changes cannot be written the
  // table is freed all the same and EEngineError is raised; what earlier flushes wrote stays.
  void CloseTable();
  bool Active() const { return active_; }
  void FlushBuffers();
  // Something changed that FlushBuffers has not written yet.
  bool HasPendingChanges() const { return active_ && !readOnly_ && (dirty_ || blobIndexDirty_ || !log_.empty()); }
  void SaveTableHeaders();
  // Flushes, saves the indexes and copies the table's files (the BLOB files only when the table
  // has BLOB fields) into another store, replacing files of the same names there.
  void SaveInMemoryTable(TAbstractPlainFileSystem* target);
  void DeleteTable();
  void RenameTable(const std::string& newName);
  void EmptyTable();

  // Shared use by datasets: the first connection opens the table, later ones join (and must give
  // the same password when the table is encrypted, and the same in-memory mode); the last
  // disconnection closes it. A table opened read-only stays read-only for every later dataset.
  int ConnectDataset(const TTableOpenParams& params);
  void DisconnectDataset();
  int ConnectionCount() const { return connections_; }

  // While on (the default), every change checks the write-behind log and writes it out when it
  // holds 10,000 entries, a twentieth of the free memory, or an entry older than 1000 ms.
  void SetAutoFlush(bool on) { autoFlush_ = on; }
  // While on, appends leave the index orders unbuilt instead of inserting into each: a table
  // filled in bulk has its orders sorted once, when they are next needed (at the latest when the
  // table closes), instead of a search and an array insert per record.
  void SetIndexesDeferred(bool on) { indexesDeferred_ = on; }
  // The size beyond which the BLOB index log after the image is folded into a new image
  // (0: the default, the larger of 64 KiB and a quarter of the image's stream). Process-wide;
  // tests set a small one to see folds.
  static void SetBlobLogFoldSize(int64_t bytes);

  // One change made of several calls (a record with its BLOB values): the write-behind log is
  // checked when the outermost unit ends, never between its calls, so that no flush commits a
  // record without its BLOB values. End() is called on success only; an exception leaves the
  // unit without a check.
  class TChangeUnit {
   public:
    explicit TChangeUnit(TEasyDataManager& dm) : dm_(dm) {
      std::lock_guard<std::recursive_mutex> g(dm_.lock_);
      ++dm_.unitDepth_;
    }
    ~TChangeUnit() {
      if (!ended_) {
        std::lock_guard<std::recursive_mutex> g(dm_.lock_);
        --dm_.unitDepth_;
      }
    }
    void End() {
      std::lock_guard<std::recursive_mutex> g(dm_.lock_);
      ended_ = true;
      if (--dm_.unitDepth_ == 0) dm_.AfterChange();
    }
    TChangeUnit(const TChangeUnit&) = delete;
    TChangeUnit& operator=(const TChangeUnit&) = delete;

   private:
    TEasyDataManager& dm_;
    bool ended_ = false;
  };

  // ---- structure ------------------------------------------------------------------------
  const std::string& TableName() const { return tableName_; }
  const tblformat::TTableHeader& Header() const { return header_; }
  int32_t FieldCount() const { return int32_t(fields_.size()); }
  const TFieldInfo& Field(int32_t i) const { return fields_.at(size_t(i)); }
  // Field number of a name (without regard to case); -1 for the identifier field's name.
  int32_t InternalGetFieldNo(const std::string& name) const;
  int32_t DataSize() const { return dataSize_; }
  int32_t NullMapSize() const { return nullMapSize_; }
  int32_t TrailerSize() const { return recordSize_ - dataSize_; }
  int32_t RecordSize() const { return recordSize_; }
  int32_t HeaderSize() const { return headerSize_; }
  int32_t RecordCount() const { return header_.RecordCount; }
  int32_t ChangeCount() const { return header_.ChangeCount; }
  int32_t LastID() const { return header_.LastID; }
  // Sets the identifier that new records follow (the next one is id + 1); never below the highest
  // identifier a record has, so that no later record can repeat one. Saved with the header.
  void SetLastID(int32_t id);
  int32_t BlobFieldCount() const { return blobFieldCount_; }
  int32_t BlockSize() const { return blockSize_; }
  bool ReadOnly() const { return readOnly_; }
  bool Encrypted() const { return header_.Encrypted != 0; }
  int CompressionMode() const { return header_.CompressionMode; }

  // ---- record buffers -------------------------------------------------------------------
  // Every field NULL, identifier LastID + 1.
  void InitRecordBuffer(uint8_t* buffer) const;
  bool IsFieldNull(const uint8_t* buffer, int32_t fieldNo) const;
  void SetFieldNull(uint8_t* buffer, int32_t fieldNo, bool isNull) const;
  uint8_t* FieldData(uint8_t* buffer, int32_t fieldNo) const { return buffer + fields_.at(size_t(fieldNo)).Offset; }
  const uint8_t* FieldData(const uint8_t* buffer, int32_t fieldNo) const {
    return buffer + fields_.at(size_t(fieldNo)).Offset;
  }
  int32_t GetRecordID(const uint8_t* buffer) const { return tblformat::GetI32(buffer + dataSize_); }
  void SetRecordID(uint8_t* buffer, int32_t id) const { tblformat::PutI32(buffer + dataSize_, id); }

  // ---- records --------------------------------------------------------------------------
  // Copies record n (plain) into buffer (RecordSize bytes).
  void ReadRecord(int32_t recNo, uint8_t* buffer);
  // Record n (plain) in place in the record cache, for a look at a few fields without a copy:
  // valid until the next read or change of the table; the caller holds Lock() meanwhile.
  const uint8_t* RecordInPlace(int32_t recNo);
  // Copies records [first, first + count) (plain, the newest images: changes still in the
  // write-behind log included) into buffer (count * RecordSize bytes), read as one run from the
  // file without passing the record cache. Walks read through TRecordRun (ETblRecordRun.h).
  void ReadRecords(int32_t first, int32_t count, uint8_t* buffer);
  // Answers the record's position in index currentIndex.
  int32_t AppendRecord(const uint8_t* buffer, int32_t currentIndex = 0);
  int32_t UpdateRecord(const uint8_t* buffer, int32_t recNo, int32_t currentIndex = 0);
  // Deletes record n (the last record moves into slot n). Answers the position in index
  // currentIndex where the deleted record stood.
  int32_t aaDeleteRecord(int32_t recNo, int32_t currentIndex = 0);

  // ---- BLOBs ----------------------------------------------------------------------------
  void aaAddBLOBRecord();                   // empty BLOB headers for a new record
  void aaDeleteBLOBRecord(int32_t recNo);   // frees record n's values; the last group moves to n
  void ReadBLOBValue(std::string& value, int32_t fieldNo, int32_t recNo);
  void WriteBLOBValue(const std::string& value, int32_t fieldNo, int32_t recNo);
  void DeleteBLOBValue(int32_t fieldNo, int32_t recNo);
  int32_t BLOBSize(int32_t fieldNo, int32_t recNo) const;  // original size of the value
  std::vector<tblformat::TBlobPart> BLOBParts(int32_t fieldNo, int32_t recNo) const;
  // The free list as the next saved BLOB index holds it: parts free on file, then parts released
  // since (which are not reused before that index is saved).
  std::vector<tblformat::TBlobPart> FreeParts() const {
    EnsureBlobIndex();
    std::vector<tblformat::TBlobPart> parts = freeParts_;
    parts.insert(parts.end(), releasedParts_.begin(), releasedParts_.end());
    return parts;
  }
  int32_t TotalBlocks() const { return totalBlocks_; }

  // ---- table password -------------------------------------------------------------------
  bool CheckTablePassword();
  // Encrypt: store the check string of the data bytes in the trailer, then encrypt the data
  // bytes. Decrypt: decrypt them and verify the check string (raises on a mismatch).
  void ChangeBufferEncryption(uint8_t* buffer, bool encrypt);

  // ---- indexes (ETblBuildIndex.cpp) ------------------------------------------------------
  int32_t IndexCount() const { return int32_t(indexes_.size()); }
  const tblformat::TIndexHeader& IndexDef(int32_t i) const { return indexes_.at(size_t(i)).Def; }
  // An order saved current and not read yet counts as built: it is read when first used.
  bool IndexBuilt(int32_t i) const { return indexes_.at(size_t(i)).Built || indexes_.at(size_t(i)).StoredAt >= 0; }
  // The order of index i (built first when needed): record numbers in key order. The reference
  // stays valid until the next change of the table or its indexes.
  const std::vector<int32_t>& IndexOrder(int32_t i);
  int32_t FindIndex(const std::string& name) const;  // without regard to case; -1 when absent
  bool AutoIndexes() const;  // more than one index whose name begins with "@"
  void InternalAddIndex(const std::string& name, const std::string& fields, const std::string& caseInsFields,
                        const std::string& descFields, int options, bool deferSave = false);
  std::string CreateTemporaryIndex(const std::string& fields, const std::string& descFields,
                                   const std::string& caseInsFields);
  void DeleteIndex(const std::string& name, bool deferSave = false);
  void BuildIndex(int32_t i, bool showProgress = false);
  void RebuildAllIndexes();
  void EnsureIndexesBuilt();
  int32_t FindRecordInIndex(int32_t i, int32_t recNo);
  int32_t FindInsertPosition(int32_t i, const uint8_t* buffer);
  // Key comparison of two record buffers under index i.
  int CompareKeys(int32_t i, const uint8_t* a, const uint8_t* b) const;
  void SaveIndexes();
  void LoadIndexes();

  // The records whose value of field fieldNo (-1: the identifier) satisfies "value op x", x
  // taken from valueBuffer (a record buffer holding x in the field's slot; x is NULL when the
  // field's null bit is set there). NULL is the lowest value. partial: strings compare over the
  // length of x only. Found by binary search in an ascending index on that field with the asked
  // case sensitivity (a temporary index is made when there is none). Appends the record numbers
  // in index order to records (when given) and answers their number.
  int32_t GetMatchedRecordsArray(int32_t fieldNo, TIndexCompareOp op, const uint8_t* valueBuffer, bool partial,
                                 bool caseInsensitive, std::vector<int32_t>* records);
  // The same over a given index, whose first field is compared.
  int32_t GetMatchedRecordsArrayInIndex(int32_t indexNo, TIndexCompareOp op, const uint8_t* valueBuffer,
                                        bool partial, bool caseInsensitive, std::vector<int32_t>* records);

  // Progress of index building: stage 0 start, 1 done; percent 0..100.
  std::function<void(int stage, int percent)> OnBuildIndexesProgress;

  // ---- counters, for tests and benchmarks -----------------------------------------------
  struct TStats {
    int64_t RecordsReadFromFile = 0;  // records read from the ".dat" file
    int64_t FileReads = 0;            // read calls on the ".dat" file
    int64_t IndexBuilds = 0;          // orders sorted
    int64_t BlobReads = 0;            // memo and BLOB values read
    int64_t RecordRuns = 0;           // runs of records read past the record cache (ReadRecords)
  };
  const TStats& Stats() const { return stats_; }
  void ResetStats() { stats_ = TStats{}; }

 private:
  // The first position of an identifier order (an index whose first field is the identifier)
  // whose identifier is >= (strict: >) id.
  size_t IdentifierBound(const std::vector<int32_t>& order, uint32_t id, bool strict);
  struct TBlobValue {  // one BLOB header in memory
    int32_t StoredSize = 0;
    int32_t OriginalSize = 0;
    std::string CheckString;
    std::vector<tblformat::TBlobPart> Parts;
  };
  struct TLogEntry {
    bool Blob = false;     // false: a record of the ".dat" file
    int64_t Offset = 0;    // byte offset in its file
    int32_t RecNo = -1;    // record entries
    uint64_t Tick = 0;
    std::vector<uint8_t> Data;  // stored form (encrypted when the table is)
  };

  // files
  void OpenFiles(bool create);
  void CloseFiles();
  void FreeTable();
  std::string FileName(const char* ext) const { return tableName_ + ext; }
  void ReadAt(TAbstractFile* f, int64_t pos, void* buffer, int64_t count, const char* op);
  void WriteAt(TAbstractFile* f, int64_t pos, const void* buffer, int64_t count, const char* op);
  void CheckFileLimit(int64_t size, const char* op) const;

  // structure
  // Field offsets, record and header sizes; raises (naming the operation) for a record above
  // tblformat::kMaxRecordSize.
  void ComputeLayout(const char* operation);
  void ReadTableHeader();
  void WriteHeaders();
  bool OldLayout() const { return header_.Version < 4.49; }
  void ConfigureCache(const TTableOpenParams& params);

  // records
  void LoadRecordsFromFile(int32_t first, int32_t count, uint8_t* buffer);
  void ReadRawRecordFromFile(int32_t recNo, uint8_t* buffer);
  void QueueRecordWrite(int32_t recNo, const uint8_t* plain);
  void AfterChange();
  void WriteLog();
  bool LogDue();

  // BLOBs
  // Opening reads only the head of the BLOB index (block size, record count: what the open needs
  // and checks); the headers of the values are read, decompressed and checked on the first use
  // of any BLOB or of the free list (EnsureBlobIndex), since opening a table touches none.
  // EnsureBlobIndex is called by every entry that reads or changes the BLOB headers or the free
  // list from outside the BLOB helpers (BlobAt, the BLOB record and alignment operations, record
  // appends and deletes, SaveBlobIndex, FreeParts); the helpers below rely on it.
  void PeekBlobIndex();
  void EnsureBlobIndex() const;
  void LoadBlobIndex();
  std::string BlobIndexDamage() const;  // the message of a damaged BLOB index
  // The image size stated at the front of the ".bif" file of size bytes; damage when no stream
  // of the file's length can expand to it.
  int64_t StatedBlobImageSize(const uint8_t* file, int64_t size) const;
  // Checks an index head against the table and an image of u bytes; answers where the headers
  // end and the free list starts.
  void CheckBlobHead(const tblformat::TBlobFileHeader& head, int64_t u, int64_t& headersEnd,
                     int64_t& freeStart) const;
  void SaveBlobIndex();
  // The BLOB index part of a flush: a log entry appended after the image for the headers and
  // free parts changed since the last save or entry, or the whole image again (SaveBlobIndex)
  // when the log has grown past its share, when there are no records, or when fold is set.
  void SaveBlobChanges(bool fold);
  // Encodes the log entry of the changes noted since the last save or entry.
  std::vector<uint8_t> EncodeBlobLogEntry();
  // Applies the log entries of file[from, size) to the index just taken from the image; raises
  // the damage error (changing nothing) when they are not whole, sound entries.
  void ApplyBlobLog(const uint8_t* file, int64_t from, int64_t size, int64_t blocks);
  // Whether the ".bif" file ends the way a log entry ends (read without loading the index).
  bool BlobLogOnFile();
  // Writes the index as one image when a log follows it: a closed or copied table is left with
  // the plain format.
  void FoldBlobIndex();
  void NoteBlobChange(int32_t recNo) { changedBlobRecs_.push_back(recNo); }
  void AllocateBlocks(int32_t count, std::vector<tblformat::TBlobPart>& parts, const char* op);
  void ReleaseParts(TBlobValue& v);
  // Checks the table is open and (fieldNo, recNo) names a BLOB value; answers the field's place
  // among the BLOB fields. Loads the BLOB index when it is not loaded yet.
  int32_t BlobSlotOf(int32_t fieldNo, int32_t recNo, const char* op) const;
  TBlobValue& BlobAt(int32_t fieldNo, int32_t recNo, const char* op);
  const TBlobValue& BlobAt(int32_t fieldNo, int32_t recNo, const char* op) const;
  // The same header for a reader: one not decoded yet is decoded into scratch and not kept, so
  // reading every value of a table leaves its memory as it was (the image stays the one copy).
  const TBlobValue& BlobForRead(int32_t fieldNo, int32_t recNo, const char* op, TBlobValue& scratch) const;
  void AlignBlobGroups();
  void AddBlobGroup();
  // Record recNo's BLOB headers, decoded from blobImage_ first when they are not yet.
  std::span<TBlobValue> BlobGroup(size_t recNo) const;
  int32_t NewBlobSlot() const;        // a slot of blobValues_ with fresh, empty headers
  void DropBlobGroup(int32_t entry);  // frees the slot of a blobGroups_ entry (if it has one)
  // Header b of record src of blobImage_ (checked when the image was loaded).
  void DecodeBlobValue(int32_t src, int32_t b, TBlobValue& v) const;

  // indexes
  void CreateAutomaticIndexes(bool perField);
  std::vector<int32_t> MaintainedIndexes(int32_t currentIndex);
  void NoteChangeForBurst();
  int CompareValue(int32_t fieldNo, bool caseInsensitive, const uint8_t* a, const uint8_t* b) const;
  int CompareFieldToValue(int32_t fieldNo, bool caseInsensitive, bool partial, const uint8_t* rec,
                          const uint8_t* value) const;
  void ReportProgress(int stage, int percent);
  void InsertIntoIndexes(int32_t recNo, const uint8_t* buffer, int32_t currentIndex, int32_t& position);
  // Reads index i's saved order (StoredAt); Built stays false when it is no permutation.
  void LoadStoredOrder(int32_t i);
  // Reads every saved order not read yet (sorting those that are no permutation): done before
  // any change to the records, which the saved orders describe only as they were opened.
  void ReadSavedOrders();

  mutable std::recursive_mutex lock_;  // also taken by const readers that decode on first use
  TAbstractPlainFileSystem* store_;
  std::string tableName_;
  bool active_ = false;
  bool readOnly_ = false;
  bool autoFlush_ = true;
  bool indexesDeferred_ = false;
  int unitDepth_ = 0;  // open TChangeUnit scopes
  bool dirty_ = false;  // something in memory differs from the files
  int connections_ = 0;
  bool inMemory_ = false;
  std::string password_;

  std::unique_ptr<TAbstractFile> dat_, idx_, bif_, bdf_;

  tblformat::TTableHeader header_;
  std::vector<TFieldInfo> fields_;
  int32_t dataSize_ = 0, nullMapSize_ = 0, recordSize_ = 0, headerSize_ = 0;
  int32_t blobFieldCount_ = 0;

  // BLOB index
  int32_t blockSize_ = 512;
  int32_t totalBlocks_ = 0;  // blocks of the ".bdf" file including those still in the log
  // The BLOB headers, one group (a header per BLOB field) per record, from the index image
  // loaded on first use (see PeekBlobIndex); a record's group is decoded from the image the first
  // time it is needed.
  // Per record: >= 0, the record of blobImage_ whose headers it has (not decoded yet); < 0, the
  // slot -1 - entry of blobValues_. Mutable: decoding on first use changes nothing seen outside.
  mutable std::vector<int32_t> blobGroups_;
  mutable std::vector<std::unique_ptr<TBlobValue[]>> blobValues_;
  mutable std::vector<int32_t> freeBlobSlots_;
  std::vector<uint8_t> blobImage_;  // the decompressed BLOB index as loaded (empty: none)
  // The stored bytes of the compressed BLOB value being read, kept between reads up to this size.
  static constexpr size_t kBlobScratchKept = size_t(1) << 20;
  std::vector<uint8_t> blobScratch_;
  std::vector<tblformat::TBlobPart> freeParts_;
  // Parts freed since the last BLOB index was written: free in the next one, not reused before.
  std::vector<tblformat::TBlobPart> releasedParts_;
  bool blobIndexDirty_ = false;
  bool blobIndexPending_ = false;  // the BLOB index is on file, not read yet (see PeekBlobIndex)
  // The ".bif" file as last written or read: the image stream ends at blobStreamEnd_ (4 + its
  // compressed length; 0 while not known), blobLogBytes_ of log entries follow it.
  int64_t blobStreamEnd_ = 0;
  int64_t blobLogBytes_ = 0;
  // Since the last save or log entry: record positions whose headers changed (unsorted, may
  // repeat or lie beyond the current count), and how many leading parts of freeParts_ stayed
  // as they were (allocations take from the back).
  std::vector<int32_t> changedBlobRecs_;
  size_t freeKept_ = 0;
  bool foldBlobLog_ = false;  // set by CloseTable: its flush writes the whole image
  // The header and field headers as this manager last wrote them (empty: not written yet).
  std::vector<uint8_t> writtenHeaders_;

  // cache and log
  TaaRecordsArray cache_;
  std::vector<TLogEntry> log_;
  // Per record number: newest log entry, -1 none (also for numbers beyond its end).
  std::vector<int64_t> pendingRecord_;
  int64_t logBytes_ = 0;
  uint64_t freeMemory_ = 0, freeMemoryTick_ = 0;
  int32_t recordsOnDisk_ = 0;  // records the ".dat" file holds

  // indexes
  std::vector<TTableIndex> indexes_;
  int32_t savedIndexChangeCount_ = -1;
  int32_t storedOrderCount_ = 0;  // records the saved orders describe (the count at open)
  uint64_t lastChangeTick_ = 0;
  int32_t burstCount_ = 0;
  bool rebuildingAll_ = false;

  TStats stats_;
};

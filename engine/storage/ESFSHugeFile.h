// Multi-part stream: one logical byte stream with 64-bit positions stored in one or more part
// files, so a container can outgrow the largest file a volume allows.
//
// Every part starts with a 280-byte part header (TESFSPartHeader) naming the next part; the
// logical stream is the concatenation of the parts' contents behind their headers. The first part
// may sit behind foreign bytes (start offset S): logical position p lies in part
// k = (p + S) div D with D = PartSize - 280, at file offset S + 280 + p in the first part and at
// 280 + (p + S - k*D) in a later one.
//
// A part is a TESFSDiskFile (a platform file) or a TESFSMemoryFile (a growable buffer, for a
// container held in memory). What stays true of an open stream: every part's header carries the
// same PartSize, every part but the last is exactly PartSize bytes long, each NextPartName is a
// bare name "<base name><digits>" in the base file's folder, and no part appears twice.
//
// A chain that cannot be followed to its end (missing, renamed or damaged part, a successor name
// of a foreign form, a loop) fails to open; with the tolerance set it opens with the parts found,
// read-only, and ChainBroken() tells so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TPlatformFile;
}
class TRollbackJournal;

// ---------------------------------------------------------------------------------------------
// Part files

class TESFSAbstractFile {
 public:
  explicit TESFSAbstractFile(std::string fileName) : fileName_(std::move(fileName)) {}
  virtual ~TESFSAbstractFile() = default;

  TESFSAbstractFile(const TESFSAbstractFile&) = delete;
  TESFSAbstractFile& operator=(const TESFSAbstractFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  bool Exclusive() const { return exclusive_; }
  bool ReadOnly() const { return readOnly_; }
  virtual bool IsOpen() const = 0;

  // Changing the exclusive or read-only flag of an open part closes and reopens it at the same
  // position (raises when the reopen fails).
  virtual void SetExclusive(bool value);
  virtual void SetPosition(int64_t position);  // a negative position is refused (raises)
  virtual int64_t GetPosition() { return position_; }
  virtual void SetReadOnly(bool value);
  virtual bool SetSize(int64_t size) = 0;  // cut or extend; the position moves to size
  virtual int64_t GetSize() = 0;           // -1 when not open
  virtual void Close() = 0;
  virtual bool Flush() = 0;
  virtual bool Open(bool create) = 0;      // answers success (the memory file raises, see there)
  virtual int64_t Read(void* buffer, int64_t count) = 0;        // bytes read at the position
  // origin 0 from the start, 1 from the position, 2 from the end; a negative result raises.
  virtual int64_t Seek(int origin, int64_t offset);
  virtual int64_t Write(const void* buffer, int64_t count) = 0;  // bytes written at the position

  // Whole transfers: raise "TESFSAbstractFile.ReadBuffer - Stream read error" /
  // "TESFSAbstractFile.WriteBuffer - Stream write error" on a short one.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

 protected:
  void Reopen();  // close and open again (not creating) at the same position
  std::string fileName_;
  bool exclusive_ = false;
  bool readOnly_ = false;
  int64_t position_ = 0;
};

// A part held in a platform file. Open: read access only when read-only, else read and write;
// no sharing when exclusive, else shared reading and writing; create replaces any file. Write of
// 0 bytes cuts the file at the position; Close flushes first.
class TESFSDiskFile : public TESFSAbstractFile {
 public:
  explicit TESFSDiskFile(std::string fileName);
  ~TESFSDiskFile() override;

  bool IsOpen() const override { return file_ != nullptr; }
  bool SetSize(int64_t size) override;
  int64_t GetSize() override;
  void Close() override;
  bool Flush() override;
  bool Open(bool create) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int LastError() const { return lastError_; }  // errno of the last failure
  // Routes every transfer of the part through a rollback journal (set before Open); Flush then
  // only reports whether the journal is sound, the stream commits.
  void SetJournal(TRollbackJournal* journal) { journal_ = journal; }

 private:
  std::unique_ptr<platform::TPlatformFile> file_;
  TRollbackJournal* journal_ = nullptr;
  int slot_ = -1;
  // Something was written or cut since the last sync: a flush with nothing new skips the fsync.
  bool unsynced_ = false;
  int lastError_ = 0;
};

// A part held in a growable memory buffer. Open without create raises
// "TESFSMemoryFile.Open - File cannot be open, only creation is available."; Flush does nothing;
// Close discards the buffer. Transfers pass the fault hook under the file's name.
class TESFSMemoryFile : public TESFSAbstractFile {
 public:
  explicit TESFSMemoryFile(std::string fileName) : TESFSAbstractFile(std::move(fileName)) {}

  bool IsOpen() const override { return open_; }
  bool SetSize(int64_t size) override;
  int64_t GetSize() override;
  void Close() override;
  bool Flush() override { return open_; }
  bool Open(bool create) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;

  // Reopening a memory part keeps its bytes (used when flags change).
  void SetExclusive(bool value) override { exclusive_ = value; }
  void SetReadOnly(bool value) override { readOnly_ = value; }

 private:
  std::vector<uint8_t> data_;
  bool open_ = false;
};

// ---------------------------------------------------------------------------------------------
// Part header (280 bytes at the start of every part; the first part's at the start offset).

struct TESFSPartHeader {
  static constexpr int64_t kEncodedLength = 280;
  static constexpr int kNextPartNameLength = 261;  // zero-terminated, so at most 260 characters
  static constexpr char kSignature[9] = "AAMVHFSS";

  int64_t PartSize = 0;
  std::string NextPartName;  // file name without folder; empty in the last part

  void EncodeTo(uint8_t* out) const;  // writes kEncodedLength bytes (reserved bytes zero)
  // Validates signature, a zero-terminated name and PartSize in [kMinimalPartSize,
  // kMaximalPartSize]; answers false on damage.
  static bool DecodeFrom(const uint8_t* in, int64_t size, TESFSPartHeader& header);
};

// ---------------------------------------------------------------------------------------------
// The stream

class TESFSHugeFile {
 public:
  static constexpr int64_t kHeaderSize = TESFSPartHeader::kEncodedLength;
  static constexpr int64_t kMinimalPartSize = 380;  // 100 data bytes per part
  static constexpr int64_t kMaximalPartSize = 0x7FFFFFFFFFFFFFFELL;
  static constexpr int64_t kDefaultPartSize = 0x7FFFFFFF;  // when the volume tells nothing
  static constexpr int64_t kStartSearchBlock = 65535;
  static constexpr int64_t kMemoryLoadPiece = 61440;

  // partSize -1 asks for the largest file the volume of fileName allows. A part size below 380
  // raises "File part size is too small. Minimal part size is 380".
  TESFSHugeFile(std::string fileName, int64_t partSize, bool inMemory, bool exclusive, bool readOnly);
  ~TESFSHugeFile();  // closes and frees all parts (an in-memory stream's bytes are lost)

  TESFSHugeFile(const TESFSHugeFile&) = delete;
  TESFSHugeFile& operator=(const TESFSHugeFile&) = delete;

  // create: delete every part of an older stream of that name and start with one empty part.
  // Else open the chain of parts; succeeds when the whole chain opened, or, with
  // tolerateBrokenChain, when at least the first part did (then read-only, ChainBroken()).
  // Raises "TESFSHugeFile.InternalOpen - File is already open." and
  // "TESFSHugeFile.InternalOpen - File was not closed.".
  bool InternalOpen(bool create, bool tolerateBrokenChain);

  // Reads at the position; a position beyond the size raises "TESFSHugeFile.Read - Stream read
  // error."; answers the bytes read (short on a failure below).
  int64_t Read(void* buffer, int64_t count);
  void ReadBuffer(void* buffer, int64_t count);  // raises "TESFSHugeFile.ReadBuffer - Stream read error."
  // Writes at the position, growing the stream (and adding parts) as needed; a position beyond
  // the size first grows the stream to it. Answers the bytes written (0 on a read-only stream).
  int64_t Write(const void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);  // raises "TESFSHugeFile.WriteBuffer - Stream write error."
  // origin 0 from the start, 1 from the position, 2 from the end. Raises
  // "TESFSHugeFile.Seek - Offset < 0 from file beginning." for origin 0 with a negative offset and
  // "TESFSHugeFile.Seek - Negative position." when origin 1 or 2 would give one.
  int64_t Seek(int origin, int64_t offset);
  int64_t GetPosition() const { return position_; }
  int64_t GetSize() const { return size_; }
  // Grows (adding parts, every part before the new last one filled to PartSize) or shrinks
  // (deleting parts from the end); position becomes size. Answers success.
  bool SetSize(int64_t size);
  // On disk and writable, the stream keeps a rollback journal beside its first part
  // ("<file>-journal"): every change since the last Flush reaches the parts as one commit.
  // Flush commits (answers whether everything is durable); without a journal it syncs every part.
  bool Flush();
  TRollbackJournal* Journal() const { return journal_.get(); }
  static std::string JournalPathOf(const std::string& fileName) { return fileName + "-journal"; }
  // Whether a bare name may be a part of the stream of that base file (the base name itself or a
  // successor name).
  static bool IsPartOf(const std::string& baseFileName, const std::string& name);
  void Close();  // on disk closes the parts; in memory keeps them until the object is freed

  // Raises "TESFSHugeFile.DeleteLastPartFile - No parts to delete." with fewer than two parts.
  void DeleteLastPartFile();
  // Deletes every file of the stream of this name: in memory drops the parts; on disk follows the
  // chain from the base file and deletes only files that are parts of it (a part header of the
  // stream's part size, reached by bare successor names of the stream's own form). A part that
  // is missing, in use by another opener or cannot be deleted ends the walk with false.
  bool DeleteAllParts();

  // State.
  const std::string& FileName() const { return fileName_; }
  bool IsOpen() const { return open_; }
  bool InMemory() const { return inMemory_; }
  bool Exclusive() const { return exclusive_; }
  // True when opened read-only or when a broken chain was opened with tolerance.
  bool ReadOnly() const { return readOnly_ || chainBroken_; }
  bool ChainBroken() const { return chainBroken_; }
  int64_t PartSize() const { return partSize_; }
  int64_t DataPerPart() const { return partSize_ - kHeaderSize; }
  int64_t StartOffset() const { return startOffset_; }
  int PartCount() const { return static_cast<int>(parts_.size()); }
  std::string PartFileName(int index) const;  // full path of part index

  // Largest part the volume holding fileName allows (after the 0 -> 0x7FFFFFFF rule).
  static int64_t LargestPartSize(const std::string& fileName);
  // Whether name (without folder) is a successor name this stream makes: base name + digits.
  static bool IsPartNameOf(const std::string& baseFileName, const std::string& name);

 private:
  std::unique_ptr<TESFSAbstractFile> NewPartObject(const std::string& path) const;
  bool PartFileExists(const std::string& path) const;
  std::string NextFreePartName() const;
  bool AddPart();
  bool OpenChain(bool& complete);
  bool LoadIntoMemory(TESFSAbstractFile& part, const std::string& path);
  int64_t FindStartOffset(TESFSAbstractFile& part);
  bool WritePartHeader(size_t index, const std::string& nextName);
  bool DropLastPart();  // DeleteLastPartFile without the checks; answers success
  // Maps a logical position to (part index, file offset, bytes left in that part).
  void Map(int64_t position, int64_t& part, int64_t& offset, int64_t& room) const;
  int64_t PartDataStart(size_t index) const { return index == 0 ? startOffset_ + kHeaderSize : kHeaderSize; }
  void ComputeSize();
  // Before the parts are opened: rolls back a hot journal (raises when it cannot, or when the
  // journal is damaged or foreign: such a journal is never applied).
  void RecoverJournal();

  std::string fileName_;
  std::string folder_;
  int64_t partSize_;
  bool inMemory_;
  bool exclusive_;
  bool readOnly_;
  bool open_ = false;
  bool chainBroken_ = false;
  int64_t startOffset_ = 0;
  int64_t size_ = 0;
  int64_t position_ = 0;
  std::vector<std::unique_ptr<TESFSAbstractFile>> parts_;
  std::vector<std::string> partNames_;  // bare names, parallel to parts_
  std::unique_ptr<TRollbackJournal> journal_;
};

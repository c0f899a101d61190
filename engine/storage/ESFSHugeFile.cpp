// Multi-part stream and part files; see ESFSHugeFile.h.
#include "engine/storage/ESFSHugeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFaults.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSJournal.h"

namespace {

// FindStartOffset expects these eight bytes directly behind the first part's header, so a part
// signature that merely occurs inside a foreign prefix is not taken for the start of the stream.
constexpr char kContainerSignature[] = "AASFSSGN";

// Stores the low byte first whatever the byte order of the host: 0x0102 becomes 02 01 00 00 00 00
// 00 00. GetInt64 reverses it.
void PutInt64(uint8_t* out, int64_t value) {
  const auto v = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

int64_t GetInt64(const uint8_t* in) {
  uint64_t v = 0;
  // Each byte is widened before the shift, because shifting a plain int by 32 or more bits is
  // undefined.
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return static_cast<int64_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TESFSAbstractFile

void TESFSAbstractFile::SetExclusive(bool value) {
  if (value == exclusive_) return;
  exclusive_ = value;
  if (IsOpen()) Reopen();
}

void TESFSAbstractFile::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  if (IsOpen()) Reopen();
}

// A position beyond the end is accepted; what a later read or write does there is up to the
// derived class.
void TESFSAbstractFile::SetPosition(int64_t position) {
  if (position < 0) throw EEngineError("TESFSAbstractFile.SetPosition - Negative position.");
  position_ = position;
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end: with a size of
// 100, Seek(2, -10) gives 90. An overflowing sum is refused like a negative one, and position_
// changes only once the target is known to be valid.
int64_t TESFSAbstractFile::Seek(int origin, int64_t offset) {
  int64_t base = 0;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: base = GetSize(); break;
    default: throw EEngineError("TESFSAbstractFile.Seek - Invalid origin.");
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0)
    throw EEngineError("TESFSAbstractFile.Seek - Negative position.");
  position_ = target;
  return target;
}

void TESFSAbstractFile::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EEngineError("TESFSAbstractFile.ReadBuffer - Stream read error");
}

// All or nothing for the caller: a short write throws, though the bytes that did fit stay written.
// A count of 0 stops here and so never reaches TESFSDiskFile::Write, which would cut the file.
void TESFSAbstractFile::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count)
    throw EEngineError("TESFSAbstractFile.WriteBuffer - Stream write error");
}

void TESFSAbstractFile::Reopen() {
  // Open sets the position back to 0, so it is saved here and restored after a successful reopen.
  const int64_t position = position_;
  Close();
  if (!Open(false)) throw EEngineError("TESFSAbstractFile.Reopen - File cannot be reopened: " + fileName_);
  position_ = position;
}

// ---------------------------------------------------------------------------------------------
// TESFSDiskFile

TESFSDiskFile::TESFSDiskFile(std::string fileName) : TESFSAbstractFile(std::move(fileName)) {}

// Close may call into the journal through a plain pointer, so the journal has to outlive every
// file attached to it.
TESFSDiskFile::~TESFSDiskFile() { Close(); }

// Opens or creates the file and, when a journal is set and the file is writable, attaches it. From
// then on the reads, writes, size queries and truncations below go through the journal slot
// instead of the platform file. A read-only file bypasses the journal.
bool TESFSDiskFile::Open(bool create) {
  if (file_ && journal_) journal_->Detach(slot_);
  file_.reset();
  platform::TOpenOptions options;
  options.ReadOnly = readOnly_;
  options.Exclusive = exclusive_;
  options.Create = create;
  const bool existed = create && journal_ && platform::FileExists(fileName_);
  if (existed) options.Create = false;  // cut through the journal below, so rollback can restore it
  // The journal is asked before the new file appears on disk. If it refuses, nothing is created,
  // and EIO is reported because no platform call has failed that could supply a code.
  if (create && journal_ && !readOnly_ && !existed && !journal_->PrepareCreate(fileName_)) {
    lastError_ = EIO;
    return false;
  }
  file_ = platform::TPlatformFile::Open(fileName_, options, &lastError_);
  position_ = 0;
  unsynced_ = create;  // a new file's entry in its folder is synced with the first flush
  if (file_ && journal_ && !readOnly_) {
    slot_ = journal_->Attach(fileName_, file_.get(), create && !existed);
    if (existed && !journal_->Truncate(slot_, 0)) {
      file_.reset();
      return false;
    }
  }
  return file_ != nullptr;
}

bool TESFSDiskFile::SetSize(int64_t size) {
  if (!file_ || size < 0) return false;
  // Set before the attempt, so a truncation that fails halfway still leads to a sync at the next
  // flush.
  unsynced_ = true;
  if (journal_ && slot_ >= 0) {
    if (!journal_->Truncate(slot_, size)) {
      lastError_ = file_->LastError() ? file_->LastError() : EIO;
      return false;
    }
  } else if (!file_->Truncate(size)) {
    lastError_ = file_->LastError();
    return false;
  }
  // Like the other SetSize methods here, success leaves the position at the new end; a caller that
  // needs the old position must save it.
  position_ = size;
  return true;
}

// A closed file gives -1, which tells it from an empty one.
int64_t TESFSDiskFile::GetSize() {
  if (!file_) return -1;
  return journal_ && slot_ >= 0 ? journal_->Size(slot_) : file_->Size();
}

// A file without a journal is synced before its handle goes. A journaled one is only detached,
// since making its changes durable is the journal's task.
void TESFSDiskFile::Close() {
  if (!file_) return;
  if (journal_ && slot_ >= 0) {
    journal_->Detach(slot_);
    slot_ = -1;
  } else {
    Flush();
  }
  file_.reset();
}

bool TESFSDiskFile::Flush() {
  if (!file_) return false;
  // A journaled file is not synced on its own; the answer only says whether the journal is still
  // working. The commit comes from TESFSHugeFile::Flush, once for all parts.
  if (journal_ && slot_ >= 0) return !journal_->Failed();
  if (!unsynced_) return true;
  if (file_->Sync()) {
    unsynced_ = false;
    return true;
  }
  lastError_ = file_->LastError();
  return false;
}

int64_t TESFSDiskFile::Read(void* buffer, int64_t count) {
  if (!file_ || count <= 0) return 0;
  const int64_t got =
      journal_ && slot_ >= 0 ? journal_->ReadAt(slot_, position_, buffer, count) : file_->ReadAt(position_, buffer, count);
  if (got < count) lastError_ = file_->LastError();
  position_ += got;
  return got;
}

int64_t TESFSDiskFile::Write(const void* buffer, int64_t count) {
  if (!file_ || count < 0) return 0;
  if (count == 0) {  // a write of nothing cuts the file at the position
    SetSize(position_);
    return 0;
  }
  unsynced_ = true;
  const bool journaled = journal_ && slot_ >= 0;
  const int64_t put = journaled ? journal_->WriteAt(slot_, position_, buffer, count)
                                : file_->WriteAt(position_, buffer, count);
  // A journaled write can fail without an error on the platform file itself, so it reports a plain
  // EIO.
  if (put < count) lastError_ = journaled ? EIO : file_->LastError();
  // The position moves by what was really written, so after a short write it stands right behind
  // the last stored byte.
  position_ += put;
  return put;
}

// ---------------------------------------------------------------------------------------------
// TESFSMemoryFile

bool TESFSMemoryFile::Open(bool create) {
  if (!create) throw EEngineError("TESFSMemoryFile.Open - File cannot be open, only creation is available.");
  data_.clear();
  open_ = true;
  position_ = 0;
  return true;
}

// Growing fills with zero bytes. When memory runs out, or the size exceeds what a vector can hold,
// the contents and the position stay as they were.
bool TESFSMemoryFile::SetSize(int64_t size) {
  if (!open_ || size < 0 || readOnly_) return false;
  if (platform::TFaults::Check(platform::foResize, fileName_, 0).Faulted) return false;
  try {
    data_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  position_ = size;
  return true;
}

int64_t TESFSMemoryFile::GetSize() { return open_ ? static_cast<int64_t>(data_.size()) : -1; }

void TESFSMemoryFile::Close() {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  // The contents are lost with the close.
  std::vector<uint8_t>().swap(data_);
  open_ = false;
}

int64_t TESFSMemoryFile::Read(void* buffer, int64_t count) {
  if (!open_ || count <= 0) return 0;
  const auto size = static_cast<int64_t>(data_.size());
  if (position_ >= size) return 0;
  int64_t n = std::min(count, size - position_);
  // The allowed count replaces n, so a fault set up for testing shows up to the caller as an
  // ordinary short read.
  n = platform::TFaults::Check(platform::foRead, fileName_, n).Allowed;
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// Unlike the disk file, a count of 0 changes nothing here. A write beyond the end fills the gap
// with zeros: with 10 bytes held and position 20, writing 5 bytes resizes to 25 and bytes 10 to 19
// are 0.
int64_t TESFSMemoryFile::Write(const void* buffer, int64_t count) {
  if (!open_ || count <= 0 || readOnly_) return 0;
  const int64_t n = platform::TFaults::Check(platform::foWrite, fileName_, count).Allowed;
  if (n <= 0) return 0;
  const int64_t end = position_ + n;
  try {
    if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end));
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(n));
  position_ = end;
  return n;
}

// ---------------------------------------------------------------------------------------------
// TESFSPartHeader

void TESFSPartHeader::EncodeTo(uint8_t* out) const {
  std::memset(out, 0, kEncodedLength);
  std::memcpy(out, kSignature, 8);
  PutInt64(out + 8, PartSize);
  const size_t n = std::min(NextPartName.size(), static_cast<size_t>(kNextPartNameLength - 1));
  std::memcpy(out + 16, NextPartName.data(), n);
}

// Accepts a header only if the signature, the range of the part size and the terminated name all
// hold. The output is written after the last check, so a refused header leaves the caller's object
// unchanged.
bool TESFSPartHeader::DecodeFrom(const uint8_t* in, int64_t size, TESFSPartHeader& header) {
  if (in == nullptr || size < kEncodedLength) return false;
  if (std::memcmp(in, kSignature, 8) != 0) return false;
  const int64_t partSize = GetInt64(in + 8);
  if (partSize < TESFSHugeFile::kMinimalPartSize || partSize > TESFSHugeFile::kMaximalPartSize) return false;
  const auto* name = reinterpret_cast<const char*>(in + 16);
  const void* end = std::memchr(name, 0, kNextPartNameLength);
  if (end == nullptr) return false;  // unterminated name
  header.PartSize = partSize;
  header.NextPartName.assign(name, static_cast<const char*>(end) - name);
  return true;
}

// ---------------------------------------------------------------------------------------------
// TESFSHugeFile

int64_t TESFSHugeFile::LargestPartSize(const std::string& fileName) {
  const std::string fs = platform::VolumeFileSystemName(fileName);
  int64_t largest = 0;
  if (fs == "FAT32") {
    largest = 0xFFFFFFFFLL;  // every system this runs on counts as version 5.0 or later
  } else if (fs == "NTFS") {
    largest = kMaximalPartSize;
  } else if (fs == "FAT16" || fs == "FAT") {
    largest = 0x7FFFFFFF;
  } else if (fs == "FS_UDF") {
    largest = platform::VolumeFreeBytes(fileName);
  }
  return largest <= 0 ? kDefaultPartSize : largest;
}

// A part name is the base name, compared without regard to case, followed by 1 to 19 digits: for
// "Data.db", "data.DB12" qualifies but "Data.db" and "Data.dbx" do not. As only digits may follow,
// a name read from a header cannot lead into another folder.
bool TESFSHugeFile::IsPartNameOf(const std::string& baseFileName, const std::string& name) {
  const std::string base = platform::ExtractFileName(baseFileName);
  if (base.empty() || name.size() <= base.size() || name.size() > base.size() + 19) return false;
  for (size_t i = 0; i < base.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(base[i])))
      return false;
  for (size_t i = base.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// A part size of -1 means that the volume decides. The size given here shapes only streams that
// are created; opening an existing one replaces it with the size in the first header.
TESFSHugeFile::TESFSHugeFile(std::string fileName, int64_t partSize, bool inMemory, bool exclusive, bool readOnly)
    : fileName_(std::move(fileName)), inMemory_(inMemory), exclusive_(exclusive), readOnly_(readOnly) {
  folder_ = platform::ExtractFilePath(fileName_);
  if (partSize == -1) partSize = LargestPartSize(fileName_);
  if (partSize < kMinimalPartSize)
    throw EEngineError("File part size is too small. Minimal part size is " + std::to_string(kMinimalPartSize));
  partSize_ = std::min(partSize, kMaximalPartSize);
}

TESFSHugeFile::~TESFSHugeFile() {
  try {
    // The parts are closed in the body, while the journal they point to still exists. Exceptions
    // are swallowed because one leaving a destructor would end the program.
    for (auto& part : parts_) part->Close();
  } catch (...) {
  }
}

std::string TESFSHugeFile::PartFileName(int index) const {
  if (index < 0 || index >= PartCount()) return {};
  return index == 0 ? fileName_ : folder_ + partNames_[static_cast<size_t>(index)];
}

// The modes are set while the part is still closed, so the setters only store them and no reopen
// takes place.
std::unique_ptr<TESFSAbstractFile> TESFSHugeFile::NewPartObject(const std::string& path) const {
  std::unique_ptr<TESFSAbstractFile> part;
  if (inMemory_) {
    part = std::make_unique<TESFSMemoryFile>(path);
  } else {
    auto disk = std::make_unique<TESFSDiskFile>(path);
    disk->SetJournal(journal_.get());
    part = std::move(disk);
  }
  part->SetExclusive(exclusive_);
  part->SetReadOnly(readOnly_);
  return part;
}

bool TESFSHugeFile::PartFileExists(const std::string& path) const {
  if (inMemory_) {
    for (size_t i = 0; i < parts_.size(); ++i)
      if (PartFileName(static_cast<int>(i)) == path) return true;
    return false;
  }
  // A folder of that name counts too, as it would equally prevent the part file from being
  // created.
  return platform::FileExists(path) || platform::DirectoryExists(path);
}

// Counting starts at the number of parts, so the first successor of "data.db" is "data.db1". Names
// taken by the chain or by stray files are skipped: with two parts and a leftover "data.db2" the
// result is "data.db3". The number in a name therefore need not equal the part's index.
std::string TESFSHugeFile::NextFreePartName() const {
  const std::string base = platform::ExtractFileName(fileName_);
  for (size_t n = parts_.size();; ++n) {
    std::string name = base + std::to_string(n);
    if (std::find(partNames_.begin(), partNames_.end(), name) != partNames_.end()) continue;
    if (!PartFileExists(folder_ + name)) return name;
  }
}

bool TESFSHugeFile::WritePartHeader(size_t index, const std::string& nextName) {
  TESFSPartHeader header;
  header.PartSize = partSize_;
  header.NextPartName = nextName;
  uint8_t bytes[kHeaderSize];
  header.EncodeTo(bytes);
  TESFSAbstractFile& part = *parts_[index];
  const int64_t keep = part.GetPosition();
  // Only the first part can have a foreign prefix, so its header lies behind startOffset_ while
  // the others begin with theirs.
  part.SetPosition(index == 0 ? startOffset_ : 0);
  const bool ok = part.Write(bytes, kHeaderSize) == kHeaderSize;
  part.SetPosition(keep);
  return ok;
}

// Creates the base file or the next part and links it in. The new part gets its own header, with
// no successor, before the previous header names it, so the chain on disk never points to a part
// without a header. The caller must have filled the previous part, since OpenChain stops at a
// short part that names a successor.
bool TESFSHugeFile::AddPart() {
  const bool first = parts_.empty();
  const std::string name = first ? platform::ExtractFileName(fileName_) : NextFreePartName();
  // A name that EncodeTo would cut could not be found again when the chain is opened.
  if (name.size() >= static_cast<size_t>(TESFSPartHeader::kNextPartNameLength)) return false;
  const std::string path = first ? fileName_ : folder_ + name;
  auto part = NewPartObject(path);
  if (!part->Open(true)) return false;
  parts_.push_back(std::move(part));
  partNames_.push_back(name);
  const size_t index = parts_.size() - 1;
  bool ok = WritePartHeader(index, std::string());
  if (ok && !first) ok = WritePartHeader(index - 1, name);
  if (!ok) {
    // Leave no half-made part behind: the previous header still names no successor.
    parts_.back()->Close();
    parts_.pop_back();
    partNames_.pop_back();
    if (!inMemory_) platform::DeleteFile(path);
    return false;
  }
  return true;
}

// Copies a disk file piece by piece into a memory part. The disk file is opened read-only and
// closed on return, so later writes change only the copy.
bool TESFSHugeFile::LoadIntoMemory(TESFSAbstractFile& part, const std::string& path) {
  platform::TOpenOptions options;
  options.ReadOnly = true;
  auto file = platform::TPlatformFile::Open(path, options);
  if (!file) return false;
  std::vector<uint8_t> piece(static_cast<size_t>(kMemoryLoadPiece));
  const bool wasReadOnly = part.ReadOnly();
  part.SetReadOnly(false);
  int64_t offset = 0;
  bool ok = true;
  for (;;) {
    const int64_t got = file->ReadAt(offset, piece.data(), kMemoryLoadPiece);
    if (got <= 0) break;
    if (part.Write(piece.data(), got) != got) {
      ok = false;
      break;
    }
    offset += got;
    if (got < kMemoryLoadPiece) break;
  }
  part.SetReadOnly(wasReadOnly);
  part.SetPosition(0);
  return ok;
}

// Finds where the stream begins when other data precedes it in the base file. The result 0 means
// either "at the start" or "not found"; the caller tells them apart by decoding the header there.
int64_t TESFSHugeFile::FindStartOffset(TESFSAbstractFile& part) {
  const int64_t size = part.GetSize();
  constexpr int64_t kProbe = kHeaderSize + 8;
  if (size < kProbe) return 0;
  std::vector<uint8_t> block(static_cast<size_t>(kStartSearchBlock));
  uint8_t probe[kProbe];
  // Blocks overlap by three bytes so a signature that straddles two blocks is found as well.
  for (int64_t at = 0; at + kProbe <= size; at += kStartSearchBlock - 3) {
    part.SetPosition(at);
    const int64_t got = part.Read(block.data(), kStartSearchBlock);
    if (got < 4) break;
    for (int64_t i = 0; i + 4 <= got; ++i) {
      if (std::memcmp(block.data() + i, "AAMV", 4) != 0) continue;
      const int64_t candidate = at + i;
      // Candidates are visited in rising order, so once one is too close to the end no later one
      // can fit either.
      if (candidate + kProbe > size) return 0;
      part.SetPosition(candidate);
      if (part.Read(probe, kProbe) != kProbe) return 0;
      if (std::memcmp(probe, TESFSPartHeader::kSignature, 8) == 0 &&
          std::memcmp(probe + kHeaderSize, kContainerSignature, 8) == 0)
        return candidate;
    }
    if (got < kStartSearchBlock) break;
  }
  return 0;
}

// Opens the base file and follows the successor names. False means that the base file itself is
// unusable. True with complete still false means that the chain broke off: the parts before the
// break stay open, and InternalOpen decides whether that is acceptable.
bool TESFSHugeFile::OpenChain(bool& complete) {
  complete = false;
  const std::string base = platform::ExtractFileName(fileName_);

  // The base file.
  auto first = NewPartObject(fileName_);
  if (inMemory_) {
    first->SetReadOnly(false);
    first->Open(true);
    if (!LoadIntoMemory(*first, fileName_)) return false;
    first->SetReadOnly(readOnly_);
  } else if (!first->Open(false)) {
    return false;
  }
  startOffset_ = FindStartOffset(*first);
  uint8_t bytes[kHeaderSize];
  TESFSPartHeader header;
  first->SetPosition(startOffset_);
  if (first->Read(bytes, kHeaderSize) != kHeaderSize || !TESFSPartHeader::DecodeFrom(bytes, kHeaderSize, header)) {
    first->Close();
    return false;
  }
  // The first part must hold at least one data byte behind the foreign prefix and its header.
  if (startOffset_ >= header.PartSize - kHeaderSize) {
    first->Close();
    return false;
  }
  partSize_ = header.PartSize;
  parts_.push_back(std::move(first));
  partNames_.push_back(base);

  for (;;) {
    TESFSAbstractFile& part = *parts_.back();
    if (header.NextPartName.empty()) {
      complete = true;
      return true;
    }
    // A part that names a successor must be full.
    const int64_t fullSize = partSize_;
    // Map places data on the assumption that every part but the last is full, so a short part here
    // would shift all that follows.
    if (part.GetSize() < fullSize) return true;
    // Only a successor name of the stream's own form, in the same folder, never one seen before.
    const std::string& next = header.NextPartName;
    if (!IsPartNameOf(base, next)) return true;
    // Compared without regard to case, because names that differ only in case can denote the same
    // file.
    for (const auto& seen : partNames_)
      if (seen.size() == next.size() && std::equal(seen.begin(), seen.end(), next.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }))
        return true;  // the chain loops
    const std::string path = folder_ + next;
    auto successor = NewPartObject(path);
    if (inMemory_) {
      successor->SetReadOnly(false);
      successor->Open(true);
      if (!LoadIntoMemory(*successor, path)) return true;
      successor->SetReadOnly(readOnly_);
    } else if (!successor->Open(false)) {
      return true;
    }
    TESFSPartHeader nextHeader;
    successor->SetPosition(0);
    // The part size must match as well, since Map uses one size for the whole stream.
    if (successor->Read(bytes, kHeaderSize) != kHeaderSize ||
        !TESFSPartHeader::DecodeFrom(bytes, kHeaderSize, nextHeader) || nextHeader.PartSize != partSize_) {
      successor->Close();  // not a part of this stream: dropped again
      return true;
    }
    parts_.push_back(std::move(successor));
    partNames_.push_back(next);
    // The reference next points into header, so the name has to be stored before header is
    // overwritten.
    header = nextHeader;
  }
}

void TESFSHugeFile::ComputeSize() {
  int64_t size = 0;
  for (size_t i = 0; i < parts_.size(); ++i) {
    // Bytes beyond the part size do not count, and a file shorter than its data start counts as 0.
    // With part size 1000 and data starting at 280, files of 1000 and 500 bytes give 720 + 220 =
    // 940.
    const int64_t fileSize = std::min(parts_[i]->GetSize(), partSize_);
    size += std::max<int64_t>(0, fileSize - PartDataStart(i));
  }
  size_ = size;
}

bool TESFSHugeFile::InternalOpen(bool create, bool tolerateBrokenChain) {
  if (open_) throw EEngineError("TESFSHugeFile.InternalOpen - File is already open.");
  // Close keeps the parts of a memory stream, so opening it again resumes with the same contents
  // and size, from position 0.
  if (inMemory_ && !parts_.empty() && !create) {
    open_ = true;
    position_ = 0;
    return true;
  }
  if (!parts_.empty()) throw EEngineError("TESFSHugeFile.InternalOpen - File was not closed.");
  chainBroken_ = false;
  startOffset_ = 0;
  size_ = 0;
  position_ = 0;
  const std::string journalPath = JournalPathOf(fileName_);
  // Runs before any header is read, so the chain is followed on recovered files. Memory streams
  // need it too, because they load from the same disk files.
  if (!create) RecoverJournal();
  // Parts hold a plain pointer to the journal, so it may be replaced only while no parts exist,
  // which the check above ensures.
  journal_.reset();
  if (!inMemory_ && !readOnly_ && TRollbackJournal::Enabled())
    journal_ = std::make_unique<TRollbackJournal>(journalPath, platform::ExtractFileName(fileName_));
  if (create) {
    // The result is not needed: should an old part remain, NextFreePartName passes over its name.
    DeleteAllParts();
    // A journal of an older file of that name has nothing to do with the new one.
    if (!inMemory_ && platform::FileExists(journalPath)) platform::DeleteFile(journalPath);
    if (!AddPart()) return false;
  } else {
    bool complete = false;
    const bool any = OpenChain(complete) && !parts_.empty();
    if (!any || (!complete && !tolerateBrokenChain)) {
      for (auto& part : parts_) part->Close();
      parts_.clear();
      partNames_.clear();
      return false;
    }
    chainBroken_ = !complete;
    ComputeSize();
  }
  open_ = true;
  return true;
}

// Turns a stream position into a part, an offset in that part's file and the bytes left in that
// part. The prefix is counted as if it were data, which makes one division enough for all parts.
// With d = 720 and startOffset_ = 100, position 1400 gives p = 1500, so part 2, offset 280 + 60 =
// 340 and room 2160 - 1500 = 660.
void TESFSHugeFile::Map(int64_t position, int64_t& part, int64_t& offset, int64_t& room) const {
  const int64_t d = DataPerPart();
  const int64_t p = position + startOffset_;
  part = p / d;
  offset = kHeaderSize + (p - part * d);  // in the first part: S + 280 + position
  room = (part + 1) * d - p;
}

// Reading at the end returns 0, but a position beyond the end throws. The count is limited to the
// stream size first, and a short read in one part ends the loop, so the result is always an
// unbroken run of bytes.
int64_t TESFSHugeFile::Read(void* buffer, int64_t count) {
  if (!open_) return 0;
  if (position_ > size_) throw EEngineError("TESFSHugeFile.Read - Stream read error.");
  if (count <= 0) return 0;
  count = std::min(count, size_ - position_);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t k, offset, room;
    Map(position_, k, offset, room);
    if (k >= PartCount()) break;
    const int64_t n = std::min(room, count - done);
    TESFSAbstractFile& part = *parts_[static_cast<size_t>(k)];
    part.SetPosition(offset);
    const int64_t got = part.Read(out + done, n);
    if (got > 0) {
      done += got;
      position_ += got;
    }
    if (got < n) break;
  }
  return done;
}

void TESFSHugeFile::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EEngineError("TESFSHugeFile.ReadBuffer - Stream read error.");
}

int64_t TESFSHugeFile::Write(const void* buffer, int64_t count) {
  if (!open_ || count <= 0 || ReadOnly()) return 0;
  // Written as a subtraction so that the check itself cannot overflow.
  if (position_ > kMaximalPartSize - startOffset_ - count) return 0;  // would overflow the positions
  // A gap between the end and the position is filled through SetSize, which adds parts as needed,
  // so the loop below never has to skip one.
  if (position_ > size_) {
    const int64_t at = position_;
    if (!SetSize(at)) return 0;
    position_ = at;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t k, offset, room;
    Map(position_, k, offset, room);
    if (k >= PartCount()) {
      // At most one part may be missing, directly behind the last. All earlier parts are full at
      // this point, as AddPart requires.
      if (k != PartCount() || !AddPart()) break;
    }
    const int64_t n = std::min(room, count - done);
    TESFSAbstractFile& part = *parts_[static_cast<size_t>(k)];
    part.SetPosition(offset);
    const int64_t put = part.Write(in + done, n);
    if (put > 0) {
      done += put;
      position_ += put;
      // The size grows with each piece, so it is right even when a later piece fails.
      if (position_ > size_) size_ = position_;
    }
    if (put < n) break;
  }
  return done;
}

void TESFSHugeFile::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count)
    throw EEngineError("TESFSHugeFile.WriteBuffer - Stream write error.");
}

// Positions beyond the end are allowed: Write fills the gap, while Read throws there.
int64_t TESFSHugeFile::Seek(int origin, int64_t offset) {
  int64_t base = 0;
  switch (origin) {
    case 0:
      if (offset < 0) throw EEngineError("TESFSHugeFile.Seek - Offset < 0 from file beginning.");
      base = 0;
      break;
    case 1: base = position_; break;
    case 2: base = size_; break;
    default: throw EEngineError("TESFSHugeFile.Seek - Invalid origin.");
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0)
    throw EEngineError("TESFSHugeFile.Seek - Negative position.");
  position_ = target;
  return target;
}

// Adds or drops whole parts, then trims the last one. On failure the size is recomputed from the
// files as they now are, and the position is not touched.
bool TESFSHugeFile::SetSize(int64_t size) {
  if (!open_ || ReadOnly() || size < 0 || size > kMaximalPartSize - startOffset_) return false;
  const int64_t d = DataPerPart();
  // A size on a part boundary gets a further part holding only its header: with d = 720 and no
  // prefix, size 1440 gives last = 2 and a file size of 280. Write adds that part only when a byte
  // goes into it.
  const int64_t last = (size + startOffset_) / d;  // the part holding position size
  bool ok = true;
  while (ok && PartCount() - 1 < last) {
    // Fill the current last part, then add its successor.
    ok = parts_.back()->SetSize(partSize_) && AddPart();
  }
  while (ok && PartCount() - 1 > last) ok = DropLastPart();
  if (ok) {
    const int64_t fileSize = kHeaderSize + (size + startOffset_ - last * d);
    ok = parts_.back()->SetSize(fileSize);
  }
  if (!ok) {
    ComputeSize();
    return false;
  }
  size_ = size;
  position_ = size;
  return true;
}

bool TESFSHugeFile::DropLastPart() {
  if (parts_.size() < 2) return false;
  // Clear the link first: a failure after it leaves a stray file, never a chain naming a
  // missing part.
  if (!WritePartHeader(parts_.size() - 2, std::string())) return false;
  // PartFileName looks the name up in partNames_, so the path must be taken before the entry is
  // removed.
  const std::string path = PartFileName(PartCount() - 1);
  parts_.back()->Close();
  parts_.pop_back();
  partNames_.pop_back();
  if (!inMemory_) platform::DeleteFile(path);
  return true;
}

// The position is not adjusted; if it now lies beyond the end, the caller must seek before
// reading.
void TESFSHugeFile::DeleteLastPartFile() {
  if (parts_.size() < 2) throw EEngineError("TESFSHugeFile.DeleteLastPartFile - No parts to delete.");
  if (ReadOnly()) throw EEngineError("TESFSHugeFile.DeleteLastPartFile - Stream is read-only.");
  if (!DropLastPart()) throw EEngineError("TESFSHugeFile.DeleteLastPartFile - Part header cannot be written.");
  ComputeSize();
}

// Deletes the stream's files by following the headers on disk. True if there is no base file, or
// if the base file has no valid header, in which case it is left in place. False if a part is in
// use, a named part is missing or foreign, or a deletion fails.
bool TESFSHugeFile::DeleteAllParts() {
  if (inMemory_) {
    parts_.clear();
    partNames_.clear();
    open_ = false;
    return true;
  }
  if (open_ || !parts_.empty()) Close();
  const std::string base = platform::ExtractFileName(fileName_);
  std::string path = fileName_;
  if (!platform::FileExists(path)) return true;
  // First walk the chain, then delete: a part in use stops the whole deletion before anything
  // is gone.
  std::vector<std::string> doomed;
  bool complete = true;
  int64_t streamPartSize = 0;
  for (bool first = true;; first = false) {
    // Opened exclusively: a part someone else has open is in use and is not deleted.
    TESFSDiskFile part(path);
    part.SetReadOnly(true);
    part.SetExclusive(true);
    if (!part.Open(false)) return false;
    const int64_t start = first ? FindStartOffset(part) : 0;
    uint8_t bytes[kHeaderSize];
    TESFSPartHeader header;
    part.SetPosition(start);
    const bool isPart =
        part.Read(bytes, kHeaderSize) == kHeaderSize && TESFSPartHeader::DecodeFrom(bytes, kHeaderSize, header);
    part.Close();
    // A file without a part header of this stream is not one of its parts and stays where it is.
    if (!isPart || (!first && header.PartSize != streamPartSize)) {
      complete = first;
      break;
    }
    if (first) streamPartSize = header.PartSize;
    doomed.push_back(path);
    const std::string& next = header.NextPartName;
    // Only successor names of the stream's own form, and never a file twice.
    if (next.empty() || !IsPartNameOf(base, next)) break;
    path = folder_ + next;
    if (std::find(doomed.begin(), doomed.end(), path) != doomed.end()) break;
    if (!platform::FileExists(path)) {
      complete = false;
      break;
    }
  }
  for (const auto& doomedPath : doomed)
    if (!platform::DeleteFile(doomedPath)) complete = false;
  return complete;
}

bool TESFSHugeFile::Flush() {
  // One commit covers all parts, so they are not synced one by one.
  if (journal_) return journal_->Commit();
  bool ok = true;
  // Flush stands before ok in the expression, so the remaining parts are still flushed after one
  // has failed.
  for (auto& part : parts_) ok = part->Flush() && ok;
  return ok;
}

bool TESFSHugeFile::IsPartOf(const std::string& baseFileName, const std::string& name) {
  const std::string base = platform::ExtractFileName(baseFileName);
  return name == base || IsPartNameOf(baseFileName, name);
}

// Write permission is judged by the base file itself, not by this stream's mode, so opening a
// stream read-only can also recover. The callback limits recovery to names that belong to this
// stream.
void TESFSHugeFile::RecoverJournal() {
  const std::string journalPath = JournalPathOf(fileName_);
  if (!platform::FileExists(journalPath)) return;
  const bool mayWrite = platform::IsWritable(fileName_) && !platform::HasReadOnlyAttribute(fileName_);
  TRollbackJournal::RecoverBeforeOpen(
      journalPath, platform::ExtractFileName(fileName_),
      [this](const std::string& name) { return IsPartOf(fileName_, name); }, mayWrite, "TESFSHugeFile.Open");
}

// A memory stream is only marked closed and keeps its parts and size for the next open;
// DeleteAllParts is what empties it. For a disk stream the journal object stays until the next
// InternalOpen replaces it.
void TESFSHugeFile::Close() {
  if (inMemory_) {
    open_ = false;
    return;
  }
  for (auto& part : parts_) part->Close();
  parts_.clear();
  partNames_.clear();
  open_ = false;
  size_ = 0;
  position_ = 0;
}

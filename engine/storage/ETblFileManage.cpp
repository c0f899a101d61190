// Table file layer: file objects and the folder and memory stores; see ETblFileManage.h. The
// container store and the store registry live in ETblFileManageESFS.cpp.
#include "engine/storage/ETblFileManage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <new>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFaults.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSJournal.h"

namespace {

// Case folding of Windows-1252 letters.
unsigned char Fold(unsigned char c) {
  // Upper and lower case ASCII letters lie 32 apart, so 'A' (65) becomes 'a' (97).
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // The accented capitals are also 32 below their small forms (0xC9 becomes 0xE9). 0xD7 is the
  // multiplication sign, which has no case and must stay as it is.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  // These pairs are not 32 apart, so they are mapped one by one.
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// A mode outside the enumeration gets the dfmNormal values through the shared default label.
TDatabaseFileGeometry GeometryOf(TDatabaseFileMode mode) {
  switch (mode) {
    case dfmCompact: return {544, 2};
    case dfmLarge: return {8192, 16};
    case dfmNormal:
    default: return {4096, 8};
  }
}

// Unequal lengths settle it at once, because Fold maps one byte to one byte and never changes a
// length.
bool SameFileName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The size test comes first because the subtraction is unsigned and would wrap for a name shorter
// than the extension. A name that is nothing but the extension also matches, so callers needing a
// base name must check the length themselves.
bool EndsWithExtension(const std::string& name, const std::string& extension) {
  return name.size() >= extension.size() &&
         SameFileName(name.substr(name.size() - extension.size()), extension);
}

// ---------------------------------------------------------------------------------------------
// TAbstractFile

TAbstractFile::TAbstractFile(std::string name, TAbstractPlainFileSystem* store)
    : name_(std::move(name)), store_(store) {}

// store_ is null here when the store was destroyed first, since the store's destructor clears it
// in the files still registered.
TAbstractFile::~TAbstractFile() {
  if (store_) store_->UnregisterFile(this);
}

// On a closed file this only records the flag for the next Open. An open file is reopened, because
// TDiskFile hands the flag to the platform only while opening.
void TAbstractFile::SetExclusive(bool value) {
  if (value == exclusive_) return;
  exclusive_ = value;
  if (!open_) return;
  // Taken before closing, because TDiskFile::Open sets the position back to 0.
  const int32_t position = GetPosition();
  Close();
  Open(false);
  SetPosition(position);
}

// Reopens like SetExclusive, which also moves a journaled TDiskFile in or out of its journal slot:
// Open attaches only when the file is writable. Clearing the flag may not last, as TDiskFile::Open
// sets it again when only read access is granted.
void TAbstractFile::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  if (!open_) return;
  const int32_t position = GetPosition();
  Close();
  Open(false);
  SetPosition(position);
}

void TAbstractFile::SetPosition(int32_t position) { Seek(position, soBeginning); }

int32_t TAbstractFile::GetPosition() { return Seek(0, soCurrent); }

// All or nothing for the caller: a short read throws, although the position has by then moved past
// the bytes that were read. A count of zero or less does nothing.
void TAbstractFile::ReadBuffer(void* buffer, int32_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EEngineError("TAbstractFile.ReadBuffer - Stream read error");
}

// A short write throws, and bytes already written stay written. Write on a read-only file returns
// 0, so it ends in this error too.
void TAbstractFile::WriteBuffer(const void* buffer, int32_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EEngineError("TAbstractFile.WriteBuffer - Stream write error");
}

// Works out an absolute position for the Seek methods without changing any state, so a rejected
// seek leaves the caller's position alone. With size 100, offset -20 from soEnd gives 80. A target
// past the end is accepted.
int32_t TAbstractFile::SeekTarget(const char* cls, int64_t position, int64_t size, int32_t offset,
                                  TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = position; break;
    case soEnd: base = size; break;
    default: throw EEngineError(std::string(cls) + ".Seek - Invalid origin.");
  }
  // Added in 64 bits, so position 2147483647 plus 1 gives 2147483648 and is caught by the range
  // check below instead of wrapping to a negative number.
  const int64_t target = base + offset;
  if (target < 0) throw EEngineError(std::string(cls) + ".Seek - Negative position.");
  if (target > INT32_MAX) throw EEngineError(std::string(cls) + ".Seek - Position beyond 2147483647.");
  return static_cast<int32_t>(target);
}

// ---------------------------------------------------------------------------------------------
// TAbstractPlainFileSystem

TAbstractPlainFileSystem::~TAbstractPlainFileSystem() {
  // Files may outlive their store; they no longer report to it.
  for (TAbstractFile* f : openFiles_) f->store_ = nullptr;
}

// Groups nest, and only the outermost end commits: at depth 2 the first call lowers the depth to 1
// and the second reaches 0 and commits. Called with no group open, it commits at once.
void TAbstractPlainFileSystem::EndWriteGroup() {
  if (groupDepth_ > 0) --groupDepth_;
  if (groupDepth_ == 0) CommitChanges();
}

// Unlike EndWriteGroup, this acts at whatever depth it is called: an inner group that fails drops
// the pending changes of the outer ones as well.
void TAbstractPlainFileSystem::AbandonWriteGroup(const std::string& reason) {
  if (groupDepth_ > 0) --groupDepth_;
  AbandonChanges(reason);
}

// Closes and unregisters, but does not delete; the object still belongs to whoever holds the
// pointer from OpenFile. If Close throws, the file stays registered until it is destroyed.
void TAbstractPlainFileSystem::CloseFile(TAbstractFile* file) {
  if (!file) return;
  file->Close();
  UnregisterFile(file);
}

// Returns the file registered first when several share the name, which the memory store allows.
TAbstractFile* TAbstractPlainFileSystem::FindOpenFile(const std::string& name) const {
  for (TAbstractFile* f : openFiles_)
    if (SameFileName(f->FileName(), name)) return f;
  return nullptr;
}

// Keeps each file in the list once, however often it is registered.
void TAbstractPlainFileSystem::RegisterFile(TAbstractFile* file) {
  if (file && std::find(openFiles_.begin(), openFiles_.end(), file) == openFiles_.end()) openFiles_.push_back(file);
}

void TAbstractPlainFileSystem::UnregisterFile(TAbstractFile* file) {
  openFiles_.erase(std::remove(openFiles_.begin(), openFiles_.end(), file), openFiles_.end());
}

// ---------------------------------------------------------------------------------------------
// TDiskFile

TDiskFile::TDiskFile(std::string name, TAbstractPlainFileSystem* store, std::string path)
    : TAbstractFile(std::move(name), store), path_(std::move(path)) {}

TDiskFile::~TDiskFile() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing; a failed commit leaves its journal for the next open.
  }
  // This reference has to go before DropIdleJournals runs, since that call erases only journals
  // held by the store's map alone.
  journal_.reset();
  if (auto* disk = dynamic_cast<TDiskPlainFileSystem*>(store_)) disk->DropIdleJournals();
}

// Opens or reopens the file, starting from a clean state: any earlier slot is detached and the old
// handle dropped first. open_ is set only at the end, so it stays false when any step throws.
void TDiskFile::Open(bool create) {
  if (file_ && journal_ && slot_ >= 0) journal_->Detach(slot_);
  slot_ = -1;
  file_.reset();
  open_ = false;
  platform::TOpenOptions options;
  options.ReadOnly = readOnly_;
  options.Exclusive = exclusive_;
  options.Create = create;
  // Through a journal, an existing file is emptied by a journaled cut, so rollback restores it.
  const bool existed = create && journal_ && !readOnly_ && platform::FileExists(path_);
  // Opened as an existing file, so its old content is left for the journaled Truncate further
  // down.
  if (existed) options.Create = false;
  // The journal is told of a new file before the platform creates it; if it refuses, the open
  // stops here.
  if (create && journal_ && !readOnly_ && !existed && !journal_->PrepareCreate(path_))
    throw EEngineError("Cannot create file " + Quoted(path_));
  file_ = platform::TPlatformFile::Open(path_, options);
  if (!file_) {
    if (create) throw EEngineError("Cannot create file " + Quoted(path_));
    // When write access is refused, the file is tried again read-only, and readOnly_ records the
    // outcome. From then on Write returns 0 and no journal slot is taken. A create request never
    // falls back this way.
    if (!readOnly_) {
      options.ReadOnly = true;
      file_ = platform::TPlatformFile::Open(path_, options);
      if (file_) readOnly_ = true;
    }
    if (!file_) throw EEngineError("Cannot open file " + Quoted(path_));
  }
  // A read-only file keeps slot_ at -1, so its reads and size queries go straight to file_.
  if (journal_ && !readOnly_) {
    slot_ = journal_->Attach(path_, file_.get(), create && !existed);
    if (existed && !journal_->Truncate(slot_, 0)) {
      // Detach comes before file_.reset() because the journal was given the raw file pointer in
      // Attach.
      journal_->Detach(slot_);
      slot_ = -1;
      file_.reset();
      throw EEngineError("Cannot create file " + Quoted(path_));
    }
  }
  open_ = true;
  position_ = 0;
}

void TDiskFile::Close() {
  if (file_ && journal_ && slot_ >= 0) {
    // The journal must let go of the slot while the file it points to is still alive. The result
    // is kept and reported only after the state is cleared, so the object counts as closed even
    // when this throws, and a second Close does nothing.
    const bool ok = journal_->Detach(slot_);
    slot_ = -1;
    file_.reset();
    open_ = false;
    if (!ok) throw EEngineError("TDiskFile.Close - " + journal_->LastFailure() + ", file " + Quoted(path_));
    return;
  }
  file_.reset();
  open_ = false;
}

// A journaled file is flushed by committing its journal, which the table's other files share, so
// their pending changes go with it. A file without a slot is synced directly.
void TDiskFile::Flush() {
  if (file_ && journal_ && slot_ >= 0) {
    if (store_ && store_->InWriteGroup()) return;  // the end of the group commits
    if (!journal_->Commit())
      throw EEngineError("TDiskFile.Flush - " + journal_->LastFailure() + ", file " + Quoted(path_));
    return;
  }
  if (file_ && !file_->Sync())
    throw EEngineError("TDiskFile.Flush - " + platform::ErrorText(file_->LastError()) + ", file " + Quoted(path_));
}

// Sets the position without going through Seek. A position past the end is accepted.
void TDiskFile::SetPosition(int32_t position) {
  if (position < 0) throw EEngineError("TDiskFile.Seek - Negative position.");
  position_ = position;
}

int32_t TDiskFile::Seek(int32_t offset, TSeekOrigin origin) {
  // The size is queried only for soEnd; SeekTarget does not use it for the other origins.
  position_ = SeekTarget("TDiskFile", position_, origin == soEnd ? GetSize() : 0, offset, origin);
  return static_cast<int32_t>(position_);
}

// While a slot is attached, the cut goes through the journal so that it can be rolled back. The
// position moves to the new size, so the next Write continues from there.
void TDiskFile::SetSize(int32_t size) {
  const bool journaled = journal_ && slot_ >= 0;
  if (!file_ || size < 0 || !(journaled ? journal_->Truncate(slot_, size) : file_->Truncate(size)))
    throw EEngineError("TDiskFile.SetSize - Cannot set the size of file " + Quoted(path_));
  position_ = size;
}

// A failed query (negative size) and a closed file both give 0. Larger files are capped:
// 3000000000 bytes are reported as 2147483647.
int32_t TDiskFile::GetSize() {
  if (!file_) return 0;
  const int64_t size = journal_ && slot_ >= 0 ? journal_->Size(slot_) : file_->Size();
  return size < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

int32_t TDiskFile::Read(void* buffer, int32_t count) {
  if (!file_ || count <= 0) return 0;
  const int64_t got = journal_ && slot_ >= 0 ? journal_->ReadAt(slot_, position_, buffer, count)
                                             : file_->ReadAt(position_, buffer, count);
  position_ += got;
  return static_cast<int32_t>(got);
}

int32_t TDiskFile::Write(const void* buffer, int32_t count) {
  // Refusals return 0 instead of throwing; WriteBuffer is what turns them into an error.
  if (!file_ || count <= 0 || readOnly_) return 0;
  // The write is refused whole, not cut to fit: 1000 bytes at position 2147483000 would end at
  // 2147484000, so nothing is written.
  if (position_ + count > INT32_MAX) return 0;  // files at this level stay below 2^31
  const int64_t put = journal_ && slot_ >= 0 ? journal_->WriteAt(slot_, position_, buffer, count)
                                             : file_->WriteAt(position_, buffer, count);
  position_ += put;
  return static_cast<int32_t>(put);
}

// ---------------------------------------------------------------------------------------------
// TMemoryFile

TMemoryFile::TMemoryFile(std::string name, TAbstractPlainFileSystem* store)
    : TAbstractFile(std::move(name), store), data_(std::make_shared<std::vector<uint8_t>>()) {}

TMemoryFile::~TMemoryFile() { Close(); }

// Clears the vector in place, so every object sharing it sees it emptied. Existing content is
// reached through TMemoryPlainFileSystem::OpenFile, which assigns data_ and open_ itself.
void TMemoryFile::Open(bool create) {
  if (!create) throw EEngineError("TMemoryFile.Open - File cannot be open, only creation is available.");
  data_->clear();
  open_ = true;
  position_ = 0;
}

// The bytes stay: they live as long as this object, another file object or the store's kept list
// holds the shared vector.
void TMemoryFile::Close() { open_ = false; }

void TMemoryFile::SetPosition(int32_t position) {
  if (position < 0) throw EEngineError("TMemoryFile.Seek - Negative position.");
  position_ = position;
}

int32_t TMemoryFile::Seek(int32_t offset, TSeekOrigin origin) {
  position_ = SeekTarget("TMemoryFile", position_, static_cast<int64_t>(data_->size()), offset, origin);
  return static_cast<int32_t>(position_);
}

void TMemoryFile::SetSize(int32_t size) {
  if (!open_ || size < 0 || readOnly_) throw EEngineError("TMemoryFile.SetSize - Cannot set the size of " + Quoted(name_));
  const std::string where = (store_ ? store_->Name() + "/" : std::string()) + name_;
  // A fault reported for this path ends in the same error as a refused resize, before data_ is
  // touched.
  if (platform::TFaults::Check(platform::foResize, where, 0).Faulted)
    throw EEngineError("TMemoryFile.SetSize - Cannot set the size of " + Quoted(name_));
  try {
    // Growing fills the new bytes with zero. If memory runs out, the vector and the position keep
    // their old values.
    data_->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw EEngineError("TMemoryFile.SetSize - Out of memory for " + Quoted(name_));
  }
  position_ = size;
}

// The cast loses nothing, since Write and SetSize both keep the size within 2147483647.
int32_t TMemoryFile::GetSize() { return static_cast<int32_t>(data_->size()); }

int32_t TMemoryFile::Read(void* buffer, int32_t count) {
  if (!open_ || count <= 0) return 0;
  const auto size = static_cast<int64_t>(data_->size());
  // The position may lie past the end, after a seek or after another object sharing the data
  // shrank it; the subtraction below would then be negative.
  if (position_ >= size) return 0;
  // With size 100, position 90 and count 20, this gives 10.
  int64_t n = std::min<int64_t>(count, size - position_);
  const std::string where = (store_ ? store_->Name() + "/" : std::string()) + name_;
  n = platform::TFaults::Check(platform::foRead, where, n).Allowed;
  std::copy_n(data_->data() + position_, n, static_cast<uint8_t*>(buffer));
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t TMemoryFile::Write(const void* buffer, int32_t count) {
  if (!open_ || count <= 0 || readOnly_) return 0;
  if (position_ + count > INT32_MAX) return 0;
  const std::string where = (store_ ? store_->Name() + "/" : std::string()) + name_;
  // The check may allow fewer bytes than asked, which gives a short write just as a full disk
  // would.
  const int64_t n = platform::TFaults::Check(platform::foWrite, where, count).Allowed;
  if (n <= 0) return 0;
  const int64_t end = position_ + n;
  try {
    // Grows only, so overwriting in the middle never cuts the tail. Writing 5 bytes at position 20
    // of a 10-byte file makes it 25 bytes long, with bytes 10 to 19 zero.
    if (end > static_cast<int64_t>(data_->size())) data_->resize(static_cast<size_t>(end));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::copy_n(static_cast<const uint8_t*>(buffer), n, data_->data() + position_);
  position_ = end;
  return static_cast<int32_t>(n);
}

// ---------------------------------------------------------------------------------------------
// TDiskPlainFileSystem

namespace {
// The result ends in a slash so that a file name can simply be appended; an empty folder means the
// current one.
std::string FolderName(const std::string& folder) {
  if (folder.empty()) return "./";
  if (folder.back() == '/') return folder;
  return folder + "/";
}
}  // namespace

TDiskPlainFileSystem::TDiskPlainFileSystem(const std::string& folder)
    : TAbstractPlainFileSystem(FolderName(folder), pfsDisk) {
  // Tables left with a hot journal are rolled back before anything reads the folder; one that
  // cannot be (damaged journal, no write access) is reported when the table is opened.
  std::vector<platform::TDirEntry> entries;
  // A folder that cannot be listed is accepted here without recovery; opening a file in it is what
  // reports the trouble.
  if (!platform::ListDirectory(name_, entries)) return;
  const std::string suffix = "-journal";
  for (const auto& e : entries) {
    if (e.IsDirectory || e.Name.size() <= suffix.size() ||
        e.Name.compare(e.Name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    try {
      // Passing false runs the recovery only: no journal object is created or kept.
      // "orders-journal" is handed over as "orders".
      JournalFor(e.Name.substr(0, e.Name.size() - suffix.size()), false);
    } catch (const std::exception&) {
    }
  }
}

bool TDiskPlainFileSystem::IsBareName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 makes the zero byte part of the set; without it the string would end
  // there and names containing a zero byte would pass.
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Finds the spelling used on disk, so "Orders.DAT" reaches an existing "orders.dat" where the file
// system minds case. An exact match wins over the listing. With no match the name comes back
// unchanged, which gives a new file the caller's spelling; an invalid name gives an empty string.
std::string TDiskPlainFileSystem::ResolveName(const std::string& name) const {
  if (!IsBareName(name)) return {};
  if (platform::FileExists(name_ + name)) return name;
  std::vector<platform::TDirEntry> entries;
  if (platform::ListDirectory(name_, entries)) {
    for (const auto& e : entries)
      if (!e.IsDirectory && SameFileName(e.Name, name)) return e.Name;
  }
  return name;
}

std::unique_ptr<TAbstractFile> TDiskPlainFileSystem::OpenFile(const std::string& name, bool create, bool readOnly,
                                                              bool exclusive) {
  if (!IsBareName(name)) throw EEngineError("TDiskPlainFileSystem.OpenFile - Invalid file name " + Quoted(name) + ".");
  const std::string actual = ResolveName(name);
  // Only one file object per name may be open in a folder store, whereas the memory store lets
  // several share the data.
  if (FindOpenFile(actual) || FindOpenFile(name))
    throw EEngineError("TDiskPlainFileSystem.OpenFile - File " + Quoted(name_ + actual) + " is already open.");
  auto file = std::make_unique<TDiskFile>(actual, this, name_ + actual);
  std::string tableBase;
  // The journal and both flags must be set before Open, which uses them to choose how to open the
  // file and whether to attach it.
  if (IsTableFileName(actual, &tableBase)) file->SetJournal(JournalFor(tableBase, !readOnly));
  file->SetReadOnly(readOnly);
  file->SetExclusive(exclusive);
  file->Open(create);
  // Registered only after Open succeeds, so a failed open leaves no entry behind.
  RegisterFile(file.get());
  return file;
}

// Case is ignored, and something must stand before the extension: "Orders.IDX" gives the base
// "Orders", while ".dat" alone is refused. tableBase is written only on a match.
bool TDiskPlainFileSystem::IsTableFileName(const std::string& name, std::string* tableBase) {
  static const char* const kExtensions[] = {".dat", ".idx", ".bif", ".bdf"};
  for (const char* ext : kExtensions) {
    const std::string e(ext);
    if (name.size() > e.size() && EndsWithExtension(name, e)) {
      if (tableBase) *tableBase = name.substr(0, name.size() - e.size());
      return true;
    }
  }
  return false;
}

std::string TDiskPlainFileSystem::JournalPathOf(const std::string& tableBase) const {
  return name_ + ResolveName(tableBase + "-journal");
}

// Rolls back a leftover journal of the table if this process is not already writing it, then
// returns the journal to write through, or null when the file is to work without one.
// RecoverBeforeOpen may throw; the constructor and FileExists swallow that, while OpenFile passes
// it on.
std::shared_ptr<TRollbackJournal> TDiskPlainFileSystem::JournalFor(const std::string& tableBase, bool writable) {
  std::string key;
  // The lower-case key lets "orders.dat" and "ORDERS.idx" share one journal.
  for (char c : tableBase) key += char(std::tolower(static_cast<unsigned char>(c)));
  auto it = journals_.find(key);
  // A journal some open file of the table holds is live: this process is its writer.
  if (it != journals_.end() && it->second.use_count() > 1) return writable ? it->second : nullptr;
  // An entry held by the map alone is idle. It is dropped so that recovery looks at the disk again
  // and a new journal object starts afresh.
  if (it != journals_.end()) journals_.erase(it);
  const std::string path = JournalPathOf(tableBase);
  // 8 is the length of "-journal", so the owner is the table name as the journal file on disk
  // spells it.
  const std::string owner = platform::ExtractFileName(path).substr(0, platform::ExtractFileName(path).size() - 8);
  const std::string dat = name_ + ResolveName(tableBase + ".dat");
  // Recovery may write only if the folder is writable and the data file, where there is one, is
  // writable too.
  const bool mayWrite = platform::IsWritable(name_.empty() ? std::string(".") : name_) &&
                        (!platform::FileExists(dat) || (platform::IsWritable(dat) && !platform::HasReadOnlyAttribute(dat)));
  // Must come before the new journal is created on the same path. The callback accepts only this
  // table's own files as members.
  TRollbackJournal::RecoverBeforeOpen(
      path, owner,
      [owner](const std::string& member) {
        std::string base;
        return IsTableFileName(member, &base) && SameFileName(base, owner);
      },
      mayWrite, "TDiskPlainFileSystem.OpenFile");
  if (!writable || !TRollbackJournal::Enabled()) return nullptr;
  auto journal = std::make_shared<TRollbackJournal>(path, owner);
  journals_[key] = journal;
  return journal;
}

void TDiskPlainFileSystem::DropIdleJournals() {
  for (auto it = journals_.begin(); it != journals_.end();) {
    // A count of 1 means only the map still holds the journal and no open file uses it.
    if (it->second.use_count() == 1)
      it = journals_.erase(it);
    else
      ++it;
  }
}

void TDiskPlainFileSystem::CommitChanges() {
  std::string failure;
  for (auto& [key, journal] : journals_) {
    if (!journal->Pending()) continue;
    // Goes on after a failure so that the other tables still get their commit; the first failure
    // is the one reported.
    if (!journal->Commit() && failure.empty()) failure = journal->LastFailure();
  }
  if (!failure.empty()) throw EEngineError("TDiskPlainFileSystem.Commit - " + failure);
}

void TDiskPlainFileSystem::AbandonChanges(const std::string& reason) {
  for (auto& [key, journal] : journals_)
    if (journal->Pending()) journal->Abandon(reason);
}

bool TDiskPlainFileSystem::DeleteFile(const std::string& name) {
  if (!IsBareName(name)) return false;
  const std::string actual = ResolveName(name);
  if (FindOpenFile(actual)) return false;
  if (!platform::DeleteFile(name_ + actual)) return false;
  // With its data file a table is gone: a journal of it has nothing left to restore.
  std::string base;
  if (EndsWithExtension(actual, ".dat") && IsTableFileName(actual, &base)) {
    // Idle entries go first, so that an entry found below means another file of the table is still
    // open, and its journal file is then left alone.
    DropIdleJournals();
    std::string key;
    for (char c : base) key += char(std::tolower(static_cast<unsigned char>(c)));
    const std::string journal = JournalPathOf(base);
    // A leftover journal would otherwise be picked up by the next recovery and applied to a new
    // table of the same name.
    if (journals_.find(key) == journals_.end() && platform::FileExists(journal)) platform::DeleteFile(journal);
  }
  return true;
}

bool TDiskPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  if (!IsBareName(oldName) || !IsBareName(newName)) return false;
  const std::string from = ResolveName(oldName);
  if (!platform::FileExists(name_ + from) || FindOpenFile(from)) return false;
  const std::string to = ResolveName(newName);
  // A target of another name that exists already is never replaced; a change of case is allowed.
  if (!SameFileName(from, to) && platform::FileExists(name_ + to)) return false;
  if (from == newName) return true;
  // Uses newName and not "to": when only the case changes, "to" resolves back to the old spelling
  // on disk and the rename would have no effect.
  return platform::RenameFile(name_ + from, name_ + newName);
}

bool TDiskPlainFileSystem::FileExists(const std::string& name) {
  if (!IsBareName(name)) return false;
  try {
    // Recovery comes first, so the answer reflects the folder after any rollback.
    RecoverTable(name);
  } catch (const std::exception&) {
    // A journal that cannot be applied is reported when the table is opened.
  }
  return platform::FileExists(name_ + ResolveName(name));
}

void TDiskPlainFileSystem::RecoverTable(const std::string& fileName) {
  std::string base;
  if (!IsTableFileName(fileName, &base)) return;
  std::string key;
  for (char c : base) key += char(std::tolower(static_cast<unsigned char>(c)));
  auto it = journals_.find(key);
  if (it != journals_.end() && it->second.use_count() > 1) return;  // live: this process writes it
  // Without a journal file there is nothing to roll back, which spares the access checks in
  // JournalFor.
  if (!platform::FileExists(JournalPathOf(base))) return;
  JournalFor(base, false);
}

void TDiskPlainFileSystem::ListFiles(const std::string& extension, std::vector<std::string>& names) {
  names.clear();
  std::vector<platform::TDirEntry> entries;
  if (!platform::ListDirectory(name_, entries)) return;
  for (const auto& e : entries) {
    if (e.IsDirectory || !EndsWithExtension(e.Name, extension)) continue;
    names.push_back(e.Name.substr(0, e.Name.size() - extension.size()));
  }
  // Sorted by byte value, so "Zoo" comes before "apple".
  std::sort(names.begin(), names.end());
}

// ---------------------------------------------------------------------------------------------
// TMemoryPlainFileSystem

TMemoryPlainFileSystem::TKeptFile* TMemoryPlainFileSystem::FindKept(const std::string& name) {
  // The pointer refers into kept_, so use it before entries are added or removed.
  for (TKeptFile& k : kept_)
    if (SameFileName(k.Name, name)) return &k;
  return nullptr;
}

// Opening a name that is already open or kept gives a new object with its own position over the
// same bytes, so a write through one is seen by all.
std::unique_ptr<TAbstractFile> TMemoryPlainFileSystem::OpenFile(const std::string& name, bool create, bool readOnly,
                                                                bool exclusive) {
  auto* existing = dynamic_cast<TMemoryFile*>(FindOpenFile(name));
  TKeptFile* kept = existing ? nullptr : FindKept(name);
  const std::string actual = existing ? existing->FileName() : kept ? kept->Name : name;
  auto file = std::make_unique<TMemoryFile>(actual, this);
  file->SetReadOnly(readOnly);
  file->SetExclusive(exclusive);
  if (existing || kept) {
    // Replaces the empty vector made by the constructor with the shared one. open_ is set directly
    // because TMemoryFile::Open refuses anything but creation.
    file->data_ = existing ? existing->data_ : kept->Data;
    file->open_ = true;
    // Creating over an existing name empties the data for every object that shares it.
    if (create) file->data_->clear();
  } else {
    // An unknown name with create false throws here, before anything is kept or registered.
    file->Open(create);
    // The kept entry shares the vector, so later writes show up in it and the content outlives the
    // file object.
    if (keepFiles_) kept_.push_back({actual, file->data_});
  }
  RegisterFile(file.get());
  return file;
}

// Also returns true when no such file exists; only an open file is refused.
bool TMemoryPlainFileSystem::DeleteFile(const std::string& name) {
  if (FindOpenFile(name)) return false;
  kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const TKeptFile& k) { return SameFileName(k.Name, name); }),
              kept_.end());
  return true;
}

bool TMemoryPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  if (!FileExists(oldName) || (FileExists(newName) && !SameFileName(oldName, newName))) return false;
  // Open files can be renamed here, unlike in the folder store. Every object of that name is
  // changed, since several may share the data, and the kept entry follows so that later opens find
  // it.
  for (TAbstractFile* f : openFiles_)
    if (SameFileName(f->FileName(), oldName)) static_cast<TMemoryFile*>(f)->name_ = newName;
  if (TKeptFile* k = FindKept(oldName)) k->Name = newName;
  return true;
}

bool TMemoryPlainFileSystem::FileExists(const std::string& name) {
  return FindOpenFile(name) != nullptr || FindKept(name) != nullptr;
}

void TMemoryPlainFileSystem::ListFiles(const std::string& extension, std::vector<std::string>& names) {
  names.clear();
  std::vector<std::string> all;
  for (TAbstractFile* f : openFiles_) all.push_back(f->FileName());
  for (const TKeptFile& k : kept_) all.push_back(k.Name);
  for (const std::string& n : all) {
    if (!EndsWithExtension(n, extension)) continue;
    std::string bare = n.substr(0, n.size() - extension.size());
    // An open file may also be kept or be open more than once, so "T.dat" can occur several times
    // in the list but is returned once, as "T".
    if (std::none_of(names.begin(), names.end(), [&](const std::string& x) { return SameFileName(x, bare); }))
      names.push_back(std::move(bare));
  }
  std::sort(names.begin(), names.end());
}

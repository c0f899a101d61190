// The container store (TESFSPlainFileSystem, TESFSFile) and the store registry (TPFSManager);
// see ETblFileManage.h.
#include <algorithm>
#include <climits>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSFileCtrl.h"
#include "engine/storage/ESFSHugeFile.h"
#include "engine/storage/ESFSJournal.h"
#include "engine/storage/ESFSPageFile.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/storage/ETblFileManage.h"

namespace {

// Each mode joins an access part and a share part: 0 | 0x40 for reading, 2 | 0x20 for writing.
// They apply to the container file itself; TESFSFile::Open builds separate modes for the files
// inside it.
constexpr uint32_t kStoreModeReadOnly = kESFSModeRead | kESFSShareDenyNone;        // 0x40
constexpr uint32_t kStoreModeReadWrite = kESFSModeReadWrite | kESFSShareDenyWrite;  // 0x22
// The search passes this mask, and directories can still come back with it, so ListFiles filters
// them out itself.
constexpr int32_t kAnyAttributes = 0x3F;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What made a commit of the container fail.
std::string CommitFailure(TESingleFileSystem& container) {
  // The journal's own text is preferred because it names the cause; the general sentence serves a
  // container without a journal, or a journal that recorded nothing.
  const TRollbackJournal* journal = container.Journal();
  if (journal && !journal->LastFailure().empty()) return journal->LastFailure();
  return "the changes could not be written";
}

// Brings the container's 64-bit values into the signed 32-bit range of the file layer: 3000000000
// becomes 2147483647, and a negative result such as -1 becomes 0.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TESFSFile

TESFSFile::TESFSFile(std::string name, TAbstractPlainFileSystem* store, TESingleFileSystem* container)
    : TAbstractFile(std::move(name), store), container_(container) {}

// Close can raise when the flush fails, and an exception leaving a destructor would end the
// program. A caller that must know whether its changes were written calls Close or Flush itself
// first.
TESFSFile::~TESFSFile() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing; the container keeps what reached it.
  }
}

void TESFSFile::Open(bool create) {
  if (!container_) throw EEngineError("Cannot open file " + Quoted(name_));
  // A reopen gives up the old handle first, so that it cannot conflict with the share mode of the
  // new one. If the new open then fails, the object stays closed, because open_ is set only at the
  // end.
  if (handle_ >= 0) {
    container_->FileClose(handle_);
    handle_ = -1;
  }
  open_ = false;
  const uint32_t share = exclusive_ ? kESFSShareExclusive : kESFSShareDenyNone;
  if (create) {
    handle_ = container_->FileOpen(name_, kESFSModeCreate);
    if (handle_ < 0) throw EEngineError("Cannot create file " + Quoted(name_));
  } else {
    handle_ = container_->FileOpen(name_, (readOnly_ ? kESFSModeRead : kESFSModeReadWrite) | share);
    // The second attempt keeps the share mode and drops only write access. Setting readOnly_ on
    // success makes Write return 0, SetSize raise and Flush do nothing, so callers can see the
    // downgrade through ReadOnly().
    if (handle_ < 0 && !readOnly_) {
      handle_ = container_->FileOpen(name_, kESFSModeRead | share);
      if (handle_ >= 0) readOnly_ = true;
    }
    if (handle_ < 0) throw EEngineError("Cannot open file " + Quoted(name_));
  }
  open_ = true;
}

void TESFSFile::Close() {
  if (handle_ < 0 || !container_) {
    handle_ = -1;
    open_ = false;
    return;
  }
  // The object is marked closed before the container is called. If the flush below raises, a
  // second Close, such as the one from the destructor, returns at the top and does not close the
  // handle twice.
  const int32_t handle = handle_;
  handle_ = -1;
  open_ = false;
  container_->FileClose(handle);
  // Inside a write group the flush is left to the end of the group; flushing here would commit
  // part of the group early.
  if (!(store_ && store_->InWriteGroup()) && !readOnly_ && !container_->Flush())
    throw EEngineError("TESFSFile.Close - " + CommitFailure(*container_) + ", file " + Quoted(name_));
}

void TESFSFile::Flush() {
  if (!container_ || readOnly_) return;
  if (store_ && store_->InWriteGroup()) return;  // the end of the group commits
  if (!container_->Flush()) throw EEngineError("TESFSFile.Flush - " + CommitFailure(*container_) + ", file " + Quoted(name_));
}

void TESFSFile::SetPosition(int32_t position) {
  if (position < 0) throw EEngineError("TESFSFile.Seek - Negative position.");
  if (handle_ >= 0) container_->FileSeek(handle_, 0, position);
}

int32_t TESFSFile::GetPosition() { return handle_ >= 0 ? Clamp32(container_->FileGetPosition(handle_)) : 0; }

int32_t TESFSFile::Seek(int32_t offset, TSeekOrigin origin) {
  if (handle_ < 0) return 0;
  // The target is worked out here from the current position and size, then set as an absolute
  // position. In a file of 100 bytes, offset -20 from soEnd gives 80; a target below 0 raises and
  // leaves the position alone.
  const int32_t target = SeekTarget("TESFSFile", container_->FileGetPosition(handle_),
                                    container_->FileGetSize(handle_), offset, origin);
  return Clamp32(container_->FileSeek(handle_, 0, target));
}

void TESFSFile::SetSize(int32_t size) {
  if (handle_ < 0 || size < 0 || readOnly_)
    throw EEngineError("TESFSFile.SetSize - Cannot set the size of file " + Quoted(name_));
  const int64_t result = container_->FileSetSize(handle_, size);
  // A negative result is the container's error code, which goes into the message.
  if (result < 0)
    throw EEngineError("TESFSFile.SetSize - Cannot set the size of file " + Quoted(name_) + ", error " +
                       std::to_string(result));
}

int32_t TESFSFile::GetSize() { return handle_ >= 0 ? Clamp32(container_->FileGetSize(handle_)) : 0; }

// A closed file reads as 0 bytes and does not raise here; ReadBuffer turns that short count into
// an exception.
int32_t TESFSFile::Read(void* buffer, int32_t count) {
  if (handle_ < 0 || count <= 0) return 0;
  return container_->FileRead(handle_, buffer, count);
}

int32_t TESFSFile::Write(const void* buffer, int32_t count) {
  if (handle_ < 0 || count <= 0 || readOnly_) return 0;
  // A write that would pass the limit is refused whole, not cut short. At position 2147483600, 47
  // bytes still fit and 48 return 0, which WriteBuffer reports as a write error.
  if (container_->FileGetPosition(handle_) + count > INT32_MAX) return 0;  // files stay below 2^31
  return container_->FileWrite(handle_, buffer, count);
}

// ---------------------------------------------------------------------------------------------
// TESFSPlainFileSystem

TESFSPlainFileSystem::TESFSPlainFileSystem(const std::string& fileName, const std::string& password, bool inMemory,
                                           bool& readOnly)
    : TAbstractPlainFileSystem(fileName, pfsESFS), inMemory_(inMemory) {
  // The probe runs before the container is opened, so a file that cannot be written is opened with
  // the read-only mode from the start. A container in memory skips the probe.
  if (!readOnly && !inMemory) readOnly = !TPFSManager::ContainerIsWritable(fileName);
  // An existing container opens with the normal geometry; its header decides the real one.
  const TDatabaseFileGeometry normal = GeometryOf(dfmNormal);
  // This setting is global and is overwritten by each open and create here, so it is set directly
  // before the container is built.
  g_ESFSExtentPageCountSetting = normal.ExtentPageCount;
  container_ = std::make_unique<TESingleFileSystem>(fileName, -1, normal.ExtentPageCount, normal.PageSize, password,
                                                    inMemory, readOnly ? kStoreModeReadOnly : kStoreModeReadWrite);
  // The container may itself have ended up read-only, so its answer is merged in before the state
  // is stored and reported to the caller.
  readOnly = readOnly || container_->ReadOnly();
  readOnly_ = readOnly;
}

TESFSPlainFileSystem::TESFSPlainFileSystem(const std::string& fileName, std::unique_ptr<TESingleFileSystem> container,
                                           bool readOnly)
    : TAbstractPlainFileSystem(fileName, pfsESFS), container_(std::move(container)), readOnly_(readOnly) {}

// The file objects belong to callers and may outlive the store. Clearing container_ even after a
// failed Close makes their later calls stop at the null or handle checks, since the container is
// destroyed right after this body. Close leaves openFiles_ unchanged, so the loop may run over it.
TESFSPlainFileSystem::~TESFSPlainFileSystem() {
  // Close the files still open through the store while their container exists.
  for (TAbstractFile* f : openFiles_) {
    if (auto* file = dynamic_cast<TESFSFile*>(f)) {
      try {
        file->Close();
      } catch (...) {
      }
      file->container_ = nullptr;
    }
  }
}

std::unique_ptr<TAbstractFile> TESFSPlainFileSystem::OpenFile(const std::string& name, bool create, bool readOnly,
                                                              bool exclusive) {
  if (FindOpenFile(name))
    throw EEngineError("TESFSPlainFileSystem.OpenFile - File " + Quoted(name) + " is already open.");
  auto file = std::make_unique<TESFSFile>(name, this, container_.get());
  // Both flags are set while the file is still closed, so they trigger no reopen and take effect
  // in the single Open below. A read-only store forces its files to be read-only.
  file->SetReadOnly(readOnly || readOnly_);
  file->SetExclusive(exclusive);
  file->Open(create);
  // Registration follows a successful Open, so a file that failed to open never enters the list
  // and its name stays free for another try.
  RegisterFile(file.get());
  return file;
}

bool TESFSPlainFileSystem::DeleteFile(const std::string& name) {
  if (readOnly_) return false;
  const bool done = container_->FileDelete(name);
  // Outside a group the deletion is committed at once; inside one it waits and is committed with
  // the group's other changes. RenameFile follows the same rule.
  if (done && !InWriteGroup()) CommitChanges();
  return done;
}

bool TESFSPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  if (readOnly_) return false;
  const bool done = container_->FileRename(oldName, newName);
  if (done && !InWriteGroup()) CommitChanges();
  return done;
}

void TESFSPlainFileSystem::CommitChanges() {
  if (readOnly_ || inMemory_) return;
  if (!container_->Flush()) throw EEngineError("TESFSPlainFileSystem.Commit - " + CommitFailure(*container_));
}

void TESFSPlainFileSystem::AbandonChanges(const std::string& reason) {
  // Flushing is skipped here on purpose: the journal is told to give up the pending changes, and a
  // container without one has nothing to tell.
  if (TRollbackJournal* journal = container_->Journal()) journal->Abandon(reason);
}

bool TESFSPlainFileSystem::FileExists(const std::string& name) { return container_->FileExists(name); }

void TESFSPlainFileSystem::ListFiles(const std::string& extension, std::vector<std::string>& names) {
  names.clear();
  TESFSSearchRec rec;
  for (int32_t r = container_->FindFirst("*", kAnyAttributes, rec); r == 0; r = container_->FindNext(rec)) {
    if ((rec.Attr & kFileAttributeDirectory) != 0 || !EndsWithExtension(rec.Name, extension)) continue;
    // Cuts the extension by length, so "Orders.dat" with ".dat" keeps 10 - 4 = 6 characters,
    // "Orders". Names that differ only in case count as one, and the first found is kept.
    std::string bare = rec.Name.substr(0, rec.Name.size() - extension.size());
    if (std::none_of(names.begin(), names.end(), [&](const std::string& x) { return SameFileName(x, bare); }))
      names.push_back(std::move(bare));
  }
  container_->FindClose(rec);
  // The sort compares bytes, unlike the duplicate check, so "Zoo" comes before "apple".
  std::sort(names.begin(), names.end());
}

// ---------------------------------------------------------------------------------------------
// TPFSManager

TPFSManager& TPFSManager::Instance() {
  // Built on the first call; the language guarantees that threads arriving together get one
  // instance.
  static TPFSManager manager;
  return manager;
}

bool TPFSManager::ContainerIsWritable(const std::string& fileName) {
  // The two cheap checks come first; a file that passes them can still fail to open for writing,
  // so the real open below decides.
  if (platform::HasReadOnlyAttribute(fileName) || !platform::IsWritable(fileName)) return false;
  platform::TOpenOptions options;
  options.ReadOnly = false;
  return platform::TPlatformFile::Open(fileName, options) != nullptr;
}

TAbstractPlainFileSystem* TPFSManager::GetPFSHandle(const std::string& name, const std::string& password,
                                                    bool inMemory, bool& readOnly, TPlainFileSystemKind kind) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  lastFailure_.clear();
  std::string key = name;
  // Folder stores carry a name with a trailing '/', so "data" must become "data/" here or the
  // search would miss the open store and create a second one.
  if (kind == pfsDisk && (key.empty() || key.back() != '/')) key = (key.empty() ? "." : key) + "/";
  for (auto& store : stores_) {
    if (store->Kind() != kind || !SameFileName(store->Name(), key)) continue;
    if (kind == pfsESFS) readOnly = store->ReadOnly();
    return store.get();
  }
  try {
    std::unique_ptr<TAbstractPlainFileSystem> store;
    switch (kind) {
      case pfsDisk:
        store = std::make_unique<TDiskPlainFileSystem>(name);
        break;
      case pfsESFS: {
        if (!platform::FileExists(name)) {
          lastFailure_ = "File '" + name + "' not found";
          return nullptr;
        }
        // The constructor changes its flag before the container is opened and may then raise. The
        // local copy keeps the caller's readOnly unchanged on failure.
        bool ro = readOnly;
        store = std::make_unique<TESFSPlainFileSystem>(name, password, inMemory, ro);
        readOnly = ro;
        break;
      }
      case pfsMemory: {
        // The memory store of a database location keeps its tables until the store is closed.
        auto memory = std::make_unique<TMemoryPlainFileSystem>(name);
        memory->SetKeepFiles(true);
        store = std::move(memory);
        break;
      }
      default:
        lastFailure_ = "TPFSManager.GetPFSHandle - Unknown store kind " + std::to_string(static_cast<int>(kind));
        return nullptr;
    }
    // The registry owns the store and the caller gets a plain pointer, valid until CloseStore
    // removes it. Growth of the vector moves only the owning pointers, so stores handed out
    // earlier stay where they are.
    stores_.push_back(std::move(store));
    return stores_.back().get();
  } catch (const std::exception& e) {
    lastFailure_ = e.what();
    return nullptr;
  }
}

void TPFSManager::CloseStore(const std::string& name, bool inMemory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Folder stores are not reached from here; the flag chooses between the memory and the container
  // kind only. Erasing the entry destroys the store, so its pointer must not be used afterwards.
  const TPlainFileSystemKind kind = inMemory ? pfsMemory : pfsESFS;
  stores_.erase(std::remove_if(stores_.begin(), stores_.end(),
                               [&](const std::unique_ptr<TAbstractPlainFileSystem>& s) {
                                 return s->Kind() == kind && SameFileName(s->Name(), name);
                               }),
                stores_.end());
}

bool TPFSManager::CreateDatabaseFile(const std::string& name, const std::string& password, TDatabaseFileMode mode,
                                     bool keepOpen) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  lastFailure_.clear();
  // An open store of that name is closed before its file is created anew, which ends pointers to
  // it. This call takes the lock a second time, which is why the lock is re-entrant.
  CloseStore(name, false);
  const TDatabaseFileGeometry geometry = GeometryOf(mode);
  try {
    g_ESFSExtentPageCountSetting = geometry.ExtentPageCount;
    auto container = std::make_unique<TESingleFileSystem>(name, -1, geometry.ExtentPageCount, geometry.PageSize,
                                                          password, false, kESFSModeCreate);
    // With keepOpen the store takes over the container and later GetPFSHandle calls find it by
    // name; otherwise the container is closed when the block ends.
    if (keepOpen) stores_.push_back(std::make_unique<TESFSPlainFileSystem>(name, std::move(container), false));
    return true;
  } catch (const std::exception& e) {
    lastFailure_ = e.what();
    return false;
  }
}

// Returns a copy made under the lock, since another thread's request clears or replaces the text.
std::string TPFSManager::LastFailure() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return lastFailure_;
}

// Table file layer: the small file-system abstraction through which table files are reached,
// so that one table layer serves three kinds of store: a folder of ordinary files, one container
// file, or memory.
//
// A store (TAbstractPlainFileSystem) hands out file objects (TAbstractFile) and keeps the list of
// files open through it; open files are found by name without regard to case. Positions and sizes
// are signed 32-bit at this level; callers that would pass 2^31-1 are refused by the table layer.
// TPFSManager keeps one store per open database location and kind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TAbstractPlainFileSystem;
class TESingleFileSystem;
class TRollbackJournal;
namespace platform {
class TPlatformFile;
}

// Store kinds: 0 asks for the database's own store (resolved by the database layer).
enum TPlainFileSystemKind : int { pfsDatabase = 0, pfsDisk = 1, pfsESFS = 2, pfsMemory = 3 };

enum TDatabaseFileMode { dfmCompact, dfmNormal, dfmLarge };

// Page size and pages per extent of a new container for each file mode.
struct TDatabaseFileGeometry {
  int32_t PageSize;
  int32_t ExtentPageCount;
};
TDatabaseFileGeometry GeometryOf(TDatabaseFileMode mode);

// Seek origins, as for the stream classes: from the beginning, the current position, the end.
enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TAbstractFile {
 public:
  TAbstractFile(std::string name, TAbstractPlainFileSystem* store);
  virtual ~TAbstractFile();  // removes the file from its store's list of open files

  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;

  const std::string& FileName() const { return name_; }
  TAbstractPlainFileSystem* Store() const { return store_; }
  bool Exclusive() const { return exclusive_; }
  bool ReadOnly() const { return readOnly_; }
  bool Temporary() const { return temporary_; }
  bool IsOpen() const { return open_; }

  // Changing the exclusive or read-only flag of an open file reopens it at the same position.
  virtual void SetExclusive(bool value);
  virtual void SetPosition(int32_t position);
  virtual int32_t GetPosition();
  virtual void SetReadOnly(bool value);
  virtual void SetSize(int32_t size) = 0;
  virtual int32_t GetSize() = 0;
  virtual void SetTemporary(bool value) { temporary_ = value; }
  virtual void Close() = 0;
  virtual void Flush() = 0;
  virtual void Open(bool create) = 0;
  virtual int32_t Read(void* buffer, int32_t count) = 0;   // bytes read; short on failure
  virtual int32_t Seek(int32_t offset, TSeekOrigin origin) = 0;  // new position
  virtual int32_t Write(const void* buffer, int32_t count) = 0;  // bytes written; short on failure

  // Whole transfers: raise "TAbstractFile.ReadBuffer - Stream read error" /
  // "TAbstractFile.WriteBuffer - Stream write error" on a short one.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);

 protected:
  friend class TAbstractPlainFileSystem;  // detaches its files when it goes first
  // The new position for Seek, or a raise "<Class>.Seek - Negative position." / "Invalid origin.".
  static int32_t SeekTarget(const char* cls, int64_t position, int64_t size, int32_t offset, TSeekOrigin origin);

  std::string name_;
  TAbstractPlainFileSystem* store_;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool temporary_ = false;
  bool open_ = false;
};

class TAbstractPlainFileSystem {
 public:
  TAbstractPlainFileSystem(std::string name, TPlainFileSystemKind kind) : name_(std::move(name)), kind_(kind) {}
  virtual ~TAbstractPlainFileSystem();

  const std::string& Name() const { return name_; }
  TPlainFileSystemKind Kind() const { return kind_; }
  virtual bool ReadOnly() const { return false; }

  // Opens (or with create, creates) a file of the store. The caller owns the returned object;
  // freeing it closes it and removes it from the list of open files.
  virtual std::unique_ptr<TAbstractFile> OpenFile(const std::string& name, bool create, bool readOnly,
                                                  bool exclusive) = 0;
  virtual void CloseFile(TAbstractFile* file);
  virtual bool DeleteFile(const std::string& name) = 0;
  virtual bool RenameFile(const std::string& oldName, const std::string& newName) = 0;
  virtual bool FileExists(const std::string& name) = 0;
  // Names of the files whose names end in the extension (".dat"), each without the extension.
  virtual void ListFiles(const std::string& extension, std::vector<std::string>& names) = 0;

  // The open file of that name (compared without regard to case), or nullptr.
  TAbstractFile* FindOpenFile(const std::string& name) const;
  void RegisterFile(TAbstractFile* file);
  void UnregisterFile(TAbstractFile* file);
  size_t OpenFileCount() const { return openFiles_.size(); }

  // Write groups. The changes of one table flush, or of one database commit, are made between
  // BeginWriteGroup and EndWriteGroup: flushes of files inside a group wait, and the end of the
  // outermost group commits everything together (the container store: all its files in one
  // commit; the folder store: one commit per table, each table whole). EndWriteGroup raises when
  // the commit fails; nothing of it is then reported as written. AbandonWriteGroup ends a group
  // that failed part-way: none of it is committed, and the files concerned refuse further changes
  // until they are opened again (the next open rolls back whatever reached the disk).
  void BeginWriteGroup() { ++groupDepth_; }
  void EndWriteGroup();
  void AbandonWriteGroup(const std::string& reason);
  bool InWriteGroup() const { return groupDepth_ > 0; }
  // Commits what waits outside any group (a no-op when nothing changed); raises on failure.
  void Commit() { CommitChanges(); }

 protected:
  virtual void CommitChanges() {}
  virtual void AbandonChanges(const std::string& /*reason*/) {}
  std::string name_;
  TPlainFileSystemKind kind_;
  std::vector<TAbstractFile*> openFiles_;
  int groupDepth_ = 0;
};

// One write group for a scope: Commit() ends it (and raises when the commit fails); leaving the
// scope without Commit() (an exception part-way) abandons it.
class TWriteGroup {
 public:
  explicit TWriteGroup(TAbstractPlainFileSystem* store) : store_(store) {
    if (store_) store_->BeginWriteGroup();
  }
  ~TWriteGroup() {
    if (store_) store_->AbandonWriteGroup("a change failed part-way and was not committed");
  }
  void Commit() {
    TAbstractPlainFileSystem* store = store_;
    store_ = nullptr;
    if (store) store->EndWriteGroup();
  }
  TWriteGroup(const TWriteGroup&) = delete;
  TWriteGroup& operator=(const TWriteGroup&) = delete;

 private:
  TAbstractPlainFileSystem* store_;
};

// Names of files and tables compare without regard to case (ASCII and the Windows-1252 letters).
bool SameFileName(const std::string& a, const std::string& b);
// Whether name ends in extension, compared without regard to case.
bool EndsWithExtension(const std::string& name, const std::string& extension);

// A platform file at store folder + name. Open: read-only gives read access, else read and write;
// exclusive shares nothing, else reading and writing are shared; create replaces an existing file.
// A failed create raises "Cannot create file "<path>""; a failed open of a writable file is
// retried read-only, and when that fails too raises "Cannot open file "<path>"".
class TDiskFile : public TAbstractFile {
 public:
  TDiskFile(std::string name, TAbstractPlainFileSystem* store, std::string path);
  ~TDiskFile() override;

  const std::string& Path() const { return path_; }
  void SetPosition(int32_t position) override;
  int32_t GetPosition() override { return static_cast<int32_t>(position_); }
  void SetSize(int32_t size) override;  // raises "TDiskFile.SetSize - ..." on failure
  int32_t GetSize() override;
  void Close() override;
  void Flush() override;
  void Open(bool create) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, TSeekOrigin origin) override;
  int32_t Write(const void* buffer, int32_t count) override;

  // Routes every transfer through the table's rollback journal (set by the folder store before
  // Open); Flush then commits the journal, or waits for the end of the store's write group.
  void SetJournal(std::shared_ptr<TRollbackJournal> journal) { journal_ = std::move(journal); }
  TRollbackJournal* Journal() const { return journal_.get(); }

 private:
  std::string path_;
  std::unique_ptr<platform::TPlatformFile> file_;
  int64_t position_ = 0;
  std::shared_ptr<TRollbackJournal> journal_;
  int slot_ = -1;
};

// A file in memory. Only creation opens it: open without create raises
// "TMemoryFile.Open - File cannot be open, only creation is available.". Flush does nothing.
// Several objects of one memory store may share one buffer (see TMemoryPlainFileSystem).
class TMemoryFile : public TAbstractFile {
 public:
  TMemoryFile(std::string name, TAbstractPlainFileSystem* store);
  ~TMemoryFile() override;

  void SetPosition(int32_t position) override;
  int32_t GetPosition() override { return static_cast<int32_t>(position_); }
  void SetSize(int32_t size) override;
  int32_t GetSize() override;
  void Close() override;
  void Flush() override {}
  void Open(bool create) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, TSeekOrigin origin) override;
  int32_t Write(const void* buffer, int32_t count) override;

  // Flags of a memory file change without a reopen (the bytes stay).
  void SetExclusive(bool value) override { exclusive_ = value; }
  void SetReadOnly(bool value) override { readOnly_ = value; }

 private:
  friend class TMemoryPlainFileSystem;
  std::shared_ptr<std::vector<uint8_t>> data_;
  int64_t position_ = 0;
};

// A file inside a container, through a container handle. Opens with mode read-only 0 or
// read-write 2, plus 0x10 exclusive or 0x40 shared, or 0xFFFF to create; no file password.
// Messages and read-only retry as TDiskFile; Close flushes the container and closes the handle;
// Flush flushes the whole container.
class TESFSFile : public TAbstractFile {
 public:
  TESFSFile(std::string name, TAbstractPlainFileSystem* store, TESingleFileSystem* container);
  ~TESFSFile() override;

  void SetPosition(int32_t position) override;
  int32_t GetPosition() override;
  void SetSize(int32_t size) override;
  int32_t GetSize() override;
  void Close() override;
  void Flush() override;
  void Open(bool create) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, TSeekOrigin origin) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Handle() const { return handle_; }

 private:
  friend class TESFSPlainFileSystem;  // detaches its files before the container goes
  TESingleFileSystem* container_;
  int32_t handle_ = -1;
};

// Store kind 1: the files of one folder. Names are looked up without regard to case and never
// reach outside the folder: a name with a separator ('/' or '\\'), "." or ".." is refused
// ("TDiskPlainFileSystem.OpenFile - Invalid file name "<name>"."; delete, rename and exists answer
// false). Opening a name that is open raises
// "TDiskPlainFileSystem.OpenFile - File "<path>" is already open.". An open file is neither
// deleted nor renamed.
class TDiskPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  explicit TDiskPlainFileSystem(const std::string& folder);  // a trailing '/' is added when missing

  std::unique_ptr<TAbstractFile> OpenFile(const std::string& name, bool create, bool readOnly,
                                          bool exclusive) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  bool FileExists(const std::string& name) override;
  void ListFiles(const std::string& extension, std::vector<std::string>& names) override;

  // The folder's file whose name matches name without regard to case (name itself when none
  // does), or "" when name is not a bare file name.
  std::string ResolveName(const std::string& name) const;
  static bool IsBareName(const std::string& name);

  // The files of a table (".dat", ".idx", ".bif", ".bdf") share a rollback journal
  // "<table>-journal" beside them; a hot one is rolled back when the first of them opens.
  static bool IsTableFileName(const std::string& name, std::string* tableBase = nullptr);
  std::string JournalPathOf(const std::string& tableBase) const;

 protected:
  void CommitChanges() override;
  void AbandonChanges(const std::string& reason) override;

 private:
  friend class TDiskFile;
  // The live journal of a table, after rolling back a hot one left on disk; nullptr for a
  // read-only opener (which still gets the rollback, or a refusal).
  std::shared_ptr<TRollbackJournal> JournalFor(const std::string& tableBase, bool writable);
  // Frees the journals no file holds any more (a cold journal file is deleted with it).
  void DropIdleJournals();
  // Rolls back a hot journal of the table a file name belongs to, unless this process writes it.
  void RecoverTable(const std::string& fileName);
  std::map<std::string, std::shared_ptr<TRollbackJournal>> journals_;  // folded table base -> journal
};

// Store kind 2: the files of one container, which the store owns. Opens the container with mode
// 0x40 (read, share everything) when read-only, else 0x22 (read-write, deny others writing).
class TESFSPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  // Opens the container (raises on a refused password or a damaged file). readOnly in: asked for;
  // out: the store's state (also read-only when the file cannot be opened for writing).
  TESFSPlainFileSystem(const std::string& fileName, const std::string& password, bool inMemory, bool& readOnly);
  // Takes over an open container (after creating one).
  TESFSPlainFileSystem(const std::string& fileName, std::unique_ptr<TESingleFileSystem> container, bool readOnly);
  ~TESFSPlainFileSystem() override;

  bool ReadOnly() const override { return readOnly_; }
  bool InMemory() const { return inMemory_; }
  TESingleFileSystem& Container() { return *container_; }

  std::unique_ptr<TAbstractFile> OpenFile(const std::string& name, bool create, bool readOnly,
                                          bool exclusive) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  bool FileExists(const std::string& name) override;
  void ListFiles(const std::string& extension, std::vector<std::string>& names) override;

 protected:
  void CommitChanges() override;
  void AbandonChanges(const std::string& reason) override;

 private:
  std::unique_ptr<TESingleFileSystem> container_;
  bool readOnly_ = false;
  bool inMemory_ = false;
};

// Store kind 3: files in memory. Opening a name that is open gives a new object over the same
// bytes (emptied when creating, at position 0, with the read-only flag asked for); otherwise a
// new memory file is created. ListFiles lists the names that end in the extension, each once and
// without the extension, as the other stores do.
//
// How long the bytes live: a store made on its own keeps a file while any object of that name is
// open. A store that keeps its files (SetKeepFiles, as the registry's stores of database
// locations do) keeps every file it made until it is deleted or the store itself goes, so that a
// table in memory outlives its last dataset as long as its database is connected; opening such a
// file without creating it reopens its bytes.
class TMemoryPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  explicit TMemoryPlainFileSystem(const std::string& name) : TAbstractPlainFileSystem(name, pfsMemory) {}

  void SetKeepFiles(bool keep) { keepFiles_ = keep; }
  bool KeepFiles() const { return keepFiles_; }

  std::unique_ptr<TAbstractFile> OpenFile(const std::string& name, bool create, bool readOnly,
                                          bool exclusive) override;
  bool DeleteFile(const std::string& name) override;  // false while open; true when nothing is left
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  bool FileExists(const std::string& name) override;  // open (or kept) under that name
  void ListFiles(const std::string& extension, std::vector<std::string>& names) override;

 private:
  struct TKeptFile {
    std::string Name;
    std::shared_ptr<std::vector<uint8_t>> Data;
  };
  TKeptFile* FindKept(const std::string& name);
  bool keepFiles_ = false;
  std::vector<TKeptFile> kept_;
};

// One engine-wide registry of stores, guarded by one re-entrant lock.
class TPFSManager {
 public:
  static TPFSManager& Instance();

  // Finds an open store of that name (without regard to case) and kind, or creates one: kind 1 a
  // folder store, kind 2 a container store (only when the file exists), kind 3 a memory store.
  // For kind 2 readOnly reports the store's read-only state. Answers nullptr on any failure.
  TAbstractPlainFileSystem* GetPFSHandle(const std::string& name, const std::string& password, bool inMemory,
                                         bool& readOnly, TPlainFileSystemKind kind);
  // Frees the store of that name: the container store, or with inMemory the memory store (and
  // every file it kept).
  void CloseStore(const std::string& name, bool inMemory);
  bool CreateDatabaseFile(const std::string& name, const std::string& password, TDatabaseFileMode mode,
                          bool keepOpen);
  // The text of the failure behind the last nullptr or false answer (never holds a password).
  std::string LastFailure();
  // Whether a container file can be opened for writing (read-only detection of a container store).
  static bool ContainerIsWritable(const std::string& fileName);

 private:
  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<TAbstractPlainFileSystem>> stores_;
  std::string lastFailure_;
};

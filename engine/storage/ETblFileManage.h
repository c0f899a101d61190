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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TAbstractPlainFileSystem;
class TESingleFileSystem;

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

 protected:
  std::string name_;
  TPlainFileSystemKind kind_;
  std::vector<TAbstractFile*> openFiles_;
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
  void CloseStore(const std::string& name, bool inMemory);
  bool CreateDatabaseFile(const std::string& name, const std::string& password, TDatabaseFileMode mode,
                          bool keepOpen);

 private:
  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<TAbstractPlainFileSystem>> stores_;
};

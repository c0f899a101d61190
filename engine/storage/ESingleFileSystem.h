// The single-file container: a small file system in fixed-size pages inside one multi-part
// stream, optionally encrypted under a database password.
//
// TESingleFileSystem owns the page layer (TPageFileManager), the free-space maps
// (TFreeSpaceManager), the directory (TDIRManager), the per-file page maps
// (TUserFilePageMapManager) and the table of open handles. Structural damage found while the
// container is created or opened raises EEngineError; page and file operations never raise on
// input or output failures: they answer failure, a short count or a negative code and leave the
// code in LastError() (0 after success):
//
//   -1 file not found or password refused, -7 page header short read, -8 page header short
//   write, -9 page data short read, -10 page data short write, -11 checksum mismatch,
//   -12 decryption failed, -13 encryption failed, -16 file to be created exists and is open,
//   -17 no space could be added.
//
// File names are paths inside the container, separated by '\' or '/', compared without regard
// to case. The object takes no lock: callers serialise their calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/storage/ESFSArrays.h"
#include "engine/storage/ESFSFileCtrl.h"
#include "engine/storage/ESFSPageFile.h"

class TFreeSpaceManager;
class TRollbackJournal;

// Open modes of a container and of a file inside it.
constexpr uint32_t kESFSModeCreate = 0xFFFF;
constexpr uint32_t kESFSModeRead = 0;
constexpr uint32_t kESFSModeWrite = 1;
constexpr uint32_t kESFSModeReadWrite = 2;
constexpr uint32_t kESFSShareExclusive = 0x10;
constexpr uint32_t kESFSShareDenyWrite = 0x20;
constexpr uint32_t kESFSShareDenyNone = 0x40;

// Error codes of page and file operations.
enum TESFSError : int32_t {
  esfsOk = 0,
  esfsNotFound = -1,
  esfsHeaderShortRead = -7,
  esfsHeaderShortWrite = -8,
  esfsDataShortRead = -9,
  esfsDataShortWrite = -10,
  esfsChecksum = -11,
  esfsDecrypt = -12,
  esfsEncrypt = -13,
  esfsFileIsOpen = -16,
  esfsNoSpace = -17,
};

// One open file.
struct TUserFileHandle {
  int32_t ItemNo = -1;
  int64_t Position = 0;
  uint32_t Mode = 0;
  std::string FileKey;  // the file's own key when it has a password of its own, else empty
};

class TESingleFileSystem {
 public:
  // Creates (openMode 0xFFFF) or opens the container fileName. partSize -1 asks for the largest
  // part the volume allows. On open, pageSize and extentPageCount are only checked; the
  // header's values apply. Raises EEngineError on a refused password or a damaged container.
  TESingleFileSystem(const std::string& fileName, int64_t partSize, int32_t extentPageCount, int32_t pageSize,
                     std::string password, bool inMemory, uint32_t openMode);
  ~TESingleFileSystem();  // frees the handles, flushes; writes nothing else

  TESingleFileSystem(const TESingleFileSystem&) = delete;
  TESingleFileSystem& operator=(const TESingleFileSystem&) = delete;

  // Creates the file (an existing one that is not open is deleted first). Answers >= 0 or a
  // negative code (-16 when the name is open, -1 for a missing folder, -17 when full).
  int32_t FileCreate(const std::string& name, const std::string& filePassword = {});
  // Opens the file and answers a handle number (>= 0), or a negative code. Mode 0xFFFF creates
  // the file first.
  int32_t FileOpen(const std::string& name, uint32_t mode, const std::string& filePassword = {});
  void FileClose(int32_t handle);
  // Bytes transferred; fewer on failure, with LastError() set.
  int32_t FileRead(int32_t handle, void* buffer, int32_t count);
  int32_t FileWrite(int32_t handle, const void* buffer, int32_t count);
  // origin 0 from the start, 1 from the position, 2 from the end. Answers the new position,
  // 0 for an unknown handle, -1 (position unchanged) when the result would be negative.
  int64_t FileSeek(int32_t handle, int origin, int64_t offset);
  // Answers the new size or a negative code.
  int64_t FileSetSize(int32_t handle, int64_t size);
  int64_t FileGetSize(int32_t handle) const;  // -1 for an unknown handle
  int64_t FileGetPosition(int32_t handle) const;  // -1 for an unknown handle

  bool FileDelete(const std::string& name);
  bool FileRename(const std::string& oldName, const std::string& newName);
  bool FileExists(const std::string& name);

  bool CreateDir(const std::string& path);
  bool ForceDirectories(const std::string& path);
  bool DirectoryExists(const std::string& path);

  // Directory search over one folder: path is folder and mask ("\*.dat", "sub\*").
  // Answers 0, -2 (folder not found), -4 (search closed) or -5 (no more entries).
  int32_t FindFirst(const std::string& path, int32_t attributes, TESFSSearchRec& rec);
  int32_t FindNext(TESFSSearchRec& rec);
  void FindClose(TESFSSearchRec& rec);

  bool Flush();  // commits every change since the last flush; answers success
  // The rollback journal of a container on disk opened for writing, else nullptr.
  TRollbackJournal* Journal();
  bool IsEncrypted() const;
  bool ReadOnly() const;
  bool Exclusive() const;
  const std::string& FileName() const { return fileName_; }
  int32_t LastError() const { return lastError_; }

  // Called when space could not be added (-17). Unset by default.
  std::function<void()> OnDiskFull;

  // Stand-alone checks on a container file that is not open.
  static bool CheckPassword(const std::string& fileName, const std::string& password);
  static bool IsEncrypted(const std::string& fileName);

  // The managers, for inspection tools and tests.
  TPageFileManager& PageFile() { return *pageFile_; }
  TFreeSpaceManager& FreeSpace() { return *freeSpace_; }
  TDIRManager& Directory() { return *dir_; }
  TUserFilePageMapManager& PageMaps() { return *pageMaps_; }

 private:
  TUserFileHandle* Handle(int32_t handle) const { return handles_.Find(handle); }
  const std::string& KeyFor(const TUserFileHandle& h) const;
  bool GrowTo(TUserFileHandle& h, int64_t newSize);
  bool ShrinkTo(TUserFileHandle& h, int64_t newSize);
  void DiskFull();
  bool RefuseWrite();

  std::string fileName_;
  std::string password_;
  std::unique_ptr<TPageFileManager> pageFile_;
  std::unique_ptr<TFreeSpaceManager> freeSpace_;
  std::unique_ptr<TDIRManager> dir_;
  std::unique_ptr<TUserFilePageMapManager> pageMaps_;
  TSortedPtrArray<TUserFileHandle> handles_;
  int32_t lastError_ = 0;
};

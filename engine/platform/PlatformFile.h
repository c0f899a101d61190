// Platform files: the only place in the engine that calls the operating system for file access.
//
// TPlatformFile is an open file with positioned reads and writes (pread/pwrite), flush (fsync),
// set size (ftruncate) and size. Windows-style share modes are emulated with flock on the file:
// an exclusive opener takes an exclusive lock (nobody else may open the file), every other opener
// a shared lock (shared reading and writing; an exclusive opener is refused). Locks are per open
// file, so two opens inside one process obey them as two processes would.
//
// Every read, write, resize and flush passes the process-wide fault hook (PlatformFaults.h), so
// tests can make the k-th transfer short, failing or out of space. Nothing here throws: transfers
// answer the bytes moved (fewer on failure) and LastError() keeps the errno of the last failure.
//
// The free functions act on paths: exists, delete, rename, list a folder, and what the volume
// holding a path allows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct TOpenOptions {
  bool ReadOnly = false;   // read access only (O_RDONLY); else read and write
  bool Exclusive = false;  // share nothing; else share reading and writing with other openers
  bool Create = false;     // create, replacing any existing file; else the file must exist
};

class TPlatformFile {
 public:
  // Opens path. Answers nullptr on failure, with the errno in *error when given (EWOULDBLOCK when
  // the share mode is refused because another opener holds a conflicting lock).
  static std::unique_ptr<TPlatformFile> Open(const std::string& path, const TOpenOptions& options,
                                             int* error = nullptr);
  ~TPlatformFile();  // closes without flushing

  TPlatformFile(const TPlatformFile&) = delete;
  TPlatformFile& operator=(const TPlatformFile&) = delete;

  const std::string& Path() const { return path_; }
  bool ReadOnly() const { return readOnly_; }
  bool Exclusive() const { return exclusive_; }

  // Reads up to count bytes at offset; answers the bytes read (short at the end of the file or on
  // failure). count <= 0 or offset < 0 reads nothing.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
  // Writes count bytes at offset; answers the bytes written (short on failure, e.g. ENOSPC).
  int64_t WriteAt(int64_t offset, const void* buffer, int64_t count);
  bool Sync();                  // fsync
  bool Truncate(int64_t size);  // ftruncate: cut or extend (zero-filled) to size
  int64_t Size();               // current size, -1 on failure
  int LastError() const { return lastError_; }

 private:
  TPlatformFile(int fd, std::string path, bool readOnly, bool exclusive);
  int fd_;
  std::string path_;
  bool readOnly_;
  bool exclusive_;
  int lastError_ = 0;
};

// Path operations. Each answers success; none throws.
bool FileExists(const std::string& path);       // a regular file (or anything but a folder)
bool DirectoryExists(const std::string& path);
bool DeleteFile(const std::string& path);       // unlink
bool RenameFile(const std::string& from, const std::string& to);  // rename, replacing nothing
// fsync of a folder, so that files created, deleted or renamed in it stay so after a power cut.
bool SyncFolder(const std::string& folder);
int64_t FileSize(const std::string& path);      // -1 when missing
bool IsWritable(const std::string& path);       // the caller may write the file (access W_OK)
// The file carries no write permission for anyone: the counterpart of a read-only attribute,
// which binds even a caller whom permissions do not stop.
bool HasReadOnlyAttribute(const std::string& path);
bool CreateDirectory(const std::string& path);

struct TDirEntry {
  std::string Name;  // without folder
  bool IsDirectory = false;
};
// The entries of a folder, "." and ".." left out; false when the folder cannot be read.
bool ListDirectory(const std::string& folder, std::vector<TDirEntry>& entries);

// The folder part of a path with its trailing '/', or "" for a bare name.
std::string ExtractFilePath(const std::string& path);
// The name part of a path (after the last '/').
std::string ExtractFileName(const std::string& path);

// File system of the volume holding path, by the names the part-size table uses: "FAT32",
// "NTFS", "CDFS", "FS_UDF", or the empty string for any other or when it cannot be told.
std::string VolumeFileSystemName(const std::string& path);
// Free bytes available to the caller on the volume holding path; -1 when unknown.
int64_t VolumeFreeBytes(const std::string& path);

// Free physical memory in bytes (MemAvailable of /proc/meminfo; sysconf as fallback).
uint64_t FreePhysicalMemory();

// Text of an errno value, for error messages.
std::string ErrorText(int error);

}  // namespace platform

// Platform files and path operations; see PlatformFile.h.
#include "engine/platform/PlatformFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/platform/PlatformFaults.h"

namespace platform {

// Wraps POSIX calls for files, folders, volumes and memory, passing reads, writes, resizes and
// syncs on open files through the fault hook and reporting successful changes to the change
// observer. Open hands out a file object that owns its descriptor and advisory lock until
// destroyed. Its methods take explicit offsets and leave the cause of a failure in lastError_,
// while the path functions signal failure through their return value alone. Observer calls come
// after the system call has succeeded, so a recorder sees only what really happened.
std::unique_ptr<TPlatformFile> TPlatformFile::Open(const std::string& path, const TOpenOptions& options,
                                                   int* error) {
  int flags = (options.ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  // A create takes the lock before cutting the file, so it never cuts a file someone holds.
  if (options.Create) flags |= O_CREAT;
  TFileChangeObserver* observer = TFaults::Observer();
  // Must be asked before the open, since O_CREAT makes the file exist either way.
  const bool existed = observer && options.Create && FileExists(path);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  struct stat st {};
  // Opening a folder read-only succeeds on POSIX, so it has to be turned away here.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = EISDIR;
    return nullptr;
  }
  // LOCK_NB makes a conflicting lock fail at once instead of waiting. flock belongs to the open
  // description, so a second Open within the same process conflicts as well.
  if (flock(fd, (options.Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    if (error) *error = e;
    return nullptr;
  }
  if (options.Create && ftruncate(fd, 0) != 0) {
    const int e = errno;
    ::close(fd);
    if (error) *error = e;
    return nullptr;
  }
  if (observer && options.Create) {
    // Cutting an old file to nothing changes its contents, whereas a new file changes the folder;
    // the observer is told which it was.
    if (existed)
      observer->Cut(path, 0);
    else
      observer->Created(path);
  }
  // Only a hint to skip read-ahead, so its result is ignored.
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  if (error) *error = 0;
  return std::unique_ptr<TPlatformFile>(new TPlatformFile(fd, path, options.ReadOnly, options.Exclusive));
}

TPlatformFile::TPlatformFile(int fd, std::string path, bool readOnly, bool exclusive)
    : fd_(fd), path_(std::move(path)), readOnly_(readOnly), exclusive_(exclusive) {}

TPlatformFile::~TPlatformFile() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops the flock
}

// Returns the bytes read; fewer than count means end of file, an error or an injected fault. End
// of file leaves lastError_ as it was, so it may still hold an earlier error.
int64_t TPlatformFile::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (count <= 0 || offset < 0) return 0;
  const TFaultDecision fault = TFaults::Check(foRead, path_, count);
  int64_t wanted = fault.Allowed;
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  // pread may return less than asked, so the loop continues from done until the allowed amount is
  // reached.
  while (done < wanted) {
    const ssize_t got = ::pread(fd_, out + done, static_cast<size_t>(wanted - done), offset + done);
    if (got < 0) {
      // A signal interrupted the call before anything was read, so the same range is tried again.
      if (errno == EINTR) continue;
      lastError_ = errno;
      return done;
    }
    if (got == 0) break;  // end of file
    done += got;
  }
  if (fault.Faulted) lastError_ = fault.Error;
  return done;
}

int64_t TPlatformFile::WriteAt(int64_t offset, const void* buffer, int64_t count) {
  if (count <= 0 || offset < 0) return 0;
  if (readOnly_) {
    lastError_ = EBADF;
    return 0;
  }
  const TFaultDecision fault = TFaults::Check(foWrite, path_, count);
  const int64_t wanted = fault.Allowed;
  const auto* in = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < wanted) {
    const ssize_t put = ::pwrite(fd_, in + done, static_cast<size_t>(wanted - done), offset + done);
    if (put < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      break;
    }
    // No progress and no errno: reported as a full disk, because going on would loop forever.
    if (put == 0) {
      lastError_ = ENOSPC;
      break;
    }
    done += put;
  }
  // Set after the loop, since a short fault lets its allowed half be written normally and only
  // then reports its error.
  if (fault.Faulted) lastError_ = fault.Error;
  // Passes done, not count, so a partial write is recorded with just the bytes that reached the
  // file.
  if (done > 0)
    if (TFileChangeObserver* observer = TFaults::Observer()) observer->Written(path_, offset, buffer, done);
  return done;
}

bool TPlatformFile::Sync() {
  const TFaultDecision fault = TFaults::Check(foSync, path_, 0);
  if (fault.Faulted) {
    lastError_ = fault.Error;
    return false;
  }
  // Nothing can have been written through this descriptor, so there is nothing to flush; the fault
  // hook has already counted the call.
  if (readOnly_) return true;
  if (::fsync(fd_) != 0) {
    lastError_ = errno;
    return false;
  }
  if (TFileChangeObserver* observer = TFaults::Observer()) observer->Synced(path_);
  return true;
}

// Also extends: ftruncate fills the added range with zeros. A refused argument returns before the
// fault hook and so is not counted.
bool TPlatformFile::Truncate(int64_t size) {
  if (size < 0 || readOnly_) {
    lastError_ = size < 0 ? EINVAL : EBADF;
    return false;
  }
  const TFaultDecision fault = TFaults::Check(foResize, path_, 0);
  if (fault.Faulted) {
    lastError_ = fault.Error;
    return false;
  }
  if (::ftruncate(fd_, size) != 0) {
    lastError_ = errno;
    return false;
  }
  if (TFileChangeObserver* observer = TFaults::Observer()) observer->Cut(path_, size);
  return true;
}

int64_t TPlatformFile::Size() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    lastError_ = errno;
    return -1;
  }
  return st.st_size;
}

// stat follows symbolic links, so a dangling link counts as missing, and anything that is not a
// folder counts as a file.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return false;
  if (TFileChangeObserver* observer = TFaults::Observer()) observer->Deleted(path);
  return true;
}

// EINVAL is how renameat2 reports a file system without RENAME_NOREPLACE, and only then is plain
// rename tried, after checking that the target is free. An existing target gives EEXIST and so
// false.
bool RenameFile(const std::string& from, const std::string& to) {
  // rename(2) would silently replace an existing target; a rename here never does.
  const bool done =
      ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ||
      (errno == EINVAL && !FileExists(to) && !DirectoryExists(to) && ::rename(from.c_str(), to.c_str()) == 0);
  if (done)
    if (TFileChangeObserver* observer = TFaults::Observer()) observer->Renamed(from, to);
  return done;
}

// Syncing a file does not by itself make its name durable; that needs an fsync of the folder after
// a create, delete or rename. It counts as foSync in the fault hook, together with file syncs.
bool SyncFolder(const std::string& folder) {
  const std::string path = folder.empty() ? std::string(".") : folder;
  const TFaultDecision fault = TFaults::Check(foSync, path, 0);
  if (fault.Faulted) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (ok)
    if (TFileChangeObserver* observer = TFaults::Observer()) observer->FolderSynced(path);
  return ok;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

bool IsWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

// Looks only at the mode bits: true when owner, group and others all lack write permission.
// IsWritable asks about the calling process instead, so for root the two can disagree.
bool HasReadOnlyAttribute(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// Makes one level only, and returns false if the path already exists.
bool CreateDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool ListDirectory(const std::string& folder, std::vector<TDirEntry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  while (struct dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    TDirEntry entry;
    entry.Name = name;
    if (e->d_type == DT_DIR) {
      entry.IsDirectory = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // Some file systems do not fill in d_type, and a link must be followed to learn what it
      // points to, so both cases cost an extra stat.
      entry.IsDirectory = DirectoryExists(base + name);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return true;
}

// Keeps the slash, so this and ExtractFileName join back into the path: "/a/b.c" gives "/a/" and
// "b.c".
std::string ExtractFilePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string VolumeFileSystemName(const std::string& path) {
  std::string probe = path;
  // A file not yet created cannot be probed, so its folder answers for it.
  if (!FileExists(probe) && !DirectoryExists(probe)) probe = ExtractFilePath(path);
  if (probe.empty()) probe = ".";
  struct statfs fs {};
  if (::statfs(probe.c_str(), &fs) != 0) return {};
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44UL:      // msdos / vfat
      return "FAT32";
    case 0x5346544eUL:  // ntfs
    case 0x7366746eUL:  // ntfs3
      return "NTFS";
    case 0x9660UL:      // iso9660
      return "CDFS";
    case 0x15013346UL:  // udf
      return "FS_UDF";
    default:
      return {};
  }
}

int64_t VolumeFreeBytes(const std::string& path) {
  std::string probe = ExtractFilePath(path);
  if (probe.empty()) probe = ".";
  struct statvfs vfs {};
  if (::statvfs(probe.c_str(), &vfs) != 0) return -1;
  // f_bavail leaves out blocks reserved for root and is counted in units of f_frsize, not f_bsize.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

uint64_t FreePhysicalMemory() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
      // MemAvailable estimates what can be had without swapping, reclaimable cache included; the
      // sysconf fallback below counts only pages that are free now.
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(f);
    if (found) return static_cast<uint64_t>(kb) * 1024u;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  return 0;
}

std::string ErrorText(int error) {
  char buffer[256];
  // The GNU variant may return a fixed string and leave buffer untouched, so only the returned
  // pointer may be used.
  const char* text = strerror_r(error, buffer, sizeof buffer);  // GNU variant
  return text ? std::string(text) : std::string("error ") + std::to_string(error);
}

}  // namespace platform

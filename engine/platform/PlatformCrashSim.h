// Crash simulator: records every change the engine makes to the files of one folder (through the
// fault hook's change observer) and produces, for a chosen cut point and seed, the disk image a
// power cut at that point could leave.
//
// The model: for each file, every write or cut issued before the file's last sync ahead of the
// cut point survives; each later write survives whole, is lost, or survives torn (every 512-byte
// sector of it, counted from the start of the file, survives or not on its own), and each later
// cut survives or is lost, chosen by the seed. Creating, deleting and renaming a file are changes
// of its folder: those issued before the folder's last sync survive, each later one survives or
// is lost. A file whose creation is lost does not exist in the image.
//
// Operations are numbered from 0 in the order they were issued; a cut point n keeps operations
// 0 .. n-1 as candidates. Mark() notes the number of operations so far, so that a test can tell
// which of its acknowledged steps lie before a cut.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/PlatformFaults.h"

namespace platform {

struct TCrashImageStats {
  int64_t Survived = 0;  // writes and cuts kept whole after their file's last sync
  int64_t Lost = 0;
  int64_t Torn = 0;
};

class TCrashRecorder : public TFileChangeObserver {
 public:
  // Takes a snapshot of the regular files in folder and starts recording changes to them (the
  // recorder becomes the process's change observer until it is destroyed).
  explicit TCrashRecorder(const std::string& folder);
  ~TCrashRecorder() override;

  TCrashRecorder(const TCrashRecorder&) = delete;
  TCrashRecorder& operator=(const TCrashRecorder&) = delete;

  int64_t OperationCount() const;
  int64_t Mark() const { return OperationCount(); }
  // Stops recording (later changes are not seen); the record stays for MakeImage.
  void Stop();

  // Fills targetFolder (created when missing, emptied of regular files first) with the files as
  // a power cut after operation cut - 1 could leave them, choices drawn from seed.
  bool MakeImage(int64_t cut, uint64_t seed, const std::string& targetFolder, TCrashImageStats* stats = nullptr) const;

  // TFileChangeObserver
  void Written(const std::string& path, int64_t offset, const void* data, int64_t count) override;
  void Cut(const std::string& path, int64_t size) override;
  void Synced(const std::string& path) override;
  void Created(const std::string& path) override;
  void Deleted(const std::string& path) override;
  void Renamed(const std::string& from, const std::string& to) override;
  void FolderSynced(const std::string& folder) override;

 private:
  enum class TKind { Write, Cut, Sync, Create, Delete, Rename, FolderSync };
  struct TOp {
    TKind Kind;
    int File = -1;       // data operations: the file (inode) they act on
    int64_t Offset = 0;  // write offset, or cut size
    std::vector<uint8_t> Data;
    std::string Name, Name2;  // folder operations: bare names
  };
  // The bare name of path when it lies in the watched folder, else "".
  std::string InFolder(const std::string& path) const;
  int FileOf(const std::string& name);  // the file a name currently stands for, -1 none

  mutable std::mutex lock_;
  std::string folder_;  // normalised, with a trailing '/'
  bool recording_ = true;
  std::vector<std::vector<uint8_t>> initial_;        // per file: contents at the snapshot
  std::map<std::string, int> initialNames_;          // bare name -> file at the snapshot
  std::map<std::string, int> names_;                 // bare name -> file now
  std::vector<TOp> ops_;
};

}  // namespace platform

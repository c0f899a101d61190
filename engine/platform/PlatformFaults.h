// Fault hook: a process-wide test seam through which every file transfer of the engine passes
// (platform files and the engine's memory files alike).
//
// A test arms a plan: "the k-th operation of these kinds is short / fails / runs out of space",
// optionally only on paths containing a text, optionally persisting (every later counted operation
// fails too, as after a crash of the medium). Operations are counted from the moment of arming.
// Unarmed, the hook costs one relaxed atomic load per transfer.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum TFaultOp : unsigned { foRead = 1, foWrite = 2, foResize = 4, foSync = 8 };

enum class TFaultKind {
  Short,    // a read or write moves only half the bytes asked for (at least one fewer); other ops fail
  Fail,     // the operation fails (EIO) and moves nothing
  NoSpace,  // the operation fails with ENOSPC and moves nothing
};

struct TFaultPlan {
  unsigned Ops = foWrite;     // which operations are counted (TFaultOp bits)
  int64_t Nth = 1;            // the 1-based number of the counted operation that faults
  TFaultKind Kind = TFaultKind::Fail;
  bool Persistent = false;    // every counted operation after the Nth faults as well
  std::string PathContains;   // only operations on paths containing this text count; empty = all
};

// What the hook decided for one operation.
struct TFaultDecision {
  bool Faulted = false;
  int64_t Allowed = 0;  // bytes that may be moved (== count when not faulted)
  int Error = 0;        // errno to report when faulted
};

class TFileChangeObserver;

class TFaults {
 public:
  static void Arm(const TFaultPlan& plan);
  static void Disarm();
  static bool Armed();
  // Counted operations seen since arming, and how many of them faulted.
  static int64_t Counted();
  static int64_t Fired();

  // Called by every transfer: op is one TFaultOp bit, count the bytes asked for (0 for
  // resize/sync).
  static TFaultDecision Check(TFaultOp op, const std::string& path, int64_t count);

  // The change observer, or nullptr; SetObserver(nullptr) detaches.
  static void SetObserver(TFileChangeObserver* observer);
  static TFileChangeObserver* Observer();
};

// Observer of every change a platform file or path operation makes to the disk, called after the
// change was made (with the bytes actually written). The crash simulator (PlatformCrashSim.h)
// records through it. At most one observer is set at a time; unset costs one relaxed load.
class TFileChangeObserver {
 public:
  virtual ~TFileChangeObserver() = default;
  virtual void Written(const std::string& path, int64_t offset, const void* data, int64_t count) = 0;
  virtual void Cut(const std::string& path, int64_t size) = 0;         // truncate or extend
  virtual void Synced(const std::string& path) = 0;                    // fsync of a file
  virtual void Created(const std::string& path) = 0;                   // a new, empty file
  virtual void Deleted(const std::string& path) = 0;
  virtual void Renamed(const std::string& from, const std::string& to) = 0;
  virtual void FolderSynced(const std::string& folder) = 0;            // fsync of a folder
};

// Arms a plan for the lifetime of the object.
class TScopedFault {
 public:
  explicit TScopedFault(const TFaultPlan& plan) { TFaults::Arm(plan); }
  ~TScopedFault() { TFaults::Disarm(); }
  TScopedFault(const TScopedFault&) = delete;
  TScopedFault& operator=(const TScopedFault&) = delete;
};

}  // namespace platform

// Process-wide fault hook; see PlatformFaults.h.
#include "engine/platform/PlatformFaults.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// Holds the armed plan and its counters behind one lock, and the change observer in an atomic
// pointer of its own. Arm replaces the plan and zeroes the counters; Check then matches each
// operation against the plan and tells the caller how much to move and which error to report.
std::atomic<bool> gArmed{false};
std::mutex gLock;
TFaultPlan gPlan;
int64_t gCounted = 0;
int64_t gFired = 0;
std::atomic<TFileChangeObserver*> gObserver{nullptr};

}  // namespace

void TFaults::Arm(const TFaultPlan& plan) {
  std::lock_guard<std::mutex> guard(gLock);
  gPlan = plan;
  gCounted = 0;
  gFired = 0;
  gArmed.store(true, std::memory_order_release);
}

void TFaults::Disarm() {
  std::lock_guard<std::mutex> guard(gLock);
  // The counters are left alone, so a test can still read them until the next Arm.
  gArmed.store(false, std::memory_order_release);
}

void TFaults::SetObserver(TFileChangeObserver* observer) { gObserver.store(observer, std::memory_order_release); }

TFileChangeObserver* TFaults::Observer() { return gObserver.load(std::memory_order_acquire); }

bool TFaults::Armed() { return gArmed.load(std::memory_order_acquire); }

int64_t TFaults::Counted() {
  std::lock_guard<std::mutex> guard(gLock);
  return gCounted;
}

int64_t TFaults::Fired() {
  std::lock_guard<std::mutex> guard(gLock);
  return gFired;
}

TFaultDecision TFaults::Check(TFaultOp op, const std::string& path, int64_t count) {
  TFaultDecision decision;
  decision.Allowed = count;
  if (!gArmed.load(std::memory_order_relaxed)) return decision;
  std::lock_guard<std::mutex> guard(gLock);
  // Looks again under the lock, because Disarm may have run since the first, lock-free look.
  if (!gArmed.load(std::memory_order_relaxed)) return decision;
  if ((gPlan.Ops & op) == 0) return decision;
  if (!gPlan.PathContains.empty() && path.find(gPlan.PathContains) == std::string::npos) return decision;
  ++gCounted;
  // With Nth 3, the third matching operation faults, and with Persistent the fourth and later ones
  // too.
  const bool hit = gCounted == gPlan.Nth || (gPlan.Persistent && gCounted > gPlan.Nth);
  if (!hit) return decision;
  ++gFired;
  decision.Faulted = true;
  switch (gPlan.Kind) {
    case TFaultKind::Short:
      if ((op == foRead || op == foWrite) && count > 0) {
        // Rounds down, so 7 bytes become 3 and 1 becomes 0.
        decision.Allowed = count / 2;
        decision.Error = op == foWrite ? ENOSPC : EIO;
      } else {
        decision.Allowed = 0;
        decision.Error = EIO;
      }
      break;
    case TFaultKind::Fail:
      decision.Allowed = 0;
      decision.Error = EIO;
      break;
    case TFaultKind::NoSpace:
      decision.Allowed = 0;
      decision.Error = ENOSPC;
      break;
  }
  return decision;
}

}  // namespace platform

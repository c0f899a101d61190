// Record runs: stored-order reads of consecutive records for walks.
#include "engine/tables/ETblRecordRun.h"

#include <algorithm>

#include "engine/tables/ETblDataManager.h"

namespace {
// About sixteen 4 KiB container pages per read: large enough that the per-read cost (lock,
// page look-ups) vanishes per record, small enough to stay in the processor's cache.
constexpr int32_t kRunBytes = 64 * 1024;
}  // namespace

TRecordRun::TRecordRun(TEasyDataManager& table)
    : table_(table),
      recordSize_(std::max<int32_t>(table.RecordSize(), 1)),
      runRecords_(std::max<int32_t>(1, kRunBytes / std::max<int32_t>(table.RecordSize(), 1))) {}

const uint8_t* TRecordRun::At(int32_t recNo) {
  if (count_ == 0 || recNo < first_ || recNo >= first_ + count_ || table_.ChangeCount() != changeCount_) {
    std::lock_guard<std::recursive_mutex> g(table_.Lock());
    const int32_t n = table_.RecordCount();
    // ReadRecords raises for a number outside the table; a run never passes its end.
    const int32_t count = recNo >= 0 && recNo < n ? std::min(runRecords_, n - recNo) : 1;
    buffer_.resize(size_t(count) * size_t(recordSize_));
    count_ = 0;
    table_.ReadRecords(recNo, count, buffer_.data());
    first_ = recNo;
    count_ = count;
    changeCount_ = table_.ChangeCount();
  }
  return buffer_.data() + size_t(recNo - first_) * size_t(recordSize_);
}

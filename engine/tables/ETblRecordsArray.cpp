// The record cache of a table.
#include "engine/tables/ETblRecordsArray.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/PlatformClock.h"

void TaaRecordsArray::Configure(int32_t pageCount, int32_t pageRecords, int32_t recordSize, TLoader loader) {
  pages_.assign(size_t(pageCount < 1 ? 1 : pageCount), TPage{});
  hand_ = 0;
  empty_.clear();
  for (int32_t i = int32_t(pages_.size()) - 1; i >= 0; --i) empty_.push_back(i);
  pageRecords_ = pageRecords < 1 ? 1 : pageRecords;
  byFirst_.setPerPage(pageRecords_);
  recordSize_ = recordSize;
  loader_ = std::move(loader);
  byFirst_.clear();
}

void TaaRecordsArray::Clear() {
  for (auto& p : pages_) {
    p = TPage{};
  }
  empty_.clear();
  for (int32_t i = int32_t(pages_.size()) - 1; i >= 0; --i) empty_.push_back(i);
  byFirst_.clear();
}

void TaaRecordsArray::Free(int32_t slot) {
  pages_[size_t(slot)].First = -1;
  empty_.push_back(slot);
}

int32_t TaaRecordsArray::GetPageToUse() {
  // An empty page, taken from the list of emptied ones; the scan over every page is left for when
  // none is empty.
  while (!empty_.empty()) {
    const int32_t slot = empty_.back();
    empty_.pop_back();
    if (pages_[size_t(slot)].First < 0) return slot;
  }
  // Every page is in use: the candidates are the next few slots after the last one reused (a
  // hand going round), so that choosing costs the same whatever the cache's size. Among them the
  // least recently used page untouched for more than 100 ms, else the least used one.
  const int32_t total = int32_t(pages_.size());
  const int32_t window = std::min<int32_t>(total, kEvictionWindow);
  uint64_t now = platform::CoarseTickCountMs();
  int32_t lru = -1, leastUsed = -1;
  for (int32_t k = 0; k < window; ++k) {
    const int32_t i = (hand_ + k) % total;
    const TPage& p = pages_[size_t(i)];
    if (p.First < 0) {
      hand_ = (i + 1) % total;
      return i;
    }
    if (now - p.LastUse > 100 && (lru < 0 || p.LastUse < pages_[size_t(lru)].LastUse)) lru = i;
    if (leastUsed < 0 || p.UseCount < pages_[size_t(leastUsed)].UseCount) leastUsed = i;
  }
  const int32_t chosen = lru >= 0 ? lru : leastUsed;
  if (chosen < 0) throw EEngineError("TaaRecordsArray.GetPageToUse - There are no free pages.");
  hand_ = (chosen + 1) % total;
  return chosen;
}

void TaaRecordsArray::GetRecord(int32_t n, int32_t recordCount, uint8_t* out) {
  std::memcpy(out, Record(n, recordCount), size_t(recordSize_));
}

const uint8_t* TaaRecordsArray::Record(int32_t n, int32_t recordCount) {
  int32_t first = n - n % pageRecords_;
  int32_t slot = -1;
  if (!byFirst_.find(first, slot)) {
    slot = GetPageToUse();
    TPage& p = pages_[size_t(slot)];
    if (p.First >= 0) byFirst_.erase(p.First);
    p.First = -1;
    int32_t count = recordCount - first < pageRecords_ ? recordCount - first : pageRecords_;
    p.Data.resize(size_t(count) * size_t(recordSize_));
    loader_(first, count, p.Data.data());  // may raise: the page stays empty
    p.First = first;
    p.Count = count;
    p.UseCount = 0;
    byFirst_.set(first, slot);
  }
  TPage& p = pages_[size_t(slot)];
  if (n - first >= p.Count) {
    // The page was loaded when the table was shorter: load it again.
    byFirst_.erase(p.First);
    Free(slot);
    return Record(n, recordCount);
  }
  p.LastUse = platform::CoarseTickCountMs();
  ++p.UseCount;
  return p.Data.data() + size_t(n - first) * size_t(recordSize_);
}

void TaaRecordsArray::PutRecord(int32_t n, const uint8_t* data) {
  int32_t first = n - n % pageRecords_;
  int32_t slot = -1;
  if (!byFirst_.find(first, slot)) return;
  TPage& p = pages_[size_t(slot)];
  if (n - first >= p.Count) {
    // A record beyond the page's loaded end (an append): drop the page, it reloads when read.
    byFirst_.erase(first);
    Free(slot);
    return;
  }
  std::memcpy(p.Data.data() + size_t(n - first) * size_t(recordSize_), data, size_t(recordSize_));
}

// TaaRecordsArray: the record cache of one table, in pages of consecutive records.
//
// A page holds records [first, first + PageRecords) in plain (decrypted) form. The owner loads a
// page through a callback and writes into cached records as they change, so a cached record is
// always the newest image. A page to reuse is an empty one, else, among the next few pages after
// the last one reused, the least recently used page untouched for more than 100 ms, else the
// least used one.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class TaaRecordsArray {
 public:
  // Loads records [first, first + count) into the given buffer (count * recordSize bytes).
  using TLoader = std::function<void(int32_t first, int32_t count, uint8_t* buffer)>;

  TaaRecordsArray() = default;
  void Configure(int32_t pageCount, int32_t pageRecords, int32_t recordSize, TLoader loader);

  int32_t PageCount() const { return int32_t(pages_.size()); }
  int32_t PageRecords() const { return pageRecords_; }

  // Copies record n out of the cache, loading its page when needed. recordCount bounds the page.
  void GetRecord(int32_t n, int32_t recordCount, uint8_t* out);
  // Record n in place in its cached page, loading the page when needed; the bytes stay valid
  // until the next call that loads, replaces or clears a page.
  const uint8_t* Record(int32_t n, int32_t recordCount);
  // Replaces record n when its page is cached; otherwise does nothing.
  void PutRecord(int32_t n, const uint8_t* data);
  void Clear();

 private:
  struct TPage {
    int32_t First = -1;  // -1: empty
    int32_t Count = 0;
    uint64_t LastUse = 0;
    uint64_t UseCount = 0;
    std::vector<uint8_t> Data;
  };
  int32_t GetPageToUse();

  // Marks a slot empty and remembers it for the next load.
  void Free(int32_t slot);

  static constexpr int32_t kEvictionWindow = 16;

  std::vector<TPage> pages_;
  int32_t hand_ = 0;  // where the next search for a page to reuse starts
  std::vector<int32_t> empty_;  // slots that were emptied, most recent last (may hold stale ones)
  // Slot of each cached page by page number (first record / records per page), -1 when not
  // cached: a look-up per read without hashing.
  class TSlotMap {
   public:
    void clear() { slots_.clear(); }
    bool find(int32_t first, int32_t& slot) const {
      const size_t k = size_t(first / per_);
      if (k >= slots_.size() || slots_[k] < 0) return false;
      slot = slots_[k];
      return true;
    }
    void set(int32_t first, int32_t slot) {
      const size_t k = size_t(first / per_);
      if (k >= slots_.size()) slots_.resize(k + 1, -1);
      slots_[k] = slot;
    }
    void erase(int32_t first) {
      const size_t k = size_t(first / per_);
      if (k < slots_.size()) slots_[k] = -1;
    }
    void setPerPage(int32_t per) { per_ = per < 1 ? 1 : per; }

   private:
    std::vector<int32_t> slots_;
    int32_t per_ = 1;
  };
  TSlotMap byFirst_;
  int32_t pageRecords_ = 1;
  int32_t recordSize_ = 0;
  TLoader loader_;
};

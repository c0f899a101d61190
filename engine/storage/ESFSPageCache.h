// TESFSPageCache: decrypted copies of the container pages read or written most recently.
//
// A record read needs a few hundred bytes of a page, and a walk over a table touches each page
// once for every record on it; keeping the page data after its checksum is checked and it is
// decrypted spares the read, the check and the decryption on each further touch.
//
// The cache is write-through and never holds anything the stream does not: the page layer puts a
// page in after a full, checked read or a successful full write, and drops it before any other
// write to it and when the stream is cut. An entry of an encrypted page carries the cipher it was
// decrypted with and serves only reads under that same cipher.
//
// Pages are found through a table indexed by page number (page numbers are dense and bounded by
// the stream's length) and replaced in clock order: the hand passes over the entries, sparing
// once each entry found since the hand last passed it, and recycles the first one not found.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/ESFSPageFile.h"

class TEngineCipher;

class TESFSPageCache {
 public:
  struct TEntry {
    int32_t PageNo = -1;                           // -1: a free entry
    bool Referenced = false;                       // found since the clock hand last passed
    TPageHeader Header;
    const TEngineCipher* Cipher = nullptr;         // what the data was decrypted with (none: plain)
    std::shared_ptr<const TEngineCipher> Holder;   // keeps Cipher alive while the entry refers to it
    std::vector<uint8_t> Data;                     // page data size bytes, decrypted
  };

  // capacity: the most pages kept (0 turns the cache off).
  explicit TESFSPageCache(size_t capacity) : capacity_(capacity) {}

  size_t Capacity() const { return capacity_; }
  size_t Size() const { return entries_.size() - free_.size(); }

  // The page's entry, marked as found; nullptr when absent.
  TEntry* Find(int32_t pageNo) {
    if (pageNo < 0 || size_t(pageNo) >= slotOf_.size()) return nullptr;
    const int32_t slot = slotOf_[size_t(pageNo)];
    if (slot < 0) return nullptr;
    TEntry& e = entries_[size_t(slot)];
    e.Referenced = true;
    return &e;
  }
  // An entry for the page (an existing one, else a free one or one recycled in clock order); its
  // data holds dataSize bytes of unspecified content. nullptr when the cache is off.
  TEntry* Put(int32_t pageNo, size_t dataSize);
  void Drop(int32_t pageNo);
  void DropFrom(int32_t firstPageNo);  // every page numbered firstPageNo or higher
  void Clear();

 private:
  void Unmap(TEntry& e);  // forgets the entry's page; the entry is then unused

  size_t capacity_;
  size_t hand_ = 0;
  std::vector<TEntry> entries_;     // grows up to capacity_
  std::vector<int32_t> free_;       // entries dropped, ready for reuse
  std::vector<int32_t> slotOf_;     // page number -> entry, -1 when not cached
};

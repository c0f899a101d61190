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
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/storage/ESFSPageFile.h"

class TEngineCipher;

class TESFSPageCache {
 public:
  struct TEntry {
    int32_t PageNo = 0;
    TPageHeader Header;
    const TEngineCipher* Cipher = nullptr;         // what the data was decrypted with (none: plain)
    std::shared_ptr<const TEngineCipher> Holder;   // keeps Cipher alive while the entry refers to it
    std::vector<uint8_t> Data;                     // page data size bytes, decrypted
  };

  // capacity: the most pages kept (0 turns the cache off).
  explicit TESFSPageCache(size_t capacity) : capacity_(capacity) {}

  size_t Capacity() const { return capacity_; }
  size_t Size() const { return map_.size(); }

  // The page's entry, made the most recently used; nullptr when absent.
  TEntry* Find(int32_t pageNo);
  // An entry for the page (an existing one, else a new one or the least recently used one
  // recycled), made the most recently used; its data holds dataSize bytes of unspecified content.
  // nullptr when the cache is off.
  TEntry* Put(int32_t pageNo, size_t dataSize);
  void Drop(int32_t pageNo);
  void DropFrom(int32_t firstPageNo);  // every page numbered firstPageNo or higher
  void Clear();

 private:
  size_t capacity_;
  std::list<TEntry> lru_;  // most recently used first
  std::unordered_map<int32_t, std::list<TEntry>::iterator> map_;
};

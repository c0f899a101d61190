// TESFSPageCache; see ESFSPageCache.h.
#include "engine/storage/ESFSPageCache.h"

TESFSPageCache::TEntry* TESFSPageCache::Find(int32_t pageNo) {
  auto it = map_.find(pageNo);
  if (it == map_.end()) return nullptr;
  if (it->second != lru_.begin()) lru_.splice(lru_.begin(), lru_, it->second);
  return &*it->second;
}

TESFSPageCache::TEntry* TESFSPageCache::Put(int32_t pageNo, size_t dataSize) {
  if (capacity_ == 0) return nullptr;
  TEntry* e = Find(pageNo);
  if (e == nullptr) {
    if (map_.size() >= capacity_) {
      // Recycle the least recently used entry and its buffer.
      auto last = std::prev(lru_.end());
      map_.erase(last->PageNo);
      lru_.splice(lru_.begin(), lru_, last);
    } else {
      lru_.emplace_front();
    }
    e = &lru_.front();
    e->PageNo = pageNo;
    map_[pageNo] = lru_.begin();
  }
  e->Cipher = nullptr;
  e->Holder.reset();
  e->Data.resize(dataSize);
  return e;
}

void TESFSPageCache::Drop(int32_t pageNo) {
  auto it = map_.find(pageNo);
  if (it == map_.end()) return;
  lru_.erase(it->second);
  map_.erase(it);
}

void TESFSPageCache::DropFrom(int32_t firstPageNo) {
  for (auto it = lru_.begin(); it != lru_.end();) {
    if (it->PageNo >= firstPageNo) {
      map_.erase(it->PageNo);
      it = lru_.erase(it);
    } else {
      ++it;
    }
  }
}

void TESFSPageCache::Clear() {
  map_.clear();
  lru_.clear();
}

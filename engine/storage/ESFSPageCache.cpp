// TESFSPageCache; see ESFSPageCache.h.
#include "engine/storage/ESFSPageCache.h"

TESFSPageCache::TEntry* TESFSPageCache::Put(int32_t pageNo, size_t dataSize) {
  if (capacity_ == 0 || pageNo < 0) return nullptr;
  TEntry* e = Find(pageNo);
  if (e == nullptr) {
    int32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else if (entries_.size() < capacity_) {
      // Growing entries_ can move the entries, so a pointer from an earlier Find or Put must not
      // be kept past this call; the indices in slotOf_ stay valid.
      slot = int32_t(entries_.size());
      entries_.emplace_back();
    } else {
      // Clock: spare each entry found since the last pass once, recycle the first one not found.
      while (entries_[hand_].Referenced) {
        entries_[hand_].Referenced = false;
        hand_ = (hand_ + 1) % entries_.size();
      }
      slot = int32_t(hand_);
      hand_ = (hand_ + 1) % entries_.size();
      // Without this, slotOf_ would still lead the recycled page's number to this slot, and a
      // later Find would answer with another page's data.
      Unmap(entries_[size_t(slot)]);
    }
    // The table grows by half its old size beyond the need: with 100 numbers in it, page 100 makes
    // it 100 + 1 + 50 = 151 long, the new ones reading -1.
    if (size_t(pageNo) >= slotOf_.size()) slotOf_.resize(size_t(pageNo) + 1 + slotOf_.size() / 2, -1);
    slotOf_[size_t(pageNo)] = slot;
    e = &entries_[size_t(slot)];
    e->PageNo = pageNo;
  }
  // A page that was already cached comes here too, so its former cipher is let go; Header keeps
  // its old value until the caller sets it.
  e->Cipher = nullptr;
  e->Holder.reset();
  e->Data.resize(dataSize);
  return e;
}

void TESFSPageCache::Unmap(TEntry& e) {
  slotOf_[size_t(e.PageNo)] = -1;
  e.PageNo = -1;
  e.Referenced = false;
  e.Cipher = nullptr;
  e.Holder.reset();
}

void TESFSPageCache::Drop(int32_t pageNo) {
  if (pageNo < 0 || size_t(pageNo) >= slotOf_.size()) return;
  const int32_t slot = slotOf_[size_t(pageNo)];
  if (slot < 0) return;
  Unmap(entries_[size_t(slot)]);
  free_.push_back(slot);
}

void TESFSPageCache::DropFrom(int32_t firstPageNo) {
  if (firstPageNo < 0) firstPageNo = 0;
  for (size_t p = size_t(firstPageNo); p < slotOf_.size(); ++p) Drop(int32_t(p));
  if (size_t(firstPageNo) < slotOf_.size()) slotOf_.resize(size_t(firstPageNo));
}

void TESFSPageCache::Clear() {
  entries_.clear();
  free_.clear();
  slotOf_.clear();
  hand_ = 0;
}

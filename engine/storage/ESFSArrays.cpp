#include "engine/storage/ESFSArrays.h"

void TIntegerArray::InsertAt(int32_t position, int32_t value) {
  position = std::clamp(position, 0, ItemCount());
  items_.insert(items_.begin() + position, value);
}

void TIntegerArray::DeleteAt(int32_t position) {
  if (position < 0 || position >= ItemCount()) return;
  items_.erase(items_.begin() + position);
}

void TIntegerArray::Move(int32_t from, int32_t to) {
  if (from < 0 || from >= ItemCount() || to < 0 || to >= ItemCount() || from == to) return;
  int32_t value = items_[static_cast<size_t>(from)];
  DeleteAt(from);
  InsertAt(to, value);
}

void TIntegerArray::Truncate(int32_t count) {
  if (count >= 0 && count < ItemCount()) items_.resize(static_cast<size_t>(count));
}

void TIntegerArray::Sort() {
  if (items_.size() > 1) QuickSort(0, ItemCount() - 1);
}

// Hoare partition around the middle value; recursion on the smaller side keeps the depth
// logarithmic. A partition step that would leave its range unchanged means the comparison is
// broken, which cannot happen for integers but is reported rather than looping.
void TIntegerArray::QuickSort(int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t pivot = items_[static_cast<size_t>(lo + (hi - lo) / 2)];
    int32_t i = lo, j = hi;
    while (i <= j) {
      while (items_[static_cast<size_t>(i)] < pivot) ++i;
      while (items_[static_cast<size_t>(j)] > pivot) --j;
      if (i <= j) {
        std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (i <= lo && j >= hi) throw EEngineError("ESFSEngine - Sorting error in TIntegerArray");
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(lo, j);
      lo = i;
    } else {
      if (i < hi) QuickSort(i, hi);
      hi = j;
    }
  }
}

// Two small containers used throughout the container code.
//
//  - TIntegerArray: a growable array of signed 32-bit integers (page lists, entry lists) with
//    append, insert, delete, move, truncate and an in-place quicksort.
//  - TSortedPtrArray<T>: integer keys kept in ascending order, each owning one object; find,
//    insert and delete by key, and a counter that hands out increasing keys (handle numbers).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/ETblExcept.h"

class TIntegerArray {
 public:
  TIntegerArray() = default;
  explicit TIntegerArray(std::vector<int32_t> items) : items_(std::move(items)) {}

  int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  int32_t operator[](int32_t i) const { return items_[static_cast<size_t>(i)]; }
  int32_t& operator[](int32_t i) { return items_[static_cast<size_t>(i)]; }
  int32_t Last() const { return items_.back(); }

  void Append(int32_t value) { items_.push_back(value); }
  void Append(const TIntegerArray& other) { items_.insert(items_.end(), other.items_.begin(), other.items_.end()); }
  void InsertAt(int32_t position, int32_t value);
  void DeleteAt(int32_t position);
  void Move(int32_t from, int32_t to);
  void Truncate(int32_t count);  // keeps the first count items
  void Clear() { items_.clear(); }
  void Sort();                   // ascending

  const std::vector<int32_t>& Items() const { return items_; }

 private:
  void QuickSort(int32_t lo, int32_t hi);
  std::vector<int32_t> items_;
};

template <class T>
class TSortedPtrArray {
 public:
  int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }

  T* Find(int32_t key) const {
    auto it = LowerBound(key);
    return (it != items_.end() && it->first == key) ? it->second.get() : nullptr;
  }
  // Inserts keeping the order; an existing key is replaced.
  T* Insert(int32_t key, std::unique_ptr<T> item) {
    auto it = LowerBound(key);
    if (it != items_.end() && it->first == key) {
      it->second = std::move(item);
      return it->second.get();
    }
    return items_.insert(it, {key, std::move(item)})->second.get();
  }
  void Delete(int32_t key) {
    if (items_.empty()) throw EEngineError("TSortedPtrArray.Delete - no elements in array!");
    auto it = LowerBound(key);
    if (it == items_.end() || it->first != key)
      throw EEngineError("TSortedPtrArray.Delete - element not found, key = " + std::to_string(key) +
                         ", itemCount = " + std::to_string(items_.size()) + "!");
    items_.erase(it);
  }
  void Clear() { items_.clear(); }
  // Keys handed out by NextKey start at 0 and only ever increase.
  int32_t NextKey() { return nextKey_++; }

  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [key, item] : items_) f(key, *item);
  }

 private:
  using Item = std::pair<int32_t, std::unique_ptr<T>>;
  typename std::vector<Item>::const_iterator LowerBound(int32_t key) const {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const Item& a, int32_t k) { return a.first < k; });
  }
  typename std::vector<Item>::iterator LowerBound(int32_t key) {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const Item& a, int32_t k) { return a.first < k; });
  }
  std::vector<Item> items_;
  int32_t nextKey_ = 0;
};

// The history of the search box: the searches typed, newest first, kept across runs in
// "suchlog.txt" in the program folder (one line per item, Windows-1252, CR LF).
//
// Each search puts its text at the top as typed (duplicates stay); when the list then holds more
// than eight items the last one goes. Only one item goes per search, so a longer list loaded
// from a hand-made file stays as long as it was (one in, one out).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace quill {

class TSearchHistory {
 public:
  static constexpr int kMaxItems = 8;

  TSearchHistory() = default;
  explicit TSearchHistory(QStringList items) : items_(std::move(items)) {}

  // Puts text at the top; removes the last item when there are more than kMaxItems then.
  void Add(const QString& text);

  const QStringList& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear();

  // Reads the items from the file at path; a missing or unreadable file gives an empty list.
  void Load(const QString& path);
  // Replaces the file at path with the items. False when it could not be written.
  bool Save(const QString& path) const;

  // Called after every change of the items (Add, Load, Clear), for example to refill the search
  // box's drop-down list.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }

  QStringList items_;
};

}  // namespace quill

/*
 * Holds the searches as a list of lines; every method that changes it ends by calling Changed.
 */
#include "app/search/SearchHistory.h"

#include "app/platform/TextFile.h"

namespace quill {

void TSearchHistory::Add(const QString& text) {
  items_.prepend(text);
  if (items_.size() > kMaxItems) items_.removeLast();
  Changed();
}

void TSearchHistory::Clear() {
  items_.clear();
  Changed();
}

void TSearchHistory::Load(const QString& path) {
  items_ = LoadLines(path);
  // This runs after a failed read too, so a listener sees the emptied list.
  Changed();
}

bool TSearchHistory::Save(const QString& path) const { return SaveLines(path, items_); }

}  // namespace quill

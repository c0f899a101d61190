// The grid view of a browse tab: read-only, whole rows, one at a time, no sorting, and the keys
// of a desktop list: arrows and Page Up/Down move the row, Home and End go to the first and last
// row (as Ctrl+Home and Ctrl+End do), and Tab leaves the grid instead of moving the row.
#pragma once

#include <QTableView>

namespace quill {

class TBrowseGridView : public QTableView {
  Q_OBJECT

 public:
  explicit TBrowseGridView(QWidget* parent = nullptr);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace quill

#include "app/browse/BrowseGridView.h"

#include <QHeaderView>
#include <algorithm>

namespace quill {

TBrowseGridView::TBrowseGridView(QWidget* parent) : QTableView(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  // Rows as high as a line of text and the origin icon need, so that many rows are in sight.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 6);
  setContextMenuPolicy(Qt::CustomContextMenu);
}

QModelIndex TBrowseGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // A row is the unit here: Home and End go to the first and last row, not to a column.
  if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
  return QTableView::moveCursor(action, modifiers);
}

}  // namespace quill

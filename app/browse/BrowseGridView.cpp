/*
 * Sets up the read-only grids of the browse tabs: a table view that moves by whole rows, fixed
 * column widths for such a view, and small item grids with a heading in row 0. A view needs its
 * model before FixColumnWidths is called, and a strip needs its items before a heading is set.
 */
#include "app/browse/BrowseGridView.h"

#include <QHeaderView>
#include <QTableWidget>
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
  // A row is at least 16 pixels plus a margin of 6: a font 14 pixels high gives 22, one of 20
  // gives 26.
  verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 6);
  // The view shows no menu itself but emits customContextMenuRequested for its owner to answer.
  setContextMenuPolicy(Qt::CustomContextMenu);
}

QModelIndex TBrowseGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // A row is the unit here: Home and End go to the first and last row, not to a column.
  if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
  return QTableView::moveCursor(action, modifiers);
}

void FixColumnWidths(QTableView* grid, const std::vector<int>& widths, int titleColumn) {
  QHeaderView* header = grid->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionsClickable(false);
  const QFontMetrics metrics(header->font());
  // With widths {60} and three columns, the last two start from 80. A heading 70 pixels wide needs
  // 86 with its margin and wins over the 80.
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    const int given = c < int(widths.size()) ? widths[size_t(c)] : 80;
    const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
    grid->setColumnWidth(c, std::max(given, caption.isEmpty() ? 0 : metrics.horizontalAdvance(caption) + 16));
  }
  // This comes after the general Fixed mode, which would otherwise override it.
  header->setSectionResizeMode(titleColumn, QHeaderView::Stretch);
}

QTableWidget* MakeTextStrip(int rows, int columns, QWidget* parent) {
  auto* grid = new QTableWidget(rows, columns, parent);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setTabKeyNavigation(false);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) grid->setItem(r, c, new QTableWidgetItem);
  return grid;
}

void SetStripHeading(QTableWidget* grid, int column, const char* text) {
  QTableWidgetItem* item = grid->item(0, column);
  item->setText(QString::fromLatin1(text));
  QFont font = item->font();
  font.setBold(true);
  item->setFont(font);
}

}  // namespace quill

// The grids of the browse tabs.
//  - TBrowseGridView, the grid view of a browse tab: read-only, whole rows, one at a time, no
//    sorting, rows a line of text high, and the keys of a desktop list: arrows and Page Up/Down
//    move the row, Home and End go to the first and last row (as Ctrl+Home and Ctrl+End do), and
//    Tab leaves the grid instead of moving the row;
//  - the fixed column widths of such a grid (the user does not size columns);
//  - the small text grids with a heading row (the detail strips and the search result list).
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QTableView>
#include <algorithm>
#include <vector>

class QTableWidget;

namespace quill {

class TBrowseGridView : public QTableView {
  Q_OBJECT

 public:
  explicit TBrowseGridView(QWidget* parent = nullptr);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

// Gives each column its width from widths (80 where none is given), but at least the width of
// its heading; the title column takes what the others leave.
void FixColumnWidths(QTableView* grid, const std::vector<int>& widths, int titleColumn);

// The width a column of grid needs for the widest of these texts.
template <class Texts>
int WidestTextWidth(const QWidget* grid, const Texts& texts) {
  int widest = 0;
  const QFontMetrics metrics(grid->font());
  for (const char* text : texts) widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(text)));
  return widest + 16;
}

// A read-only grid of rows x columns of plain text items, without headers, whose columns share
// its width; Tab leaves it.
QTableWidget* MakeTextStrip(int rows, int columns, QWidget* parent);
// Puts a heading into row 0 of such a grid, in bold.
void SetStripHeading(QTableWidget* grid, int column, const char* text);

}  // namespace quill

/*
 * Turns the walk's calls into changes of the window's widgets, and reads a result back out of the
 * list for the tab. The rows keep one invariant: from ClearResults on, the last row is blank and
 * waits for the next result. ResultAdded fills it and appends another, and RemoveSpareRow drops it
 * at the end. ResultAtRow reads the columns ResultAdded writes, so the two must change together.
 */
#include "app/search/SearchResultList.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>

#include "app/catalogue/Schema.h"

namespace quill {
namespace {
constexpr int kTitleColumn = 0, kSystemColumn = 1, kTextColumn = 2, kKindColumn = 3, kIdColumn = 4;
}

std::optional<TSearchCollection> CollectionOfKind(const QString& kind) {
  if (kind == QLatin1String(schema::kSearchKindOwn)) return TSearchCollection::OwnBase;
  if (kind == QLatin1String(schema::kSearchKindCheat)) return TSearchCollection::PcCheats;
  if (kind == QLatin1String(schema::kSearchKindWalk)) return TSearchCollection::PcWalk;
  if (kind == QLatin1String(schema::kSearchKindKonsole)) return TSearchCollection::Console;
  return std::nullopt;
}

TSearchWidgetsView::~TSearchWidgetsView() {
  // A view destroyed in mid-search gives back its own cursor; one that set none, like the
  // temporary in TSearchTab's constructor, leaves the application's stack alone.
  if (busy_) QApplication::restoreOverrideCursor();
}

void TSearchWidgetsView::SetStatusText(int panel, const QString& text) {
  if (w_.setPanel) w_.setPanel(panel, text);
}

void TSearchWidgetsView::SetProgressVisible(bool visible) {
  // On a toolbar the action governs the widget's visibility, so it takes precedence over the gauge
  // itself.
  if (w_.gaugeAction) w_.gaugeAction->setVisible(visible);
  else if (w_.gauge) w_.gauge->setVisible(visible);
}

void TSearchWidgetsView::SetProgressRange(int maximum) {
  if (w_.gauge) w_.gauge->setRange(0, maximum);
}

void TSearchWidgetsView::SetProgress(int value) {
  if (w_.gauge) w_.gauge->setValue(value);
}

void TSearchWidgetsView::SetBusyCursor(bool busy) {
  // Kept balanced: the override cursor stack grows by at most one for the search.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

void TSearchWidgetsView::SetCell(int row, int column, const QString& text) {
  QTableWidgetItem* item = w_.list->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    w_.list->setItem(row, column, item);
  }
  item->setText(text);
}

void TSearchWidgetsView::ClearResults() {
  if (w_.textPane) w_.textPane->clear();
  if (!w_.list) return;
  // Shrinking to the header first drops the old items, so row 1 comes back fresh instead of
  // holding the last search's first result.
  w_.list->setRowCount(1);
  w_.list->setRowCount(2);
  for (int c = 0; c < w_.list->columnCount(); ++c) SetCell(1, c, QString());
}

void TSearchWidgetsView::ResultAdded(const TSearchResult& row) {
  if (!w_.list) return;
  // With three rows (header, one result, blank) spare is 2: the result goes into row 2 and the
  // count rises to 4, leaving row 3 blank.
  const int spare = w_.list->rowCount() - 1;
  SetCell(spare, kTitleColumn, row.title);
  SetCell(spare, kSystemColumn, row.system);
  SetCell(spare, kTextColumn, QString());
  SetCell(spare, kKindColumn, row.kind);
  SetCell(spare, kIdColumn, row.id);
  w_.list->setRowCount(spare + 2);
  for (int c = 0; c < w_.list->columnCount(); ++c) SetCell(spare + 1, c, QString());
}

void TSearchWidgetsView::RemoveSpareRow() {
  if (w_.list && w_.list->rowCount() > 1) w_.list->setRowCount(w_.list->rowCount() - 1);
}

void TSearchWidgetsView::ServeEvents() { QCoreApplication::processEvents(); }

std::optional<TSearchResult> TSearchWidgetsView::ResultAtRow(const QTableWidget& list, int row) {
  // Also turns away -1, the list's current row when it has no current cell.
  if (row < 1 || row >= list.rowCount()) return std::nullopt;
  auto text = [&](int column) {
    const QTableWidgetItem* item = list.item(row, column);
    return item ? item->text() : QString();
  };
  TSearchResult result;
  result.title = text(kTitleColumn);
  // The blank spare row is recognised here, by its empty title.
  if (result.title.isEmpty()) return std::nullopt;
  result.system = text(kSystemColumn);
  result.kind = text(kKindColumn);
  result.id = text(kIdColumn);
  const std::optional<TSearchCollection> collection = CollectionOfKind(result.kind);
  if (!collection) return std::nullopt;  // a row without a kind code opens nothing
  result.collection = *collection;
  return result;
}

}  // namespace quill

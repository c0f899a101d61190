// Keeps a grid's current row and a dataset's cursor in step, both ways: when the view's current
// row changes (a click, an arrow key), the dataset moves to RecNo row + 1; when the dataset's
// cursor moves (a scroll, Locate, First, a refresh, opening), the view selects the row of the
// current record and scrolls it into sight. A guard keeps each direction from echoing back into
// the other.
//
// The view shows a TDatasetTableModel (or any model whose row r is RecNo r + 1) and has it set
// before the link is made. A failure to move the dataset shows the standard error box and puts
// the view back on the dataset's row; no exception leaves the link.
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <memory>

#include "engine/EDataSet.h"


namespace quill {

class TDatasetCursorLink : public QObject {
  Q_OBJECT

 public:
  TDatasetCursorLink(TDataSource* source, QAbstractItemView* view, QObject* parent = nullptr);
  ~TDatasetCursorLink() override;

  TDataSource* DataSource() const;
  QAbstractItemView* View() const { return view_; }

  // Selects the view's row of the current record (none when there is no record).
  void SyncViewToCursor();

 signals:
  // The view moved the dataset to this record number (after the move).
  void cursorMovedByView(int recNo);

 private:
  class TLink;
  friend class TLink;

  void OnCurrentRowChanged(const QModelIndex& current);
  void Attach();

  std::unique_ptr<TLink> link_;
  QPointer<QAbstractItemView> view_;
  bool syncing_ = false;
};

}  // namespace quill

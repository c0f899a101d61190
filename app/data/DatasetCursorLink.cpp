#include "app/data/DatasetCursorLink.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include "app/platform/Guard.h"

namespace quill {

// Hears the cursor moves of the data source on behalf of the link.
class TDatasetCursorLink::TLink : public TDataLink {
 public:
  explicit TLink(TDatasetCursorLink* owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { Follow(); }
  void DataSetChanged() override { Follow(); }
  void DataSetScrolled(int /*distance*/) override { Follow(); }
  void LayoutChanged() override { Follow(); }

 private:
  // A move that the view itself asked for is put right once it has finished.
  void Follow() {
    if (!owner_->syncing_) owner_->SyncViewToCursor();
  }
  TDatasetCursorLink* owner_;
};

TDatasetCursorLink::TDatasetCursorLink(TDataSource* source, QAbstractItemView* view, QObject* parent)
    : QObject(parent), link_(std::make_unique<TLink>(this)), view_(view) {
  Attach();
  link_->SetDataSource(source);
  SyncViewToCursor();
}

TDatasetCursorLink::~TDatasetCursorLink() { link_->SetDataSource(nullptr); }

TDataSource* TDatasetCursorLink::DataSource() const { return link_->DataSource(); }

void TDatasetCursorLink::Attach() {
  if (!view_ || !view_->model() || !view_->selectionModel()) return;
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { OnCurrentRowChanged(current); });
  // A reset forgets the selection; the view connected to the reset first, so it has finished.
  connect(view_->model(), &QAbstractItemModel::modelReset, this, [this] {
    if (!syncing_) SyncViewToCursor();
  });
}

void TDatasetCursorLink::SyncViewToCursor() {
  if (!view_ || !view_->model() || !view_->selectionModel()) return;
  QScopedValueRollback<bool> guard(syncing_, true);
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  int row = -1;
  try {
    if (ds && ds->HasCurrentRecord() && ds->State() != dsInsert) row = ds->RecNo() - 1;
  } catch (...) {
    row = -1;
  }
  QAbstractItemModel* model = view_->model();
  QItemSelectionModel* selection = view_->selectionModel();
  if (row < 0 || row >= model->rowCount()) {
    selection->clear();
    return;
  }
  const QModelIndex current = selection->currentIndex();
  const int column = current.isValid() ? current.column() : 0;
  const QModelIndex target = model->index(row, column);
  if (current.row() != row || !selection->isRowSelected(row, QModelIndex()))
    selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(target);
}

void TDatasetCursorLink::OnCurrentRowChanged(const QModelIndex& current) {
  if (syncing_ || !current.isValid()) return;
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds) return;
  bool moved = false;
  {
    QScopedValueRollback<bool> guard(syncing_, true);
    const int target = current.row() + 1;
    moved = RunGuarded([&] {
      if (ds->RecNo() != target) ds->SetRecNo(target);
    });
    // The dataset may not have gone there (a row beyond its records, a failed post).
    SyncViewToCursor();
  }
  if (!moved) return;
  int recNo = 0;
  try {
    recNo = ds->RecNo();
  } catch (...) {
    return;
  }
  emit cursorMovedByView(recNo);
}

}  // namespace quill

/*
 * Presents a dataset as table rows that are read on demand. The nested link turns notifications
 * into a reset, a repaint of all rows or a repaint of one row; the view then asks data(), which
 * goes through Value() to Row(), and Row() reads a record and caches its listed columns. The state
 * has to agree: bound_ has one entry per column, rows_ bounds the row numbers, and cached values
 * lie in bound_ order, so whatever rebinds the columns also empties the cache.
 */
#include "app/data/DatasetTableModel.h"

#include "app/data/FieldText.h"
#include "app/platform/TextCodec.h"

namespace quill {
namespace {

// Rows kept before the cache starts over; a screen shows a few dozen.
constexpr size_t kRowCacheLimit = 1024;

}  // namespace

// Hears the data source on behalf of the model.
class TDatasetTableModel::TLink : public TDataLink {
 public:
  explicit TLink(TDatasetTableModel* model) : model_(model) {}

 protected:
  void ActiveChanged() override { model_->ResetAll(); }
  void LayoutChanged() override { model_->ResetAll(); }
  void DataSetChanged() override { model_->RecordsChanged(); }
  // The records and their order stay as they were; the cursor link selects the new row.
  void DataSetScrolled(int /*distance*/) override {}
  void RecordChanged(TField* field) override {
    // A field typed into the buffer changes no stored value; the whole record's change does.
    if (field == nullptr) model_->CurrentRecordChanged();
  }

 private:
  TDatasetTableModel* model_;
};

TDatasetTableModel::TDatasetTableModel(QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<TLink>(this)) {}

TDatasetTableModel::TDatasetTableModel(TDataSource* source, std::vector<TGridColumn> columns, QObject* parent)
    : TDatasetTableModel(parent) {
  // Set before the link joins the source: a notification during joining runs ResetAll(), which
  // binds these columns.
  columns_ = std::move(columns);
  link_->SetDataSource(source);
  ResetAll();
}

TDatasetTableModel::~TDatasetTableModel() {
  // Leave the source before the model's members go.
  link_->SetDataSource(nullptr);
}

TDataSource* TDatasetTableModel::DataSource() const { return link_->DataSource(); }

void TDatasetTableModel::SetDataSource(TDataSource* source) {
  if (link_->DataSource() == source) return;
  link_->SetDataSource(source);
  // The link reports a change of activity; a switch between two active sources does not.
  ResetAll();
}

void TDatasetTableModel::SetColumns(std::vector<TGridColumn> columns) {
  // The swap lies inside the reset because columnCount() reads columns_ directly; bindings, cache
  // and row count follow before the view looks again.
  beginResetModel();
  columns_ = std::move(columns);
  BindColumns();
  cache_.clear();
  rows_ = CountRecords();
  endResetModel();
}

int TDatasetTableModel::ColumnOfField(const std::string& fieldName) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (SameName(columns_[i].FieldName, fieldName)) return static_cast<int>(i);
  return -1;
}

void TDatasetTableModel::BindColumns() {
  bound_.assign(columns_.size(), TBoundColumn{});
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds) return;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TField* f = ds->FindField(columns_[i].FieldName);
    // Columns skipped here keep ValueIndex -1, which Row() turns into NULL cells. FieldNo counts
    // from 1, so FieldNo 3 is read from position 2 of the record.
    if (!f || f->IsBlob() || f->FieldKind() != fkData) continue;
    bound_[i].ValueIndex = f->FieldNo() - 1;
    bound_[i].Type = f->DataType();
  }
}

int TDatasetTableModel::CountRecords() const {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds) return 0;
  try {
    return std::max(0, ds->RecordCount());
  } catch (...) {
    return 0;
  }
}

void TDatasetTableModel::ResetAll() {
  beginResetModel();
  BindColumns();
  cache_.clear();
  rows_ = CountRecords();
  endResetModel();
}

void TDatasetTableModel::Reload() { RecordsChanged(); }

void TDatasetTableModel::RecordsChanged() {
  const int count = CountRecords();
  // dataChanged cannot add or remove rows, so a count going from 10 to 12 needs a full reset; with
  // an equal count the view can keep its selection and scroll position.
  if (count != rows_) {
    beginResetModel();
    cache_.clear();
    rows_ = count;
    endResetModel();
    return;
  }
  cache_.clear();
  // The view repaints the rows it shows and reads them again; nothing is read here.
  if (rows_ > 0 && !columns_.empty())
    emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
}

void TDatasetTableModel::CurrentRecordChanged() {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds || columns_.empty()) return;
  int row = -1;
  try {
    if (ds->State() == dsInsert || !ds->HasCurrentRecord()) return;
    row = ds->RecNo() - 1;
  } catch (...) {
    return;
  }
  // RecNo 5 is row 4; a record beyond the counted rows has no cell to repaint.
  if (row < 0 || row >= rows_) return;
  cache_.erase(row);
  emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

// The pointer leads into cache_ and lasts only until that row is erased or the cache is cleared,
// which a later call may do. A failed read is not cached, so the next request tries again.
const std::vector<TVariant>* TDatasetTableModel::Row(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  auto it = cache_.find(row);
  if (it != cache_.end()) return &it->second;
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds) return nullptr;
  std::vector<TVariant> record;
  try {
    if (!ds->ReadRecordAt(row + 1, record)) return nullptr;
  } catch (...) {
    return nullptr;
  }
  std::vector<TVariant> values(bound_.size(), TVariant::Null());
  for (size_t i = 0; i < bound_.size(); ++i) {
    const int at = bound_[i].ValueIndex;
    if (at >= 0 && at < static_cast<int>(record.size())) values[i] = std::move(record[static_cast<size_t>(at)]);
  }
  // Clearing comes before the insert, so the entry whose address is returned survives: with 1024
  // rows held, the next new row empties the cache and becomes its only entry.
  if (cache_.size() >= kRowCacheLimit) cache_.clear();
  return &cache_.emplace(row, std::move(values)).first->second;
}

TVariant TDatasetTableModel::Value(int row, int column) const {
  if (column < 0 || column >= static_cast<int>(bound_.size())) return TVariant::Null();
  const std::vector<TVariant>* values = Row(row);
  if (!values) return TVariant::Null();
  const TVariant& v = (*values)[static_cast<size_t>(column)];
  return v.IsNullOrEmpty() ? TVariant::Null() : v;
}

int TDatasetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDatasetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDatasetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= static_cast<int>(columns_.size())) return {};
  const TGridColumn& column = columns_[static_cast<size_t>(index.column())];
  // Without Render, roles such as fonts or colours leave before Value(), so they cause no record
  // read; a Render column is asked for every role.
  if (!column.Render && role != Qt::DisplayRole) return {};
  const TVariant value = Value(index.row(), index.column());
  if (column.Render) return column.Render(value, role);
  if (index.column() >= static_cast<int>(bound_.size())) return {};
  return FieldValueQText(bound_[static_cast<size_t>(index.column())].Type, value);
}

QVariant TDatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (role != Qt::DisplayRole || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    return columns_[static_cast<size_t>(section)].Caption;
  }
  // The vertical header comes from Qt's default, section + 1, which here equals the record number.
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDatasetTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace quill

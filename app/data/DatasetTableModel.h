// A read-only Qt table model over the dataset of a data source: one row per visible record (row r
// is RecNo r + 1), one column per entry of a column list (caption, field name).
//
// What stays true of it:
//  - a cell is read through the dataset's positioned read (ReadRecordAt), which neither moves the
//    cursor nor sends notifications, so painting a grid never scrolls the dataset;
//  - only the listed columns of the rows asked for are kept (a small row cache, dropped whenever
//    the dataset reports a change); a memo, picture or file column shows nothing and its value is
//    never loaded;
//  - the model follows the data source: opening, closing and layout changes reset it; a change of
//    the records (refresh, post, delete, a positioned move) resets it when the record count
//    changed and otherwise marks every row changed; a change of the current record's values marks
//    that row changed; a plain scroll changes nothing;
//  - no engine exception leaves a model call: a row that cannot be read shows empty cells.
//
// Engine text is Windows-1252 and is converted to QString here, at the boundary.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/EDataSet.h"

namespace quill {

struct TGridColumn {
  QString Caption;
  std::string FieldName;
  // Optional: what the cell gives for a role, from the stored value (an origin icon for
  // Qt::DecorationRole, for example). Without it the cell gives the field's text for
  // Qt::DisplayRole and nothing else.
  std::function<QVariant(const TVariant& value, int role)> Render;
};

class TDatasetTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TDatasetTableModel(QObject* parent = nullptr);
  TDatasetTableModel(TDataSource* source, std::vector<TGridColumn> columns, QObject* parent = nullptr);
  ~TDatasetTableModel() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  const std::vector<TGridColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<TGridColumn> columns);

  // The column showing a field (names without regard to case), -1 when none.
  int ColumnOfField(const std::string& fieldName) const;
  // The stored value of a cell (NULL when there is none; never a BLOB's value).
  TVariant Value(int row, int column) const;
  // Forgets what was read and re-counts the records (for example after rows were posted through
  // another dataset and the caller does not want to refresh this one).
  void Reload();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  class TLink;
  friend class TLink;

  // Where a column's value lies in a record (FieldNo - 1) and its type; -1 when the dataset has
  // no such field or the field is a BLOB.
  struct TBoundColumn {
    int ValueIndex = -1;
    TFieldType Type = ftUnknown;
  };

  void BindColumns();
  int CountRecords() const;
  void ResetAll();
  void RecordsChanged();
  void CurrentRecordChanged();
  // The listed columns of a row, read once and cached; nullptr when the row cannot be read.
  const std::vector<TVariant>* Row(int row) const;

  std::unique_ptr<TLink> link_;
  std::vector<TGridColumn> columns_;
  std::vector<TBoundColumn> bound_;
  int rows_ = 0;
  mutable std::unordered_map<int, std::vector<TVariant>> cache_;
};

}  // namespace quill

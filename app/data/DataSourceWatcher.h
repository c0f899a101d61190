// Runs a function whenever what a data source shows may have changed: its dataset opened or
// closed, moved to another record, was refreshed or had a field of the current record changed.
// For controls that show the current record but are not bound field by field (the detail
// strips). The function runs under the guard: a failure shows the standard error box.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "engine/EDataSet.h"

namespace quill {

class TDataSourceWatcher : public QObject {
  Q_OBJECT

 public:
  TDataSourceWatcher(TDataSource* source, std::function<void()> changed, QObject* parent = nullptr);
  ~TDataSourceWatcher() override;

 private:
  class TLink;
  std::unique_ptr<TLink> link_;
};

}  // namespace quill

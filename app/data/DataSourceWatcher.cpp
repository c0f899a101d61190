/*
 * Turns each of five data link notifications into the same guarded call of one stored function, so
 * the callback gets no hint of what changed and has to look for itself.
 */
#include "app/data/DataSourceWatcher.h"

#include <utility>

#include "app/platform/Guard.h"

namespace quill {

class TDataSourceWatcher::TLink : public TDataLink {
 public:
  explicit TLink(std::function<void()> changed) : changed_(std::move(changed)) {}

 protected:
  void ActiveChanged() override { Run(); }
  void LayoutChanged() override { Run(); }
  void DataSetChanged() override { Run(); }
  void DataSetScrolled(int /*distance*/) override { Run(); }
  void RecordChanged(TField* /*field*/) override { Run(); }

 private:
  void Run() {
    if (changed_) RunGuarded(changed_);
  }
  std::function<void()> changed_;
};

TDataSourceWatcher::TDataSourceWatcher(TDataSource* source, std::function<void()> changed, QObject* parent)
    : QObject(parent), link_(std::make_unique<TLink>(std::move(changed))) {
  // The function already sits in the link here, ready for a notification sent while attaching.
  link_->SetDataSource(source);
}

TDataSourceWatcher::~TDataSourceWatcher() { link_->SetDataSource(nullptr); }

}  // namespace quill

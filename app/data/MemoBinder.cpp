/*
 * Delivers a memo's text to a pane or a callback, with two flags deciding when it is read.
 * Changed() sets pending_ and loads at once only while shown_ is true; otherwise SetShown() makes
 * up for it when the pane appears. Load() clears pending_ and passes on the current record's text,
 * or an empty one. Several changes while hidden therefore cost one read.
 */
#include "app/data/MemoBinder.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <exception>

#include "app/platform/Guard.h"
#include "app/platform/TextCodec.h"

namespace quill {

// Hears the data source on behalf of the binder.
class TMemoBinder::TLink : public TDataLink {
 public:
  explicit TLink(TMemoBinder* owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { owner_->Changed(); }
  void LayoutChanged() override { owner_->Changed(); }
  // A refresh or post may have changed the memo even when the cursor stays on its record.
  void DataSetChanged() override { owner_->Changed(); }
  void DataSetScrolled(int /*distance*/) override { owner_->Changed(); }
  void RecordChanged(TField* field) override {
    if (field == nullptr || SameName(field->FieldName(), owner_->fieldName_)) owner_->Changed();
  }

 private:
  TMemoBinder* owner_;
};

TMemoBinder::TMemoBinder(TDataSource* source, std::string fieldName, QPlainTextEdit* pane, QObject* parent)
    : QObject(parent), link_(std::make_unique<TLink>(this)), fieldName_(std::move(fieldName)), pane_(pane) {
  if (pane_) {
    pane_->setReadOnly(true);
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pane_->installEventFilter(this);
    shown_ = pane_->isVisible();
  }
  // The pane, its event filter and shown_ are ready before the link joins, since a notification
  // from joining may load at once.
  link_->SetDataSource(source);
  Changed();
}

TMemoBinder::TMemoBinder(TDataSource* source, std::string fieldName, TTextSetter setter, QObject* parent)
    : QObject(parent), link_(std::make_unique<TLink>(this)), fieldName_(std::move(fieldName)),
      setter_(std::move(setter)) {
  // shown_ starts false in this form, so Changed() only marks the memo pending; the setter gets
  // nothing until SetShown(true).
  link_->SetDataSource(source);
  Changed();
}

TMemoBinder::~TMemoBinder() {
  if (pane_) pane_->removeEventFilter(this);
  link_->SetDataSource(nullptr);
}

TDataSource* TMemoBinder::DataSource() const { return link_->DataSource(); }

void TMemoBinder::SetShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown_ && pending_) Load();
}

void TMemoBinder::Reload() { Changed(); }

bool TMemoBinder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_) {
    if (event->type() == QEvent::Show) SetShown(true);
    else if (event->type() == QEvent::Hide) SetShown(false);
  }
  return QObject::eventFilter(watched, event);
}

void TMemoBinder::Changed() {
  pending_ = true;
  if (shown_) Load();
}

QString TMemoBinder::PaneText(const std::string& memo) {
  QString text = FromWindows1252(memo);
  // Pairs go first: replacing single CRs first would turn "a\r\nb" into "a\n\nb", an extra blank
  // line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void TMemoBinder::Load() {
  pending_ = false;
  QString text;
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  try {
    TField* field = ds && ds->HasCurrentRecord() ? ds->FindField(fieldName_) : nullptr;
    if (field) text = PaneText(field->AsString());
  } catch (...) {
    text.clear();
    // Shown once the dataset's operation has finished, outside its notification.
    std::exception_ptr error = std::current_exception();
    // With this as the context object, Qt drops the queued call if the binder is destroyed first.
    QMetaObject::invokeMethod(this, [error] { ReportException(error); }, Qt::QueuedConnection);
  }
  if (pane_) {
    // Setting equal text again would throw away the reader's scroll position and selection.
    if (pane_->toPlainText() != text) pane_->setPlainText(text);
  } else if (setter_) {
    setter_(text);
  }
}

}  // namespace quill

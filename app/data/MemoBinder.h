// Binds a read-only text pane to a memo field of a data source: the pane shows the memo of the
// current record as plain text. The memo is loaded only while the pane is shown, and then only
// when the dataset reports that the current record (or its values, or the records as a whole)
// changed; a change while the pane is hidden is remembered and loaded when it is shown again.
// A closed dataset, no current record or a missing field show an empty text.
//
// The pane form makes a QPlainTextEdit read-only and follows its show and hide events; the setter
// form hands the text to any callback and is told by SetShown whether its pane is on screen.
// Line breaks (CR LF or CR in the stored text) reach the pane as LF. A memo that cannot be read
// empties the pane and reports the failure in the standard error box once control is back in the
// event loop, not from inside the dataset's notification.
#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "engine/EDataSet.h"


namespace quill {

class TMemoBinder : public QObject {
  Q_OBJECT

 public:
  using TTextSetter = std::function<void(const QString& text)>;

  TMemoBinder(TDataSource* source, std::string fieldName, QPlainTextEdit* pane, QObject* parent = nullptr);
  TMemoBinder(TDataSource* source, std::string fieldName, TTextSetter setter, QObject* parent = nullptr);
  ~TMemoBinder() override;

  TDataSource* DataSource() const;
  const std::string& FieldName() const { return fieldName_; }
  // Whether the pane is on screen; becoming shown loads a pending change.
  bool Shown() const { return shown_; }
  void SetShown(bool shown);
  // Loads the memo of the current record now when shown, else at the next show.
  void Reload();

  // The text of a memo as the pane shows it (Windows-1252 to Qt text, line breaks as LF).
  static QString PaneText(const std::string& memo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TLink;
  friend class TLink;

  void Changed();
  void Load();

  std::unique_ptr<TLink> link_;
  std::string fieldName_;
  QPointer<QPlainTextEdit> pane_;
  TTextSetter setter_;
  bool shown_ = false;
  bool pending_ = true;
};

}  // namespace quill

// The filter-condition window TSortby ("Filter Condition"): the entries of one collection that
// meet one fixed condition (origin, note, file, picture) or have a rating of one to five stars,
// ordered by title; a row opens its entry's editor. "Info  " opens the help window TFilterInfo.
#pragma once

#include <QDialog>
#include <array>

#include "app/lists/EntryResults.h"
#include "app/lists/ListStatements.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TSortby : public QDialog {
  Q_OBJECT

 public:
  // activeCollection: 1, 2 or 6.
  TSortby(int activeCollection, quill::TCatalogue& catalogue, quill::TOpenEditor openEditor,
          QWidget* parent = nullptr);
  ~TSortby() override;

  // The six condition buttons, in the order of TCondition.
  std::array<QPushButton*, quill::kConditionCount> ConditionButtons{};
  QLineEdit* SystemBox = nullptr;
  QPushButton *InfoButton = nullptr, *CloseButton = nullptr;
  QComboBox* Rating = nullptr;  // "0 - No rating" ... "5 - Five stars"
  quill::TEntryResults* Results = nullptr;

  void ConditionClick(quill::TCondition condition);
  // The rating list's change to item 0 to 5.
  void RatingChanged(int item);
  void InfoClick();

 protected:
  void done(int result) override;
};

// The help window of the filter conditions: "Quillrun 2007", a group " Filter Info " with a
// read-only text, and "Close".
class TFilterInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TFilterInfo(QWidget* parent = nullptr);
  QPlainTextEdit* InfoText = nullptr;
  QPushButton* CloseButton = nullptr;
};

// The what's-new window Tpcfilter (" What's New Pussycat?"): the entries of one collection
// added, or updated, on or after a chosen day, for the console collection optionally of one
// system; a row shows its dates, and opens its entry's editor.
#pragma once

#include <QDialog>

#include "app/lists/EntryResults.h"
#include "app/lists/ListStatements.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tpcfilter : public QDialog {
  Q_OBJECT

 public:
  // activeCollection: 1, 2 or 6.
  Tpcfilter(int activeCollection, quill::TCatalogue& catalogue, quill::TOpenEditor openEditor,
            QWidget* parent = nullptr);
  ~Tpcfilter() override;

  QDateEdit* DateEdit1 = nullptr;
  QLineEdit* SystemBox = nullptr;
  QLabel* DateValue = nullptr;  // the chosen date after "Date >="
  QLabel* DayNumber = nullptr;  // hidden: the chosen day as a day number
  QGroupBox* ChooseSystem = nullptr;
  QComboBox* SystemList = nullptr;
  QPushButton *NewCheats = nullptr, *CheatsUpdate = nullptr, *CloseButton = nullptr;
  QLabel *RegistryValue = nullptr, *UpdateValue = nullptr, *EditValue = nullptr;
  quill::TEntryResults* Results = nullptr;

  // "New Cheats" and "Cheats Update".
  void Run(quill::TNewsKind kind);
  // The statement the button would run now.
  QString Statement(quill::TNewsKind kind) const;

 protected:
  void done(int result) override;

 private:
  void DateChanged();
  void ShowDates();
  void ClearValues();
};

// The new-entry dialogs: Taddnewtitl (a PC cheat or a PC walkthrough, as ActiveCollection says),
// Taddkonsole (a console cheat) and Taddown (an entry of the own base), and the help window
// Taddhelp. Each takes a title and a text (typed, pasted or read from a file found with the file
// finder), the console and own dialogs also a game kind and a system; "OK" checks them in order
// with the message in the status bar, inserts one row (NewEntry.h), refreshes the collection's
// table and browse query, commits the catalogue and closes.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace quill {
class TCatalogue;
class TFileFinder;

// What a new-entry dialog is handed by the main window.
struct TNewEntryContext {
  TCatalogue* catalogue = nullptr;
  int activeCollection = 1;        // 1, 2, 6 or 9
  QString selectedSystem;          // the console system in force (Edit2)
  QString startFolder;             // where the file finder starts: the working directory
  std::function<void()> clearPanels;  // empties the main window's three status panels
};
}  // namespace quill

class TNewEntryDialog : public QDialog {
  Q_OBJECT

 public:
  TNewEntryDialog(const char* className, quill::TNewEntryContext context, QWidget* parent = nullptr);

  // "OK": checks, inserts, refreshes, commits and closes; a failed check keeps the dialog open.
  void OkClick();
  // "Cancel".
  virtual void CancelClick();
  // Loads a text file into the text box, replacing its content (the file finder's click).
  void LoadTextFile(const QString& path);

  QString StatusText() const;
  void SetStatusText(const QString& text);
  // The id of the row the last "OK" inserted, 0 before.
  std::int64_t NewId() const { return newId_; }
  int ActiveCollection() const { return context_.activeCollection; }

  // Runs a window the dialog opens (tests answer it); exec() unless replaced.
  std::function<int(QDialog&)> RunDialog;

  QLineEdit* Title = nullptr;
  QPushButton* InfoButton = nullptr;  // Taddnewtitl only
  QLabel* KindLabel = nullptr;
  QComboBox* Kind = nullptr;          // Taddkonsole and Taddown
  QLabel* SystemLabel = nullptr;
  QComboBox* System = nullptr;
  QTabWidget* Pages = nullptr;
  QPlainTextEdit* TextBox = nullptr;
  quill::TFileFinder* Finder = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 protected:
  void done(int result) override;
  // What OK does after the insert, before the main window's panels are cleared.
  virtual void AfterInsert() = 0;
  void ResetInput();
  int Run(QDialog& dialog);
  quill::TNewEntryContext context_;

 private:
  // Names the characters of the title and text the catalogue cannot hold in the status bar.
  void ReportUnstorable();

  QLabel* panel_ = nullptr;
  QString reported_;  // the report last shown, empty when none
  std::int64_t newId_ = 0;
};

class Taddnewtitl : public TNewEntryDialog {
  Q_OBJECT
 public:
  explicit Taddnewtitl(quill::TNewEntryContext context, QWidget* parent = nullptr);
  void InfoClick();

 protected:
  void AfterInsert() override;
};

class Taddkonsole : public TNewEntryDialog {
  Q_OBJECT
 public:
  explicit Taddkonsole(quill::TNewEntryContext context, QWidget* parent = nullptr);
  void CancelClick() override;

 protected:
  void AfterInsert() override;
};

class Taddown : public TNewEntryDialog {
  Q_OBJECT
 public:
  explicit Taddown(quill::TNewEntryContext context, QWidget* parent = nullptr);
  void CancelClick() override;

 protected:
  void AfterInsert() override;
};

class Taddhelp : public QDialog {
  Q_OBJECT
 public:
  explicit Taddhelp(QWidget* parent = nullptr);
  QPushButton* CloseButton = nullptr;
};

namespace quill {

// The own system list of the new-entry dialog (with "X.Box 360", stored as shown).
std::span<const char* const> NewOwnSystems();

// The dialog of the collection (1 and 2 Taddnewtitl, 6 Taddkonsole, 9 Taddown); null otherwise.
std::unique_ptr<TNewEntryDialog> MakeNewEntryDialog(const TNewEntryContext& context, QWidget* parent = nullptr);

}  // namespace quill

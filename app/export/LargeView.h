// The large view Tcheatgros ("Quick View" and the editors' "Show"): one entry's text in a big
// read-only pane with save, print, find, copy and select-all, and its find dialog TFindDialog.
//
// The window saves and prints the text it shows, and proposes a file name made from the shown
// entry's own collection, title and system; it never reads the main window's current tab, so a
// view opened from an editor of another collection still saves what it shows.
//
// Find looks for the typed text case-sensitively, as a plain substring, from the end of the
// current selection to the end of the text without wrapping: a hit becomes the selection and
// the pane gets the focus; no hit beeps and leaves the selection as it was.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TDataSet;

namespace quill {

// What the large view shows. kind is the QuickViewKind: 1 PC cheat, 2 walkthrough, 3 console
// cheat, 4 own cheat.
struct TQuickViewEntry {
  int kind = 0;
  QString title;
  QString system;  // console and own cheats
  QString text;
};

// The current row of an entry table (`cheat`, `walk`, `konsole` or `own`): its Titel, Text and,
// where the table has one, System.
TQuickViewEntry ReadQuickViewEntry(const TDataSet& table, int kind);

// "Quillrun 2007 - PC Cheat - " (kind 1), "... - Walkthrough - " (2), "... - Console Cheat - "
// (3), "... - Own Cheat - " (4), followed by the title; "Show Cheat " for any other kind.
QString QuickViewCaption(int kind, const QString& title);

}  // namespace quill

// The find dialog of the large view: the text to find, "Find Next" and "Cancel". Not modal:
// the view stays usable while it is open.
class TFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDialog(QWidget* parent = nullptr);

  QLineEdit* FindText = nullptr;
  QPushButton* FindButton = nullptr;
  QPushButton* CancelButton = nullptr;

 signals:
  // "Find Next" was pressed with this text (never empty: the button is disabled then).
  void findNext(const QString& text);
};

class Tcheatgros : public QDialog {
  Q_OBJECT

 public:
  // homeSite is the address of the export footer.
  Tcheatgros(const quill::TQuickViewEntry& entry, const QString& homeSite, QWidget* parent = nullptr);

  // One find-next step. Answers whether the text was found.
  bool FindNext(const QString& text);

  // The name the save dialog proposes.
  QString ProposedName() const;

  // Saves the pane's text with the footer ("Save").
  void SaveClick();
  // Prints the pane's text with the footer after the print dialog ("Print").
  void PrintClick();
  // Opens the find dialog ("Search").
  void SearchClick();

  // Called when find has no hit; the system's beep unless replaced.
  std::function<void()> Beep;

  QGroupBox* GroupBox1 = nullptr;  // " Cheat Text "
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton *SaveButton = nullptr, *PrintButton = nullptr, *SearchButton = nullptr, *CloseButton = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *CopyAction = nullptr, *SelectAllAction = nullptr;
  TFindDialog* FindDialog1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  quill::TQuickViewEntry entry_;
  QString homeSite_;
  bool centred_ = false;
};

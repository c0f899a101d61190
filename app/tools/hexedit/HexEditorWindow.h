// Thexed, the hex editor window "Quillrun Hexeditor": a shell around the hex view with the
// menus File, Edit, View and Experimental, the status bar of six panels, the last search, the
// jump amount and the print layout. Every command that replaces the data asks about unsaved
// changes first.
#pragma once

#include <QDialog>
#include <QPrinter>
#include <memory>

#include "app/tools/hexedit/HexEditorPrompts.h"
#include "app/tools/hexedit/HexView.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;

class Thexed : public QDialog {
  Q_OBJECT
 public:
  explicit Thexed(QWidget* parent = nullptr, quill::IHexEditorPrompts* prompts = nullptr);
  ~Thexed() override;

  quill::THexView* Editor;
  quill::THexDocument& Document() { return Editor->Document(); }
  QMenuBar* MenuBar;
  QStatusBar* StatusBar;
  QLabel* Panels[6];

  // The window's own state.
  QByteArray SearchBytes() const { return searchBytes_; }
  bool SearchIgnoresCase() const { return searchIgnoreCase_; }
  qint64 LastHit() const { return lastHit_; }
  qint64 JumpAmount() const { return jumpAmount_; }
  quill::TOffsetDisplay PrintLayout() const { return printLayout_; }
  QPrinter& Printer() { return *printer_; }

  // The menu items by caption (submenus as "View/Line size/32 Bytes per line"); tests and the
  // menus' own enabling use them.
  QAction* Item(const QString& path) const;
  // Brings the enabled states and captions up to date, as opening a menu does.
  void UpdateMenus();

  // --- commands
  void NewClick();
  void OpenClick();
  bool SaveClick();
  void SaveAsAnyClick();
  void SaveAsHexClick();
  void ImportHexClick();
  void PrintClick();
  void PrintSetupClick();
  void UndoClick();
  void CutClick();
  void CopyClick();
  void PasteClick();
  void PasteTextClick();
  void InsertNibbleClick();
  void DeleteNibbleClick();
  void GotoClick();
  void JumpAmountClick();
  void JumpClick(bool forward);
  void FindClick();
  void FindNextClick();
  void ConvertClick();
  void SetAsHexClick();
  void SetAsTextClick();
  void VariableLineLengthClick(bool on);
  void ChangeLineLengthsClick();
  // The save-changes question: true when the caller may go on.
  bool CanReplaceData();
  // Prints onto any paged device (the printer, a PDF writer); answers the pages printed.
  int PrintTo(class QPagedPaintDevice& device);

 public slots:
  // Closing goes through the save-changes question; Cancel keeps the window open.
  void reject() override;

 private:
  void BuildMenus();
  void StateChanged();
  void Search(qint64 from);
  QAction* Add(QMenu* menu, const QString& caption, void (Thexed::*handler)(), const QKeySequence& key = {});
  std::vector<int> RandomLineLengths();

  quill::IHexEditorPrompts& prompts_;
  std::unique_ptr<QPrinter> printer_;
  QByteArray searchBytes_;
  bool searchIgnoreCase_ = false;
  qint64 lastHit_ = -1;
  qint64 jumpAmount_ = 4000;
  quill::TOffsetDisplay printLayout_ = quill::TOffsetDisplay::Hex;
  bool stateSeen_ = false;
};

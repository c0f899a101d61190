// The result list shared by the what's-new and filter-condition windows: three queries of the
// engine (query for PC cheats, Query1 for walkthroughs, Query2 for console cheats), a title grid
// for PC cheats and walkthroughs and a title-and-system grid for console cheats, and a status
// bar of three panels.
//
// What stays true:
//  - until a statement has run (and again after Reset), clicks and keys on the grid do nothing;
//  - selecting a row shows "Cheat " / "Walk " with the query's record number and count, the
//    selected cell's text and the row's system;
//  - opening an entry (double click or a character key) finds the row's id in the entry table
//    first: a row whose entry is gone opens nothing and changes nothing. After the editor has
//    closed the query is read again and put back on the same id.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "app/lists/ListTables.h"
#include "engine/EDataSet.h"
#include "engine/ZovuDevir.h"

class QLabel;
class QLayout;
class QStatusBar;
class QTableView;
class QWidget;

namespace quill {

class TDatasetTableModel;

class TEntryResults : public QObject {
  Q_OBJECT

 public:
  // titleField names the title column's field as the window spells it.
  TEntryResults(int activeCollection, TCatalogue& catalogue, TOpenEditor openEditor, QWidget* parent,
                std::array<int, 3> panelWidths, const char* titleField);
  ~TEntryResults() override;

  int ActiveCollection() const { return activeCollection_; }
  // The grid of the collection (the other one is hidden).
  QTableView* Grid() const;
  QTableView* TitleGrid = nullptr;
  QTableView* ConsoleGrid = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* Panels[3] = {nullptr, nullptr, nullptr};
  QString PanelText(int panel) const;

  // The window around the list: the left column, the grids on the right (underGrids, when
  // given, below them) and the status bar across the bottom.
  void LayOutWindow(QWidget* window, QLayout* left, QLayout* underGrids = nullptr);
  void ClearStatus();

  TEasyQuery query, Query1, Query2;
  // The query of the collection.
  TEasyQuery& Query();

  // Clears the no-query-yet flag and the status bar, binds the grid, then closes the
  // collection's query, sets its text and opens it, under the hourglass. An empty statement
  // (a collection without one) runs nothing.
  void Run(const QString& sql);
  // Closes the three queries and sets the no-query-yet flag.
  void Reset();
  void CloseQueries();
  bool NoQueryYet() const { return noQueryYet_; }

  // A selection of the cell (a click, a key moving the grid): the status bar, then OnSelected.
  void RowSelected(const QModelIndex& cell);
  // Opens the editor of the cell's row.
  void OpenEntry(const QModelIndex& cell);
  // Also called after a row was shown (the what's-new window shows its dates).
  std::function<void()> OnSelected;
  // Called after the editor has closed, before the query is put back on the id.
  std::function<void()> AfterEditor;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool CellPresent(const QModelIndex& cell) const;

  int activeCollection_;
  TCatalogue& catalogue_;
  TOpenEditor openEditor_;
  TDataSource source_, source1_, source2_;
  TDatasetTableModel* titleModel_ = nullptr;
  TDatasetTableModel* consoleModel_ = nullptr;
  bool noQueryYet_ = true;
};

// The caption of the collection in the windows' "System" box: "PC-Cheats", "PC-Walkthrough" or
// "Console-Cheats"; empty for another collection.
QString CollectionSystemCaption(int activeCollection);

// An hourglass for the life of the object.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace quill

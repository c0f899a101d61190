// The "Search Engine  " tab: its controls and the commands behind them.
//
// Controls, built into the tab's page around the result list the window made:
//  - group " Include " with "PC-Cheats" (CheckBox5), "Own Base" (CheckBox8), "Console Cheats"
//    (CheckBox7) and "PC-Walkthrough" (CheckBox6), all checked at start;
//  - group " Options " with "whole word" (CheckBox2, checked) and "exact word" (CheckBox1);
//  - the result list StringGrid1 beside the result text pane dbRichEdit3 (plain, read-only,
//    "Courier New").
// Commands: the toolbar's engine "Search" and Enter in the search box (suchenClick),
// "Stop Search" (stopsuchenClick), "Search Info" (the modal window "Search help"); a click on a
// result shows its entry, a double click or a character key in the list opens it.
//
// The walk reads the four entry tables through table objects of its own (index on Titel, no
// master link), so that showing or opening a result, which moves the window's tables, never
// moves the cursor the walk stands on. The window's tables go to their first record with the
// walk's at the end or stop of a search.
//
// While a search runs the window's events are served inside it. A second "Search" only stops
// it; opening a result is refused then (an editor could change the tables being walked); the
// window asks Running() before it closes or changes an entry table.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <string>

#include "app/search/SearchHistory.h"
#include "app/search/SearchResultList.h"
#include "app/search/SearchSource.h"
#include "app/search/SearchWalk.h"
#include "engine/ZovuDevir.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QPlainTextEdit;
class QProgressBar;
class QTableWidget;
class QWidget;

namespace quill {

class TSearchTab : public QObject {
  Q_OBJECT

 public:
  // What the window already has. Every pointer must outlive the tab.
  struct Parts {
    QWidget* page = nullptr;         // the tab's page; its box layout holds `list`
    QTableWidget* list = nullptr;    // the result list, five columns, row 0 the headers
    QComboBox* box = nullptr;        // the search box with its history list
    QProgressBar* gauge = nullptr;
    QAction* gaugeAction = nullptr;  // the progress bar's toolbar action
    QAction* searchButton = nullptr;
    QAction* stopButton = nullptr;
    QAction* infoButton = nullptr;
    std::function<void(int panel, const QString& text)> setPanel;
    // The window's entry tables, in walk order: PC-Cheats, PC-Walkthrough, Console, Own Base.
    std::array<TZovuDevir*, kSearchCollectionCount> tables{};
    QWidget* dialogParent = nullptr;  // parent of the help window
  };

  explicit TSearchTab(Parts parts);
  ~TSearchTab() override;

  // Opens the walk's table objects on the four entry tables of the database databaseName.
  // Throws when one does not open; the collections opened so far are searched.
  void OpenTables(const std::string& databaseName);
  // Closes the walk's table objects (before the database goes).
  void CloseTables();

  // suchenClick: while a search runs, only stops it; otherwise searches for the search box's
  // text with the Include and Options check boxes.
  void Search();
  // stopsuchenClick.
  void Stop();
  // Stops a running search and runs `then` from the event loop once the walk has ended (for
  // closing the window). Without a running search, `then` is posted at once.
  void StopThen(std::function<void()> then);
  bool Running() const { return walk_.Running(); }

  // A click on result row `row`: the entry's text into the pane, its title into Edit1 and panel 1,
  // "System: " and its label into panel 2. A row whose entry is gone shows nothing.
  void ShowResult(int row);
  // A double click or a character key on row `row`: puts the entry's table on it and hands it to
  // OpenEditor. False (nothing opens) for a row without a result, an entry that is gone, or
  // while a search runs.
  bool OpenResult(int row);

  // The modal window "Search help".
  void ShowHelp();
  static QDialog* MakeHelpWindow(QWidget* parent);

  // Opens the editor of a collection's entry; `table` stands on the entry. Empty: nothing opens.
  std::function<void(TSearchCollection collection, TZovuDevir& table)> OpenEditor;

  TSearchHistory& History() { return history_; }
  TSearchWalk& Walk() { return walk_; }

  // The tab's controls.
  QCheckBox *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr, *CheckBox8 = nullptr;
  QCheckBox *CheckBox2 = nullptr, *CheckBox1 = nullptr;
  QPlainTextEdit* dbRichEdit3 = nullptr;
  // The title of the result shown last (the hidden field Edit1).
  QString Edit1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPage();
  void Connect();
  void RefillBox();
  TZovuDevir* WindowTable(TSearchCollection collection) const;

  Parts p_;
  std::array<TZovuDevir, kSearchCollectionCount> walkTables_;
  std::array<TDataSetSearchSource, kSearchCollectionCount> sources_;
  TSearchWidgetsView view_;
  TSearchWalk walk_;
  TSearchHistory history_;
  std::function<void()> afterStop_;
};

}  // namespace quill

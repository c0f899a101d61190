// The main window TForm1: the catalogue's database, tables and browse queries, the six tabs, the
// toolbar, the status bar, the menu bar and the session state (history log, search history,
// the hidden key sequence).
//
// Life of the window:
//  - the constructor runs FormCreate: it opens the catalogue, applies the display options and
//    loads the logs. A catalogue that does not open costs nothing but its data: the program
//    folder, the logs, the start time, the key sequence, ActiveCollection and Edit2 are set
//    whatever happens to the tables, and "Tables not open..." is shown once;
//  - closeEvent runs FormClose, which closes the tables;
//  - the destructor runs FormDestroy, which writes both logs into the program folder.
// Other windows read the application-wide values and are handed the catalogue (Catalogue()).
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/browse/DisplayOptions.h"
#include "app/main/KeySequence.h"
#include "app/browse/TabStates.h"
#include "app/platform/Settings.h"
#include "app/catalogue/Catalogue.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class Tstartt;

namespace quill {
class TDatasetTableModel;
class TSearchTab;
class TSystemList;
struct TEntryTables;
}

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Runs FormCreate. programFolder ends in a '/'; splash (may be null) receives the progress
  // texts.
  TForm1(const QString& programFolder, const quill::TQuillSettings& settings, Tstartt* splash = nullptr,
         QWidget* parent = nullptr);
  // Runs FormDestroy.
  ~TForm1() override;

  // ---- application-wide values ----
  int ActiveCollection = 1;
  int FavouritesPage = 0;
  int QuickViewKind = 0;
  int OnlineKind = 0;
  int NetworkSite = 0;
  int OfficePage = 0;
  QString ProgramFolder;
  double SessionStart = 0;  // time of day (fraction of a day) when the start-up loaded the log
  quill::TQuillSettings Settings;  // without the database password, which only EasyDatabase1 keeps

  // ---- session state ----
  QString datum;        // today's date, "yy.MM.dd"
  QString szeit;        // the start time, long time format
  QStringList logbuch;  // the lines of the history log
  QString Edit2;        // the console system in force

  // ---- the catalogue ----
  // The database, the tables, the browse queries and their data sources, with the names the
  // other windows use (Catalogue().cheat, Catalogue().Cheatsql, ...).
  quill::TCatalogue& Catalogue() { return catalogue_; }
  const quill::TCatalogue& Catalogue() const { return catalogue_; }

  // Applies the display options rows 1, 13, 14, 25 and 26, each under its own guard: a row that
  // fails shows the standard error box and the others still apply. lookup answers a row's
  // values, or nothing when the row does not exist.
  using OptionLookup = std::function<std::optional<quill::TOptionRow>(int id)>;
  void ApplyDisplayOptions(const OptionLookup& lookup);

  // True when every table and browse query of the start-up opened.
  bool TablesOpen() const { return tablesOpen_; }

  // The search engine tab's controls and commands.
  quill::TSearchTab& SearchTab() const { return *searchTab_; }
  // True while a search walks the entry tables: commands that change cheat, walk, konsole or
  // own are refused then, and closing the window stops the search first.
  bool SearchRunning() const;

  // The falling-blocks game, opened modally by the hidden key sequence and "Tools" > "Tetris";
  // the hex editor, opened modally by "Tools" > "Hex-Editor". Both open their windows unless
  // replaced (tests); empty: nothing opens.
  std::function<void()> OpenGame;
  std::function<void()> OpenHexEditor;
  // The entry editor (and the links editor on the Links tab), opened by a double click or Enter
  // in a browse grid on a present row, with the entry table standing on that row. Empty:
  // nothing opens.
  std::function<void(int activeCollection, int id)> OpenEditor;
  int KeySequencePosition() const { return keySequence_.Position(); }

  // ---- controls ----
  QTabWidget* PageControl1 = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet6 = nullptr, *TabSheet3 = nullptr,
          *TabSheet9 = nullptr, *TabSheet5 = nullptr;
  // Grid views of the tabs.
  QTableView *GridCheats = nullptr, *GridWalk = nullptr, *GridKonsole = nullptr, *GridOwn = nullptr,
             *GridLinks = nullptr;
  // Text panes of PC-Cheats, PC-Walk and Own Base.
  QPlainTextEdit *TextCheats = nullptr, *TextWalk = nullptr, *TextOwn = nullptr;
  // Detail strips below the PC-Cheats and PC-Walk grids (row 0 headers, row 1 the entry).
  QTableWidget *DetailCheats = nullptr, *DetailWalk = nullptr;
  // Result list of the search engine (row 0 headers).
  QTableWidget* StringGrid1 = nullptr;
  // Toolbar.
  QLineEdit* dxBarEdit1 = nullptr;  // title filter box
  QComboBox* ComboBox = nullptr;    // search box with its history list
  QProgressBar* gauge = nullptr;
  QAction *btnFilterSearch = nullptr, *btnAdd = nullptr, *btnEdit = nullptr, *btnDelete = nullptr,
          *btnClear = nullptr, *btnNews = nullptr, *btnFilter = nullptr, *btnFavourites = nullptr,
          *btnEngineSearch = nullptr, *btnStopSearch = nullptr, *btnSearchInfo = nullptr,
          *btnTakeData = nullptr, *actGauge = nullptr, *actFilterBox = nullptr, *actSearchBox = nullptr;

  // Grid pop-up menu of the four entry tabs, and its entries.
  QMenu* GridMenu = nullptr;
  QAction *popAdd = nullptr, *popEdit = nullptr, *popQuickView = nullptr, *popDelete = nullptr,
          *popClone = nullptr, *popFavAdd = nullptr, *popFavRemove = nullptr, *popSave = nullptr,
          *popPrint = nullptr, *popMyFavourites = nullptr, *popGoOnline = nullptr, *popOwnInfo = nullptr;
  // Pop-up menu of the Links grid.
  QMenu* LinksMenu = nullptr;
  // Pop-up menu of the text panes: copy, select all, save, print.
  QMenu* TextMenu = nullptr;
  QAction *popTextCopy = nullptr, *popTextSelectAll = nullptr, *popTextSave = nullptr, *popTextPrint = nullptr;

  // The models of the browse grids (set when the grids are bound at start-up, else null).
  quill::TDatasetTableModel *ModelCheats = nullptr, *ModelWalk = nullptr, *ModelKonsole = nullptr,
                            *ModelOwn = nullptr, *ModelLinks = nullptr;

  // The windows of the "Network", "Office" and "Update" menus: the network window on its tab
  // site (NetworkSite 1 to 4), the office window on its page (OfficePage 1 to 4), the update
  // window.
  void ShowNetwork(int site);
  void ShowOffice(int page);
  void ShowUpdate();

  // A short notice in the status bar, over the panels for a few seconds: what a command could
  // not do (" The entry editor is not built yet.").
  void ShowNotice(const QString& text);
  static constexpr int kNoticeMilliseconds = 5000;
  static constexpr char kNoEntryEditor[] = " The entry editor is not built yet.";
  static constexpr char kNoLinkEditor[] = " The link editor is not built yet.";
  static constexpr char kNoBrowser[] = " No web browser could be started for this address.";
  static constexpr char kNoWebAddress[] = " Not a web address: ";

  // Status bar panels 0 (position), 1 (title), 2 (system or address).
  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const;
  const QLabel* Panel(int panel) const;
  void ClearPanels();

  // ---- tabs ----
  // The handler of a tab being shown (the page control's change): clears the status panels,
  // sets ActiveCollection and applies the tab's toolbar and pop-up state.
  void PageControl1Change(int index);
  void ApplyTabState(const quill::TTabState& state);
  QAction* ToolAction(quill::TToolItem item) const;
  // A toolbar item whose command is part of the program: enabled whenever its tab state says so.
  // Items without a command stay off whatever the tab says.
  void SetCommandReady(quill::TToolItem item, bool ready);

  // ---- row selection ----
  // A click on a row, or a key going down or up in a grid (and, on the Links grid, the mouse).
  enum class TRowEvent { Click, Key };
  void RowSelected(quill::TTab tab, TRowEvent event);
  // The second row of a detail strip (PC-Cheats, PC-Walk).
  QString DetailCell(QTableWidget* strip, int column) const;

  // ---- title filter, system list and entry commands (MainWindowCommands.cpp) ----
  // The Console tab's list of systems.
  quill::TSystemList* InspectorBar1 = nullptr;
  // "Search" or Enter in the filter box: does nothing while the box is empty.
  void FilterSearchClick();
  // Re-applies the title filter of the tab shown, whatever the box holds (after a link edit).
  void ApplyTitleFilter();
  // The clear button.
  void ClearSearchClick();
  // A click on an item of the system list.
  void SystemChosen(const QString& caption);
  // Delete (toolbar and pop-up), Quick View, Go Online, Save and Print of the entry tabs.
  void DeleteClick();
  // "Edit" (toolbar and pop-up) on the tab shown: as a double click on the current row.
  void EditClick();
  void QuickViewClick();
  void GoOnlineClick();
  void LinksGoOnlineClick();
  void SaveEntryClick();
  void PrintEntryClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  QWidget* BuildBrowseTab(QTableView*& grid, QPlainTextEdit** text, QTableWidget** detail);
  void BuildPopupMenus();
  // Gives a browse grid its model, cursor link and, where the tab has one, its text pane binder.
  void BindBrowseGrid(TEasyQuery& query);
  void ShowDetail(QTableWidget* strip, TDataSet& source);
  void ClearDetail(QTableWidget* strip);
  // Puts the entry table on the browse row's id. False when the row is gone: the caller changes
  // nothing and the browse query is refreshed.
  bool LocateEntry(TZovuDevir& table, TDataSet& browse);
  QTableView* GridOf(quill::TTab tab) const;
  // The date and flag strip below a tab's grid, or null.
  QTableWidget* StripOf(quill::TTab tab) const;
  // A double click or Enter in a tab's grid: the entry table goes to the row and OpenEditor
  // receives it, when the row has a title and no search runs.
  void OpenEditorOn(quill::TTab tab);
  // True when the tab's grid counts the browse query's rows and its current row is the query's
  // record; otherwise the query is refreshed (the grid follows) and the caller changes nothing.
  bool GridInStep(quill::TTab tab, TDataSet& browse);

  void FormCreate(Tstartt* splash);
  std::optional<quill::TOptionRow> ReadOptionRow(int id);
  void FormClose();
  void FormDestroy();
  void ShowInfo();
  // Connects the filter, system list and entry commands, and marks them ready.
  void WireEntryCommands();
  // The browse query of the tab shown and its entry tables; false on a tab without entries.
  bool EntryTarget(TDataSet*& browse, quill::TEntryTables& tables);
  // The body text Save and Print export for the tab shown.
  QString EntryBodyText();

  bool tablesOpen_ = false;
  quill::TCatalogue catalogue_;
  quill::TKeySequence keySequence_;
  QElapsedTimer sessionClock_;
  QLabel* panels_[3] = {nullptr, nullptr, nullptr};
  bool commandReady_[quill::kToolItemCount] = {};
  // Models, cursor links and memo binders over the browse queries' data sources. They are freed
  // before the data sources go, not with the grids.
  std::vector<QObject*> bridges_;
  // Last member: goes first, while the tables and widgets it uses are still there.
  std::unique_ptr<quill::TSearchTab> searchTab_;
};

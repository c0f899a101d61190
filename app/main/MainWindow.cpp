#include "app/main/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/lists/ListCommands.h"
#include "app/editing/EntryEditor.h"
#include "app/browse/BrowseGridView.h"
#include "app/main/Artwork.h"
#include "app/browse/DisplayOptions.h"
#include "app/online/InfoForm.h"
#include "app/ownbase/OwnLinksCommands.h"
#include "app/online/SiteWindows.h"
#include "app/catalogue/Schema.h"
#include "app/search/SearchTab.h"
#include "app/main/SessionLog.h"
#include "app/browse/TabStates.h"
#include "app/data/DataSourceWatcher.h"
#include "app/data/DatasetCursorLink.h"
#include "app/data/DatasetTableModel.h"
#include "app/data/FieldText.h"
#include "app/data/MemoBinder.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "app/platform/TextFile.h"
#include "app/main/Splash.h"
#include "app/tools/game/GameWindow.h"
#include "app/tools/hexedit/HexEditorWindow.h"

namespace sc = quill::schema;

namespace {

void Progress(Tstartt* splash, const char* text) {
  if (splash) splash->ShowProgress(QString::fromLatin1(text));
}

// The origin column: one picture for an entry the user added, another for a shipped one; a row
// without a flag shows none.
QVariant OriginCell(const TVariant& flag, int role) {
  static const QIcon user = quill::OriginIcon(true);
  static const QIcon shipped = quill::OriginIcon(false);
  if (flag.IsNullOrEmpty()) return {};
  const bool byUser = flag.AsInt64() == sc::kOriginUser;
  if (role == Qt::DecorationRole) return byUser ? user : shipped;
  if (role == Qt::ToolTipRole) return byUser ? QStringLiteral("Own entry") : QStringLiteral("Quillrun entry");
  return {};
}

quill::TGridColumn Origin() { return {QString(), sc::field::kFlag, OriginCell}; }
quill::TGridColumn Column(const char* caption, const char* field) {
  return {QString::fromLatin1(caption), field, {}};
}

// The width a column needs for the widest console system name.
int SystemColumnWidth(const QWidget* grid) { return quill::WidestTextWidth(grid, sc::kConsoleSystems); }

// The text of a field of the current record; empty when the dataset has no such field.
QString FieldQText(TDataSet& data, const char* field) {
  TField* f = data.FindField(field);
  return f ? quill::FieldValueQText(f->DataType(), f->Value()) : QString();
}

// "Cheat 3 / 120": a prefix, the current record number and the record count.
QString Position(const char* prefix, TDataSet& data) {
  return QString::fromLatin1(prefix) + QString::number(data.RecNo()) + QStringLiteral(" / ") +
         QString::number(data.RecordCount());
}

bool HasRecord(TDataSet& data) { return data.Active() && !data.IsEmpty(); }

// Whether the browse query stands on a row: PC-Cheats asks for an id above 0, the other tabs
// for a title that is not empty.
bool RowPresent(const quill::TCollectionInfo& c) {
  TDataSet& browse = *c.browse;
  if (!HasRecord(browse)) return false;
  if (!c.rowById) return !FieldQText(browse, sc::field::kTitel).isEmpty();
  TField* id = browse.FindField(sc::field::kId);
  return id && !id->IsNull() && id->AsInteger() > 0;
}

}  // namespace

TForm1::TForm1(const QString& programFolder, const quill::TQuillSettings& settings, Tstartt* splash,
               QWidget* parent)
    : QMainWindow(parent), ProgramFolder(programFolder), Settings(settings) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(quill::kApplicationTitle));
  keySequence_.SetOpenGame([this] {
    if (OpenGame) OpenGame();
  });
  OpenGame = [this] {
    Tform99 game(this);
    game.exec();
  };
  OpenHexEditor = [this] {
    Thexed editor(this);
    editor.exec();
  };
  BuildControls();
  searchTab_ = std::make_unique<quill::TSearchTab>(quill::TSearchTab::Parts{
      TabSheet3, StringGrid1, ComboBox, gauge, actGauge, btnEngineSearch, btnStopSearch, btnSearchInfo,
      [this](int panel, const QString& text) { SetPanelText(panel, text); }, {&catalogue_.cheat, &catalogue_.walk, &catalogue_.konsole, &catalogue_.own}, this});
  BuildMenus();
  BuildPopupMenus();
  // The boxes and the progress bar are controls, not commands: they follow their tab alone.
  for (quill::TToolItem item : {quill::TToolItem::FilterBox, quill::TToolItem::SearchBox, quill::TToolItem::Gauge})
    commandReady_[static_cast<size_t>(item)] = true;
  for (quill::TToolItem item :
       {quill::TToolItem::EngineSearch, quill::TToolItem::StopSearch, quill::TToolItem::SearchInfo})
    commandReady_[static_cast<size_t>(item)] = true;
  connect(PageControl1, &QTabWidget::currentChanged, this,
          [this](int index) { quill::RunGuarded([&] { PageControl1Change(index); }); });
  const std::pair<QTableView*, quill::TTab> grids[] = {
      {GridCheats, quill::TTab::PcCheats}, {GridWalk, quill::TTab::PcWalk}, {GridKonsole, quill::TTab::Console},
      {GridOwn, quill::TTab::OwnBase},     {GridLinks, quill::TTab::Links},
  };
  for (const auto& [grid, tab] : grids) {
    connect(grid, &QAbstractItemView::clicked, this, [this, tab = tab] { RowSelected(tab, TRowEvent::Click); });
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this, tab = tab] { quill::RunGuarded([&] { OpenEditorOn(tab); }); });
  }
  GridLinks->viewport()->setMouseTracking(true);  // a moving mouse updates the Links status bar
  WireEntryCommands();
  quill::WireListCommands(*this);
  quill::WireOwnLinksCommands(*this);
  FormCreate(splash);
}

TForm1::~TForm1() {
  FormDestroy();
  // The grid models, cursor links and memo binders hold links to the data sources, which are
  // members and go before the child widgets do.
  for (auto it = bridges_.rbegin(); it != bridges_.rend(); ++it) delete *it;
  bridges_.clear();
}

// ---------------------------------------------------------------------------------------------
// Controls

QWidget* TForm1::BuildBrowseTab(QTableView*& grid, QPlainTextEdit** text, QTableWidget** detail) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* split = new QSplitter(Qt::Horizontal, page);
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  grid = new quill::TBrowseGridView(left);
  leftLayout->addWidget(grid, 1);
  if (detail) {
    *detail = quill::MakeTextStrip(2, 6, left);
    (*detail)->setSelectionMode(QAbstractItemView::NoSelection);  // it shows, nothing to choose
    (*detail)->setFocusPolicy(Qt::NoFocus);
    (*detail)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (*detail)->setWordWrap(false);
    // The three dates as wide as they need, the three flags share the rest.
    for (int c = 0; c < 6; ++c)
      (*detail)->horizontalHeader()->setSectionResizeMode(c, c < 3 ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    (*detail)->setFixedHeight((*detail)->rowHeight(0) * 2 + 2 * (*detail)->frameWidth());
    leftLayout->addWidget(*detail);
  }
  split->addWidget(left);
  if (text) {
    *text = new QPlainTextEdit(split);
    (*text)->setReadOnly(true);
    quill::UseFixedPitch(*text);  // entry texts hold code tables lined up with blanks
    (*text)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    split->addWidget(*text);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
  }
  layout->addWidget(split);
  return page;
}

void TForm1::BuildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new quill::TBannerWidget(central));

  PageControl1 = new QTabWidget(central);
  TabSheet1 = BuildBrowseTab(GridCheats, &TextCheats, &DetailCheats);
  TabSheet2 = BuildBrowseTab(GridWalk, &TextWalk, &DetailWalk);
  TabSheet6 = BuildBrowseTab(GridKonsole, nullptr, nullptr);
  TabSheet3 = new QWidget;
  {
    auto* l = new QVBoxLayout(TabSheet3);
    l->setContentsMargins(2, 2, 2, 2);
    // Five values per result row; the last three are carried, not shown.
    StringGrid1 = quill::MakeTextStrip(2, 5, TabSheet3);
    // The title takes the width the system names leave.
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->setColumnWidth(1, SystemColumnWidth(StringGrid1));
    StringGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 2; c < 5; ++c) StringGrid1->setColumnHidden(c, true);
    // Row 0 holds the headings; the grid shows them as its fixed heading, which neither scrolls
    // away nor can be selected.
    StringGrid1->setRowHidden(0, true);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 8);
    StringGrid1->horizontalHeader()->show();
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    l->addWidget(StringGrid1);
  }
  TabSheet9 = BuildBrowseTab(GridOwn, &TextOwn, nullptr);
  TabSheet5 = BuildBrowseTab(GridLinks, nullptr, nullptr);
  // Names by which the display options' warnings and the tests find the controls.
  const std::pair<QWidget*, const char*> named[] = {
      {GridCheats, "GridCheats"}, {GridWalk, "GridWalk"}, {GridKonsole, "GridKonsole"}, {GridOwn, "GridOwn"},
      {GridLinks, "GridLinks"},   {TextCheats, "TextCheats"}, {TextWalk, "TextWalk"}, {TextOwn, "TextOwn"}};
  for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));
  PageControl1->addTab(TabSheet1, QStringLiteral("PC-Cheats   "));
  PageControl1->addTab(TabSheet2, QStringLiteral("PC-Walk   "));
  PageControl1->addTab(TabSheet6, QStringLiteral("Console   "));
  PageControl1->addTab(TabSheet3, QStringLiteral("Search Engine  "));
  PageControl1->addTab(TabSheet9, QStringLiteral("Own Base "));
  PageControl1->addTab(TabSheet5, QStringLiteral("Links   "));
  layout->addWidget(PageControl1, 1);
  setCentralWidget(central);

  // Toolbar. The commands behind the buttons come with their windows; until then they are off.
  auto* bar = addToolBar(QStringLiteral("Commands"));
  bar->setObjectName(QStringLiteral("RzToolbar1"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto add = [bar](const char* caption) {
    QAction* a = bar->addAction(QString::fromLatin1(caption));
    a->setEnabled(false);
    return a;
  };
  btnFilterSearch = add("Search");
  btnAdd = add("Add new Title");
  btnEdit = add("Edit Title");
  btnDelete = add("Delete Title");
  btnClear = add("X");
  btnClear->setToolTip(QStringLiteral("Clear Search field"));
  btnNews = add("News");
  btnFilter = add("Filter");
  btnFavourites = add("My Favourites");
  btnEngineSearch = add("Search");
  btnStopSearch = add("Stop Search");
  btnSearchInfo = add("Search Info");
  btnTakeData = add("Take Data");
  gauge = new QProgressBar(bar);
  gauge->setMaximumWidth(120);
  actGauge = bar->addWidget(gauge);
  dxBarEdit1 = new QLineEdit(bar);
  dxBarEdit1->setObjectName(QStringLiteral("dxBarEdit1"));
  dxBarEdit1->setMaximumWidth(180);
  actFilterBox = bar->addWidget(dxBarEdit1);
  ComboBox = new QComboBox(bar);
  ComboBox->setObjectName(QStringLiteral("ComboBox"));
  ComboBox->setEditable(true);
  ComboBox->setInsertPolicy(QComboBox::NoInsert);  // the search keeps the history itself
  ComboBox->setMinimumWidth(180);
  // History items that begin with the typed text are offered in a list under the box, never
  // written into it: Enter searches for what was typed unless an offer was chosen.
  auto* completer = new QCompleter(ComboBox->model(), ComboBox);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  ComboBox->setCompleter(completer);
  actSearchBox = bar->addWidget(ComboBox);
  // The PC-Cheats tab is shown first: the search engine's controls are hidden there.
  for (QAction* hidden : {btnTakeData, btnEngineSearch, btnStopSearch, btnSearchInfo, actSearchBox, actGauge})
    hidden->setVisible(false);

  // Status bar: panels of 110, 300 and the rest.
  QStatusBar* status = statusBar();
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(true);
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(status);
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }
  // Panels 0 and 1 are at least 110 and 300 wide and grow with their text, so that a position
  // such as "Cheat 20000 / 20000" or "Cheats found: 41000" is never cut; only a window too
  // narrow for both squeezes them back to those widths. Panel 2 takes what is left.
  panels_[0]->setMinimumWidth(110);
  panels_[1]->setMinimumWidth(300);
  for (int i = 0; i < 2; ++i) panels_[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  panels_[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status->addWidget(panels_[0]);
  status->addWidget(panels_[1]);
  status->addWidget(panels_[2], 1);

  // Every column of every grid is seen whole at this size, which fits a 1280x800 screen.
  resize(1200, 740);
}

void TForm1::BuildMenus() {
  using quill::MenuImage;
  using quill::MenuIcon;
  QMenuBar* bar = menuBar();
  // An entry whose window is not part of the program yet: present, and off.
  auto later = [](QMenu* menu, const char* caption, int value = 0) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setEnabled(false);
    if (value) a->setData(value);
    return a;
  };

  QMenu* main = bar->addMenu(QStringLiteral("Main"));
  QAction* exit = main->addAction(MenuIcon(MenuImage::Exit), QStringLiteral("Exit"));
  connect(exit, &QAction::triggered, this, [this] { quill::RunGuarded([this] { close(); }); });

  QMenu* optionsMenu = bar->addMenu(QStringLiteral("Options"));
  QMenu* news = optionsMenu->addMenu(MenuIcon(MenuImage::Options), QStringLiteral("What's New "));
  QMenu* filter = optionsMenu->addMenu(MenuIcon(MenuImage::Options), QStringLiteral("Filter Condition"));
  for (QMenu* m : {news, filter}) {
    later(m, "PC-Cheats", sc::kPcCheats);
    later(m, "PC-Walk", sc::kPcWalk);
    later(m, "Console", sc::kConsole);
  }

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  QAction* hexEditor = tools->addAction(MenuIcon(MenuImage::Tools), QStringLiteral("Hex-Editor"));
  connect(hexEditor, &QAction::triggered, this, [this] { quill::RunGuarded([this] { if (OpenHexEditor) OpenHexEditor(); }); });
  QAction* game = tools->addAction(MenuIcon(MenuImage::Tools), QStringLiteral("Tetris"));
  connect(game, &QAction::triggered, this, [this] { quill::RunGuarded([this] { if (OpenGame) OpenGame(); }); });

  QMenu* info = bar->addMenu(QStringLiteral("Info"));
  later(info, "History log");
  QMenu* network = info->addMenu(MenuIcon(MenuImage::Network), QStringLiteral("Network"));
  const auto sites = quill::NetworkSites(Settings);
  for (int site : quill::kNetworkMenuOrder) {
    QAction* a = network->addAction(sites[size_t(site) - 1].name);
    connect(a, &QAction::triggered, this, [this, site] { quill::RunGuarded([&] { ShowNetwork(site); }); });
  }
  later(info, "Cheat Stats");

  QMenu* updateMenu = bar->addMenu(QStringLiteral("Update"));
  QAction* updateEntry = updateMenu->addAction(MenuIcon(MenuImage::Update), QStringLiteral("Update infos"));
  connect(updateEntry, &QAction::triggered, this, [this] { quill::RunGuarded([&] { ShowUpdate(); }); });

  QMenu* office = bar->addMenu(QStringLiteral("Office"));
  const std::pair<const char*, int> officeEntries[] = {
      {"Submit a Cheat", 2}, {"Proposol...", 1}, {"Newsletter", 4}, {"Quillrun Forum", 3}};
  for (const auto& [caption, page] : officeEntries) {
    QAction* a = office->addAction(QString::fromLatin1(caption));
    if (page == 2) a->setIcon(MenuIcon(MenuImage::Office));
    connect(a, &QAction::triggered, this, [this, page = page] { quill::RunGuarded([&] { ShowOffice(page); }); });
  }

  QMenu* help = bar->addMenu(QStringLiteral("?"));
  QAction* about = help->addAction(QStringLiteral("About"));
  connect(about, &QAction::triggered, this, [this] {
    quill::RunGuarded([&] {
      TfrmAbout box(Settings, this);
      box.exec();
    });
  });
  QAction* infoEntry = help->addAction(MenuIcon(MenuImage::Info), QStringLiteral("Info"));
  connect(infoEntry, &QAction::triggered, this, [this] { quill::RunGuarded([this] { ShowInfo(); }); });
}

void TForm1::ShowNetwork(int site) {
  NetworkSite = site;
  Tnetworks networks(quill::NetworkSites(Settings), NetworkSite, this);
  networks.exec();
}

void TForm1::ShowOffice(int page) {
  OfficePage = page;
  Tofficce office(Settings, OfficePage, this);
  office.exec();
}

void TForm1::ShowUpdate() {
  Tupdateform form(catalogue_.update, catalogue_.DSupdate, Settings.homeSite, this);
  form.exec();
}

void TForm1::ShowInfo() {
  TForm17 form(this);
  form.exec();
}

void TForm1::SetPanelText(int panel, const QString& text) { panels_[panel]->setText(text); }

QString TForm1::PanelText(int panel) const { return panels_[panel]->text(); }

const QLabel* TForm1::Panel(int panel) const { return panels_[panel]; }

void TForm1::ClearPanels() {
  for (QLabel* p : panels_) p->clear();
}

void TForm1::BuildPopupMenus() {
  // Entries whose commands come with their windows are present and off.
  auto later = [](QMenu* menu, const char* caption) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setEnabled(false);
    return a;
  };
  GridMenu = new QMenu(this);
  GridMenu->setObjectName(QStringLiteral("PopupMenu1"));
  popAdd = later(GridMenu, "Add Cheat");
  popEdit = later(GridMenu, "Edit Cheat");
  popQuickView = later(GridMenu, "Quick View");
  popDelete = later(GridMenu, "Delete Cheat");
  popClone = later(GridMenu, "Clone Cheat");
  QMenu* favourites = GridMenu->addMenu(QStringLiteral("Favourites"));
  popFavAdd = later(favourites, "Add to Favourites");
  popFavRemove = later(favourites, "Remove from Favourites");
  popSave = later(GridMenu, "Save as *.Txtfile");
  popPrint = later(GridMenu, "Print Cheat");
  popMyFavourites = later(GridMenu, "My Favourites");
  popGoOnline = later(GridMenu, "Go Online");
  popOwnInfo = later(GridMenu, "Own Info");
  // Shown as on the PC-Cheats tab until a tab handler runs.
  popClone->setVisible(false);
  popOwnInfo->setVisible(false);

  LinksMenu = new QMenu(this);
  LinksMenu->setObjectName(QStringLiteral("PopupMenu2"));
  for (const char* caption : {"Add Url", "Edit Url", "Delete Cheat", "IE Favourites", "Filter Url", "Go Online"})
    later(LinksMenu, caption);

  TextMenu = new QMenu(this);
  TextMenu->setObjectName(QStringLiteral("PopupMenu3"));
  popTextCopy = TextMenu->addAction(QStringLiteral("copy"));
  popTextSelectAll = TextMenu->addAction(QStringLiteral("Select all"));
  popTextSave = later(TextMenu, "Save as *.txt");
  popTextPrint = later(TextMenu, "Print text");
  // copy and Select all act on the pane of the tab shown.
  auto pane = [this]() -> QPlainTextEdit* {
    switch (ActiveCollection) {
      case sc::kPcCheats: return TextCheats;
      case sc::kPcWalk: return TextWalk;
      case sc::kOwnBase: return TextOwn;
      case sc::kSearchEngine: return searchTab_->dbRichEdit3;
      default: return nullptr;
    }
  };
  connect(popTextCopy, &QAction::triggered, this, [pane] {
    if (QPlainTextEdit* p = pane()) p->copy();
  });
  connect(popTextSelectAll, &QAction::triggered, this, [pane] {
    if (QPlainTextEdit* p = pane()) p->selectAll();
  });

  for (QTableView* grid : {GridCheats, GridWalk, GridKonsole, GridOwn, GridLinks}) {
    QMenu* menu = grid == GridLinks ? LinksMenu : GridMenu;
    connect(grid, &QWidget::customContextMenuRequested, this,
            [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
  }
  for (QPlainTextEdit* text : {TextCheats, TextWalk, TextOwn, searchTab_->dbRichEdit3}) {
    text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(text, &QWidget::customContextMenuRequested, this,
            [this, text](const QPoint& at) { TextMenu->popup(text->viewport()->mapToGlobal(at)); });
  }
}

// ---------------------------------------------------------------------------------------------
// Tabs

QAction* TForm1::ToolAction(quill::TToolItem item) const {
  using I = quill::TToolItem;
  switch (item) {
    case I::Add: return btnAdd;
    case I::Edit: return btnEdit;
    case I::Delete: return btnDelete;
    case I::TakeData: return btnTakeData;
    case I::News: return btnNews;
    case I::Filter: return btnFilter;
    case I::FilterSearch: return btnFilterSearch;
    case I::FilterBox: return actFilterBox;
    case I::EngineSearch: return btnEngineSearch;
    case I::StopSearch: return btnStopSearch;
    case I::SearchInfo: return btnSearchInfo;
    case I::SearchBox: return actSearchBox;
    case I::Gauge: return actGauge;
  }
  return nullptr;
}

void TForm1::SetCommandReady(quill::TToolItem item, bool ready) {
  commandReady_[static_cast<size_t>(item)] = ready;
  ApplyTabState(quill::TabStateAt(PageControl1->currentIndex()));
}

void TForm1::PageControl1Change(int index) {
  if (index < 0) return;
  ClearPanels();
  const quill::TTabState& state = quill::TabStateAt(index);
  ActiveCollection = state.activeCollection;
  ApplyTabState(state);
}

void TForm1::ApplyTabState(const quill::TTabState& state) {
  auto caption = [](QAction* a, const char* text) {
    if (text) a->setText(QString::fromLatin1(text));
  };
  caption(btnAdd, state.addCaption);
  caption(btnEdit, state.editCaption);
  caption(btnDelete, state.deleteCaption);
  if (state.gridMenuChanges) {
    const quill::TGridMenuState& m = state.gridMenu;
    caption(popAdd, m.add);
    caption(popEdit, m.edit);
    caption(popDelete, m.del);
    caption(popPrint, m.print);
    caption(popClone, m.clone);
    popGoOnline->setVisible(m.goOnlineShown);
    popClone->setVisible(m.cloneShown);
    popOwnInfo->setVisible(m.ownInfoShown);
  }
  for (size_t i = 0; i < quill::kToolItemCount; ++i) {
    const auto item = static_cast<quill::TToolItem>(i);
    QAction* action = ToolAction(item);
    const quill::TToolItemState& s = state.Item(item);
    action->setVisible(s.shown);
    action->setEnabled(s.enabled && commandReady_[i]);
  }
  if (state.emptyFilterBox) dxBarEdit1->clear();
}

// ---------------------------------------------------------------------------------------------
// Row selection

QTableView* TForm1::GridOf(quill::TTab tab) const {
  switch (tab) {
    case quill::TTab::PcCheats: return GridCheats;
    case quill::TTab::PcWalk: return GridWalk;
    case quill::TTab::Console: return GridKonsole;
    case quill::TTab::OwnBase: return GridOwn;
    case quill::TTab::Links: return GridLinks;
    case quill::TTab::SearchEngine: return nullptr;
  }
  return nullptr;
}

bool TForm1::LocateEntry(TZovuDevir& table, TDataSet& browse) {
  const TVariant id = browse.FieldByName(sc::field::kId)->Value();
  if (table.Active() && table.Locate(sc::field::kId, id, 0)) return true;
  // The entry is gone (deleted through another window): show nothing of another row, and let
  // the grid show what is left.
  browse.Refresh();
  return false;
}

void TForm1::ClearDetail(QTableWidget* strip) {
  for (int c = 0; c < strip->columnCount(); ++c) strip->item(1, c)->setText(QString());
}

void TForm1::ShowDetail(QTableWidget* strip, TDataSet& source) {
  auto orText = [](const QString& text, const char* empty) {
    return text.isEmpty() ? QString::fromLatin1(empty) : text;
  };
  const QString cells[] = {
      FieldQText(source, sc::field::kADate),
      orText(FieldQText(source, sc::field::kUDate), "NoUpdate"),
      orText(FieldQText(source, sc::field::kEDate), "Noedit"),
      FieldQText(source, sc::field::kNoteflag),
      FieldQText(source, sc::field::kFileflag),
      FieldQText(source, sc::field::kGraphicflag),
  };
  for (int c = 0; c < 6; ++c) strip->item(1, c)->setText(cells[c]);
}

QString TForm1::DetailCell(QTableWidget* strip, int column) const { return strip->item(1, column)->text(); }

bool TForm1::GridInStep(quill::TTab tab, TDataSet& browse) {
  QTableView* grid = GridOf(tab);
  const int viewRow = grid->currentIndex().row();
  if (grid->model()->rowCount() == browse.RecordCount() && (viewRow < 0 || viewRow + 1 == browse.RecNo()))
    return true;
  // Rows were removed through another dataset since the grid last counted them: the row clicked
  // may be gone. Show nothing of another row, and let the grid show what is left.
  browse.Refresh();
  return false;
}

QTableWidget* TForm1::StripOf(quill::TTab tab) const {
  if (tab == quill::TTab::PcCheats) return DetailCheats;
  if (tab == quill::TTab::PcWalk) return DetailWalk;
  return nullptr;
}

void TForm1::RowSelected(quill::TTab tab, TRowEvent event) {
  const bool click = event == TRowEvent::Click;
  quill::RunGuarded([&] {
    const quill::TCollectionInfo* c = catalogue_.FindCollection(quill::TabState(tab).activeCollection);
    if (!c) return;
    TDataSet& browse = *c->browse;
    if (!RowPresent(*c)) {
      if (c->rowById) ClearPanels();
      return;
    }
    if (click && !GridInStep(tab, browse)) return;
    if (click && c->locateOnClick && !LocateEntry(*c->entry, browse)) return;
    TDataSet& from = click && c->entryOnClick ? static_cast<TDataSet&>(*c->entry) : browse;
    SetPanelText(0, Position(click ? c->clickPosition : c->keyPosition, browse));
    SetPanelText(1, FieldQText(from, sc::field::kTitel));
    if (!c->systemText)
      SetPanelText(2, QString::fromLatin1(c->systemLabel) + FieldQText(from, c->systemField));
    else if (click)
      SetPanelText(2, QString::fromLatin1(c->systemText));  // a key leaves the fixed text as it is
    if (QTableWidget* strip = c->detailStrip ? StripOf(tab) : nullptr) {
      if (click)
        ShowDetail(strip, *c->entry);
      else if (c->stripOnKey)
        ShowDetail(strip, browse);
    }
  });
}

void TForm1::OpenEditorOn(quill::TTab tab) {
  if (SearchRunning()) return;  // the search walks the tables an editor changes
  const quill::TCollectionInfo* c = catalogue_.FindCollection(quill::TabState(tab).activeCollection);
  if (!c || !HasRecord(*c->browse) || FieldQText(*c->browse, sc::field::kTitel).isEmpty()) return;
  if (!OpenEditor) {
    ShowNotice(QString::fromLatin1(c->activeCollection == sc::kLinks ? kNoLinkEditor : kNoEntryEditor));
    return;
  }
  if (!LocateEntry(*c->entry, *c->browse)) return;
  OpenEditor(c->activeCollection, c->browse->FieldByName(sc::field::kId)->AsInteger());
}

void TForm1::ShowNotice(const QString& text) { statusBar()->showMessage(text, kNoticeMilliseconds); }

void TForm1::BindBrowseGrid(TEasyQuery& query) {
  struct Binding {
    TEasyQuery* query;
    TDataSource* source;
    QTableView* grid;
    quill::TDatasetTableModel** model;
    QPlainTextEdit* text;
    QTableWidget* strip;
    std::vector<quill::TGridColumn> columns;
    std::vector<int> widths;
    int titleColumn;
  };
  const int system = SystemColumnWidth(GridKonsole);
  const Binding bindings[] = {
      {&catalogue_.Cheatsql, &catalogue_.D9, GridCheats, &ModelCheats, TextCheats, DetailCheats, {Origin(), Column("Title", "titel")}, {24}, 1},
      {&catalogue_.walk1, &catalogue_.D10, GridWalk, &ModelWalk, TextWalk, DetailWalk, {Origin(), Column("Title", "titel")}, {24}, 1},
      {&catalogue_.konsole1,
       &catalogue_.D11,
       GridKonsole,
       &ModelKonsole,
       nullptr,
       nullptr,
       {Origin(), Column("Title", "Titel"), Column("System", "System"), Column("Typ", "art"),
        Column("Cheatdate", "datum"), Column("Update", "datumup"), Column("Note", "Noteflag"),
        Column("Pic", "graphicflag"), Column("Files", "Fileflag"), Column("Rating", "rate"),
        Column("Stats", "wieoft"), Column("Year", "Year")},
       {24, 240, system, quill::WidestTextWidth(GridKonsole, sc::kEntryKinds), 80, 80, 45, 45, 45, 50, 50, 50},
       1},
      {&catalogue_.ownsql, &catalogue_.D12, GridOwn, &ModelOwn, TextOwn, nullptr, {Column("Title", "titel"), Column("System", "system")}, {230, system}, 0},
      {&catalogue_.linksql,
       &catalogue_.D13,
       GridLinks,
       &ModelLinks,
       nullptr,
       nullptr,
       {Column("Title", "titel"), Column("Content", "art"), Column("Page Url", "url"), Column("Email", "email"),
        Column("Date", "date")},
       {240, 90, 260, 180, 80},
       2},
  };
  for (const Binding& b : bindings) {
    if (b.query != &query || *b.model) continue;  // bound once; a later open keeps the binding
    auto* model = new quill::TDatasetTableModel(b.source, b.columns, b.grid);
    b.grid->setModel(model);
    quill::FixColumnWidths(b.grid, b.widths, b.titleColumn);
    *b.model = model;
    bridges_.push_back(model);
    bridges_.push_back(new quill::TDatasetCursorLink(b.source, b.grid, b.grid));
    // The memo is the pane's only text; it is read only while the pane is on screen.
    if (b.text) bridges_.push_back(new quill::TMemoBinder(b.source, sc::field::kText, b.text, b.text));
    // The detail strip follows the browse query's current row, and is empty without one (after
    // a filter that finds nothing, or a delete of the last row).
    if (b.strip) {
      QTableWidget* strip = b.strip;
      const quill::TCollectionInfo* c = nullptr;
      for (const quill::TCollectionInfo* e : catalogue_.EntryCollections())
        if (e->browse == b.query) c = e;
      bridges_.push_back(new quill::TDataSourceWatcher(
          b.source,
          [this, strip, c] {
            if (RowPresent(*c))
              ShowDetail(strip, *c->browse);
            else
              ClearDetail(strip);
          },
          strip));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// FormCreate

void TForm1::FormCreate(Tstartt* splash) {
  // 1. The catalogue file beside the program; the password goes to the database object only.
  quill::RunGuarded([this] {
    catalogue_.SetFile(QFile::encodeName(ProgramFolder + QLatin1String(sc::kDatabaseFile)).toStdString(),
                       quill::ToWindows1252String(Settings.databasePassword));
  });
  Settings.databasePassword.clear();  // the database object is the only holder from here on
  // 2.
  Progress(splash, "Prepare Base...");
  Progress(splash, "Load Base...");
  // 3. One protected block: any failure shows one message and the start-up goes on. Each
  // tab's grid (and text pane) is bound to its query's data source before the query opens; the
  // search engine's own table objects open last.
  tablesOpen_ = catalogue_.Open({[splash](const char* text) { Progress(splash, text); },
                                 [this](TEasyQuery& query) { BindBrowseGrid(query); },
                                 [this] { searchTab_->OpenTables(sc::kDatabaseName); }});
  // 4. Header cells.
  quill::SetStripHeading(StringGrid1, 0, "Title");
  quill::SetStripHeading(StringGrid1, 1, "System");
  StringGrid1->setHorizontalHeaderLabels({StringGrid1->item(0, 0)->text(), StringGrid1->item(0, 1)->text()});
  for (QTableWidget* strip : {DetailCheats, DetailWalk}) {
    const char* headers[] = {"Cheat Date", "Last Update", "Last Edit", "Note", "File", "Pic"};
    for (int c = 0; c < 6; ++c) quill::SetStripHeading(strip, c, headers[c]);
  }
  // 5. Display options; nothing to apply from a catalogue that did not open.
  if (tablesOpen_) ApplyDisplayOptions([this](int id) { return ReadOptionRow(id); });
  // 6. to 10. The session state, whatever became of the tables.
  datum = quill::LogDateText(QDate::currentDate());
  SessionStart = 0;
  logbuch = quill::LoadLines(ProgramFolder + QLatin1String(quill::kHistoryLogFile));
  const QTime now = QTime::currentTime();
  SessionStart = quill::DayFraction(now);
  sessionClock_.start();
  szeit = quill::LongTimeText(now);
  searchTab_->History().Load(ProgramFolder + QLatin1String(quill::kSearchLogFile));  // refills the search box
  ComboBox->setCurrentIndex(-1);
  ComboBox->clearEditText();
  qApp->installEventFilter(this);
  keySequence_.Reset();
  ActiveCollection = sc::kPcCheats;
  Edit2 = QString::fromLatin1(sc::kAllSystems);
  PageControl1->setCurrentWidget(TabSheet1);
  // The PC-Cheats tab is shown first: its handler sets the toolbar.
  quill::RunGuarded([this] { PageControl1Change(PageControl1->currentIndex()); });
}

std::optional<quill::TOptionRow> TForm1::ReadOptionRow(int id) {
  TZovuDevir& options = catalogue_.options;
  if (!options.Locate(sc::field::kID, TVariant(id), 0)) return std::nullopt;
  quill::TOptionRow row;
  row.fontName = quill::FromWindows1252(options.FieldByName(sc::field::kFontname)->AsString());
  row.fontColor = options.FieldByName(sc::field::kFontcolor)->AsLargeInt();
  row.color = options.FieldByName(sc::field::kColor)->AsLargeInt();
  return row;
}

void TForm1::ApplyDisplayOptions(const OptionLookup& lookup) {
  struct Row {
    int id;
    QWidget* control;
    bool withBackground;
  };
  const Row rows[] = {
      {sc::option::kCheatsTitleGrid, GridCheats, false}, {sc::option::kOwnTitleGrid, GridOwn, false},
      {sc::option::kCheatsTextPane, TextCheats, true},   {sc::option::kWalkTextPane, TextWalk, true},
      {sc::option::kOwnTextPane, TextOwn, true},
  };
  // Each row on its own: a bad row costs only its own look.
  for (const Row& r : rows) {
    quill::RunGuarded([&] {
      if (const std::optional<quill::TOptionRow> row = lookup(r.id))
        quill::ApplyOptionRow(r.control, *row, r.withBackground);
    });
  }
}

// ---------------------------------------------------------------------------------------------
// FormClose, FormDestroy, FormKeyDown

bool TForm1::SearchRunning() const { return searchTab_ && searchTab_->Running(); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (SearchRunning()) {
    // The search walks the tables FormClose closes: it stops first (at its next record, once
    // this event has returned into it), and the close comes again when the walk has ended.
    searchTab_->StopThen([this] { close(); });
    event->ignore();
    return;
  }
  // An editor still open ends as by its OK first, so that nothing typed is lost and the tables
  // it works on are not closed under it.
  quill::CloseOpenEntryEditors();
  // Any other window of the program still open (a list window, the favourites, a help window)
  // closes with it, innermost first: none stays on the screen over the closed catalogue.
  quill::RunGuarded([this] {
    const QList<QDialog*> dialogs = findChildren<QDialog*>();
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
      if ((*it)->isVisible()) (*it)->reject();
  });
  FormClose();
  event->accept();
}

void TForm1::FormClose() {
  searchTab_->CloseTables();
  catalogue_.Close();
}

void TForm1::FormDestroy() {
  qApp->removeEventFilter(this);
  // 1. The run length from the monotonic clock: right across midnight and clock changes.
  const std::int64_t seconds = quill::RunLengthSeconds(sessionClock_.isValid() ? sessionClock_.elapsed() : 0);
  // 2. and 3. Both logs into the program folder, whatever the working directory is.
  logbuch << quill::HistoryLine(datum, szeit, seconds);
  quill::SaveLines(ProgramFolder + QLatin1String(quill::kHistoryLogFile), logbuch);
  searchTab_->History().Save(ProgramFolder + QLatin1String(quill::kSearchLogFile));
  // 4. The end of the session's unit of work, then every table, query and the database.
  quill::RunGuarded([this] { catalogue_.Commit(); });
  searchTab_->CloseTables();
  catalogue_.CloseAll();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Key down and key up in a browse grid update the status bar (key down before the grid moves,
  // key up after); on the Links grid the mouse does as well.
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const std::pair<QTableView*, quill::TTab> grids[] = {
        {GridCheats, quill::TTab::PcCheats}, {GridWalk, quill::TTab::PcWalk}, {GridKonsole, quill::TTab::Console},
        {GridOwn, quill::TTab::OwnBase},     {GridLinks, quill::TTab::Links},
    };
    for (const auto& [grid, tab] : grids) {
      if (watched != grid) continue;
      RowSelected(tab, TRowEvent::Key);
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (type == QEvent::KeyPress && (key == Qt::Key_Return || key == Qt::Key_Enter))
        quill::RunGuarded([&, tab = tab] { OpenEditorOn(tab); });
    }
  } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) &&
             GridLinks && watched == GridLinks->viewport()) {
    RowSelected(quill::TTab::Links, TRowEvent::Key);
  }
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // Key preview: every key of this window, once, before the focused control sees it. A key
    // travels from the focused control up to the window; it is taken where it starts.
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    const bool start = focus ? widget == focus : widget->isWindow();
    if (start && widget->window() == this) {
      const auto* key = static_cast<QKeyEvent*>(event);
      quill::RunGuarded([&] { keySequence_.KeyDown(key->key(), key->modifiers()); });
      // Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous tab from any control.
      const bool ctrl = key->modifiers() & Qt::ControlModifier;
      if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        const int step = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
        const int count = PageControl1->count();
        PageControl1->setCurrentIndex((PageControl1->currentIndex() + step + count) % count);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

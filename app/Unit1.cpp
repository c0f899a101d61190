/*
 * Builds the main window and runs its session from start-up to shutdown. The constructor makes the
 * controls and menus, ties each table and query to the database and its data source, and then lets
 * FormCreate open the catalogue, apply the display options and load the two logs. A catalogue that
 * fails to open is recorded in tablesOpen_ and the window still comes up. An event filter on the
 * application feeds the window's key presses to keySequence_. Closing the window closes tables
 * only; the logs are written and the links between tables undone in FormDestroy, which the
 * destructor calls.
 */
#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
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

#include "app/Artwork.h"
#include "app/DisplayOptions.h"
#include "app/InfoForm.h"
#include "app/Schema.h"
#include "app/SessionLog.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "app/platform/TextFile.h"
#include "app/start.h"

namespace sc = quill::schema;

namespace {

constexpr char kTablesNotOpen[] = "Tables not open...";

// The splash window is optional, so a null pointer is accepted here and the callers need no test
// of their own.
void Progress(Tstartt* splash, const char* text) {
  if (splash) splash->ShowProgress(QString::fromLatin1(text));
}

// A read-only grid of rows x columns whose cells are plain text items.
QTableWidget* MakeStrip(int rows, int columns, QWidget* parent) {
  auto* grid = new QTableWidget(rows, columns, parent);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Each cell gets an item at once, because a table widget returns a null item for a cell that was
  // never filled and SetHeaderCell uses the item without testing it.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) grid->setItem(r, c, new QTableWidgetItem);
  return grid;
}

// With the real headers hidden, row 0 serves as the heading row. The column must exist and its
// cell must already hold an item, as MakeStrip guarantees for its own grids.
void SetHeaderCell(QTableWidget* grid, int column, const char* text) {
  QTableWidgetItem* item = grid->item(0, column);
  item->setText(QString::fromLatin1(text));
  QFont font = item->font();
  font.setBold(true);
  item->setFont(font);
}

QTableView* MakeGridView(QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  return grid;
}

}  // namespace

// The order of the calls matters: FormCreate fills cells and lists that BuildControls creates, and
// it opens tables that get their names, indexes and masters in ConfigureDataSets.
TForm1::TForm1(const QString& programFolder, const quill::TQuillSettings& settings, Tstartt* splash,
               QWidget* parent)
    : QMainWindow(parent), ProgramFolder(programFolder), Settings(settings) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(quill::kApplicationTitle));
  // OpenGame is tested when the key sequence completes, not here, so it can be assigned after
  // construction, and an empty one simply does nothing.
  keySequence_.SetOpenGame([this] {
    if (OpenGame) OpenGame();
  });
  BuildControls();
  BuildMenus();
  quill::RunGuarded([this] { ConfigureDataSets(); });
  FormCreate(splash);
}

// The work is done in the destructor body, while the members and the child widgets still exist;
// FormDestroy reads the search history out of ComboBox.
TForm1::~TForm1() { FormDestroy(); }

// ---------------------------------------------------------------------------------------------
// Controls

QWidget* TForm1::BuildBrowseTab(QTableView*& grid, QPlainTextEdit** text, QTableWidget** detail) {
  // The page is created without a parent; the tab widget becomes its owner when BuildControls adds
  // it. The grid is handed back through a reference and is made on each call, while a null text or
  // detail pointer means that the page goes without that part.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* split = new QSplitter(Qt::Horizontal, page);
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  grid = MakeGridView(left);
  leftLayout->addWidget(grid, 1);
  // The strip has one heading row and one row of values. Its height is fixed to exactly those two
  // rows plus the frame above and below: with rows of 30 pixels and a frame of 1 that is 30 * 2 +
  // 2 * 1 = 62.
  if (detail) {
    *detail = MakeStrip(2, 6, left);
    (*detail)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (*detail)->setFixedHeight((*detail)->rowHeight(0) * 2 + 2 * (*detail)->frameWidth());
    leftLayout->addWidget(*detail);
  }
  split->addWidget(left);
  // Without a text pane the splitter holds the grid side alone, which then fills the page.
  if (text) {
    *text = new QPlainTextEdit(split);
    (*text)->setReadOnly(true);
    (*text)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    split->addWidget(*text);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
  }
  layout->addWidget(split);
  return page;
}

// Creates the widgets that the rest of the class reaches through its members: the tab pages, the
// toolbar and the status panels. Nothing here touches the database, so the window can be built
// whatever state the catalogue is in.
void TForm1::BuildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* banner = new QLabel(central);
  banner->setPixmap(quill::BannerPicture(QSize(960, 48)));
  banner->setFixedHeight(48);
  // A label asks for at least the width of its picture. Ignoring that width lets the window become
  // narrower than the 960 pixels of the banner.
  banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  layout->addWidget(banner);

  PageControl1 = new QTabWidget(central);
  TabSheet1 = BuildBrowseTab(GridCheats, &TextCheats, &DetailCheats);
  TabSheet2 = BuildBrowseTab(GridWalk, &TextWalk, &DetailWalk);
  // Console and Links are built with a grid only, so no text pane or detail strip member exists
  // for them.
  TabSheet6 = BuildBrowseTab(GridKonsole, nullptr, nullptr);
  TabSheet3 = new QWidget;
  {
    auto* l = new QVBoxLayout(TabSheet3);
    l->setContentsMargins(2, 2, 2, 2);
    // Five values per result row; the last three are carried, not shown.
    StringGrid1 = MakeStrip(2, 5, TabSheet3);
    // MakeStrip leaves the columns in stretch mode, in which the header sets the widths itself.
    // The mode has to change before the widths below can take effect.
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setColumnWidth(0, 233);
    StringGrid1->setColumnWidth(1, 71);
    for (int c = 2; c < 5; ++c) StringGrid1->setColumnHidden(c, true);
    l->addWidget(StringGrid1);
  }
  TabSheet9 = BuildBrowseTab(GridOwn, &TextOwn, nullptr);
  TabSheet5 = BuildBrowseTab(GridLinks, nullptr, nullptr);
  // The order of these calls fixes the tab positions, from 0 for PC-Cheats to 5 for Links.
  // TabStateAt counts its states in the same order, so a tab moved here has to move there too.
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
  // Returns the new action so that it can be kept in a member; the toolbar owns it.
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
  // A widget in a toolbar is shown and hidden through the action that addWidget returns, not
  // through the widget itself. That is why the actions of the gauge and the two input boxes are
  // kept as well.
  actGauge = bar->addWidget(gauge);
  dxBarEdit1 = new QLineEdit(bar);
  dxBarEdit1->setObjectName(QStringLiteral("dxBarEdit1"));
  dxBarEdit1->setMaximumWidth(180);
  actFilterBox = bar->addWidget(dxBarEdit1);
  ComboBox = new QComboBox(bar);
  ComboBox->setObjectName(QStringLiteral("ComboBox"));
  ComboBox->setEditable(true);
  // FormDestroy saves the items of this list as the search log, so whatever is inserted here ends
  // up in the file.
  ComboBox->setInsertPolicy(QComboBox::NoInsert);  // the search keeps the history itself
  ComboBox->setMinimumWidth(180);
  actSearchBox = bar->addWidget(ComboBox);
  // The PC-Cheats tab is shown first: the search engine's controls are hidden there.
  for (QAction* hidden : {btnTakeData, btnEngineSearch, btnStopSearch, btnSearchInfo, actSearchBox, actGauge})
    hidden->setVisible(false);

  // Status bar: panels of 110, 300 and the rest.
  QStatusBar* status = statusBar();
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(true);
  // The panels are addressed by their index from here on: 0 and 1 have fixed widths, and 2 takes
  // the remaining space through its stretch factor.
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(status);
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }
  panels_[0]->setFixedWidth(110);
  panels_[1]->setFixedWidth(300);
  status->addWidget(panels_[0]);
  status->addWidget(panels_[1]);
  status->addWidget(panels_[2], 1);

  resize(960, 680);
}

// Two entries are connected to a handler, Exit and the Info entry under "?". The others are made
// by the helper below, which leaves them switched off.
void TForm1::BuildMenus() {
  using quill::MenuImage;
  using quill::MenuIcon;
  QMenuBar* bar = menuBar();
  // An entry whose window is not part of the program yet: present, and off.
  auto later = [](QMenu* menu, const char* caption, int value = 0) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setEnabled(false);
    // Zero stands for "no number": such an entry keeps an empty data value. An entry such as
    // "Kelvaro" carries its 3, by which a handler can tell it from its neighbours.
    if (value) a->setData(value);
    return a;
  };

  QMenu* main = bar->addMenu(QStringLiteral("Main"));
  QAction* exit = main->addAction(MenuIcon(MenuImage::Exit), QStringLiteral("Exit"));
  // Exit goes through close() and so takes the same path as the window's own close button:
  // closeEvent, then FormClose.
  connect(exit, &QAction::triggered, this, [this] { quill::RunGuarded([this] { close(); }); });

  QMenu* optionsMenu = bar->addMenu(QStringLiteral("Options"));
  QMenu* news = optionsMenu->addMenu(MenuIcon(MenuImage::Options), QStringLiteral("What's New "));
  QMenu* filter = optionsMenu->addMenu(MenuIcon(MenuImage::Options), QStringLiteral("Filter Condition"));
  // Both submenus offer the same three collections, and each entry carries the constant of its
  // collection as data.
  for (QMenu* m : {news, filter}) {
    later(m, "PC-Cheats", sc::kPcCheats);
    later(m, "PC-Walk", sc::kPcWalk);
    later(m, "Console", sc::kConsole);
  }

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  later(tools, "Hex-Editor")->setIcon(MenuIcon(MenuImage::Tools));
  later(tools, "Tetris")->setIcon(MenuIcon(MenuImage::Tools));

  QMenu* info = bar->addMenu(QStringLiteral("Info"));
  later(info, "History log");
  QMenu* network = info->addMenu(MenuIcon(MenuImage::Network), QStringLiteral("Network"));
  later(network, "Quillrun", 1);
  later(network, "Kelvaro", 3);
  later(network, "Dunmoss", 2);
  later(network, "Pellitor", 4);
  later(info, "Cheat Stats");

  QMenu* updateMenu = bar->addMenu(QStringLiteral("Update"));
  later(updateMenu, "Update infos")->setIcon(MenuIcon(MenuImage::Update));

  QMenu* office = bar->addMenu(QStringLiteral("Office"));
  later(office, "Submit a Cheat", 2)->setIcon(MenuIcon(MenuImage::Office));
  later(office, "Proposol...", 1);
  later(office, "Newsletter", 4);
  later(office, "Quillrun Forum", 3);

  QMenu* help = bar->addMenu(QStringLiteral("?"));
  later(help, "About");
  QAction* infoEntry = help->addAction(MenuIcon(MenuImage::Info), QStringLiteral("Info"));
  connect(infoEntry, &QAction::triggered, this, [this] { quill::RunGuarded([this] { ShowInfo(); }); });
}

void TForm1::ShowInfo() {
  // The dialog lives on the stack and exec() returns only when it is dismissed, so it is gone
  // before its parent window can be destroyed by normal flow.
  TInfoForm form(this);
  form.exec();
}

// The panel index is 0, 1 or 2 and is used as given, without a range check.
void TForm1::SetPanelText(int panel, const QString& text) { panels_[panel]->setText(text); }

QString TForm1::PanelText(int panel) const { return panels_[panel]->text(); }

void TForm1::ClearPanels() {
  for (QLabel* p : panels_) p->clear();
}

// ---------------------------------------------------------------------------------------------
// Dataset objects

void TForm1::ConfigureDataSets() {
  EasyDatabase1.SetName("EasyDatabase1");
  // The tables and queries below name their database by this same constant. It is a name inside
  // the program; the path of the file is set separately in FormCreate.
  EasyDatabase1.SetDatabaseName(sc::kDatabaseName);
  EasyDatabase1.SetSessionName("");  // the default session

  // One row describes one table, and a null pointer means that the setting is left alone. A table
  // is ordered either by a list of fields or by a named index; options and gamelink have neither.
  struct TableSetup {
    TZovuDevir* table;
    const char* name;
    const char* indexFields;  // or
    const char* indexName;
    // The eight tables whose names begin with lager are details of a title table. For example,
    // lager and lagerf have DataSource1 as master, which serves cheat, and are linked to it
    // through its ID field.
    TDataSource* master;
    const char* masterField;
    TDataSource* source;
  };
  const TableSetup tables[] = {
      {&cheat, sc::table::kCheat, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource1},
      {&walk, sc::table::kWalk, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource4},
      {&konsole, sc::table::kKonsole, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource3},
      {&own, sc::table::kOwn, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource8},
      {&urlman, sc::table::kUrlman, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSurlman},
      {&lager, sc::table::kLager, nullptr, sc::index::kByID, &DataSource1, sc::field::kID, &DSlager},
      {&lagerf, sc::table::kLagerf, nullptr, sc::index::kByid, &DataSource1, sc::field::kId, &DSlagerf},
      {&lagerw, sc::table::kLagerw, nullptr, sc::index::kByid, &DataSource4, sc::field::kID, &DSlagerw},
      {&lagerwf, sc::table::kLagerwf, nullptr, sc::index::kByID, &DataSource4, sc::field::kID, &DSlagerwf},
      {&lagerk, sc::table::kLagerk, nullptr, sc::index::kByID, &DataSource3, sc::field::kID, &DSlagerk},
      {&lagerkf, sc::table::kLagerkf, nullptr, sc::index::kByID, &DataSource3, sc::field::kID, &DSlagerkf},
      {&lagero, sc::table::kLagero, nullptr, sc::index::kByID, &DataSource8, sc::field::kID, &DSlagero},
      {&lagerof, sc::table::kLagerof, nullptr, sc::index::kByID, &DataSource8, sc::field::kID, &DSlagerof},
      {&favorit, sc::table::kFavorit, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavorit},
      {&favoritw, sc::table::kFavoritw, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavoritw},
      {&favoritc, sc::table::kFavoritc, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavoritc},
      {&favorito, sc::table::kFavorito, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavorito},
      {&options, sc::table::kOptions, nullptr, nullptr, nullptr, nullptr, &DSoptions},
      {&update, sc::table::kUpdate, nullptr, sc::index::kByID, nullptr, nullptr, &DSupdate},
      {&gamelink, sc::table::kGamelink, nullptr, nullptr, nullptr, nullptr, &DSgamelink},
  };
  // The same string serves as the object's name and as the name of the table in the database. The
  // master fields are read only when a master is given, so the two have to be filled in together.
  for (const TableSetup& t : tables) {
    t.table->SetName(t.name);
    t.table->SetDatabaseName(sc::kDatabaseName);
    t.table->SetTableName(t.name);
    if (t.indexFields) t.table->SetIndexFieldNames(t.indexFields);
    if (t.indexName) t.table->SetIndexName(t.indexName);
    if (t.master) {
      t.table->SetMasterSource(t.master);
      t.table->SetMasterFields(t.masterField);
    }
    t.source->SetDataSet(t.table);
  }

  struct QuerySetup {
    TEasyQuery* query;
    const char* name;
    TDataSource* source;
  };
  const QuerySetup queries[] = {
      {&Cheatsql, "Cheatsql", &D9}, {&walk1, "walk1", &D10},   {&konsole1, "konsole1", &D11},
      {&ownsql, "ownsql", &D12},    {&linksql, "linksql", &D13},
  };
  for (const QuerySetup& q : queries) {
    q.query->SetName(q.name);
    q.query->SetDatabaseName(sc::kDatabaseName);
    // The queries are not asked for an editable result; they supply the sorted lists, each through
    // its own source from D9 to D13.
    q.query->SetRequestLive(false);
    q.source->SetDataSet(q.query);
  }
}

// ---------------------------------------------------------------------------------------------
// FormCreate

void TForm1::FormCreate(Tstartt* splash) {
  // 1. The catalogue file beside the program; the password goes to the database object only.
  quill::RunGuarded([this] {
    // Folder and file name are joined as they are, so one of the two has to bring the path
    // separator. encodeName then turns the path into the encoding that the system uses for file
    // names.
    EasyDatabase1.SetDatabaseFileName(
        QFile::encodeName(ProgramFolder + QLatin1String(sc::kDatabaseFile)).toStdString());
    EasyDatabase1.SetPassword(quill::ToWindows1252String(Settings.databasePassword));
  });
  Settings.databasePassword.clear();  // the database object is the only holder from here on
  // 2.
  Progress(splash, "Prepare Base...");
  Progress(splash, "Load Base...");
  // 3. One protected block: any failure shows one message and the start-up goes on.
  try {
    // The flag is set only after the last table has opened. A failure on the way leaves the
    // earlier tables open and the later ones untouched, yet the catalogue as a whole counts as not
    // open.
    OpenCatalogue(splash);
    tablesOpen_ = true;
  } catch (...) {
    tablesOpen_ = false;
    quill::RunGuarded([] { quill::Messages().ShowMessage(QString::fromLatin1(kTablesNotOpen)); });
  }
  // 4. Header cells.
  SetHeaderCell(StringGrid1, 0, "Title");
  SetHeaderCell(StringGrid1, 1, "System");
  // The six headings match the six columns that BuildBrowseTab gives the strip. They are written
  // even when the tables did not open.
  for (QTableWidget* strip : {DetailCheats, DetailWalk}) {
    const char* headers[] = {"Cheat Date", "Last Update", "Last Edit", "Note", "File", "Pic"};
    for (int c = 0; c < 6; ++c) SetHeaderCell(strip, c, headers[c]);
  }
  // 5. Display options; nothing to apply from a catalogue that did not open.
  if (tablesOpen_) ApplyDisplayOptions([this](int id) { return ReadOptionRow(id); });
  // 6. to 10. The session state, whatever became of the tables.
  datum = quill::LogDateText(QDate::currentDate());
  SessionStart = 0;
  logbuch = quill::LoadLines(ProgramFolder + QLatin1String(quill::kHistoryLogFile));
  // The clock is read once, so that SessionStart and szeit describe the same moment.
  const QTime now = QTime::currentTime();
  SessionStart = quill::DayFraction(now);
  // This clock measures how long the program runs and is read in FormDestroy. The times of day
  // kept around it do not enter into that measurement.
  sessionClock_.start();
  szeit = quill::LongTimeText(now);
  ComboBox->addItems(quill::LoadLines(ProgramFolder + QLatin1String(quill::kSearchLogFile)));
  // Adding items to an empty combo box selects the first one and, in an editable box, puts its
  // text into the input field. Both are undone so that the search field starts blank.
  ComboBox->setCurrentIndex(-1);
  ComboBox->clearEditText();
  // The filter goes onto the application, not this window, because a key press is delivered to the
  // focused child control first. FormDestroy takes it off again.
  qApp->installEventFilter(this);
  keySequence_.Reset();
  // These values have to agree with the page selected below: the first tab, its collection and no
  // restriction to one system.
  ActiveCollection = sc::kPcCheats;
  Edit2 = QString::fromLatin1(sc::kAllSystems);
  PageControl1->setCurrentWidget(TabSheet1);
}

// Opens the datasets in a fixed order and lets the first exception through to FormCreate, so
// nothing after the failing one is opened. The splash may be null.
void TForm1::OpenCatalogue(Tstartt* splash) {
  cheat.Open();
  Progress(splash, "Load PC-Cheats...");
  walk.Open();
  Progress(splash, "Load PC-Walkthrough...");
  konsole.Open();
  Progress(splash, "Load Konsole Cheats...");
  own.Open();
  Progress(splash, "Load Own Base...");
  // The detail tables come after cheat, walk, konsole and own, so their master rows are available
  // when they open.
  for (TZovuDevir* t : {&lager, &lagerf, &lagerk, &lagerkf, &lagerw, &lagerwf, &lagero, &lagerof}) t->Open();
  Progress(splash, "Load Files...");
  for (TZovuDevir* t : {&urlman, &favorit, &favoritw, &favoritc, &favorito}) t->Open();
  struct Browse {
    TEasyQuery* query;
    const char* sql;
  };
  const Browse browse[] = {
      {&Cheatsql, "Select * from cheat order by titel"}, {&walk1, "Select * from walk order by titel"},
      {&konsole1, "Select * from konsole order by titel"}, {&ownsql, "Select * from own order by titel"},
      {&linksql, "Select * from urlman order by titel"},
  };
  // The grid views are bound to D9 to D13 by the browse views; here the queries get their text.
  for (const Browse& b : browse) {
    // Each query is closed before its text is replaced, and Open then runs the new text. The order
    // by clause does the sorting, as the grids made here do not sort.
    b.query->Close();
    b.query->SetSQLText(b.sql);
    b.query->Open();
  }
  Progress(splash, "Load Favourites...");
  // FormCreate reads this table right after a successful return, when it applies the display
  // options.
  options.Open();
  Progress(splash, "Load last Update...");
  Progress(splash, "Load Options...");
}

std::optional<quill::TOptionRow> TForm1::ReadOptionRow(int id) {
  // Locate moves the table's current record to the row with this ID, and the field reads below
  // depend on that position. No such row gives nullopt, which the caller treats as "leave the
  // control alone".
  if (!options.Locate(sc::field::kID, TVariant(id), 0)) return std::nullopt;
  quill::TOptionRow row;
  row.fontName = quill::FromWindows1252(options.FieldByName(sc::field::kFontname)->AsString());
  row.fontColor = options.FieldByName(sc::field::kFontcolor)->AsLargeInt();
  row.color = options.FieldByName(sc::field::kColor)->AsLargeInt();
  return row;
}

// The rows come through a lookup function, so this method does not need the options table itself.
// Grids take the font and the text colour from their row, while text panes take the background as
// well.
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

void TForm1::CloseTables(const std::initializer_list<TZovuDevir*>& tables) {
  // Each table is closed under its own guard, so that trouble with one does not keep the rest from
  // being closed. A table may arrive here already closed, since FormDestroy repeats what FormClose
  // did.
  for (TZovuDevir* t : tables) quill::RunGuarded([t] { t->Close(); });
}

// Closing the window does not destroy it. The tables are released now, while the logs, the queries
// and the database wait for FormDestroy.
void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TForm1::FormClose() {
  CloseTables({&cheat, &urlman, &lager, &lagerf, &lagerk, &lagerkf, &lagerw, &lagerwf, &walk, &konsole, &lagero,
               &lagerof, &own, &favorit, &favoritw, &favoritc, &favorito, &options, &update});
}

void TForm1::FormDestroy() {
  // The filter is removed before anything is taken down, so that no key press reaches a window
  // that is half dismantled.
  qApp->removeEventFilter(this);
  // 1. The run length from the monotonic clock: right across midnight and clock changes.
  const std::int64_t seconds = quill::RunLengthSeconds(sessionClock_.isValid() ? sessionClock_.elapsed() : 0);
  // 2. and 3. Both logs into the program folder, whatever the working directory is.
  logbuch << quill::HistoryLine(datum, szeit, seconds);
  quill::SaveLines(ProgramFolder + QLatin1String(quill::kHistoryLogFile), logbuch);
  QStringList searches;
  // The entries are saved in list order, so the next start shows the history in the same order.
  for (int i = 0; i < ComboBox->count(); ++i) searches << ComboBox->itemText(i);
  quill::SaveLines(ProgramFolder + QLatin1String(quill::kSearchLogFile), searches);
  // 4.
  CloseTables({&cheat, &urlman, &lager, &lagerk, &lagerw, &walk, &konsole, &lagero, &own, &favorit, &favoritw,
               &favoritc, &favorito, &options, &update});
  // Everything else before the members go: queries, the remaining tables, the master links.
  for (TEasyQuery* q : {&Cheatsql, &walk1, &konsole1, &ownsql, &linksql}) quill::RunGuarded([q] { q->Close(); });
  // These are the tables left out of the list above; with them, all the tables set up in
  // ConfigureDataSets have been closed.
  CloseTables({&lagerf, &lagerkf, &lagerwf, &lagerof, &gamelink});
  // A detail table points at the data source of its title table. Cutting the link here means that
  // the order in which the members are destroyed no longer matters for it.
  for (TZovuDevir* t : {&lager, &lagerf, &lagerw, &lagerwf, &lagerk, &lagerkf, &lagero, &lagerof})
    quill::RunGuarded([t] { t->SetMasterSource(nullptr); });
  // The database goes last, once the tables and queries that work through it have been closed.
  quill::RunGuarded([this] { EasyDatabase1.Close(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The application filter sees the events of every object. The widget test comes first because
  // the cast below is valid for widgets only.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // Key preview: every key of this window, once, before the focused control sees it. A key
    // travels from the focused control up to the window; it is taken where it starts.
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // A key typed in dxBarEdit1 and not used there is offered to the toolbar and then to the
    // window, and the filter sees it each time. Only the first time is the watched widget the
    // focused one, so the key counts once. Without a focused control, the window itself is the
    // start.
    const bool start = focus ? widget == focus : widget->isWindow();
    // A dialog is a window of its own even when this one is its parent, so keys typed there are
    // left out.
    if (start && widget->window() == this) {
      const auto* key = static_cast<QKeyEvent*>(event);
      quill::RunGuarded([&] { keySequence_.KeyDown(key->key(), key->modifiers()); });
    }
  }
  // The base class does not consume the event, so the control still receives the key after it has
  // been recorded.
  return QMainWindow::eventFilter(watched, event);
}

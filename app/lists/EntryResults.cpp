/*
 * Runs a collection's SQL, shows the rows in a grid and reacts to the row the user picks. The
 * collection code given at construction decides which query, grid and wording are used. Run fills
 * the query; clicks and the event filter then lead to RowSelected, which fills the status bar, and
 * double clicks or character keys lead to OpenEntry, which starts the editor and afterwards
 * refreshes the list. Both handlers depend on noQueryYet_, which Run clears and Reset sets, and
 * both read the query's current record.
 */
#include "app/lists/EntryResults.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/data/DatasetCursorLink.h"
#include "app/data/DatasetTableModel.h"
#include "app/data/FieldText.h"
#include "app/platform/Guard.h"
#include "app/platform/TextCodec.h"

namespace quill {

namespace sc = schema;

namespace {

QTableView* MakeGrid(QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Whole rows are highlighted, but the clicked cell still matters: its text goes into the middle
  // status panel.
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setWordWrap(false);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->horizontalHeader()->setSectionsClickable(false);
  grid->setToolTip(QStringLiteral("Double Click on Cell"));
  return grid;
}

QString FieldText(TDataSet& data, const char* field) {
  TField* f = data.FindField(field);
  // A field the query does not have gives an empty text instead of an error, so the system panel
  // then shows just its prefix.
  return f ? FieldValueQText(f->DataType(), f->Value()) : QString();
}

}  // namespace

// Qt keeps override cursors on a stack, so each one set needs exactly one restore. Tying the pair
// to an object's life restores the cursor even when an exception leaves Run.
TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

TEntryResults::TEntryResults(int activeCollection, TCatalogue& catalogue, TOpenEditor openEditor, QWidget* parent,
                             std::array<int, 3> panelWidths, const char* titleField)
    : QObject(parent), activeCollection_(activeCollection), catalogue_(catalogue), openEditor_(std::move(openEditor)) {
  const struct {
    TEasyQuery* q;
    const char* name;
    TDataSource* source;
  } queries[] = {{&query, "query", &source_}, {&Query1, "Query1", &source1_}, {&Query2, "Query2", &source2_}};
  for (const auto& q : queries) {
    q.q->SetName(q.name);
    q.q->SetDatabaseName(sc::kDatabaseName);
    q.q->SetRequestLive(false);
    q.source->SetDataSet(q.q);
  }
  TitleGrid = MakeGrid(parent);
  TitleGrid->setObjectName(QStringLiteral("cxGrid1"));
  ConsoleGrid = MakeGrid(parent);
  ConsoleGrid->setObjectName(QStringLiteral("cxGrid2"));
  // TitleGrid serves both PC collections, so its source is chosen once, here. Every other code
  // gets source_, even the console collection, whose TitleGrid is hidden.
  TDataSource* own = activeCollection_ == sc::kPcWalk ? &source1_ : &source_;
  titleModel_ = new TDatasetTableModel(own, {{QStringLiteral("Title"), titleField, {}}}, this);
  consoleModel_ = new TDatasetTableModel(
      &source2_, {{QStringLiteral("Title"), titleField, {}}, {QStringLiteral("System"), "System", {}}}, this);
  TitleGrid->setModel(titleModel_);
  ConsoleGrid->setModel(consoleModel_);
  ConsoleGrid->setColumnWidth(0, 260);
  // RowSelected and OpenEntry take the record number, system and id from the query's current
  // record, not from the cell's row, so grid and query must stand on the same row when they run.
  new TDatasetCursorLink(own, TitleGrid, this);
  new TDatasetCursorLink(&source2_, ConsoleGrid, this);
  const bool console = activeCollection_ == sc::kConsole;
  TitleGrid->setVisible(!console);
  ConsoleGrid->setVisible(console);

  for (QTableView* grid : {TitleGrid, ConsoleGrid}) {
    grid->installEventFilter(this);
    connect(grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& cell) { RunGuarded([&] { RowSelected(cell); }); });
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& cell) { RunGuarded([&] { OpenEntry(cell); }); });
  }

  StatusBar = new QStatusBar(parent);
  StatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    Panels[i] = new QLabel(StatusBar);
    Panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The last panel takes at least its width and the rest of the bar.
    if (i < 2) Panels[i]->setFixedWidth(panelWidths[static_cast<size_t>(i)]);
    else Panels[i]->setMinimumWidth(panelWidths[2]);
    StatusBar->addWidget(Panels[i], i == 2 ? 1 : 0);
  }
}

TEntryResults::~TEntryResults() {
  // The models and cursor links go before the data sources they are linked to.
  const QObjectList bridges = children();
  // Left to QObject's own destructor, the children would go only after the data source members had
  // been destroyed. The list is copied first because each deleted child removes itself from
  // children().
  qDeleteAll(bridges);
  RunGuarded([this] { CloseQueries(); });
}

QTableView* TEntryResults::Grid() const { return activeCollection_ == sc::kConsole ? ConsoleGrid : TitleGrid; }

// These cases must match the source chosen for TitleGrid in the constructor; otherwise the grid
// would show one query while the commands read another.
TEasyQuery& TEntryResults::Query() {
  switch (activeCollection_) {
    case sc::kPcWalk: return Query1;
    case sc::kConsole: return Query2;
    default: return query;
  }
}

QString TEntryResults::PanelText(int panel) const { return Panels[panel]->text(); }

void TEntryResults::LayOutWindow(QWidget* window, QLayout* left, QLayout* underGrids) {
  auto* right = new QVBoxLayout;
  // Both grids get the same stretch; the hidden one takes no space, so the visible one fills the
  // column.
  right->addWidget(TitleGrid, 1);
  right->addWidget(ConsoleGrid, 1);
  if (underGrids) right->addLayout(underGrids);
  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addLayout(right, 1);
  // This installs the window's layout, and a widget can hold only one, so the window must not have
  // a layout yet.
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(6, 6, 6, 0);
  outer->addLayout(body, 1);
  outer->addWidget(StatusBar);
}

QString CollectionSystemCaption(int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats: return QStringLiteral("PC-Cheats");
    case sc::kPcWalk: return QStringLiteral("PC-Walkthrough");
    case sc::kConsole: return QStringLiteral("Console-Cheats");
    default: return QString();
  }
}

void TEntryResults::ClearStatus() {
  for (QLabel* p : Panels) p->clear();
}

void TEntryResults::Run(const QString& sql) {
  TWaitCursor wait;
  // The flag is cleared even for an empty statement, so a false flag does not prove that there are
  // rows. The handlers therefore also test that the query is active and not empty.
  noQueryYet_ = false;
  ClearStatus();
  if (sql.isEmpty()) return;
  TEasyQuery& q = Query();
  q.Close();
  q.SetSQLText(ToWindows1252String(sql));
  q.Open();
}

void TEntryResults::CloseQueries() {
  for (TEasyQuery* q : {&query, &Query1, &Query2}) q->Close();
}

// The status panels keep their text here; ClearStatus or the next Run empties them.
void TEntryResults::Reset() {
  CloseQueries();
  noQueryYet_ = true;
}

bool TEntryResults::CellPresent(const QModelIndex& cell) const {
  if (noQueryYet_ || !cell.isValid()) return false;
  // An empty cell counts as no row, so a click on a blank System cell does nothing even when the
  // row has a title.
  return !cell.data(Qt::DisplayRole).toString().isEmpty();
}

void TEntryResults::RowSelected(const QModelIndex& cell) {
  if (!CellPresent(cell)) return;
  TEasyQuery& q = Query();
  if (!q.Active() || q.IsEmpty()) return;
  const bool walk = activeCollection_ == sc::kPcWalk;
  // With the third of twelve cheats current, the panel reads "Cheat 3 / 12".
  Panels[0]->setText(QLatin1String(walk ? "Walk " : "Cheat ") + QString::number(q.RecNo()) + QStringLiteral(" / ") +
                     QString::number(q.RecordCount()));
  Panels[1]->setText(cell.data(Qt::DisplayRole).toString());
  switch (activeCollection_) {
    case sc::kPcCheats: Panels[2]->setText(QStringLiteral("System: PC-Cheat")); break;
    case sc::kPcWalk: Panels[2]->setText(QStringLiteral("System: PC-Walk")); break;
    default: Panels[2]->setText(QStringLiteral("System: ") + FieldText(q, sc::field::kSystem)); break;
  }
  // Called last, so the callback finds the panels already filled.
  if (OnSelected) OnSelected();
}

void TEntryResults::OpenEntry(const QModelIndex& cell) {
  if (!CellPresent(cell)) return;
  TEasyQuery& q = Query();
  TZovuDevir* entry = quill::EntryTableOf(catalogue_, activeCollection_);
  if (!entry || !q.Active() || q.IsEmpty()) return;
  const TField* idField = q.FindField(sc::field::kId);
  if (!idField || idField->IsNull()) return;
  // The id is copied out before the editor opens, because the field shows whatever record is
  // current and the refresh below may change that.
  const int id = idField->AsInteger();
  // The row may stand for an entry deleted since the list was made: then nothing opens.
  if (!LocateId(*entry, sc::field::kId, id)) return;
  // When no editor was opened, the list is neither refreshed nor moved, and AfterEditor is not
  // called.
  if (!OpenEntryEditor(openEditor_, activeCollection_, id)) return;
  if (AfterEditor) AfterEditor();
  // AfterEditor is free to close or reset the query, so its state is checked again before the
  // refresh.
  if (!q.Active()) return;
  q.Refresh();
  // The answer is ignored: the edit may have taken the entry out of the result, and then there is
  // no row to return to.
  q.Locate(sc::field::kId, TVariant(id), 0);
}

bool TEntryResults::eventFilter(QObject* watched, QEvent* event) {
  auto* grid = qobject_cast<QTableView*>(watched);
  if (grid && (grid == TitleGrid || grid == ConsoleGrid)) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      // Any character key opens the entry; moving keys go on to the grid.
      if (!text.isEmpty() && text.at(0).isPrint()) {
        RunGuarded([&] { OpenEntry(grid->currentIndex()); });
        // The key stops here, so the grid does not also use it for its own keyboard search. A
        // blank counts as printable and opens the entry; Enter carries a control character and
        // goes on to the grid.
        return true;
      }
    } else if (event->type() == QEvent::KeyRelease) {
      // By the time a key is released the grid has handled its press, so currentIndex is already
      // the row an arrow key moved to.
      RunGuarded([&] { RowSelected(grid->currentIndex()); });
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quill

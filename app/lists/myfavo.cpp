/*
 * Builds four tabs of favourites, each a grid bound to a dataset, and acts on the dataset's
 * current record. The tab index selects the collection, the collection selects the favourites
 * table, and that table's cursor decides which entry is shown in the status panels, opened or
 * removed. The grids pass no row to these actions, so the cursor links have to keep grid and table
 * in step. User actions run through RunGuarded, and the data models must be gone before the grids
 * and sources they join.
 */
#include "app/lists/myfavo.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/main/Artwork.h"
#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/data/DatasetCursorLink.h"
#include "app/data/DatasetTableModel.h"
#include "app/data/FieldText.h"
#include "app/lists/FavouriteCommands.h"
#include "app/platform/Guard.h"
#include "engine/ZovuDevir.h"

namespace sc = quill::schema;

namespace {

// Parallel to kPageCaptions and Grids: one index stands for the same collection in all three and
// for its tab, so a change of order must be made in each of them.
constexpr int kCollections[] = {sc::kPcCheats, sc::kPcWalk, sc::kConsole, sc::kOwnBase};
constexpr const char* kPageCaptions[] = {"PC-Cheats", "PC-Walkthroughs", "Console", "Own Base"};
constexpr char kNote[] =
    "Your favourites are listed here.\n\nDouble click a title to open it. "
    "To remove a favourite, click it with the right mouse button and choose \"Remove from Favourites\".";

// A field the table does not have reads as empty text, so callers need just one test for missing
// and blank.
QString FieldText(TDataSet& data, const char* field) {
  TField* f = data.FindField(field);
  return f ? quill::FieldValueQText(f->DataType(), f->Value()) : QString();
}

}  // namespace

Tmyfav::Tmyfav(int favouritesPage, quill::TCatalogue& catalogue, quill::TOpenEditor openEditor,
               TSetPanel setPanel, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), openEditor_(std::move(openEditor)), setPanel_(std::move(setPanel)) {
  setObjectName(QStringLiteral("myfav"));
  setWindowTitle(QStringLiteral("My Favourites "));
  setModal(true);
  GridMenu = new QMenu(this);
  RemoveAction = GridMenu->addAction(QStringLiteral("Remove from Favourites"));
  connect(RemoveAction, &QAction::triggered, this, [this] { quill::RunGuarded([this] { RemoveClick(); }); });

  Pages = new QTabWidget(this);
  for (int i = 0; i < 4; ++i) {
    const int collection = kCollections[i];
    auto* page = new QWidget(Pages);
    auto* layout = new QHBoxLayout(page);
    auto* grid = new QTableView(page);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    std::vector<quill::TGridColumn> columns = {{QStringLiteral("Title"), "titel", {}}};
    if (collection == sc::kConsole || collection == sc::kOwnBase)
      columns.push_back({QStringLiteral("System"), "system", {}});
    // Without a data source the grid gets no model and stays empty, but the tab is still added,
    // which keeps the tab indexes in line with kCollections.
    if (TDataSource* source = quill::FavouriteSourceOf(catalogue_, collection)) {
      // Model and cursor link have no Qt parent; bridges_ owns them and the destructor deletes
      // them.
      auto* model = new quill::TDatasetTableModel(source, columns, nullptr);
      grid->setModel(model);
      bridges_.push_back(model);
      bridges_.push_back(new quill::TDatasetCursorLink(source, grid, nullptr));
    }
    if (columns.size() > 1) grid->setColumnWidth(0, 240);
    // The filter sees the grid's keys before the grid does; eventFilter depends on that to take
    // over character keys.
    grid->installEventFilter(this);
    connect(grid, &QAbstractItemView::clicked, this,
            [this] { quill::RunGuarded([this] { RowSelected(TRowEvent::Click); }); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { quill::RunGuarded([this] { OpenEntry(); }); });
    // The position arrives in viewport coordinates, so the viewport has to map it; the grid's own
    // mapping would be off by its frame and header.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { GridMenu->popup(grid->viewport()->mapToGlobal(at)); });
    layout->addWidget(grid, 1);
    Grids[static_cast<size_t>(i)] = grid;

    auto* side = new QVBoxLayout;
    auto* picture = new QLabel(page);
    picture->setPixmap(
        quill::SplashPicture(QSize(300, 150)).scaled(150, 75, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setFixedSize(150, 75);
    side->addWidget(picture);
    auto* note = new QPlainTextEdit(QString::fromLatin1(kNote), page);
    note->setReadOnly(true);
    note->setFixedWidth(150);
    side->addWidget(note, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), page);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { CloseClick(); }); });
    side->addWidget(close);
    layout->addLayout(side);
    Pages->addTab(page, QString::fromLatin1(kPageCaptions[i]));
  }
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(Pages);
  setFixedSize(680, 400);

  // The first page is shown before the signal is connected, so it is loaded once. A page outside 1
  // to 4, such as 7, falls back to 1.
  ShowPage(favouritesPage >= 1 && favouritesPage <= 4 ? favouritesPage : 1);
  connect(Pages, &QTabWidget::currentChanged, this,
          [this](int index) { quill::RunGuarded([&] { ShowPage(index + 1); }); });
}

Tmyfav::~Tmyfav() {
  // The models and cursor links go before the grids, while the data sources are still there.
  for (auto it = bridges_.rbegin(); it != bridges_.rend(); ++it) delete *it;
}

int Tmyfav::Page() const { return Pages->currentIndex() + 1; }

int Tmyfav::Collection() const { return kCollections[Pages->currentIndex()]; }

TZovuDevir* Tmyfav::Table() const { return quill::FavouriteTableOf(catalogue_, Collection()); }

void Tmyfav::ShowPage(int page) {
  if (page < 1 || page > 4) return;
  if (Pages->currentIndex() != page - 1) {
    // Switching the tab would emit currentChanged and enter ShowPage a second time, loading the
    // page twice. When the user has switched the tab, the index already matches and this is
    // skipped.
    const QSignalBlocker block(Pages);
    Pages->setCurrentIndex(page - 1);
  }
  if (TZovuDevir* table = Table(); table && table->Active()) {
    table->First();
    table->Refresh();
  }
}

void Tmyfav::RowSelected(TRowEvent event) {
  TZovuDevir* table = Table();
  if (!table || !table->Active() || table->IsEmpty() || !setPanel_) return;
  const QString title = FieldText(*table, sc::field::kTitel);
  if (title.isEmpty()) return;
  const int collection = Collection();
  // A click on record 3 of 12 under PC-Cheats shows "Favorit 3 / 12", while a key shows "Cheat 3 /
  // 12"; the console page says "Favorit" for both.
  const bool favoritPrefix = event == TRowEvent::Click || collection == sc::kConsole;
  setPanel_(1, title);
  setPanel_(0, QLatin1String(favoritPrefix ? "Favorit " : "Cheat ") + QString::number(table->RecNo()) +
                   QStringLiteral(" / ") + QString::number(table->RecordCount()));
  switch (collection) {
    case sc::kPcCheats: setPanel_(2, QStringLiteral("System: PC-Cheat")); break;
    case sc::kPcWalk: setPanel_(2, QStringLiteral("System: PC-Walkthrough")); break;
    default: setPanel_(2, QStringLiteral("System: ") + FieldText(*table, sc::field::kSystem)); break;
  }
}

void Tmyfav::OpenEntry() {
  TZovuDevir* table = Table();
  // The favourites table and the entry table are different tables: the id is read from the first
  // and looked up in the second, which must succeed before the editor is asked to open it.
  TZovuDevir* entry = quill::EntryTableOf(catalogue_, Collection());
  if (!table || !entry || !table->Active() || table->IsEmpty()) return;
  if (FieldText(*table, sc::field::kTitel).isEmpty()) return;
  const TField* idField = table->FindField(sc::field::kID);
  if (!idField || idField->IsNull()) return;
  const int id = idField->AsInteger();
  // A favourite whose entry is gone opens nothing.
  if (!quill::LocateId(*entry, sc::field::kId, id)) return;
  quill::OpenEntryEditor(openEditor_, Collection(), id);
}

void Tmyfav::RemoveClick() {
  if (ChangesAllowed && !ChangesAllowed()) return;
  // Commits just when the removal reports a change; other results leave the catalogue uncommitted.
  if (quill::RemoveCurrentFavourite(catalogue_, Collection()) == quill::TFavouriteResult::Changed) catalogue_.Commit();
}

void Tmyfav::CloseClick() {
  // RowSelected writes panels 0 to 2, so the same three are blanked here before the window closes.
  if (setPanel_)
    for (int panel = 0; panel < 3; ++panel) setPanel_(panel, QString());
  close();
}

bool Tmyfav::eventFilter(QObject* watched, QEvent* event) {
  // Only the grid of the current tab is handled; the index is -1 while there are no tabs, and that
  // must not reach Grids.
  const int index = Pages ? Pages->currentIndex() : -1;
  if (index >= 0 && watched == Grids[static_cast<size_t>(index)]) {
    if (event->type() == QEvent::KeyPress) {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      // Arrow keys carry no text and Enter carries a control character, so both go on to the grid.
      // A letter, digit or space opens the entry and is swallowed, which keeps the grid's
      // type-to-search from moving the row.
      if (!text.isEmpty() && text.at(0).isPrint()) {
        quill::RunGuarded([this] { OpenEntry(); });
        return true;
      }
      // At this moment the grid has not yet handled the key, so the panels still describe the old
      // row; the release below reports the row the key led to.
      quill::RunGuarded([this] { RowSelected(TRowEvent::Key); });
    } else if (event->type() == QEvent::KeyRelease) {
      quill::RunGuarded([this] { RowSelected(TRowEvent::Key); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

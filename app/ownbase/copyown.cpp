/*
 * Copies the entry on the current row of a source table into the own base; a second, smaller
 * window shows a fixed help text. Each showing runs Prepare, which reads title and system from
 * that row, looks for an own row with both, and keeps its id in overwriteId_, or 0 when there is
 * none. CopyClick hands that id on as the choice between overwriting and adding, so it needs
 * Prepare to have run first. Title and system stay in Windows-1252 and become QString only for
 * display.
 */
#include "app/ownbase/copyown.h"

#include <QApplication>
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/ownbase/OwnBaseRows.h"
#include "app/platform/CloseRow.h"
#include "app/platform/Guard.h"
#include "app/platform/TextCodec.h"
#include "engine/ZovuDevir.h"

namespace {

const char kCopyInfo[] =
    "Every cheat, walkthrough and console cheat of the catalogue can be copied into your "
    "OWN BASE with \"Copy\". There it is yours: you can change it, add notes, pictures and "
    "files to it, and it stays with you when a new edition of Quillrun comes.\n\n"
    "When an entry with the same title and system is already in your own base, you are told "
    "so: \"Copy\" then overwrites that entry with the one on screen, and keeps its notes, "
    "pictures and files. Otherwise the entry is added as a new one.";

// Restores the normal cursor however the copy ends.
struct TBusyCursor {
  // Qt stacks override cursors, so this one push needs exactly the one pop of the destructor,
  // which also runs when the copy throws.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Leaving only ItemIsEnabled takes away the selectable and editable flags. The table takes
// ownership in setItem and deletes the item it replaces.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

}  // namespace

Tcopinf::Tcopinf(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("copinf"));
  setWindowTitle(QStringLiteral("Quillrun 2007"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Copy Info "), this);
  auto* gl = new QVBoxLayout(group);
  auto* text = new QLabel(QString::fromLatin1(kCopyInfo), group);
  text->setWordWrap(true);
  gl->addWidget(text);
  layout->addWidget(group);
  quill::AddCloseRow(this, layout);
  resize(420, 240);
}

Tcopyownb::Tcopyownb(quill::TCatalogue& catalogue, int sourceCollection, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), sourceCollection_(sourceCollection) {
  setObjectName(QStringLiteral("copyownb"));
  setWindowTitle(QStringLiteral("Copy File to Own Base"));
  RunDialog = [](QDialog& d) { return d.exec(); };
  auto* layout = new QVBoxLayout(this);

  auto* titleGroup = new QGroupBox(QStringLiteral(" Cheat Title "), this);
  auto* tl = new QVBoxLayout(titleGroup);
  TitleBox = new QLineEdit(titleGroup);
  TitleBox->setReadOnly(true);
  tl->addWidget(TitleBox);
  layout->addWidget(titleGroup);

  auto* middle = new QHBoxLayout;
  auto* work = new QGroupBox(QStringLiteral(" Work Process "), this);
  auto* wl = new QVBoxLayout(work);
  Gauge = new QProgressBar(work);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  wl->addWidget(Gauge);
  middle->addWidget(work, 1);
  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* ol = new QHBoxLayout(options);
  CloseButton = new QPushButton(QStringLiteral("Close"), options);
  CopyButton = new QPushButton(QStringLiteral("Copy"), options);
  InfoButton = new QPushButton(QStringLiteral("Info"), options);
  for (QPushButton* b : {CloseButton, CopyButton, InfoButton}) {
    // Push buttons in a QDialog are auto-default, so without this Enter in the title box could
    // start the copy.
    b->setAutoDefault(false);
    ol->addWidget(b);
  }
  middle->addWidget(options);
  layout->addLayout(middle);

  Grid = new QTableWidget(1, 3, this);
  Grid->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("System"), QString()});
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::NoSelection);
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Grid->setColumnWidth(1, 110);
  Grid->setColumnWidth(2, 60);
  layout->addWidget(Grid, 1);

  OverwriteLabel = new QLabel(QStringLiteral("Title is already available in the DataBase!! Overwrite it??? "), this);
  DoneLabel = new QLabel(QStringLiteral("Title sucessfully copyied to your Own Base"), this);
  QFont bold = OverwriteLabel->font();
  bold.setBold(true);
  OverwriteLabel->setFont(bold);
  OverwriteLabel->setStyleSheet(QStringLiteral("color: #b00000"));
  DoneLabel->setFont(bold);
  DoneLabel->setStyleSheet(QStringLiteral("color: #006000"));
  layout->addWidget(OverwriteLabel);
  layout->addWidget(DoneLabel);
  OverwriteLabel->hide();
  DoneLabel->hide();

  // reject() ends in done(), so closing by this button also runs the clean-up and refresh there.
  connect(CloseButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { reject(); }); });
  connect(CopyButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { CopyClick(); }); });
  connect(InfoButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { InfoClick(); }); });
  resize(480, 300);
}

void Tcopyownb::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  quill::RunGuarded([this] { Prepare(); });
}

void Tcopyownb::Prepare() {
  namespace f = quill::schema::field;
  // 1.
  overwriteId_ = 0;
  CopyButton->setEnabled(true);
  OverwriteLabel->hide();
  DoneLabel->hide();
  // 2.
  TDataSet& source = *catalogue_.Collection(sourceCollection_).entry;
  const TField* title = source.FindField(f::kTitel);
  title_ = title ? title->AsString() : std::string();
  system_ = quill::OwnSystemOf(sourceCollection_, source);
  TitleBox->setText(quill::FromWindows1252(title_));
  // 3.
  Grid->setRowCount(1);
  for (int c = 0; c < 3; ++c) Grid->setItem(0, c, Cell(QString()));
  // 4. Overwrite only an own row with the same title and the same system.
  const std::int64_t found = quill::FindOwnCopy(catalogue_.own, title_, system_);
  // An id above 0 marks a match: with 17, OverwriteMark() turns true and CopyClick passes 17 on;
  // with 0 the grid stays blank and the entry is added.
  if (found > 0) {
    Grid->setItem(0, 0, Cell(quill::FromWindows1252(title_)));
    Grid->setItem(0, 1, Cell(quill::FromWindows1252(system_)));
    Grid->setItem(0, 2, Cell(QStringLiteral("found")));
    OverwriteLabel->show();
    overwriteId_ = found;
  }
}

void Tcopyownb::CopyClick() {
  // The method is public, so the disabled button has to be checked here too: a finished copy
  // cannot run twice before the next Prepare.
  if (!CopyButton->isEnabled()) return;
  TBusyCursor busy;
  Gauge->setValue(10);
  // The gauge shows fixed steps, not measured progress: 10, then 20 for overwriting or 30 for
  // adding, then 50 before the write.
  Gauge->setValue(overwriteId_ > 0 ? 20 : 30);
  Gauge->setValue(50);
  quill::CopyToOwnBase(catalogue_, sourceCollection_, overwriteId_);
  Gauge->setValue(60);
  // Reached only when the write did not throw, so after a failure Copy can be tried again. After
  // an added entry overwriteId_ is still 0, and a second run would ask for another new row.
  CopyButton->setEnabled(false);
  DoneLabel->show();
  Gauge->setValue(70);
  FillGrid(title_);
  OverwriteLabel->hide();
  Gauge->setValue(80);
  catalogue_.own.Refresh();
  catalogue_.ownsql.Refresh();
  Gauge->setValue(100);
}

// Lists the own rows with this title whatever their system. At least one row stays, so that the
// blanking of row 0 has cells to set: no matches give one blank row, three matches give three
// rows.
void Tcopyownb::FillGrid(const std::string& title) {
  const auto rows = quill::OwnRowsTitled(title);
  Grid->setRowCount(static_cast<int>(std::max<size_t>(rows.size(), 1)));
  for (int c = 0; c < 3; ++c) Grid->setItem(0, c, Cell(QString()));
  for (size_t r = 0; r < rows.size(); ++r) {
    Grid->setItem(int(r), 0, Cell(quill::FromWindows1252(rows[r].first)));
    Grid->setItem(int(r), 1, Cell(quill::FromWindows1252(rows[r].second)));
    Grid->setItem(int(r), 2, Cell(QString()));
  }
}

void Tcopyownb::InfoClick() {
  // The help window lives on the stack, so RunDialog must not return before it is closed, nor keep
  // the reference.
  Tcopinf info(this);
  RunDialog(info);
}

// Runs on accept and reject alike. The refresh is guarded so that a failure shows its box and the
// window still closes.
void Tcopyownb::done(int result) {
  OverwriteLabel->hide();
  quill::RunGuarded([this] {
    if (catalogue_.own.Active()) catalogue_.own.Refresh();
  });
  QDialog::done(result);
}

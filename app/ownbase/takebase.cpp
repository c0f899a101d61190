/*
 * Lists the earlier editions with the state of each and appends the own entries of a chosen one to
 * the current own base. An edition's place in EarlierEditions() is also its grid row and its index
 * into the label, tick and button arrays, and is what its button passes to GetOldDataClick. That
 * method reads the edition's record afresh, runs the import while progress texts go to Status,
 * resets the own list, and shows the tick only when no error came back.
 */
#include "app/ownbase/takebase.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/catalogue/Catalogue.h"
#include "app/ownbase/Editions.h"
#include "app/ownbase/OwnBaseRows.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"

namespace {

QPixmap TickPicture() {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tick;
  tick.moveTo(3, 9);
  tick.lineTo(7, 14);
  tick.lineTo(15, 4);
  p.setPen(QPen(QColor(0, 140, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(tick);
  return pixmap;
}

struct TBusyCursor {
  // The destructor gives the cursor back on each early return of GetOldDataClick and when the
  // import throws.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

Ttakeownbase::Ttakeownbase(quill::TCatalogue& catalogue, const QString& editionsFolder, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), folder_(editionsFolder) {
  setObjectName(QStringLiteral("takeownbase"));
  setWindowTitle(QStringLiteral("Get Ownbase "));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* installed = new QGroupBox(QStringLiteral(" Database installed "), this);
  auto* il = new QGridLayout(installed);
  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  // The two groups have the same rows, so that each button stands beside its edition.
  auto* ol = new QGridLayout(options);
  const auto& editions = quill::EarlierEditions();
  // The three arrays have six places and are indexed unchecked, so the list may hold six editions
  // at most; GetButtons[0] below needs at least one.
  for (size_t i = 0; i < editions.size(); ++i) {
    const int row = static_cast<int>(i);
    il->addWidget(new QLabel(QString::fromLatin1(editions[i].label), installed), row, 0);
    Indicators[i] = new QLabel(QStringLiteral("Yes"), installed);
    il->addWidget(Indicators[i], row, 1);
    Ticks[i] = new QLabel(installed);
    Ticks[i]->setPixmap(TickPicture());
    Ticks[i]->setFixedSize(20, 20);
    il->addWidget(Ticks[i], row, 2);
    Ticks[i]->setVisible(false);
    // A row keeps its height while its tick is hidden.
    QSizePolicy keep = Ticks[i]->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Ticks[i]->setSizePolicy(keep);
    GetButtons[i] = new QPushButton(QStringLiteral("Get old Data"), options);
    GetButtons[i]->setAutoDefault(false);
    GetButtons[i]->setMinimumWidth(GetButtons[i]->sizeHint().width() + 16);
    ol->addWidget(GetButtons[i], row, 0);
    if (editions[i].importable) {
      // The outer lambda captures row by value because it runs long after this loop; the inner one
      // may refer to it, as it runs at once.
      connect(GetButtons[i], &QPushButton::clicked, this,
              [this, row] { quill::RunGuarded([&] { GetOldDataClick(row); }); });
    } else {
      // The editions before 2003 kept their own base in a form that is not taken over.
      GetButtons[i]->setEnabled(false);
    }
  }
  const int rowHeight = GetButtons[0]->sizeHint().height();
  // Both grids get the same heights, margins and spacing, since label rows alone could come out
  // lower than the button rows beside them.
  for (QGridLayout* grid : {il, ol}) {
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(10, 8, 10, 8);
    for (int row = 0; row < int(editions.size()); ++row) grid->setRowMinimumHeight(row, rowHeight);
  }
  il->setColumnStretch(0, 1);
  il->setColumnMinimumWidth(1, 30);
  top->addWidget(installed, 1);
  top->addWidget(options);
  layout->addLayout(top);

  auto* work = new QGroupBox(QStringLiteral(" Work Process "), this);
  auto* wl = new QVBoxLayout(work);
  Status = new QLabel(work);
  Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Status->setMinimumHeight(Status->fontMetrics().height() + 6);
  wl->addWidget(Status);
  layout->addWidget(work);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setAutoDefault(false);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(CloseButton);
  layout->addLayout(bottom);

  // Which editions are installed: read once, as the window opens.
  for (size_t i = 0; i < editions.size(); ++i)
    if (!quill::ReadEditionRecord(folder_, editions[i]).installed) Indicators[i]->setText(QStringLiteral("No"));
  resize(440, 330);
}

void Ttakeownbase::GetOldDataClick(int index) {
  // at() throws std::out_of_range for an index outside the list, a negative one included, since
  // that becomes a very large size_t.
  const quill::TEarlierEdition& edition = quill::EarlierEditions().at(static_cast<size_t>(index));
  if (!edition.importable) return;
  TBusyCursor busy;
  const auto status = [this](const QString& text) {
    Status->setText(text);
    // The import blocks the event loop, so a normal update would be drawn only after it ended;
    // repaint() draws at once.
    Status->repaint();
  };
  status(QStringLiteral("Searching for Base..."));
  const QString notFound = QStringLiteral("No Base %1 found...").arg(edition.year);
  // The constructor's Yes or No does not bind here: a record that appeared since is found, though
  // its row still reads No.
  const quill::TEditionRecord record = quill::ReadEditionRecord(folder_, edition);
  if (!record.installed || record.cheat.isEmpty()) {
    status(notFound);
    return;
  }
  // The record may name the earlier catalogue's password; otherwise the current one is tried.
  const std::string password =
      record.hasPassword ? quill::ToWindows1252String(record.password) : catalogue_.EasyDatabase1.Password();
  const quill::TImportResult result = quill::ImportOwnBase(
      catalogue_, record.DatabaseFile(), password, [&](const char* text) { status(QString::fromLatin1(text)); });
  // Done before the error check because a broken import may have added rows: with 12 appended and
  // an error, the list is reset, the box names the 12 entries and no tick is set.
  if (result.appended > 0 || result.opened) quill::ResetOwnBaseList(catalogue_);
  if (!result.error.isEmpty()) {
    status(result.fileFound ? QStringLiteral("Base %1 could not be read...").arg(edition.year) : notFound);
    QString text = QStringLiteral("The own base of Quillrun %1 could not be taken over:\n%2").arg(edition.year).arg(result.error);
    if (result.appended > 0)
      text += QStringLiteral("\n\n%1 entries taken over before the error stay in your own base.").arg(result.appended);
    quill::Messages().ShowError(text);
    return;
  }
  // Only an error text counts as failure, so an import that appended nothing also gets its tick.
  Ticks[static_cast<size_t>(index)]->setVisible(true);
  status(QStringLiteral("Copy Own Base successfully..."));
}

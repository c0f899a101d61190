/*
 * Counts the catalogue's entries once, while the window is being built, and shows the result as a
 * fixed two-column table of captions and numbers. The figures pass from the count into stats_,
 * from there through StatisticsRows into text cells, and Number reads them back out of those cells
 * by caption. Nothing here counts again later, so a new count needs a new window.
 */
#include "app/lists/cheatstats.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/lists/EntryResults.h"
#include "app/platform/Guard.h"
#include "engine/ZovuDevir.h"

Tcheatstats::Tcheatstats(quill::TCatalogue& catalogue, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("cheatstats"));
  setWindowTitle(QStringLiteral("Cheat Stats"));
  setModal(true);
  {
    // The inner block bounds the lifetime of the wait cursor and the query: both are gone before
    // the widgets are built.
    quill::TWaitCursor wait;
    TEasyQuery query;
    query.SetName("Query1");
    query.SetDatabaseName(quill::schema::kDatabaseName);
    query.SetRequestLive(false);
    quill::RunGuarded([&] { stats_ = quill::ComputeStatistics(catalogue.cheat, catalogue.walk, catalogue.own, query); });
    // The close has a guarded call of its own, apart from the count, instead of being its last
    // step.
    quill::RunGuarded([&] { query.Close(); });
  }
  auto* outer = new QVBoxLayout(this);
  auto* box = new QGroupBox(QStringLiteral(" Quillrun Cheat Stats "), this);
  auto* l = new QVBoxLayout(box);
  const auto rows = quill::StatisticsRows(stats_);
  List = new QTableWidget(static_cast<int>(rows.size()), 2, box);
  List->horizontalHeader()->hide();
  List->verticalHeader()->hide();
  List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List->setSelectionMode(QAbstractItemView::NoSelection);
  List->setFocusPolicy(Qt::NoFocus);
  List->setShowGrid(false);
  List->verticalHeader()->setDefaultSectionSize(List->fontMetrics().height() + 4);
  List->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  List->setColumnWidth(1, 70);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    List->setItem(r, 0, new QTableWidgetItem(rows[static_cast<size_t>(r)].first));
    auto* number = new QTableWidgetItem(rows[static_cast<size_t>(r)].second);
    number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    List->setItem(r, 1, number);
  }
  List->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height fits the rows exactly, because headers and scroll bars are off: a font height of 16
  // gives rows of 20, so 9 rows and a frame of 1 make 182.
  List->setFixedHeight(List->verticalHeader()->defaultSectionSize() * List->rowCount() + 2 * List->frameWidth());
  l->addWidget(List);
  outer->addWidget(box);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  outer->addWidget(CloseButton, 0, Qt::AlignRight);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

QString Tcheatstats::Number(const QString& caption) const {
  for (int r = 0; r < List->rowCount(); ++r)
    if (List->item(r, 0)->text() == caption) return List->item(r, 1)->text();
  // An unknown caption gives a null string, which also tests as empty.
  return {};
}

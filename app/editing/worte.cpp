/*
 * Lays out figures that were counted elsewhere, as a snapshot taken when the window is built;
 * later changes to the text or the counter do not reach it. The nine text figures fill the first
 * group from a table of label and value pairs, and the view counter follows as the tenth label in
 * its own group.
 */
#include "app/editing/worte.h"
#include "app/platform/CloseRow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Twords::Twords(const quill::TStatisticsFigures& f, int counter, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral(" Stats"));
  auto* layout = new QVBoxLayout(this);
  auto* stats = new QGroupBox(QStringLiteral(" Cheat statistic "), this);
  auto* grid = new QGridLayout(stats);
  // The order of the pairs fixes the indices in Figures: 0 is the capitals, 7 the rows and 8 the
  // total words. Index 9 belongs to the counter below, so another pair here needs a larger array
  // and a new counter index.
  const std::pair<const char*, int> rows[] = {
      {"capital letter:", f.counts.capitals}, {"lower case:", f.counts.lowerCase}, {"number sign:", f.counts.digits},
      {"blank:", f.counts.blanks},            {"special:", f.counts.special},      {"other:", f.counts.other},
      {"total:", f.counts.total},             {"rows:", f.rows},                   {"total words:", f.counts.words}};
  int i = 0;
  for (const auto& [label, value] : rows) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), stats), i, 0);
    Figures[i] = new QLabel(QString::number(value), stats);
    Figures[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(Figures[i], i, 1);
    ++i;
  }
  grid->setColumnStretch(1, 1);
  layout->addWidget(stats);
  auto* views = new QGroupBox(QStringLiteral(" Cheat views "), this);
  auto* vl = new QGridLayout(views);
  vl->addWidget(new QLabel(QStringLiteral("counter:"), views), 0, 0);
  Figures[9] = new QLabel(QString::number(counter), views);
  Figures[9]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  vl->addWidget(Figures[9], 0, 1);
  vl->setColumnStretch(1, 1);
  layout->addWidget(views);
  CloseButton = quill::AddCloseRow(this, layout);
  setMinimumWidth(240);
}

/*
 * Shows a text log in a read-only memo and adds it up on request. The constructor loads the file
 * once, if it exists; SumClick then works on the memo's text and does not go back to the file, so
 * lines written to the log after opening are not counted. The result goes to the status bar's one
 * label.
 */
#include "app/lists/loglist.h"

#include <QFile>
#include <QTextDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/main/SessionLog.h"
#include "app/lists/HistorySum.h"
#include "app/platform/Guard.h"
#include "app/platform/TextFile.h"

Tlogliste::Tlogliste(const QString& programFolder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("logliste"));
  setWindowTitle(QStringLiteral(" History Log "));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 0);
  auto* box = new QGroupBox(QStringLiteral(" Quillrun-History "), this);
  auto* l = new QVBoxLayout(box);
  Memo1 = new QPlainTextEdit(box);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without wrapping each log line stays on one row, which keeps the columns under their headings.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed(QStringLiteral("Monospace"));
  fixed.setStyleHint(QFont::TypeWriter);
  Memo1->setFont(fixed);
  {
    // The column headings stand above the log's columns ("  " date "   |  " time "   |  "
    // seconds): the same fixed font, padded to the columns, indented like the memo's text.
    auto* headings = new QLabel(QStringLiteral("  Date          Clock          Time/ s"), box);
    QFont bold = fixed;
    bold.setBold(true);
    headings->setFont(bold);
    // The memo insets its text by its frame and the document margin; with 1 and 4 the headings
    // start 5 pixels in.
    const int indent = Memo1->frameWidth() + static_cast<int>(Memo1->document()->documentMargin());
    headings->setContentsMargins(indent, 0, 0, 0);
    l->addWidget(headings);
  }
  l->addWidget(Memo1, 1);
  outer->addWidget(box, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SumButton = new QPushButton(QStringLiteral("Sum"), this);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {SumButton, CloseButton}) {
    // Keeps Enter from pressing a button that merely has the focus.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  outer->addLayout(buttons);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  Panel = new QLabel(StatusBar1);
  StatusBar1->addWidget(Panel, 1);
  outer->addWidget(StatusBar1);

  // The name is appended without a separator, so the folder must bring its own trailing slash.
  const QString log = programFolder + QLatin1String(quill::kHistoryLogFile);
  if (QFile::exists(log)) Memo1->setPlainText(quill::LoadLines(log).join(QLatin1Char('\n')));

  connect(SumButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { SumClick(); }); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  setFixedSize(460, 400);
}

void Tlogliste::SumClick() {
  const quill::THistorySum sum = quill::SumHistory(Memo1->toPlainText().split(QLatin1Char('\n')));
  const QString text = quill::HistorySumText(sum);
  Panel->setText(text);
  // The tooltip repeats the text in full, for when it is wider than the panel.
  Panel->setToolTip(text);
}

/*
 * Lets the user pick a source and a target character table. Each change of row runs UpdateOk(),
 * which keeps OK disabled until the pair is usable; the caller reads From() and To() after the
 * dialog is accepted.
 */
#include "app/tools/hexedit/ConvertDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TForm2::TForm2(const QString& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(caption);
  // The order must match the values of TCharTable, because From() and To() cast the row number:
  // row 3 is Mac.
  const QStringList tables = {QStringLiteral("ANSI"), QStringLiteral("OEM Codepage 850"), QStringLiteral("ASCII 7 Bit"),
                              QStringLiteral("MAC"), QStringLiteral("EBCDIC CP 038")};
  auto list = [&](const QString& title, QListWidget*& out) {
    auto* box = new QGroupBox(title, this);
    out = new QListWidget(box);
    out->addItems(tables);
    out->setMinimumWidth(out->sizeHintForColumn(0) + 24);
    out->setFixedHeight(out->sizeHintForRow(0) * tables.size() + 2 * out->frameWidth() + 4);
    auto* l = new QVBoxLayout(box);
    l->addWidget(out);
    // UpdateOk() reads both lists and OkButton, so no row may be chosen before all three exist;
    // the constructor selects none and calls it once at the end.
    connect(out, &QListWidget::currentRowChanged, this, &TForm2::UpdateOk);
    return box;
  };
  auto* lists = new QHBoxLayout;
  lists->addWidget(list(QStringLiteral(" From: "), FromList));
  lists->addWidget(list(QStringLiteral(" To: "), ToList));
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  OkButton->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addLayout(buttons);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  UpdateOk();
}

void TForm2::UpdateOk() {
  OkButton->setEnabled(FromList->currentRow() >= 0 && ToList->currentRow() >= 0 &&
                       FromList->currentRow() != ToList->currentRow());
}

// Without a choice the row is -1, which is no table, so this needs a selected row.
quill::TCharTable TForm2::From() const { return quill::TCharTable(FromList->currentRow()); }
quill::TCharTable TForm2::To() const { return quill::TCharTable(ToList->currentRow()); }

/*
 * Appends a right-aligned Close button to a dialog's layout; the stretch before it takes the spare
 * width, and the dialog owns the button.
 */
#include "app/platform/CloseRow.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace quill {

QPushButton* AddCloseRow(QDialog* dialog, QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), dialog);
  close->setObjectName(QStringLiteral("CloseButton"));
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  row->addWidget(close);
  layout->addLayout(row);
  return close;
}

}  // namespace quill

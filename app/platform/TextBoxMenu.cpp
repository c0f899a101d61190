/*
 * Builds one menu per text box from the box's own editing slots and pops it up on request.
 */
#include "app/platform/TextBoxMenu.h"

#include <QMenu>
#include <QPlainTextEdit>

namespace quill {

void AddTextBoxMenu(QPlainTextEdit* box, const QString& cutCaption) {
  box->setContextMenuPolicy(Qt::CustomContextMenu);
  // The box owns the menu and is the connection's context, so the captured pointers last as long
  // as the connection.
  auto* menu = new QMenu(box);
  menu->addAction(cutCaption, box, &QPlainTextEdit::cut);
  menu->addAction(QStringLiteral("copy"), box, &QPlainTextEdit::copy);
  menu->addAction(QStringLiteral("paste"), box, &QPlainTextEdit::paste);
  menu->addAction(QStringLiteral("Select all"), box, &QPlainTextEdit::selectAll);
  QObject::connect(box, &QWidget::customContextMenuRequested, box,
                   [box, menu](const QPoint& at) { menu->popup(box->viewport()->mapToGlobal(at)); });
}

}  // namespace quill

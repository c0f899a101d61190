/*
 * Shows messages, questions and errors as modal Qt boxes over the active window, behind a pointer
 * that SetMessages can turn to a substitute.
 */
#include "app/platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace quill {
namespace {

QString BoxTitle() { return QString::fromLatin1(kApplicationTitle); }

class QtMessageBoxes final : public IMessageBoxes {
 public:
  void ShowMessage(const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, BoxTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  }
  bool AskYesNo(const QString& text) override {
    QMessageBox box(QMessageBox::Question, BoxTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // Escape picks the No button, so dismissing the question also gives false.
    return box.exec() == QMessageBox::Yes;
  }
  void ShowError(const QString& text) override {
    QMessageBox box(QMessageBox::Critical, BoxTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  }
};

QtMessageBoxes g_qtBoxes;
IMessageBoxes* g_current = &g_qtBoxes;

}  // namespace

IMessageBoxes& Messages() { return *g_current; }

// g_current is never null, so Messages() needs no check; a substitute must outlive its use.
void SetMessages(IMessageBoxes* boxes) { g_current = boxes ? boxes : &g_qtBoxes; }

}  // namespace quill

/*
 * Puts the hex editor's questions to the user through modal Qt dialogs. A call opens one dialog,
 * waits for it to close and turns the outcome into a plain return value, with cancelling reported
 * as Cancel, an empty name, an empty optional or false. File filters arrive as "label|pattern"
 * pairs and pass through QtFilter first. The implementing class holds no data, so one shared
 * instance serves all callers.
 */
#include "app/tools/hexedit/HexEditorPrompts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "app/platform/MessageBoxes.h"
#include "app/tools/hexedit/ConvertDialog.h"

namespace quill {

namespace {

// "All Files (*.*)|*.*" in Qt's form.
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList out;
  // Steps through label and pattern in pairs; a last label without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    QString pattern = parts[i + 1];
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");  // every file, with or without a dot
    name.replace(QLatin1String("(*.*)"), QStringLiteral("(*)"));
    // Qt reads the pattern from the parentheses, so a label without them gets its pattern added:
    // "Text|*.txt" becomes "Text (*.txt)".
    out << (name.contains(u'(') ? name : name + QStringLiteral(" (") + pattern + u')');
  }
  return out.join(QStringLiteral(";;"));
}

class TStandardPrompts : public IHexEditorPrompts {
 public:
  Answer AskSaveChanges(QWidget* parent, const QString& text) override {
    switch (QMessageBox::question(parent, QString::fromLatin1(kApplicationTitle), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
      case QMessageBox::Yes: return Yes;
      case QMessageBox::No: return No;
      // Escape and the box's close button also end here, so dismissing the question never counts
      // as No.
      default: return Cancel;
    }
  }
  QString OpenFileName(QWidget* parent, const QString& title, const QString& filter, bool* readOnly) override {
    QFileDialog dialog(parent, title, QString(), QtFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the read-only box lives in the dialog
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = new QCheckBox(QStringLiteral("Open as read-only"), &dialog);
    // rowCount() is the first free row, and a column span of -1 stretches the box to the right
    // edge.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    // On cancel *readOnly is left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    if (readOnly) *readOnly = box->isChecked();
    return dialog.selectedFiles().first();
  }
  QString SaveFileName(QWidget* parent, const QString& title, const QString& filter) override {
    return QFileDialog::getSaveFileName(parent, title, QString(), QtFilter(filter));
  }
  std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& preset) override {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, preset, &ok);
    // Keeps cancelling apart from an empty text that was accepted with OK.
    if (!ok) return std::nullopt;
    return text;
  }
  bool ChooseConversion(QWidget* parent, const QString& caption, TCharTable* from, TCharTable* to) override {
    TForm2 dialog(caption, parent);
    // *from and *to are written only after acceptance.
    if (dialog.exec() != QDialog::Accepted) return false;
    *from = dialog.From();
    *to = dialog.To();
    return true;
  }
  bool PrintSetup(QWidget* parent, QPrinter& printer) override {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  }
  bool ConfirmPrint(QWidget* parent, QPrinter& printer) override {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace

// The local static is built on the first call and lives until the program ends, so callers may
// keep the reference.
IHexEditorPrompts& StandardHexEditorPrompts() {
  static TStandardPrompts prompts;
  return prompts;
}

}  // namespace quill

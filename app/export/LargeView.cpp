/*
 * Shows one entry's text in a large window with finding, copying, saving and printing. The current
 * table row is first decoded into a TQuickViewEntry, and the window keeps its own copy, so moving
 * the table afterwards does not change what is shown. The find dialog only emits the typed text;
 * the window does the searching, and the pane's text cursor carries the position from one find to
 * the next. Save and print read the text back from the pane, with its line ends already unified.
 */
#include "app/export/LargeView.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/catalogue/Schema.h"
#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"
#include "app/platform/Guard.h"
#include "app/platform/TextCodec.h"
#include "engine/EDataSet.h"

namespace quill {

namespace {

// A field the table lacks gives an empty string, which lets the same reader serve tables with and
// without a system.
QString FieldText(const TDataSet& table, const char* name) {
  const TField* field = table.FindField(name);
  return field ? FromWindows1252(field->AsString()) : QString();
}

// The pane shows plain text with '\n' line ends; memo text may end its lines with CR LF or CR.
QString WithNewlines(QString text) {
  // The pairs must be replaced before the single CRs: in the other order "a\r\nb" would become
  // "a\n\nb", with an extra empty line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

}  // namespace

TQuickViewEntry ReadQuickViewEntry(const TDataSet& table, int kind) {
  TQuickViewEntry entry;
  entry.kind = kind;
  entry.title = FieldText(table, schema::field::kTitel);
  entry.text = FieldText(table, schema::field::kText);
  entry.system = FieldText(table, schema::field::kSystem);
  return entry;
}

QString QuickViewCaption(int kind, const QString& title) {
  const char* prefix = nullptr;
  switch (kind) {
    case 1:
      prefix = "Quillrun 2007 - PC Cheat - ";
      break;
    case 2:
      prefix = "Quillrun 2007 - Walkthrough - ";
      break;
    case 3:
      prefix = "Quillrun 2007 - Console Cheat - ";
      break;
    case 4:
      prefix = "Quillrun 2007 - Own Cheat - ";
      break;
    default:
      return QStringLiteral("Show Cheat ");
  }
  return QLatin1String(prefix) + title;
}

}  // namespace quill

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Find"));
  setModal(false);
  auto* label = new QLabel(QStringLiteral("Find what:"), this);
  FindText = new QLineEdit(this);
  label->setBuddy(FindText);
  FindButton = new QPushButton(QStringLiteral("Find Next"), this);
  FindButton->setDefault(true);
  // The box starts empty and textChanged fires only on a change, so the disabled state has to be
  // set by hand here.
  FindButton->setEnabled(false);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);

  auto* layout = new QGridLayout(this);
  layout->addWidget(label, 0, 0);
  layout->addWidget(FindText, 0, 1);
  layout->addWidget(FindButton, 0, 2);
  layout->addWidget(CancelButton, 1, 2);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(2, 1);

  connect(FindText, &QLineEdit::textChanged, this,
          [this](const QString& text) { FindButton->setEnabled(!text.isEmpty()); });
  connect(FindButton, &QPushButton::clicked, this, [this] {
    if (!FindText->text().isEmpty()) emit findNext(FindText->text());
  });
  // Closing only hides the dialog, so the typed text is still there when it is shown again.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
}

Tcheatgros::Tcheatgros(const quill::TQuickViewEntry& entry, const QString& homeSite, QWidget* parent)
    : QDialog(parent), entry_(entry), homeSite_(homeSite) {
  Beep = [] { QApplication::beep(); };
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  setSizeGripEnabled(true);
  resize(760, 560);

  GroupBox1 = new QGroupBox(QStringLiteral(" Cheat Text "), this);
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setReadOnly(true);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap at the width
  // Read-only panes drop the text cursor; the find steps start from it, so keep it.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  Memo1->setFont(font);
  QPalette palette = Memo1->palette();
  palette.setColor(QPalette::Base, QColor(Qt::lightGray));
  Memo1->setPalette(palette);
  Memo1->setPlainText(quill::WithNewlines(entry_.text));
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->addWidget(Memo1);

  PopupMenu1 = new QMenu(this);
  CopyAction = PopupMenu1->addAction(QStringLiteral("copy"));
  SelectAllAction = PopupMenu1->addAction(QStringLiteral("Select all"));
  connect(CopyAction, &QAction::triggered, this, [this] {
    // Qt separates the lines of a selection with U+2029 instead of a newline, so the separators
    // are turned back before the text reaches the clipboard.
    quill::CopyToClipboard(Memo1->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
  });
  connect(SelectAllAction, &QAction::triggered, Memo1, &QPlainTextEdit::selectAll);
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });

  SaveButton = new QPushButton(QStringLiteral("Save"), this);
  SaveButton->setToolTip(QStringLiteral("Save Cheat as *.txt"));
  PrintButton = new QPushButton(QStringLiteral("Print"), this);
  PrintButton->setToolTip(QStringLiteral("Print Cheat"));
  SearchButton = new QPushButton(QStringLiteral("Search"), this);
  SearchButton->setToolTip(QStringLiteral("Search Text"));
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  // Push buttons in a QDialog are auto-default, so Enter could otherwise trigger one of them, such
  // as Save, while the user is reading.
  for (QPushButton* button : {SaveButton, PrintButton, SearchButton, CloseButton}) button->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SaveButton);
  buttons->addWidget(PrintButton);
  buttons->addWidget(SearchButton);
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1, 1);
  layout->addLayout(buttons);

  // Created once and owned by the window; Search shows this same dialog each time.
  FindDialog1 = new TFindDialog(this);
  connect(FindDialog1, &TFindDialog::findNext, this, [this](const QString& text) { FindNext(text); });
  // Turns a member function into a slot that runs through RunGuarded. The inner lambda copies the
  // window pointer and the handler, since it outlives this constructor.
  const auto guarded = [this](void (Tcheatgros::*handler)()) {
    return [this, handler] { quill::RunGuarded([&] { (this->*handler)(); }); };
  };
  connect(SaveButton, &QPushButton::clicked, this, guarded(&Tcheatgros::SaveClick));
  connect(PrintButton, &QPushButton::clicked, this, guarded(&Tcheatgros::PrintClick));
  connect(SearchButton, &QPushButton::clicked, this, guarded(&Tcheatgros::SearchClick));
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

  setWindowTitle(quill::QuickViewCaption(entry_.kind, entry_.title));
}

bool Tcheatgros::FindNext(const QString& text) {
  // The search starts at the end of the current selection. In "abcabc", looking for "abc" selects
  // positions 0 to 3, then 3 to 6; the third step finds nothing and leaves 3 to 6 selected. An
  // empty text gives a null cursor and so counts as no hit.
  const QTextCursor hit =
      text.isEmpty() ? QTextCursor() : Memo1->document()->find(text, Memo1->textCursor(), QTextDocument::FindCaseSensitively);
  if (hit.isNull()) {
    // Beep can be replaced from outside, and an empty function keeps a miss silent.
    if (Beep) Beep();
    return false;
  }
  Memo1->setTextCursor(hit);
  Memo1->setFocus();
  return true;
}

QString Tcheatgros::ProposedName() const {
  return quill::ProposedFileName(quill::CollectionOfQuickViewKind(entry_.kind), entry_.title, entry_.system);
}

// Passes the bare pane text and the address separately, whereas PrintClick builds the export text
// itself before printing.
void Tcheatgros::SaveClick() { quill::SaveEntryText(this, ProposedName(), Memo1->toPlainText(), homeSite_); }

void Tcheatgros::PrintClick() {
  quill::PrintText(this, quill::ExportText(Memo1->toPlainText(), homeSite_), /*ask=*/true);
}

// show() does nothing for a dialog that is already open, so raise() and activateWindow() bring it
// forward from behind the view.
void Tcheatgros::SearchClick() {
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

void Tcheatgros::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centring happens on the first show only; a later show keeps the place the user has moved the
  // window to.
  if (centred_) return;
  centred_ = true;
  if (const QScreen* screen = this->screen()) {
    // Uses the frame, title bar included, and the screen area left free by task bars. On a free
    // area of 1920 by 1040 starting at (0, 0), a frame of 760 by 560 gets its top left corner at
    // (580, 240).
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

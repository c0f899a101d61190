/*
 * Runs a modal hex editor dialog around a THexView and its document. Menu actions call the click
 * handlers, which ask through prompts_, change the document and then call
 * Editor->DocumentChanged(); the view's StateChanged signal in turn refreshes title, status panels
 * and menus. Menu items are found again by object name, so the names given in BuildMenus must
 * match those used in UpdateMenus. Handlers that replace the data first go through CanReplaceData,
 * and after replacing it they reset lastHit_, which Find Next depends on.
 */
#include "app/tools/hexedit/HexEditorWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/tools/hexedit/HexPrinter.h"

using quill::IHexEditorPrompts;
using quill::TCaretStyle;
using quill::TCharTable;
using quill::TOffsetDisplay;

namespace {

const QString kAllFiles = QStringLiteral("All Files (*.*)|*.*");

// Gives exactly one byte for each QChar, so "Test" becomes four bytes. A character stored as a
// surrogate pair counts as two QChars and yields two bytes.
QByteArray AnsiBytes(const QString& text) {
  QByteArray out;
  for (QChar c : text) out.append(char(quill::ByteOf(TCharTable::Ansi, c)));
  return out;
}

// A missing mime object counts as no text.
bool ClipboardHasText() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime && mime->hasText();
}

}  // namespace

// A null prompts selects the standard Qt dialogs. Only a reference is kept, so an object passed in
// must outlive the window. The editor is created first because BuildMenus and StateChanged read
// its settings.
Thexed::Thexed(QWidget* parent, IHexEditorPrompts* prompts)
    : QDialog(parent),
      Editor(new quill::THexView(this)),
      prompts_(prompts ? *prompts : quill::StandardHexEditorPrompts()),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setWindowTitle(QStringLiteral("Quillrun Hexeditor"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setModal(true);

  Editor->SetBytesPerColumn(2);
  Editor->SetBytesPerLine(16);
  Editor->SetTranslation(TCharTable::Ansi);
  Editor->SetOffsetDisplay(TOffsetDisplay::Hex);
  Editor->SetOffsetSeparator(QStringLiteral(":"));
  Editor->SetAllowInsertMode(true);
  Editor->SetBackupExtension(QStringLiteral(".bak"));
  Editor->SetMaskWhitespaces(true);
  Editor->Document().SetInsertMode(true);

  MenuBar = new QMenuBar(this);
  StatusBar = new QStatusBar(this);
  const int widths[6] = {110, 170, 20, 20, 40, 120};
  for (int i = 0; i < 6; ++i) {
    Panels[i] = new QLabel(StatusBar);
    Panels[i]->setMinimumWidth(widths[i]);
    Panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Only the last panel has a stretch factor, so it takes up the spare width.
    StatusBar->addWidget(Panels[i], i == 5 ? 1 : 0);
  }
  StatusBar->setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MenuBar);
  layout->addWidget(Editor, 1);
  layout->addWidget(StatusBar);
  resize(700, 480);

  // Needs MenuBar and Editor in place, and must come before StateChanged(), which updates the
  // items by name.
  BuildMenus();
  connect(Editor, &quill::THexView::StateChanged, this, &Thexed::StateChanged);
  // Ctrl+V works only while its action is enabled, so the paste items have to follow the clipboard
  // even when no menu is opened.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &Thexed::UpdateMenus);
  Document().NewEmpty(QStringLiteral("Untitled"));
  StateChanged();
  // The StateChanged() call above has set this flag and put the document name in the title. Both
  // are put back here, so the plain title stays until the next state change.
  stateSeen_ = false;
  setWindowTitle(QStringLiteral("Quillrun Hexeditor"));
  Editor->setFocus();
}

Thexed::~Thexed() = default;

// Names the action "menu name/caption", the path that Item() looks up, and runs the handler inside
// RunGuarded. The action is returned so that a caller can replace the name when the caption is not
// a suitable key.
QAction* Thexed::Add(QMenu* menu, const QString& caption, void (Thexed::*handler)(), const QKeySequence& key) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(menu->objectName() + u'/' + caption);
  if (!key.isEmpty()) a->setShortcut(key);
  connect(a, &QAction::triggered, this, [this, handler] { quill::RunGuarded([this, handler] { (this->*handler)(); }); });
  return a;
}

// Searches all nested menus, since each action is a child of its menu and each menu a descendant
// of the window. The match is exact, including "&" and trailing spaces as in "Edit/Find "; an
// unknown path gives null.
QAction* Thexed::Item(const QString& path) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->objectName() == path) return a;
  return nullptr;
}

void Thexed::BuildMenus() {
  // A null parent puts the menu on the menu bar. Each menu refreshes the items just before it
  // opens, so check marks and captions are current when shown.
  auto menu = [this](QMenu* parent, const QString& caption, const QString& name) {
    QMenu* m = parent ? parent->addMenu(caption) : MenuBar->addMenu(caption);
    m->setObjectName(name);
    connect(m, &QMenu::aboutToShow, this, &Thexed::UpdateMenus);
    return m;
  };
  // A group of exclusive checked items; each sets a value.
  auto choices = [this](QMenu* m, const QStringList& captions, const std::function<void(int)>& set) {
    auto* group = new QActionGroup(m);
    for (int i = 0; i < captions.size(); ++i) {
      QAction* a = m->addAction(captions[i]);
      a->setObjectName(m->objectName() + u'/' + captions[i]);
      a->setCheckable(true);
      group->addAction(a);
      // triggered fires on a user's choice but not on setChecked(), so UpdateMenus can set the
      // marks without calling the setters again. The lambda copies set and i because both are gone
      // once BuildMenus returns.
      connect(a, &QAction::triggered, this, [set, i] { quill::RunGuarded([&] { set(i); }); });
    }
  };
  auto toggle = [this](QMenu* m, const QString& caption, const std::function<void(bool)>& set) {
    QAction* a = m->addAction(caption);
    a->setObjectName(m->objectName() + u'/' + caption);
    a->setCheckable(true);
    // Receives the new check state, after Qt has already flipped it.
    connect(a, &QAction::triggered, this, [set](bool on) { quill::RunGuarded([&] { set(on); }); });
    return a;
  };

  QMenu* file = menu(nullptr, QStringLiteral("&File"), QStringLiteral("File"));
  Add(file, QStringLiteral("&New"), &Thexed::NewClick);
  Add(file, QStringLiteral("&Open..."), &Thexed::OpenClick);
  {
    // Connected by hand because SaveClick returns bool, while Add takes handlers that return
    // nothing.
    QAction* save = file->addAction(QStringLiteral("&Save"));
    save->setObjectName(QStringLiteral("File/&Save"));
    connect(save, &QAction::triggered, this, [this] { quill::RunGuarded([this] { SaveClick(); }); });
  }
  QMenu* saveAs = menu(file, QStringLiteral("Save &as"), QStringLiteral("File/Save &as"));
  Add(saveAs, QStringLiteral("Any file..."), &Thexed::SaveAsAnyClick);
  Add(saveAs, QStringLiteral("Hex text..."), &Thexed::SaveAsHexClick);
  Add(file, QStringLiteral("Import from Hex Text..."), &Thexed::ImportHexClick);
  file->addSeparator();
  QMenu* layout = menu(file, QStringLiteral("Print layout"), QStringLiteral("File/Print layout"));
  choices(layout, {QStringLiteral("Hex"), QStringLiteral("Decimal"), QStringLiteral("Octal")}, [this](int i) {
    // Mapped case by case, so the order of these captions does not depend on the enum's values.
    printLayout_ = i == 0 ? TOffsetDisplay::Hex : i == 1 ? TOffsetDisplay::Dec : TOffsetDisplay::Octal;
  });
  Add(file, QStringLiteral("Print setup"), &Thexed::PrintSetupClick);
  Add(file, QStringLiteral("Print"), &Thexed::PrintClick);
  file->addSeparator();
  QAction* close = file->addAction(QStringLiteral("&Close"));
  close->setObjectName(QStringLiteral("File/&Close"));
  // close() sends a close event, which QDialog answers by calling reject(); the question about
  // unsaved changes is asked there.
  connect(close, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menu(nullptr, QStringLiteral("&Edit"), QStringLiteral("Edit"));
  Add(edit, QStringLiteral("Undo"), &Thexed::UndoClick, QKeySequence(Qt::CTRL | Qt::Key_Z))->setObjectName(QStringLiteral("Edit/Undo"));
  edit->addSeparator();
  Add(edit, QStringLiteral("Cut"), &Thexed::CutClick, QKeySequence(Qt::CTRL | Qt::Key_X));
  Add(edit, QStringLiteral("Copy"), &Thexed::CopyClick, QKeySequence(Qt::CTRL | Qt::Key_C));
  Add(edit, QStringLiteral("Paste"), &Thexed::PasteClick, QKeySequence(Qt::CTRL | Qt::Key_V));
  Add(edit, QStringLiteral("Paste Text"), &Thexed::PasteTextClick);
  edit->addSeparator();
  Add(edit, QStringLiteral("Insert Nibble"), &Thexed::InsertNibbleClick);
  Add(edit, QStringLiteral("Delete Nibble"), &Thexed::DeleteNibbleClick);
  edit->addSeparator();
  Add(edit, QStringLiteral("Goto..."), &Thexed::GotoClick, QKeySequence(Qt::CTRL | Qt::Key_G));
  QMenu* jump = menu(edit, QStringLiteral("Jump"), QStringLiteral("Edit/Jump"));
  // Under its caption the item would be named "Edit/Jump/Amount : ", and UpdateMenus, which looks
  // for "Edit/Jump/Amount", would not find it.
  Add(jump, QStringLiteral("Amount : "), &Thexed::JumpAmountClick)->setObjectName(QStringLiteral("Edit/Jump/Amount"));
  QAction* forward = jump->addAction(QStringLiteral("Jump forward"));
  forward->setObjectName(QStringLiteral("Edit/Jump/Jump forward"));
  forward->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  // One handler serves both directions, so the direction is bound here and Add cannot be used.
  connect(forward, &QAction::triggered, this, [this] { quill::RunGuarded([this] { JumpClick(true); }); });
  QAction* backward = jump->addAction(QStringLiteral("Jump backward"));
  backward->setObjectName(QStringLiteral("Edit/Jump/Jump backward"));
  backward->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
  connect(backward, &QAction::triggered, this, [this] { quill::RunGuarded([this] { JumpClick(false); }); });
  edit->addSeparator();
  Add(edit, QStringLiteral("Find "), &Thexed::FindClick, QKeySequence(Qt::CTRL | Qt::Key_F));
  Add(edit, QStringLiteral("Find Next"), &Thexed::FindNextClick, QKeySequence(Qt::Key_F3));
  edit->addSeparator();
  // The caption switches between file and selection, so the item gets a neutral name for lookups.
  Add(edit, QStringLiteral("Convert File"), &Thexed::ConvertClick)->setObjectName(QStringLiteral("Edit/Convert"));

  QMenu* view = menu(nullptr, QStringLiteral("&View"), QStringLiteral("View"));
  // The item index is a shift count: 0, 1 and 2 give 16, 32 and 64 bytes. A new caption has to
  // keep to this doubling and needs its own line in UpdateMenus.
  choices(menu(view, QStringLiteral("Line size"), QStringLiteral("View/Line size")),
          {QStringLiteral("16 Bytes per line"), QStringLiteral("32 Bytes per line"), QStringLiteral("64 Bytes per line")},
          [this](int i) { Editor->SetBytesPerLine(16 << i); });
  // Doubles in the same way: index 0, 1 and 2 give 1, 2 and 4 bytes.
  choices(menu(view, QStringLiteral("Column width"), QStringLiteral("View/Column width")),
          {QStringLiteral("1 Byte per column"), QStringLiteral("2 Bytes per column"), QStringLiteral("4 Bytes per column")},
          [this](int i) { Editor->SetBytesPerColumn(1 << i); });
  QMenu* caret = menu(view, QStringLiteral("Caret style"), QStringLiteral("View/Caret style"));
  // The index is cast straight to the enum, so the captions must stand in the order of
  // TCaretStyle's values and of the carets array in UpdateMenus.
  choices(caret, {QStringLiteral("Full block"), QStringLiteral("Left line"), QStringLiteral("Bottom line")},
          [this](int i) { Editor->SetCaretStyle(TCaretStyle(i)); });
  caret->addSeparator();
  toggle(caret, QStringLiteral("Auto"), [this](bool on) { Editor->SetAutoCaretStyle(on); });
  // Index and enum value must agree here too, along with the offsets array in UpdateMenus.
  choices(menu(view, QStringLiteral("Offset display"), QStringLiteral("View/Offset display")),
          {QStringLiteral("Hex"), QStringLiteral("Dec"), QStringLiteral("Octal"), QStringLiteral("None")},
          [this](int i) { Editor->SetOffsetDisplay(TOffsetDisplay(i)); });
  // The same holds for TCharTable and the tables array; a caption in the wrong place would select
  // another character table.
  choices(menu(view, QStringLiteral("Translation"), QStringLiteral("View/Translation")),
          {QStringLiteral("Ansi"), QStringLiteral("DOS 8 Bit"), QStringLiteral("ASCII 7 Bit"), QStringLiteral("Mac"),
           QStringLiteral("IBM EBCDIC CP 38")},
          [this](int i) { Editor->SetTranslation(TCharTable(i)); });
  view->addSeparator();
  // The grid has no flag of its own: a line width of 1 or 0 stands for on or off, and UpdateMenus
  // reads it back as width > 0.
  toggle(view, QStringLiteral("Grid"), [this](bool on) { Editor->SetGridLineWidth(on ? 1 : 0); });
  toggle(view, QStringLiteral("Show markers"), [this](bool on) { Editor->SetShowMarkers(on); });
  toggle(view, QStringLiteral("Swap Nibbles"), [this](bool on) { Editor->SetSwapNibbles(on); });
  toggle(view, QStringLiteral("Mask Whitespaces"), [this](bool on) { Editor->SetMaskWhitespaces(on); });
  toggle(view, QStringLiteral("Fixed File size"), [this](bool on) { Editor->SetFixedFileSize(on); });

  QMenu* experimental = menu(nullptr, QStringLiteral("E&xperimental"), QStringLiteral("Experimental"));
  toggle(experimental, QStringLiteral("variable line length"), [this](bool on) { VariableLineLengthClick(on); });
  Add(experimental, QStringLiteral("change line lengths"), &Thexed::ChangeLineLengthsClick);
  experimental->addSeparator();
  Add(experimental, QStringLiteral("SetAsHex"), &Thexed::SetAsHexClick);
  Add(experimental, QStringLiteral("SetAsText"), &Thexed::SetAsTextClick);
  // Sets enabled states and marks once all items exist, so shortcuts obey them before any menu has
  // been opened.
  UpdateMenus();
}

// Copies state one way, from document, editor and clipboard into the menu items, and changes none
// of the sources. It can therefore be called at any time after the menus are built.
void Thexed::UpdateMenus() {
  const quill::THexDocument& doc = Document();
  const bool data = doc.HasData();
  // checked is applied only when check is true, so ordinary items pass just the enabled state. A
  // path that matches no item is skipped silently, which means a changed caption also needs its
  // path changed here.
  auto set = [this](const QString& path, bool enabled, bool checked = false, bool check = false) {
    if (QAction* a = Item(path)) {
      a->setEnabled(enabled);
      if (check) a->setChecked(checked);
    }
  };
  set(QStringLiteral("File/&Save"), doc.Modified() && !doc.ReadOnly());
  if (QAction* a = Item(QStringLiteral("File/Save &as")); a) a->setEnabled(data);
  // The path names the submenu itself, and a submenu is enabled through its menuAction().
  if (QMenu* m = findChild<QMenu*>(QStringLiteral("File/Save &as"))) m->menuAction()->setEnabled(data);
  set(QStringLiteral("File/Print"), data);
  set(QStringLiteral("File/Print layout/Hex"), true, printLayout_ == TOffsetDisplay::Hex, true);
  set(QStringLiteral("File/Print layout/Decimal"), true, printLayout_ == TOffsetDisplay::Dec, true);
  set(QStringLiteral("File/Print layout/Octal"), true, printLayout_ == TOffsetDisplay::Octal, true);

  if (QAction* undo = Item(QStringLiteral("Edit/Undo"))) {
    undo->setEnabled(doc.CanUndo() && !doc.ReadOnly());
    // The description is shown whenever there is a step to undo, even if a read-only document
    // keeps the item disabled.
    undo->setText(doc.CanUndo() ? QStringLiteral("Undo : ") + doc.UndoDescription() : QStringLiteral("Undo"));
  }
  set(QStringLiteral("Edit/Cut"), doc.HasSelection());
  set(QStringLiteral("Edit/Copy"), doc.HasSelection());
  // Only the presence of text is checked, not whether it contains hex digits.
  const bool text = ClipboardHasText();
  set(QStringLiteral("Edit/Paste"), text);
  set(QStringLiteral("Edit/Paste Text"), text);
  for (const char* item : {"Edit/Insert Nibble", "Edit/Delete Nibble", "Edit/Goto...", "Edit/Find ", "Edit/Find Next",
                           "Edit/Jump/Jump forward", "Edit/Jump/Jump backward"})
    set(QString::fromLatin1(item), data);
  // Disables the whole submenu, the amount item included, while there is no data.
  if (QMenu* m = findChild<QMenu*>(QStringLiteral("Edit/Jump"))) m->menuAction()->setEnabled(data);
  if (QAction* amount = Item(QStringLiteral("Edit/Jump/Amount"))) amount->setText(QStringLiteral("Amount : %1").arg(jumpAmount_));
  if (QAction* convert = Item(QStringLiteral("Edit/Convert"))) {
    convert->setEnabled(data);
    // Uses the same test as ConvertClick, so the caption tells which range will be converted.
    convert->setText(doc.HasSelection() ? QStringLiteral("Convert Selection") : QStringLiteral("Convert File"));
  }

  const int line = Editor->BytesPerLine(), column = Editor->BytesPerColumn();
  set(QStringLiteral("View/Line size/16 Bytes per line"), true, line == 16, true);
  set(QStringLiteral("View/Line size/32 Bytes per line"), true, line == 32, true);
  set(QStringLiteral("View/Line size/64 Bytes per line"), true, line == 64, true);
  set(QStringLiteral("View/Column width/1 Byte per column"), true, column == 1, true);
  set(QStringLiteral("View/Column width/2 Bytes per column"), true, column == 2, true);
  set(QStringLiteral("View/Column width/4 Bytes per column"), true, column == 4, true);
  const QString carets[3] = {QStringLiteral("Full block"), QStringLiteral("Left line"), QStringLiteral("Bottom line")};
  // The array index stands for the enum's number, so exactly the item whose index equals the
  // current style is checked.
  for (int i = 0; i < 3; ++i) set(QStringLiteral("View/Caret style/") + carets[i], true, int(Editor->CaretStyle()) == i, true);
  set(QStringLiteral("View/Caret style/Auto"), true, Editor->AutoCaretStyle(), true);
  const QString offsets[4] = {QStringLiteral("Hex"), QStringLiteral("Dec"), QStringLiteral("Octal"), QStringLiteral("None")};
  for (int i = 0; i < 4; ++i) set(QStringLiteral("View/Offset display/") + offsets[i], true, int(Editor->OffsetDisplay()) == i, true);
  const QString tables[5] = {QStringLiteral("Ansi"), QStringLiteral("DOS 8 Bit"), QStringLiteral("ASCII 7 Bit"), QStringLiteral("Mac"),
                             QStringLiteral("IBM EBCDIC CP 38")};
  for (int i = 0; i < 5; ++i) set(QStringLiteral("View/Translation/") + tables[i], true, int(Editor->Translation()) == i, true);
  set(QStringLiteral("View/Grid"), true, Editor->GridLineWidth() > 0, true);
  set(QStringLiteral("View/Show markers"), true, Editor->ShowMarkers(), true);
  set(QStringLiteral("View/Swap Nibbles"), true, Editor->SwapNibbles(), true);
  set(QStringLiteral("View/Mask Whitespaces"), true, Editor->MaskWhitespaces(), true);
  set(QStringLiteral("View/Fixed File size"), true, Editor->FixedFileSize(), true);
  set(QStringLiteral("Experimental/variable line length"), true, Editor->VariableLineLengths(), true);
  set(QStringLiteral("Experimental/change line lengths"), Editor->VariableLineLengths());
}

// Redraws everything outside the hex view from the document's current state. It keeps no earlier
// values to compare with, so repeated calls do no harm.
void Thexed::StateChanged() {
  const quill::THexDocument& doc = Document();
  stateSeen_ = true;
  setWindowTitle(QStringLiteral("Quillrun HexEditor[") + doc.FileName() + u']');
  Panels[0]->setText(QStringLiteral("Pos : %1").arg(doc.Caret()));
  // Left blank without a selection; a selection from 4 to 7 reads "Sel : 4 - 7".
  Panels[1]->setText(doc.HasSelection() ? QStringLiteral("Sel : %1 - %2").arg(doc.SelStart()).arg(doc.SelEnd()) : QString());
  Panels[2]->setText(doc.Modified() ? QStringLiteral("*") : QString());
  Panels[3]->setText(doc.ReadOnly() ? QStringLiteral("R") : QString());
  Panels[4]->setText(doc.InsertMode() ? QStringLiteral("INS") : QStringLiteral("OVW"));
  Panels[5]->setText(QStringLiteral("Size : %1").arg(doc.Size()));
  UpdateMenus();
}

// --- File

bool Thexed::CanReplaceData() {
  const quill::THexDocument& doc = Document();
  // Unmodified data can be replaced without asking.
  if (!doc.Modified()) return true;
  // A file that has since vanished from disk is treated like one that was never saved, matching
  // SaveClick, which then asks for a name.
  const QString name = doc.HasFile() && QFileInfo::exists(doc.FileName()) ? doc.FileName() : QStringLiteral("Unnamed File");
  switch (prompts_.AskSaveChanges(this, QStringLiteral("Save changes to\n") + name + QStringLiteral(" ?"))) {
    // Passes on the result of saving: if the file dialog is cancelled or writing fails, the caller
    // must not discard the data.
    case IHexEditorPrompts::Yes: return SaveClick();
    case IHexEditorPrompts::No: return true;
    case IHexEditorPrompts::Cancel: break;
  }
  return false;
}

void Thexed::NewClick() {
  if (!CanReplaceData()) return;
  Document().NewEmpty(QStringLiteral("Untitled"));
  // The old hit is an offset into the data just replaced; keeping it would make Find Next start
  // from a meaningless position.
  lastHit_ = -1;
  Editor->DocumentChanged();
}

void Thexed::OpenClick() {
  if (!CanReplaceData()) return;
  bool readOnly = false;
  const QString name = prompts_.OpenFileName(this, QStringLiteral("Open file"), kAllFiles, &readOnly);
  // Cancelling here keeps the current document, although its changes may already have been saved
  // by the question before.
  if (name.isEmpty()) return;
  if (!Document().Load(name, readOnly)) {
    quill::Messages().ShowError(QStringLiteral("Cannot open file\n") + name);
    // Returns before lastHit_ is reset and the view is told of a change, as after a cancelled
    // dialog.
    return;
  }
  lastHit_ = -1;
  Editor->DocumentChanged();
}

// Returns true only after the data has been written; CanReplaceData relies on this before it lets
// data go.
bool Thexed::SaveClick() {
  quill::THexDocument& doc = Document();
  QString name = doc.FileName();
  // The known name is reused only if the file still exists and the document is writable. The menu
  // item is disabled for read-only documents, so that case arrives through CanReplaceData.
  if (!doc.HasFile() || !QFileInfo::exists(name) || doc.ReadOnly()) {
    name = prompts_.SaveFileName(this, QStringLiteral("Save as"), kAllFiles);
    if (name.isEmpty()) return false;
  }
  if (!doc.Save(name)) {
    quill::Messages().ShowError(QStringLiteral("Cannot save file\n") + name);
    return false;
  }
  doc.SetReadOnly(false);  // the data now belongs to the file it was saved to
  Editor->DocumentChanged();
  return true;
}

// Asks for a name every time, even when the document already has a file.
void Thexed::SaveAsAnyClick() {
  const QString name = prompts_.SaveFileName(this, QStringLiteral("Save as"), kAllFiles);
  if (name.isEmpty()) return;
  if (!Document().Save(name)) {
    quill::Messages().ShowError(QStringLiteral("Cannot save file\n") + name);
    return;
  }
  // As in SaveClick, a successful save makes the document editable.
  Document().SetReadOnly(false);
  Editor->DocumentChanged();
}

// Writes an export of the data as hex text. The document itself is not saved by this, so its name,
// its modified mark and its read-only state stay as they were.
void Thexed::SaveAsHexClick() {
  const QString name = prompts_.SaveFileName(this, QStringLiteral("Save as"), kAllFiles);
  if (name.isEmpty()) return;
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure at
  // any step leaves an existing file as it was.
  QSaveFile file(name);
  const QByteArray text = quill::HexText(Document().Data()).toLatin1();
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    quill::Messages().ShowError(QStringLiteral("Cannot save file\n") + name);
}

void Thexed::ImportHexClick() {
  if (!CanReplaceData()) return;
  bool readOnly = false;
  const QString name = prompts_.OpenFileName(this, QStringLiteral("Import from Hex Text"), kAllFiles, &readOnly);
  if (name.isEmpty()) return;
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    quill::Messages().ShowError(QStringLiteral("Cannot open file\n") + name);
    return;
  }
  // Latin-1 turns each byte of the file into one character, so reading cannot fail on an encoding.
  // The read-only box of the dialog applies to the imported data.
  Document().ReplaceData(quill::BytesOfHexDigits(QString::fromLatin1(file.readAll())), readOnly);
  lastHit_ = -1;
  Editor->DocumentChanged();
}

// Prints the whole document with the view's line size, column width and character table. The
// offset format comes from printLayout_ instead, so View/Offset display has no effect on paper.
// Any paged device will do, not just a printer.
int Thexed::PrintTo(QPagedPaintDevice& device) {
  quill::THexPrintLayout layout;
  layout.offsets = printLayout_;
  layout.bytesPerLine = Editor->BytesPerLine();
  layout.bytesPerColumn = Editor->BytesPerColumn();
  layout.translation = Editor->Translation();
  return quill::PrintHexData(device, Document().Data(), layout, Document().FileName());
}

void Thexed::PrintClick() {
  if (!Document().HasData()) return;
  // The dialog edits printer_ itself, the object that Print setup also changes, so page settings
  // made there carry over to this job.
  if (!prompts_.ConfirmPrint(this, *printer_)) return;
  PrintTo(*printer_);
}

void Thexed::PrintSetupClick() { prompts_.PrintSetup(this, *printer_); }

// --- Edit

void Thexed::UndoClick() {
  // The view is told only when the document reports a change; the other editing handlers follow
  // the same pattern.
  if (Document().Undo()) Editor->DocumentChanged();
}

// The bytes go to the clipboard as hex text, the form that PasteClick parses.
void Thexed::CopyClick() {
  if (!Document().HasSelection()) return;
  QGuiApplication::clipboard()->setText(quill::HexText(Document().SelectedBytes()));
}

void Thexed::CutClick() {
  if (!Document().HasSelection()) return;
  // Must come before the deletion, which removes the bytes to be copied. If the document then
  // refuses to delete, the copy stays on the clipboard.
  CopyClick();
  if (Document().DeleteSelection()) Editor->DocumentChanged();
}

// Reads the clipboard as hex digits; PasteTextClick takes the same text character by character, so
// there "41" goes in as the two characters 4 and 1.
void Thexed::PasteClick() {
  const QByteArray bytes = quill::BytesOfHexDigits(QGuiApplication::clipboard()->text());
  if (Document().WriteAtCaret(bytes)) Editor->DocumentChanged();
}

void Thexed::PasteTextClick() {
  const QByteArray bytes = AnsiBytes(QGuiApplication::clipboard()->text());
  if (Document().WriteAtCaret(bytes)) Editor->DocumentChanged();
}

// The place is given by the caret's byte and a flag for which half of it the caret is on.
void Thexed::InsertNibbleClick() {
  if (Document().InsertNibble(Document().Caret(), Document().Nibble() == 1)) Editor->DocumentChanged();
}

void Thexed::DeleteNibbleClick() {
  if (Document().DeleteNibble(Document().Caret(), Document().Nibble() == 1)) Editor->DocumentChanged();
}

void Thexed::GotoClick() {
  // The current position is offered as a decimal preset.
  const std::optional<QString> answer = prompts_.AskText(this, QStringLiteral("Goto file position..."),
                                                         QStringLiteral("(prefix \"0x\" or \"$\" means hex)"),
                                                         QString::number(Document().Caret()));
  if (!answer) return;
  const std::optional<qint64> pos = quill::ParseGotoPosition(*answer);
  // Text that cannot be parsed and a position the document refuses give the same message;
  // cancelling gives none.
  if (!pos || !Document().Goto(*pos)) {
    quill::Messages().ShowError(QStringLiteral("Invalid position"));
    return;
  }
  Editor->DocumentChanged();
}

void Thexed::JumpAmountClick() {
  const std::optional<QString> answer =
      prompts_.AskText(this, QStringLiteral("Jump amount"), QStringLiteral("Enter new value:"), QString::number(jumpAmount_));
  if (!answer) return;
  bool ok = false;
  // Parsed as decimal only, so "0x100" is rejected here although the Goto prompt accepts such a
  // prefix.
  const qint64 value = answer->trimmed().toLongLong(&ok);
  // Invalid or negative input silently keeps the old amount. Zero is accepted and makes both jumps
  // stay in place.
  if (ok && value >= 0) jumpAmount_ = value;
  UpdateMenus();
}

void Thexed::JumpClick(bool forward) {
  quill::THexDocument& doc = Document();
  // Stops at the ends of the data: with 1000 bytes and an amount of 256, a jump forward from 900
  // gives 1156 and lands on 1000, and a jump back from 100 gives -156 and lands on 0. Size()
  // itself is allowed, the position just after the last byte.
  const qint64 target = std::clamp<qint64>(doc.Caret() + (forward ? jumpAmount_ : -jumpAmount_), 0, doc.Size());
  doc.Goto(target);
  Editor->DocumentChanged();
}

// Expects searchBytes_ to be non-empty, which both callers check. It looks from the given offset
// towards the end of the data and does not wrap round to the start.
void Thexed::Search(qint64 from) {
  quill::THexDocument& doc = Document();
  const qint64 hit = doc.Find(searchBytes_, from, doc.Size(), searchIgnoreCase_);
  // Stored on a miss too; the negative value then makes the next Find Next begin at the caret.
  lastHit_ = hit;
  if (hit < 0) {
    quill::Messages().ShowMessage(QStringLiteral("Data not found."));
    return;
  }
  // The end of a selection is inclusive, hence the - 1: a three-byte match at 10 selects 10 to 12.
  doc.Select(hit, hit + searchBytes_.size() - 1);
  Editor->DocumentChanged();
}

void Thexed::FindClick() {
  const std::optional<QString> answer = prompts_.AskText(
      this, QStringLiteral("Find Data"), QStringLiteral("\"t..\" ascii, \"T..\" + ignore case, else search hex"), QString());
  if (!answer || answer->isEmpty()) return;
  const quill::TFindRequest request = quill::ParseFindAnswer(*answer);
  // Returns before the stored pattern is overwritten, so after cancelling or an answer that yields
  // no bytes, Find Next still repeats the previous search.
  if (request.bytes.isEmpty()) return;
  searchBytes_ = request.bytes;
  searchIgnoreCase_ = request.ignoreCase;
  Search(Document().Caret());
}

void Thexed::FindNextClick() {
  // Without an earlier search, Find Next acts as Find and asks for the data.
  if (searchBytes_.isEmpty()) {
    FindClick();
    return;
  }
  const quill::THexDocument& doc = Document();
  qint64 from = doc.Caret();  // after a search without a hit, from the caret
  // While the selection still starts at the last hit, the search goes on one byte later, from 11
  // after a hit at 10, so overlapping matches are found as well. If the selection has moved, it
  // starts at the hit itself and can select it again.
  if (lastHit_ >= 0) from = doc.SelStart() == lastHit_ ? lastHit_ + 1 : lastHit_;
  Search(from);
}

void Thexed::ConvertClick() {
  quill::THexDocument& doc = Document();
  if (!doc.HasData()) return;
  // Left unset on purpose of the call below, which fills both only when it returns true; they must
  // not be read before that.
  TCharTable from, to;
  const QString caption = doc.HasSelection() ? QStringLiteral("Convert Selection") : QStringLiteral("Convert File");
  if (!prompts_.ChooseConversion(this, caption, &from, &to)) return;
  // Both ends of the range are included, so a whole file of 16 bytes is converted as 0 to 15.
  const bool done = doc.HasSelection() ? doc.Convert(doc.SelStart(), doc.SelEnd(), from, to)
                                       : doc.Convert(0, doc.Size() - 1, from, to);
  if (done) Editor->DocumentChanged();
}

// --- Experimental

std::vector<int> Thexed::RandomLineLengths() {
  std::vector<int> lengths(1001);
  // bounded(n) gives 0 to n - 1, so adding 1 gives lengths from 1 to the full line size, 1 to 16
  // for 16 bytes per line. A length of zero cannot occur.
  for (int& l : lengths) l = 1 + int(QRandomGenerator::global()->bounded(Editor->BytesPerLine()));
  return lengths;
}

void Thexed::VariableLineLengthClick(bool on) {
  // Switching off passes an empty list instead of lengths.
  Editor->SetLineLengths(on ? RandomLineLengths() : std::vector<int>());
}

void Thexed::ChangeLineLengthsClick() {
  // Draws new lengths only while the variable mode is on; otherwise this item would switch it on.
  if (Editor->VariableLineLengths()) Editor->SetLineLengths(RandomLineLengths());
}

void Thexed::SetAsHexClick() {
  if (!CanReplaceData()) return;
  const std::optional<QString> answer =
      prompts_.AskText(this, QStringLiteral("SetAsHex"), QStringLiteral("Please type some hex values :"), QStringLiteral("001020ff"));
  // Only cancelling stops here. An empty text accepted with OK goes on and replaces the data.
  if (!answer) return;
  Document().ReplaceData(quill::BytesOfHexDigits(*answer));
  lastHit_ = -1;
  Editor->DocumentChanged();
}

// Works like SetAsHexClick, except that each typed character becomes one ANSI byte instead of
// being read as hex digits.
void Thexed::SetAsTextClick() {
  if (!CanReplaceData()) return;
  const std::optional<QString> answer =
      prompts_.AskText(this, QStringLiteral("SetAsText"), QStringLiteral("Please type some text :"), QStringLiteral("Test"));
  if (!answer) return;
  Document().ReplaceData(AnsiBytes(*answer));
  lastHit_ = -1;
  Editor->DocumentChanged();
}

void Thexed::reject() {
  // Escape, "&Close" and the window's close button all come here.
  bool goOn = false;
  // goOn starts as false, so the window stays open unless CanReplaceData runs to its end and
  // agrees.
  quill::RunGuarded([&] { goOn = CanReplaceData(); });
  // Without this call the dialog stays visible, and QDialog then ignores the close event that led
  // here.
  if (goOn) QDialog::reject();
}

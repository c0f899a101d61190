/*
 * Builds the new-entry dialogs, which share one base for layout, checks and saving and differ in
 * captions, lists and clean-up. MakeNewEntryDialog picks the class from the collection code. Text
 * comes from typing or from a file chosen in the finder, and every change is checked for
 * characters the catalogue cannot hold. OkClick then validates, inserts, calls the class's
 * AfterInsert, commits and closes, in that order. Kind and System exist only in the console and
 * own dialogs and InfoButton only in the PC ones, so shared code tests Kind and System for null.
 */
#include "app/editing/NewEntryDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/editing/EntryTextFile.h"
#include "app/editing/FileFinder.h"
#include "app/editing/NewEntry.h"
#include "app/platform/CloseRow.h"
#include "app/platform/TextBoxMenu.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "engine/ZovuDevir.h"

namespace sc = quill::schema;

namespace quill {

namespace {

// The size must equal the number of names. A larger one would compile and leave null pointers at
// the end, which Fill would add as empty items.
constexpr std::array<const char*, 20> kNewOwnSystems = {
    "Atari",         "Dreamcast",     "DVD",      "Gameboy Advance", "Gameboy Color", "Gamecube", "N-Gage",
    "Nintendo DS",   "Nintendo64",    "Playstation 1", "Playstation 2", "Playstation 3", "PC",   "Sega",
    "Sony PSP",      "Super Nintendo", "XBox",    "X.Box 360",       "Walk",          "Wii"};

}  // namespace

// The span refers to the constant array, so it stays valid for the whole run.
std::span<const char* const> NewOwnSystems() { return kNewOwnSystems; }

// Cheats and walkthroughs share one class, which tells them apart by the code in its context. Any
// other code gives null, so the caller has to test the result.
std::unique_ptr<TNewEntryDialog> MakeNewEntryDialog(const TNewEntryContext& context, QWidget* parent) {
  switch (context.activeCollection) {
    case sc::kPcCheats:
    case sc::kPcWalk: return std::make_unique<Taddnewtitl>(context, parent);
    case sc::kConsole: return std::make_unique<Taddkonsole>(context, parent);
    case sc::kOwnBase: return std::make_unique<Taddown>(context, parent);
    default: return nullptr;
  }
}

}  // namespace quill

namespace {

bool WithKindAndSystem(int c) { return c == sc::kConsole || c == sc::kOwnBase; }

// Qt selects the first item as soon as an empty box gets one. Resetting to -1 leaves nothing
// chosen, so OkClick sees an empty value and the check asks for a choice.
void Fill(QComboBox* box, std::span<const char* const> items) {
  for (const char* item : items) box->addItem(QString::fromLatin1(item));
  box->setCurrentIndex(-1);
}

}  // namespace

// The context is moved into context_, so the code here and in the derived constructors must read
// context_ and not the parameter. System is created empty, because its list differs between the
// console and own dialogs; their constructors fill it.
TNewEntryDialog::TNewEntryDialog(const char* className, quill::TNewEntryContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  setObjectName(QString::fromLatin1(className));
  setSizeGripEnabled(false);
  const bool kindAndSystem = WithKindAndSystem(context_.activeCollection);
  auto* root = new QVBoxLayout(this);

  // The title, with the kind and the system beside it in the console and own dialogs.
  auto* top = new QHBoxLayout;
  auto* titleGroup = new QGroupBox(kindAndSystem ? QStringLiteral(" Type in your Title here  ") : QStringLiteral(" Title "),
                                   this);
  {
    auto* l = new QHBoxLayout(titleGroup);
    Title = new QLineEdit(titleGroup);
    l->addWidget(Title, 1);
    if (kindAndSystem) Title->setToolTip(QStringLiteral("Type your Title"));
    // Taddnewtitl connects this button in its own constructor and relies on its being created here
    // for the PC collections.
    if (!kindAndSystem) {
      InfoButton = new QPushButton(QStringLiteral("Info"), titleGroup);
      InfoButton->setAutoDefault(false);
      l->addWidget(InfoButton);
    }
  }
  top->addWidget(titleGroup, 1);
  if (kindAndSystem) {
    auto* choose = new QGridLayout;
    KindLabel = new QLabel(QStringLiteral("Game Type:"), this);
    Kind = new QComboBox(this);
    Fill(Kind, {sc::kEntryKinds.data(), sc::kEntryKinds.size()});
    SystemLabel = new QLabel(QStringLiteral("Which System?"), this);
    System = new QComboBox(this);
    // Reserves room for 16 characters, so the box has a usable width although it has no items yet.
    System->setMinimumContentsLength(16);
    choose->addWidget(KindLabel, 0, 0);
    choose->addWidget(Kind, 1, 0);
    choose->addWidget(SystemLabel, 0, 1);
    choose->addWidget(System, 1, 1);
    top->addLayout(choose);
  }
  root->addLayout(top);

  // The pages: the text, and the file finder.
  Pages = new QTabWidget(this);
  {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral(" Type in your Text here "), page);
    auto* gl = new QVBoxLayout(group);
    TextBox = new QPlainTextEdit(group);
    TextBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    quill::AddTextBoxMenu(TextBox);
    gl->addWidget(TextBox);
    l->addWidget(group);
    Pages->addTab(page, QStringLiteral(" Text "));
  }
  {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral(" Choose "), page);
    auto* gl = new QVBoxLayout(group);
    // Without a start folder in the context the finder opens in the program's working directory.
    Finder = new quill::TFileFinder(context_.startFolder.isEmpty() ? QDir::currentPath() : context_.startFolder, group);
    gl->addWidget(Finder);
    l->addWidget(group);
    Pages->addTab(page, QStringLiteral(" Options "));
  }
  root->addWidget(Pages, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setToolTip(QStringLiteral("Cancel your Action"));
  if (context_.activeCollection == sc::kConsole) OkButton->setToolTip(QStringLiteral("Save your Cheat"));
  // Without auto-default, Enter in the title field or in the finder's pattern box does not press
  // OK or Cancel.
  for (QPushButton* b : {OkButton, CancelButton}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  root->addLayout(buttons);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  panel_ = new QLabel(StatusBar1);
  // The panel shows characters the user typed or loaded; as plain text, a "<" among them is not
  // taken for markup.
  panel_->setTextFormat(Qt::PlainText);
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Fixes a minimum of one text line plus 6 pixels, so the bar does not shrink when the message is
  // empty.
  panel_->setMinimumHeight(panel_->fontMetrics().height() + 6);
  StatusBar1->addWidget(panel_, 1);
  root->addWidget(StatusBar1);

  // The work runs inside RunGuarded because a Qt slot must not let an exception escape, and
  // InsertNewEntry passes its failures on.
  connect(OkButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { OkClick(); }); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { CancelClick(); }); });
  // Characters the catalogue cannot hold are named as soon as they are typed, pasted or loaded.
  connect(Title, &QLineEdit::textChanged, this, [this] { ReportUnstorable(); });
  connect(TextBox, &QPlainTextEdit::textChanged, this, [this] { ReportUnstorable(); });
  connect(Finder, &quill::TFileFinder::fileChosen, this,
          [this](const QString& path) { quill::RunGuarded([&] { LoadTextFile(path); }); });
  resize(720, 560);
}

QString TNewEntryDialog::StatusText() const { return panel_->text(); }
void TNewEntryDialog::SetStatusText(const QString& text) { panel_->setText(text); }

// RunDialog, when set, replaces the modal exec, so a caller can run a nested dialog its own way.
// The answer is the dialog's result code in both cases.
int TNewEntryDialog::Run(QDialog& dialog) { return RunDialog ? RunDialog(dialog) : dialog.exec(); }

// A file that cannot be read leaves the text box as it was. A readable one replaces the whole
// text; it is not inserted at the cursor.
void TNewEntryDialog::LoadTextFile(const QString& path) {
  const quill::TEntryTextFile file = quill::ReadEntryTextFile(path);
  if (!file.ok) {
    quill::Messages().ShowError(file.error);
    return;
  }
  // Setting the text emits textChanged, so ReportUnstorable has already run when the next line is
  // reached.
  TextBox->setPlainText(file.text);
  if (file.unstorable.isEmpty()) SetStatusText(QStringLiteral(" "));
}

// Looks at title and text together, so clearing one of them does not hide a character still
// present in the other.
void TNewEntryDialog::ReportUnstorable() {
  const QString report = quill::UnstorableReport(quill::UnstorableCharacters(Title->text() + TextBox->toPlainText()));
  if (!report.isEmpty()) SetStatusText(report);
  else if (StatusText() == reported_) SetStatusText(QStringLiteral(" "));
  reported_ = report;
}

// Clearing the fields fires their change signals, so ReportUnstorable runs here too and takes down
// a report still showing.
void TNewEntryDialog::ResetInput() {
  Title->clear();
  TextBox->clear();
  if (Kind) Kind->setCurrentIndex(-1);
  if (System) System->setCurrentIndex(-1);
}

// A failed check leaves the dialog open with all input kept. An exception from the insert leaves
// this method before the commit and accept, so the dialog does not close as if the entry had been
// saved.
void TNewEntryDialog::OkClick() {
  quill::TNewEntry entry;
  entry.title = Title->text();
  entry.text = TextBox->toPlainText();
  // An index of -1 means no choice and is passed as empty text, which NewEntryProblem reports. In
  // the PC dialogs the box is null and kind stays empty, which their checks do not look at.
  if (Kind) entry.kind = Kind->currentIndex() >= 0 ? Kind->currentText() : QString();
  if (System) entry.system = System->currentIndex() >= 0 ? System->currentText() : QString();
  const QString problem = quill::NewEntryProblem(context_.activeCollection, entry);
  if (!problem.isEmpty()) {
    SetStatusText(problem);
    return;
  }
  SetStatusText(QStringLiteral(" "));
  const quill::TCollectionInfo& c = context_.catalogue->Collection(context_.activeCollection);
  // newId_ is set before AfterInsert, which moves or refreshes the dataset; the id could not be
  // relied on from the current row afterwards.
  newId_ = quill::InsertNewEntry(context_.activeCollection, *c.entry, entry, quill::TodayDayNumber());
  AfterInsert();
  context_.catalogue->Commit();
  if (context_.clearPanels) context_.clearPanels();
  accept();
}

void TNewEntryDialog::CancelClick() { reject(); }

// accept, reject and the window's close button all end up here, so a running search is told to
// stop however the dialog closes. The search itself returns only at its next progress call.
void TNewEntryDialog::done(int result) {
  Finder->StopSearch();
  QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------

Taddnewtitl::Taddnewtitl(quill::TNewEntryContext context, QWidget* parent)
    : TNewEntryDialog("Taddnewtitl", std::move(context), parent) {
  setWindowTitle(context_.activeCollection == sc::kPcWalk ? QStringLiteral("Add a new PC-Walktrough")
                                                          : QStringLiteral("Add a new PC-Cheat"));
  connect(InfoButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { InfoClick(); }); });
}

// The help dialog lives on the stack and is gone when Run returns, so Run has to be modal.
void Taddnewtitl::InfoClick() {
  Taddhelp help(this);
  Run(help);
}

// Refreshes the entry table so the new row shows, and the browse dataset only when it is open. For
// walkthroughs the cursor goes to the first row and the fields are emptied beforehand; for cheats
// the input is left alone, as the dialog closes right after.
void Taddnewtitl::AfterInsert() {
  const quill::TCollectionInfo& c = context_.catalogue->Collection(context_.activeCollection);
  if (context_.activeCollection == sc::kPcWalk) {
    c.entry->First();
    Title->clear();
    TextBox->clear();
  }
  c.entry->Refresh();
  if (c.browse->Active()) c.browse->Refresh();
}

Taddkonsole::Taddkonsole(quill::TNewEntryContext context, QWidget* parent)
    : TNewEntryDialog("Taddkonsole", std::move(context), parent) {
  setWindowTitle(QStringLiteral("Add a new Console Cheat"));
  Fill(System, {sc::kConsoleSystems.data(), sc::kConsoleSystems.size()});
  // Fill has left both boxes without a choice. The kind is preset to "Cheat", so only the system
  // may still need choosing.
  Kind->setCurrentIndex(Kind->findText(QStringLiteral("Cheat")));
  // The console system in force, when it is exactly one of the list.
  System->setCurrentIndex(System->findText(context_.selectedSystem, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The status text is cleared after ResetInput, because emptying the fields can itself write to the
// status bar through ReportUnstorable.
void Taddkonsole::CancelClick() {
  ResetInput();
  SetStatusText(QString());
  reject();
}

// OkClick has already copied the input into the entry and inserted it, so emptying the fields here
// loses nothing.
void Taddkonsole::AfterInsert() {
  const quill::TCollectionInfo& c = context_.catalogue->Collection(context_.activeCollection);
  c.entry->Refresh();
  if (c.browse->Active()) c.browse->Refresh();
  ResetInput();
}

// Kind and system both start without a choice here, so the user has to pick each before OK
// succeeds.
Taddown::Taddown(quill::TNewEntryContext context, QWidget* parent)
    : TNewEntryDialog("Taddown", std::move(context), parent) {
  setWindowTitle(QStringLiteral("Add a new OWN Cheat"));
  Fill(System, quill::NewOwnSystems());
}

void Taddown::CancelClick() {
  ResetInput();
  reject();
}

// Both datasets are refreshed before the fields are emptied; if a refresh throws, the typed input
// is still there.
void Taddown::AfterInsert() {
  const quill::TCollectionInfo& c = context_.catalogue->Collection(context_.activeCollection);
  c.entry->Refresh();
  if (c.browse->Active()) c.browse->Refresh();
  ResetInput();
}

// A read-only window of fixed instructions that touches no catalogue data. The steps name the
// captions " Title ", " Text ", " Options " and "Start" word for word, so a change to those
// captions needs the same change here.
Taddhelp::Taddhelp(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Taddhelp"));
  setWindowTitle(QStringLiteral("Quillrun 2007"));
  auto* l = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Add a Cheat Help "), this);
  auto* gl = new QVBoxLayout(group);
  auto* text = new QPlainTextEdit(group);
  text->setReadOnly(true);
  text->setPlainText(QStringLiteral(
      "1. Enter the title of the game in the box \" Title \".\n\n"
      "2. Type the text of your cheat into the page \" Text \", or paste it there "
      "(right mouse button: paste).\n\n"
      "3. Or load a text file: on the page \" Options \" choose the volume and the folder, "
      "or let \"Start\" search for it, and click the file - its text appears on the page \" Text \".\n\n"
      "4. Press \"OK\" (o.k.) to add the cheat to your catalogue."));
  gl->addWidget(text);
  l->addWidget(group, 1);
  // Added after the group, so the close row sits below the text; the group's stretch of 1 gives it
  // the spare height.
  CloseButton = quill::AddCloseRow(this, l);
  resize(440, 300);
}

/*
 * Builds and runs the dialog that edits one catalogue entry, whose id is taken from the entry
 * table's current row when the dialog is created. Showing it copies the row and its detail rows
 * into the controls and remembers the loaded values; writing compares the controls with those
 * values and stores the differences. The dialog works directly on table cursors handed in from
 * outside, so OnEntry is called before entry writes to bring the entry table back to its row. OK,
 * Cancel and Esc all end in done, which runs the close step and the commit callback once. The
 * functions at the end pick the editor for a collection, refuse a second one for the same
 * collection, and close the open ones by way of OK.
 */
#include "app/editing/EntryEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "app/catalogue/Schema.h"
#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"
#include "app/export/LargeView.h"
#include "app/data/FieldText.h"
#include "app/editing/AttachmentWindows.h"
#include "app/editing/Attachments.h"
#include "app/editing/EntryFlags.h"
#include "app/data/RowWrite.h"
#include "app/online/OnlinePage.h"
#include "app/editing/rate.h"
#include "app/editing/worte.h"
#include "app/lists/FavouriteRows.h"
#include "app/platform/CloseRow.h"
#include "app/platform/TextBoxMenu.h"
#include "app/platform/Guard.h"
#include "app/platform/MailLink.h"
#include "app/online/EntryDialogs.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "app/platform/UrlOpener.h"
#include "engine/ZovuDevir.h"

namespace sc = quill::schema;
namespace f = quill::schema::field;

namespace {

// The list holds plain pointers and owns nothing: the constructor adds an editor and the
// destructor takes it out. As a function-local static it is built on first use, so no start-up
// order matters.
std::vector<TEntryEditor*>& Registry() {
  static std::vector<TEntryEditor*> editors;
  return editors;
}

// Draws the heart as two mirrored curves that start and end at the lower tip and meet in the notch
// at the top. For size 20 the tip lies at (10, 18) and the notch at (10, 6); the rest of the
// pixmap stays transparent.
QPixmap FavouritePicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath heart;
  const double s = size;
  heart.moveTo(s / 2, s * 0.9);
  heart.cubicTo(s * 0.05, s * 0.55, s * 0.1, s * 0.1, s / 2, s * 0.3);
  heart.cubicTo(s * 0.9, s * 0.1, s * 0.95, s * 0.55, s / 2, s * 0.9);
  p.setPen(QPen(QColor(120, 0, 0), 1));
  p.setBrush(QColor(220, 30, 40));
  p.drawPath(heart);
  return pixmap;
}

// Leaves out the editable flag, so the text can be selected but not typed over. The table that
// receives the item through setItem takes ownership of it.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// Gives the local date as a whole day without a time of day, the form in which OkClick stores the
// edit date.
double Today() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

// Fills a combo box with a fixed list and shows the stored value; a stored value outside the
// list is added at the end, so that showing it never changes it.
void FillCombo(QComboBox* box, std::span<const char* const> items, const QString& value) {
  box->clear();
  for (const char* item : items) box->addItem(QString::fromLatin1(item));
  // findText matches exactly and with case, so a stored value that differs from a list item in
  // case alone counts as missing and gets its own item at the end.
  int index = box->findText(value);
  if (index < 0 && !value.isEmpty()) {
    box->addItem(value);
    index = box->count() - 1;
  }
  // For an empty value that is not in the list the index is still -1 here. Setting it is necessary
  // even then, because adding the first item to an empty box selects that item, and the box would
  // show a value the entry does not have.
  box->setCurrentIndex(index);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TEntryEditor::TEntryEditor(const quill::TEditorTraits& traits, const quill::TEditorTables& tables,
                           quill::TEditorContext context, QWidget* parent)
    : QDialog(parent), traits_(traits), tables_(tables), context_(std::move(context)) {
  // The entry table must already stand on the wanted entry when the constructor runs: the id is
  // read from the current row, and later checks compare against this copy.
  setObjectName(QString::fromLatin1(traits_.className));
  setSizeGripEnabled(true);
  // Kept as a replaceable callback; FindNext tests it before calling, so it may also be emptied.
  Beep = [] { QApplication::beep(); };
  id_ = tables_.entry->FieldByName(f::kId)->AsLargeInt();
  BuildControls();
  // Registered as the last step: if building the controls threw, the destructor would not run and
  // the list would keep a pointer to a dead object.
  Registry().push_back(this);
}

// Counterpart of the push_back in the constructor; without it OpenEntryEditor would go on
// answering Busy for this collection.
TEntryEditor::~TEntryEditor() { std::erase(Registry(), this); }

// Hands out the live list, not a copy. It changes when an editor is created or destroyed, so a
// loop that may cause either has to work on its own copy.
const std::vector<TEntryEditor*>& TEntryEditor::OpenEditors() { return Registry(); }

void TEntryEditor::LaterWork(QPushButton* button) {
  connect(button, &QPushButton::clicked, this,
          [] { quill::Messages().ShowMessage(QString::fromLatin1(quill::kNotAvailableYet)); });
}

void TEntryEditor::AddTextMenu(QPlainTextEdit* box) { quill::AddTextBoxMenu(box, QStringLiteral("cut ")); }

// Creates the groups in a left column and the title, infobox and pages on the right, and connects
// the buttons. Controls that the collection's traits rule out are not created; later code
// therefore tests OnlineButton, Kind, System and CopyButton before using them.
void TEntryEditor::BuildControls() {
  // Turns a member function into a click handler that runs inside RunGuarded. The returned lambda
  // keeps this and fn by value because it outlives the helper; the inner one may use references
  // since it is run within the call.
  auto guarded = [this](void (TEntryEditor::*fn)()) {
    return [this, fn] { quill::RunGuarded([&] { (this->*fn)(); }); };
  };
  auto button = [this](const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit would
    // then press one of them.
    b->setAutoDefault(false);
    return b;
  };

  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  root->addLayout(left, 0);

  // " Options ": OK and Cancel.
  OptionsGroup = new QGroupBox(QStringLiteral(" Options "), this);
  {
    auto* l = new QHBoxLayout(OptionsGroup);
    OkButton = button("OK", OptionsGroup);
    CancelButton = button("Cancel", OptionsGroup);
    l->addWidget(OkButton);
    l->addWidget(CancelButton);
  }
  left->addWidget(OptionsGroup);
  connect(OkButton, &QPushButton::clicked, this, guarded(&TEntryEditor::OkClick));
  connect(CancelButton, &QPushButton::clicked, this, guarded(&TEntryEditor::CancelClick));

  // " Infobox ": headings and values.
  InfoGroup = new QGroupBox(QStringLiteral(" Infobox "), this);
  {
    auto* l = new QVBoxLayout(InfoGroup);
    Infobox = new QTableWidget(2, 7, InfoGroup);
    Infobox->horizontalHeader()->hide();
    Infobox->verticalHeader()->hide();
    Infobox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Infobox->setSelectionMode(QAbstractItemView::NoSelection);
    Infobox->setFocusPolicy(Qt::NoFocus);
    Infobox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Infobox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Infobox->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Infobox->verticalHeader()->setDefaultSectionSize(Infobox->fontMetrics().height() + 6);
    // Room for exactly two rows plus the frame above and below, as the scroll bars are off. With a
    // font height of 16 a row is 22 high, and a frame of 1 gives 2 * 22 + 2 * 1 = 46.
    Infobox->setFixedHeight(2 * Infobox->verticalHeader()->defaultSectionSize() + 2 * Infobox->frameWidth());
    // Every cell gets its item now, because FillInfobox later calls setText on the items without
    // testing for null.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 7; ++c) Infobox->setItem(r, c, Cell(QString()));
    QFont bold = Infobox->font();
    bold.setBold(true);
    for (int c = 0; c < 7; ++c) Infobox->item(0, c)->setFont(bold);
    l->addWidget(Infobox);
  }

  // " Zivud Arozuzo ": the online version page.
  if (traits_.hasOnlineVersion) {
    OnlineGroup = new QGroupBox(QStringLiteral(" Zivud Arozuzo "), this);
    auto* l = new QHBoxLayout(OnlineGroup);
    auto* labels = new QVBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Look online for a newer"), OnlineGroup));
    labels->addWidget(new QLabel(QStringLiteral("version of this Cheat"), OnlineGroup));
    l->addLayout(labels, 1);
    OnlineButton = button("Online", OnlineGroup);
    l->addWidget(OnlineButton);
    left->addWidget(OnlineGroup);
    connect(OnlineButton, &QPushButton::clicked, this, guarded(&TEntryEditor::OnlineVersionClick));
  }

  // " Rateing ".
  RateGroup = new QGroupBox(QStringLiteral(" Rateing "), this);
  {
    auto* l = new QHBoxLayout(RateGroup);
    Stars = new quill::TRatingStars(QStringLiteral("No rateing"), RateGroup);
    l->addWidget(Stars, 1);
    RateInfoButton = button("Rate Info", RateGroup);
    RateButton = button("Rate", RateGroup);
    l->addWidget(RateInfoButton);
    l->addWidget(RateButton);
  }
  left->addWidget(RateGroup);
  connect(RateButton, &QPushButton::clicked, this, guarded(&TEntryEditor::RateClick));
  connect(RateInfoButton, &QPushButton::clicked, this, guarded(&TEntryEditor::RateInfoClick));

  // " Game Infos ".
  GameInfoGroup = new QGroupBox(QStringLiteral(" Game Infos "), this);
  {
    auto* g = new QGridLayout(GameInfoGroup);
    Developer = new QLineEdit(GameInfoGroup);
    // Developer and homepage are read-only here and have no branch in WriteControls; they change
    // through the window that ChangeClick opens.
    Developer->setReadOnly(true);
    Homepage = new QLineEdit(GameInfoGroup);
    Homepage->setReadOnly(true);
    GoOnlineButton = button("Go", GameInfoGroup);
    GoOnlineButton->setToolTip(QStringLiteral("Open the homepage"));
    Year = new QComboBox(GameInfoGroup);
    ChangeButton = button("Change", GameInfoGroup);
    g->addWidget(new QLabel(QStringLiteral("Developer:"), GameInfoGroup), 0, 0);
    g->addWidget(Developer, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Homepage:"), GameInfoGroup), 1, 0);
    g->addWidget(Homepage, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Go online...."), GameInfoGroup), 2, 0);
    g->addWidget(GoOnlineButton, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Year:"), GameInfoGroup), 3, 0);
    g->addWidget(Year, 3, 1);
    g->addWidget(ChangeButton, 3, 2);
    g->setColumnStretch(1, 1);
  }
  left->addWidget(GameInfoGroup);
  connect(GoOnlineButton, &QPushButton::clicked, this, guarded(&TEntryEditor::GoOnlineClick));
  connect(ChangeButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { ChangeClick(); }); });
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so filling
  // the box in LoadControls does not set the mark.
  connect(Year, &QComboBox::activated, this, [this] { yearChanged_ = true; });

  if (traits_.hasKindAndSystem) {
    auto* row = new QHBoxLayout;
    KindGroup = new QGroupBox(QStringLiteral(" Game Art "), this);
    auto* kl = new QHBoxLayout(KindGroup);
    Kind = new QComboBox(KindGroup);
    kl->addWidget(Kind);
    SystemGroup = new QGroupBox(QStringLiteral(" Game System "), this);
    auto* sl = new QHBoxLayout(SystemGroup);
    System = new QComboBox(SystemGroup);
    System->setEditable(traits_.ownSystemList);
    sl->addWidget(System);
    row->addWidget(KindGroup);
    row->addWidget(SystemGroup, 1);
    left->addLayout(row);
    connect(Kind, &QComboBox::activated, this, [this] { kindChanged_ = true; });
    connect(System, &QComboBox::activated, this, [this] { systemChanged_ = true; });
    // Typing into an editable box changes its text without an activated signal, so the text change
    // is watched too. That signal also fires when LoadControls fills the box, which is why
    // loading_ is tested.
    if (System->isEditable())
      connect(System, &QComboBox::editTextChanged, this, [this] {
        if (!loading_) systemChanged_ = true;
      });
  }

  // " Options ": the favourite mark.
  FavouritesGroup = new QGroupBox(QStringLiteral(" Options "), this);
  {
    auto* l = new QHBoxLayout(FavouritesGroup);
    FavouriteIcon = new QLabel(FavouritesGroup);
    FavouriteIcon->setPixmap(FavouritePicture(20));
    FavouriteIcon->setFixedSize(22, 22);
    FavouriteIcon->setToolTip(QStringLiteral("Favorite"));
    FavouritesInfoButton = button("Favorites Info", FavouritesGroup);
    RemoveButton = button("Remove", FavouritesGroup);
    AddFavouriteButton = button("Add to Favorites", FavouritesGroup);
    l->addWidget(FavouriteIcon);
    l->addWidget(FavouritesInfoButton);
    l->addWidget(RemoveButton);
    l->addWidget(AddFavouriteButton);
  }
  left->addWidget(FavouritesGroup);
  connect(AddFavouriteButton, &QPushButton::clicked, this, guarded(&TEntryEditor::AddFavouriteClick));
  connect(RemoveButton, &QPushButton::clicked, this, guarded(&TEntryEditor::RemoveFavouriteClick));
  connect(FavouritesInfoButton, &QPushButton::clicked, this, guarded(&TEntryEditor::FavouritesInfoClick));

  // " Game Screenshot/ Picture ".
  PictureGroup = new QGroupBox(QStringLiteral(" Game Screenshot/ Picture "), this);
  {
    auto* l = new QVBoxLayout(PictureGroup);
    Picture = new QLabel(PictureGroup);
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setMinimumSize(200, 90);
    Picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);  // the picture follows the group
    PicturePlaceholder = new QLabel(QStringLiteral("No picture"), PictureGroup);
    PicturePlaceholder->setAlignment(Qt::AlignCenter);
    PicturePlaceholder->setMinimumSize(200, 90);
    PicturePlaceholder->setFrameShape(QFrame::StyledPanel);
    l->addWidget(Picture, 1);
    l->addWidget(PicturePlaceholder, 1);
    auto* bl = new QHBoxLayout;
    ShowPictureButton = button("Show", PictureGroup);
    LoadPictureButton = button("Load", PictureGroup);
    bl->addWidget(ShowPictureButton);
    bl->addWidget(LoadPictureButton);
    l->addLayout(bl);
  }
  left->addWidget(PictureGroup, 1);
  connect(ShowPictureButton, &QPushButton::clicked, this, guarded(&TEntryEditor::ShowPictureClick));
  connect(LoadPictureButton, &QPushButton::clicked, this, guarded(&TEntryEditor::LoadPictureClick));

  // " Submit ".
  SubmitGroup = new QGroupBox(QStringLiteral(" Submit "), this);
  {
    auto* l = new QHBoxLayout(SubmitGroup);
    l->addWidget(new QLabel(QStringLiteral("a Cheat/ Hint/ Tip"), SubmitGroup), 1);
    SubmitButton = button("Submit", SubmitGroup);
    l->addWidget(SubmitButton);
  }
  left->addWidget(SubmitGroup);
  connect(SubmitButton, &QPushButton::clicked, this, guarded(&TEntryEditor::SubmitClick));

  // Right: the title and the pages.
  auto* right = new QVBoxLayout;
  root->addLayout(right, 1);
  TitleGroup = new QGroupBox(QStringLiteral(" Cheat Title "), this);
  {
    auto* l = new QHBoxLayout(TitleGroup);
    Title = new QLineEdit(TitleGroup);
    Title->setReadOnly(true);
    QFont big = Title->font();
    big.setBold(true);
    Title->setFont(big);
    l->addWidget(Title);
  }
  right->addWidget(TitleGroup);
  right->addWidget(InfoGroup);
  // The order of the addTab calls fixes the page numbers: text 0, notes 1, files 2, screenshot 3,
  // links 4. The handler below depends on it.
  Pages = new QTabWidget(this);
  Pages->addTab(BuildTextTab(), QString::fromLatin1(traits_.textTabCaption));
  Pages->addTab(BuildNotesTab(), QStringLiteral("Notes"));
  Pages->addTab(BuildFilesTab(), QStringLiteral("Files"));
  Screenshot = new QLabel;
  Screenshot->setAlignment(Qt::AlignCenter);
  Pages->addTab(Screenshot, QStringLiteral("Screenshot"));
  Pages->addTab(BuildLinksTab(), QString::fromLatin1(traits_.linksTabCaption));
  right->addWidget(Pages, 1);
  connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
    // Page 4 is the links page, and its list is read anew whenever the user turns to it. A page
    // inserted before it would need this number changed.
    if (index == 4) quill::RunGuarded([&] { FillLinks(); });
  });

  // Created once as a child of the editor and then shown and hidden as needed. Its search text
  // comes back through the findNext signal.
  FindDialog = new TFindDialog(this);
  connect(FindDialog, &TFindDialog::findNext, this, [this](const QString& text) { FindNext(text); });
  resize(1020, 720);
}

// The page is created without a parent; addTab in BuildControls takes it over.
QWidget* TEntryEditor::BuildTextTab() {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  EntryText = new QPlainTextEdit(page);
  EntryText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Mouse events in a scrolling text box arrive at its viewport, so a filter on EntryText itself
  // would not see the clicks.
  EntryText->viewport()->installEventFilter(this);
  AddTextMenu(EntryText);
  l->addWidget(EntryText, 1);
  // setPlainText emits textChanged as well, so the loading_ test keeps a load from looking like an
  // edit.
  connect(EntryText, &QPlainTextEdit::textChanged, this, [this] {
    if (!loading_) textEdited_ = true;
  });
  auto* bl = new QHBoxLayout;
  auto add = [&](const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), page);
    b->setAutoDefault(false);
    bl->addWidget(b);
    return b;
  };
  SaveButton = add("Save");
  PrintButton = add("Print");
  SearchButton = add("Search");
  StatsButton = add("Stats");
  SendButton = add("Send");
  // Where the collection has no copy command CopyButton is not created, hence the test before it
  // is connected below.
  if (traits_.hasCopy) CopyButton = add("Copy");
  ShowButton = add("Show");
  bl->addStretch(1);
  l->addLayout(bl);
  auto guarded = [this](void (TEntryEditor::*fn)()) {
    return [this, fn] { quill::RunGuarded([&] { (this->*fn)(); }); };
  };
  connect(SaveButton, &QPushButton::clicked, this, guarded(&TEntryEditor::SaveClick));
  connect(PrintButton, &QPushButton::clicked, this, guarded(&TEntryEditor::PrintClick));
  connect(SearchButton, &QPushButton::clicked, this, guarded(&TEntryEditor::SearchClick));
  connect(StatsButton, &QPushButton::clicked, this, guarded(&TEntryEditor::StatsClick));
  connect(ShowButton, &QPushButton::clicked, this, guarded(&TEntryEditor::ShowClick));
  connect(SendButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { SendClick(); }); });
  if (CopyButton) connect(CopyButton, &QPushButton::clicked, this, guarded(&TEntryEditor::CopyClick));
  return page;
}

// No change signal is connected for the notes: WriteDetails finds out by itself whether they
// changed, by comparing the box with loadedNotes_.
QWidget* TEntryEditor::BuildNotesTab() {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  Notes = new QPlainTextEdit(page);
  AddTextMenu(Notes);
  l->addWidget(Notes, 1);
  auto* bl = new QHBoxLayout;
  NotesInfoButton = new QPushButton(QStringLiteral("Notes Info"), page);
  NotesInfoButton->setAutoDefault(false);
  bl->addWidget(NotesInfoButton);
  bl->addStretch(1);
  l->addLayout(bl);
  connect(NotesInfoButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { NotesInfoClick(); }); });
  return page;
}

QWidget* TEntryEditor::BuildFilesTab() {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  FileList = new QTableWidget(0, 2, page);
  FileList->setHorizontalHeaderLabels({QStringLiteral("Filename"), QString()});
  // The hidden second column carries the row key (kIdo) as text. CurrentFileKey and
  // ShowFileDescription read it back from there, so the list needs no separate key array.
  FileList->setColumnHidden(1, true);
  FileList->horizontalHeader()->setStretchLastSection(true);
  FileList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  FileList->verticalHeader()->hide();
  FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FileList->setSelectionMode(QAbstractItemView::SingleSelection);
  l->addWidget(FileList, 1);
  l->addWidget(new QLabel(QStringLiteral("File Description:  "), page));
  FileDescription = new QPlainTextEdit(page);
  AddTextMenu(FileDescription);
  l->addWidget(FileDescription, 1);
  auto* bl = new QHBoxLayout;
  auto add = [&](const char* caption, const char* hint, void (TEntryEditor::*fn)()) {
    auto* b = new QPushButton(QString::fromLatin1(caption), page);
    b->setAutoDefault(false);
    b->setToolTip(QString::fromLatin1(hint));
    bl->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, fn] { quill::RunGuarded([&] { (this->*fn)(); }); });
    return b;
  };
  FileToBaseButton = add("File to Base", "Load a File to your DataBase", &TEntryEditor::FileToBaseClick);
  FileToDiskButton = add("File to Disk", "Save a File to your Disk", &TEntryEditor::FileToDiskClick);
  DeleteFilesButton = add("Delete Files", "Delete saved File", &TEntryEditor::DeleteFilesClick);
  FileInfoButton = add("File Info", "File Info ", &TEntryEditor::FileInfoClick);
  bl->addStretch(1);
  l->addLayout(bl);
  // The order matters. WriteDetails first stores the description of the file just left, while
  // fileKey_ still names it; ShowFileDescription then loads the new one. The other way round,
  // typed text would be overwritten before it was written.
  connect(FileList, &QTableWidget::currentCellChanged, this, [this] {
    quill::RunGuarded([&] {
      WriteDetails();
      ShowFileDescription();
    });
  });
  return page;
}

QWidget* TEntryEditor::BuildLinksTab() {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  l->addWidget(new QLabel(QStringLiteral("Type your gamelink here:"), page));
  LinkAddress = new QLineEdit(QString::fromLatin1(quill::kGameLinkPreset), page);
  l->addWidget(LinkAddress);
  auto* bl = new QHBoxLayout;
  AddLinkButton = new QPushButton(QStringLiteral("Add a Link"), page);
  DeleteLinkButton = new QPushButton(QStringLiteral("Delete"), page);
  DeleteLinkButton->setToolTip(QStringLiteral("Delete selected url?"));
  LinksInfoButton = new QPushButton(QStringLiteral("Info"), page);
  for (QPushButton* b : {AddLinkButton, DeleteLinkButton, LinksInfoButton}) {
    b->setAutoDefault(false);
    bl->addWidget(b);
  }
  bl->addStretch(1);
  l->addLayout(bl);
  // Starts with one blank row, the same look FillLinks gives an empty list. As in the file list,
  // the hidden second column holds the key.
  LinkList = new QTableWidget(1, 2, page);
  LinkList->setColumnHidden(1, true);
  LinkList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  LinkList->verticalHeader()->hide();
  LinkList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LinkList->setSelectionBehavior(QAbstractItemView::SelectRows);
  LinkList->setSelectionMode(QAbstractItemView::SingleSelection);
  l->addWidget(LinkList, 1);
  auto guarded = [this](void (TEntryEditor::*fn)()) {
    return [this, fn] { quill::RunGuarded([&] { (this->*fn)(); }); };
  };
  connect(AddLinkButton, &QPushButton::clicked, this, guarded(&TEntryEditor::AddLinkClick));
  connect(DeleteLinkButton, &QPushButton::clicked, this, guarded(&TEntryEditor::DeleteLinkClick));
  connect(LinksInfoButton, &QPushButton::clicked, this, guarded(&TEntryEditor::LinksInfoClick));
  connect(LinkList, &QTableWidget::cellDoubleClicked, this,
          [this](int row) { quill::RunGuarded([&] { OpenLink(row); }); });
  return page;
}

// ---------------------------------------------------------------------------------------------
// Reading the entry

bool TEntryEditor::HasField(const char* field) const {
  // Looks the name up in the collection's field list from the traits, not in the table, using
  // SameName for the comparison.
  return std::any_of(traits_.fields.begin(), traits_.fields.end(),
                     [field](const char* name) { return SameName(name, field); });
}

// Gives the field's value as text, or an empty string when this collection does not have the
// field. That lets the same loading code serve collections with different columns.
QString TEntryEditor::FieldText(const char* field) const {
  if (!HasField(field)) return {};
  const TField* v = tables_.entry->FieldByName(field);
  return quill::FieldValueQText(v->DataType(), v->Value());
}

void TEntryEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for instance when a minimised window is
  // restored. Loading again then would throw away what the user has typed.
  if (!event->spontaneous()) quill::RunGuarded([this] { ShowEntry(); });
}

// Loads everything into the window, in the order in which the parts need each other. It stops
// after the links table if the entry cannot be found, leaving the controls unfilled.
void TEntryEditor::ShowEntry() {
  textEdited_ = false;
  // Some collections keep the links table open only while the editor is; CloseStep closes it under
  // the same trait.
  if (traits_.gamelinkWhileOpen && tables_.gamelink && !tables_.gamelink->Active()) tables_.gamelink->Open();
  if (!OnEntry()) return;
  const TField* favorit = tables_.entry->FieldByName(f::kFavorit);
  // The mark is kept as text so that a null field (empty string) stays distinct from a stored 0.
  // The favourite buttons change this copy, and OkClick turns it into the stored state.
  favouriteMark_ = favorit->IsNull() ? QString() : QString::number(favorit->AsLargeInt());
  LoadControls();
  FillInfobox();
  ShowRating(tables_.entry->FieldByName(f::kRate)->AsInteger());
  FavouriteIcon->setVisible(favorit->AsLargeInt() != 0);
  ShowPicture();
  if (OnlineButton) OnlineButton->setEnabled(tables_.entry->FieldByName(f::kFlag)->AsInteger() != 0);
  setWindowTitle(QString::fromLatin1(traits_.captionPrefix) + FieldText(f::kTitel));
  FillLinks();
  textEdited_ = false;
}

// Copies the row into the controls and keeps a loaded copy of each value that can be edited here,
// so that WriteControls and WriteDetails can tell a change from a mere look. loading_ is set
// meanwhile to hold off the change handlers.
void TEntryEditor::LoadControls() {
  loading_ = true;
  Title->setText(FieldText(f::kTitel));
  const std::string stored = tables_.entry->FieldByName(f::kText)->AsString();
  // Remembers which line break the stored text uses, so that StoredText can put the same one back.
  // A text without any line feed, or with at least one CR LF, gives CR LF; "a\nb" gives a bare
  // line feed.
  lineBreak_ = stored.find('\n') == std::string::npos || stored.find("\r\n") != std::string::npos
                   ? QStringLiteral("\r\n")
                   : QStringLiteral("\n");
  QString text = quill::FromWindows1252(stored);
  // The pair has to be replaced before the lone carriage return. In the opposite order "a\r\nb"
  // would become "a\n\nb" and gain an empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  EntryText->setPlainText(text);
  // Two copies with different jobs: loadedText_ decides whether the text is written, editBaseline_
  // whether the edit date is set. They part when SaveClick or PrintClick moves the baseline.
  loadedText_ = editBaseline_ = text;
  Developer->setText(FieldText(f::kDevel));
  Homepage->setText(FieldText(f::kDevurl));
  for (QLineEdit* box : {Title, Developer, Homepage}) box->setCursorPosition(0);  // show the start
  loadedYear_ = FieldText(f::kYear);
  FillCombo(Year, quill::EditorYears(), loadedYear_);
  // Kind and System are created together or not at all, so one test covers both.
  if (Kind) {
    loadedKind_ = FieldText(f::kArt);
    FillCombo(Kind, {sc::kEntryKinds.data(), sc::kEntryKinds.size()}, loadedKind_);
    loadedSystem_ = FieldText(f::kSystem);
    FillCombo(System, quill::EditorSystems(traits_.ownSystemList), loadedSystem_);
    if (System->isEditable()) System->setEditText(loadedSystem_);
  }
  yearChanged_ = kindChanged_ = systemChanged_ = false;

  // The note of the picture-and-note row, and the file rows.
  loadedNotes_.clear();
  TZovuDevir& pictures = *tables_.pictures;
  if (pictures.Active() && !pictures.IsEmpty()) {
    QString note = quill::FromWindows1252(pictures.FieldByName(f::kNote)->AsString());
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    loadedNotes_ = note;
  }
  Notes->setPlainText(loadedNotes_);
  loading_ = false;
  // Key 0 asks for no particular file, which selects the first one.
  FillFileList(0);
}

// Rebuilds the list from the rows of the files table that carry this entry's id and selects the
// one with selectKey, or the first if that key does not occur. Callers run WriteDetails beforehand
// where a description may have been typed, as the box is emptied here.
void TEntryEditor::FillFileList(std::int64_t selectKey) {
  // Removing the rows can fire currentCellChanged, whose handler calls WriteDetails; the mark
  // makes that call return at once, before it could write a description for a file that is being
  // taken off the list.
  loading_ = true;
  FileList->setRowCount(0);
  int select = 0;
  TZovuDevir& files = *tables_.files;
  if (files.Active()) {
    files.CheckBrowseMode();
    for (files.First(); !files.Eof(); files.Next()) {
      if (files.FieldByName(f::kId)->AsLargeInt() != id_) continue;
      const int row = FileList->rowCount();
      const std::int64_t key = files.FieldByName(f::kIdo)->AsLargeInt();
      FileList->insertRow(row);
      FileList->setItem(row, 0, Cell(quill::FromWindows1252(files.FieldByName(f::kFilename)->AsString())));
      FileList->setItem(row, 1, Cell(QString::number(key)));
      if (key == selectKey) select = row;
    }
  }
  fileKey_ = 0;
  loadedFileText_.clear();
  FileDescription->clear();
  loading_ = false;
  // Selecting a cell fires currentCellChanged, and that handler loads the description. An empty
  // list has nothing to select, so the box is cleared and disabled by a direct call.
  if (FileList->rowCount() > 0) FileList->setCurrentCell(select, 0);
  else ShowFileDescription();
}

// Loads the description of the selected file. fileKey_ is set back to 0 first and gets a value
// when the row was really found; with 0 the box is disabled and WriteDetails leaves the
// description alone.
void TEntryEditor::ShowFileDescription() {
  loading_ = true;
  fileKey_ = 0;
  loadedFileText_.clear();
  const int row = FileList->currentRow();
  if (row >= 0 && FileList->item(row, 1)) {
    const std::int64_t key = FileList->item(row, 1)->text().toLongLong();
    TZovuDevir& files = *tables_.files;
    // The key is compared again on the row Locate stopped at, so the text is taken from a row that
    // carries it.
    if (files.Locate(f::kIdo, TVariant(key), 0) && files.FieldByName(f::kIdo)->AsLargeInt() == key) {
      fileKey_ = key;
      loadedFileText_ = quill::FromWindows1252(files.FieldByName(f::kFiletext)->AsString());
      // The box works with bare line feeds. Keeping the loaded copy in the same form stops the
      // line breaks alone from counting as a change.
      loadedFileText_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
  }
  FileDescription->setPlainText(loadedFileText_);
  FileDescription->setEnabled(fileKey_ != 0);
  loading_ = false;
}

// Fills the headings and values in parallel. Seven columns are read from both lists: three dates,
// the flags from the traits and the counter, so the traits must supply three flags (3 + 3 + 1 =
// 7). With fewer the loop would read past the end of the lists.
void TEntryEditor::FillInfobox() {
  auto orText = [](const QString& text, const char* empty) { return text.isEmpty() ? QString::fromLatin1(empty) : text; };
  QStringList headings = {QString::fromLatin1(traits_.dateHeading), QStringLiteral("Last Update"),
                          QStringLiteral("Last Edit")};
  QStringList values = {FieldText(f::kADate),
                        traits_.hasUpdateDate ? orText(FieldText(f::kUDate), "NoUpdate") : QStringLiteral("NoUpdate"),
                        orText(FieldText(f::kEDate), "Noedit")};
  for (quill::TInfoFlag flag : traits_.infoFlags) {
    headings << QString::fromLatin1(quill::InfoFlagHeading(flag));
    values << FieldText(quill::InfoFlagField(flag));
  }
  headings << QStringLiteral("Counter");
  values << FieldText(f::kWieoft);
  for (int c = 0; c < 7; ++c) {
    Infobox->item(0, c)->setText(headings[c]);
    Infobox->item(1, c)->setText(values[c]);
  }
  Infobox->resizeColumnsToContents();
  // The horizontal scroll bar is off, so the table must be wide enough for all columns or the last
  // ones would be cut off. Seven columns of 60 and a frame of 1 give 2 + 420 = 422.
  int width = 2 * Infobox->frameWidth();
  for (int c = 0; c < 7; ++c) width += Infobox->columnWidth(c);
  Infobox->setMinimumWidth(width);
}

// Changes the stars on screen and no field. RateClick passes it to the rating dialog as a
// callback, so the display follows a new rating.
void TEntryEditor::ShowRating(int rate) { Stars->ShowRating(rate); }

// The entry's picture flag decides whether the picture or the placeholder is visible. If the flag
// is set but the bytes cannot be decoded, the pixmap stays null, the small view says "(picture)"
// and the screenshot page stays blank.
void TEntryEditor::ShowPicture() {
  const bool has = FieldText(f::kGraphicflag) == QLatin1String(sc::kYes);
  QPixmap pixmap;
  if (has) pixmap.loadFromData(quill::PictureBytes(Attachments()));
  if (!pixmap.isNull()) {
    // As large as the group leaves room for, never larger than the picture itself.
    const QSize room = Picture->contentsRect().size().expandedTo(Picture->minimumSize());
    // A picture that fits is shown at its own size; a larger one is shrunk with its proportions
    // kept. In a room of 200 x 100 a 400 x 300 picture becomes 133 x 100. The screenshot page gets
    // the unscaled pixmap.
    Picture->setPixmap(pixmap.width() <= room.width() && pixmap.height() <= room.height()
                           ? pixmap
                           : pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Screenshot->setPixmap(pixmap);
  } else {
    Picture->setText(has ? QStringLiteral("(picture)") : QString());
    Screenshot->setText(has ? QString() : QStringLiteral("No picture"));
  }
  Picture->setVisible(has);
  PicturePlaceholder->setVisible(!has);
}

// ---------------------------------------------------------------------------------------------
// Writing

bool TEntryEditor::OnEntry() {
  // Answers whether the entry table stands on this editor's entry, moving it there if it can. Once
  // the entry was not found the answer stays no, which also keeps the message from appearing a
  // second time during the later checks of the same close.
  if (entryGone_) return false;
  TZovuDevir& entry = *tables_.entry;
  // The current row is tried first, and this works in edit and insert state too, so an edit in
  // progress on this entry passes without the cursor moving.
  const TField* id = entry.Active() && !entry.IsEmpty() ? entry.FindField(f::kId) : nullptr;
  if (id && !id->IsNull() && id->AsLargeInt() == id_) return true;
  // The cursor is moved in browse state only, since leaving the row would disturb an edit in
  // progress. If the table is editing some other row, the entry therefore counts as gone.
  if (entry.Active() && entry.State() == dsBrowse && entry.Locate(f::kId, TVariant(id_), 0) &&
      entry.FieldByName(f::kId)->AsLargeInt() == id_)
    return true;
  entryGone_ = true;
  quill::Messages().ShowMessage(QString::fromLatin1(quill::kEntryGone));
  return false;
}

// Starts an edit of the current row unless one is already running, so several fields can be
// written into a single edit. It does not look at which row that is; callers check OnEntry first.
void TEntryEditor::EnsureEditing() {
  TZovuDevir& entry = *tables_.entry;
  if (entry.State() != dsEdit && entry.State() != dsInsert) entry.Edit();
}

// Gives the text with the line break found at loading. With CR LF, "a\nb" in the box becomes the
// four characters "a\r\nb"; a text stored with bare line feeds goes back unchanged.
QString TEntryEditor::StoredText() const {
  QString text = EntryText->toPlainText();
  if (lineBreak_ != QLatin1String("\n")) text.replace(QLatin1Char('\n'), lineBreak_);
  return text;
}

// Puts changed controls into the row and leaves it in edit state; posting is up to the caller. If
// nothing differs, no edit is started. The caller must have made sure with OnEntry that the table
// is on this entry.
void TEntryEditor::WriteControls() {
  TZovuDevir& entry = *tables_.entry;
  if (EntryText->toPlainText() != loadedText_) {
    EnsureEditing();
    entry.FieldByName(f::kText)->SetAsString(quill::ToWindows1252String(StoredText()));
  }
  // Both tests must hold: the user made a choice, and the result differs from the stored value.
  // Picking another year and then going back to the first one writes nothing.
  if (yearChanged_ && Year->currentText() != loadedYear_) {
    EnsureEditing();
    entry.FieldByName(f::kYear)->SetAsString(quill::ToWindows1252String(Year->currentText()));
  }
  if (Kind && kindChanged_ && Kind->currentText() != loadedKind_) {
    EnsureEditing();
    entry.FieldByName(f::kArt)->SetAsString(quill::ToWindows1252String(Kind->currentText()));
  }
  if (System && systemChanged_ && System->currentText() != loadedSystem_) {
    EnsureEditing();
    entry.FieldByName(f::kSystem)->SetAsString(quill::ToWindows1252String(System->currentText()));
  }
}

// Writes a changed note and a changed file description into their detail rows, then makes the
// entry's flags agree with what the details hold.
void TEntryEditor::WriteDetails() {
  // While controls are being filled, the boxes and the loaded copies do not match yet, and
  // comparing them would store half-loaded values.
  if (loading_) return;
  bool wrote = false;
  const QString notes = Notes->toPlainText();
  if (notes != loadedNotes_) {
    TZovuDevir& pictures = *tables_.pictures;
    pictures.CheckBrowseMode();
    // The current picture row counts only if it carries this entry's id. Otherwise a new row is
    // inserted, so a note can exist without a picture.
    const bool found = !pictures.IsEmpty() && pictures.FieldByName(f::kID)->AsLargeInt() == id_;
    if (found) {
      pictures.Edit();
    } else {
      pictures.Insert();
    }
    quill::WriteRow(pictures, [&] {
      // A new row needs the entry's id to belong to it; an existing row has it already.
      if (!found) pictures.FieldByName(f::kID)->SetAsLargeInt(id_);
      QString stored = notes;
      // Notes and file descriptions are stored with CR LF whatever the entry text uses; loading
      // turned that into bare line feeds.
      stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
      pictures.FieldByName(f::kNote)->SetAsString(quill::ToWindows1252String(stored));
    });
    // Taken over after the write, so the next call finds no difference. If the write throws, the
    // old copy remains and the note still counts as changed.
    loadedNotes_ = notes;
    wrote = true;
  }
  const QString description = FileDescription->toPlainText();
  if (fileKey_ != 0 && description != loadedFileText_) {
    TZovuDevir& files = *tables_.files;
    files.CheckBrowseMode();
    if (files.Locate(f::kIdo, TVariant(fileKey_), 0) && files.FieldByName(f::kIdo)->AsLargeInt() == fileKey_) {
      files.Edit();
      quill::WriteRow(files, [&] {
        QString stored = description;
        stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        files.FieldByName(f::kFiletext)->SetAsString(quill::ToWindows1252String(stored));
      });
      wrote = true;
    }
    // Set whether or not the file's row was found, so a row that has disappeared is not looked for
    // again at the next call.
    loadedFileText_ = description;
  }
  // The flags go into the entry's current row, so after a detail write the entry table has to be
  // checked again. Without a detail write the flags are left as they are.
  if (wrote && OnEntry()) quill::WriteEntryFlags(*tables_.entry, quill::ReadEntryFlags(*tables_.pictures, *tables_.files, id_));
}

// Writes everything and posts before closing. The order is controls, edit date, details, flags,
// favourite, post; the flags come after the details because they are read from what the details
// then hold.
void TEntryEditor::OkClick() {
  if (!OnEntry()) {
    done(QDialog::Rejected);
    return;
  }
  TZovuDevir& entry = *tables_.entry;
  WriteControls();
  // The date follows the text and nothing else: a new year or system leaves it alone. The
  // comparison uses editBaseline_, so text typed before a Save or Print that moved the baseline
  // does not count.
  if (EntryText->toPlainText() != editBaseline_) {
    EnsureEditing();
    entry.FieldByName(f::kEDate)->SetAsDateTime(Today());
  }
  WriteDetails();
  // Flags and favourite mark are written to the current row next, so the position is confirmed
  // once more after the detail tables were worked on.
  if (!OnEntry()) {
    done(QDialog::Rejected);
    return;
  }
  quill::WriteEntryFlags(entry, quill::ReadEntryFlags(*tables_.pictures, *tables_.files, id_));
  // Just "1" means favourite; both "0" and the empty mark of a null field pass false.
  quill::MarkCurrentEntryFavourite({tables_.entry, tables_.favourites, traits_.favouritesWithSystem},
                                   favouriteMark_ == QLatin1String("1"));
  // Posted before done, because CloseStep then raises the counter in an edit of its own.
  if (entry.State() == dsEdit || entry.State() == dsInsert) entry.Post();
  done(QDialog::Accepted);
}

// What Cancel discards is settled in CloseStep and differs between collections by the
// cancelReverts trait.
void TEntryEditor::CancelClick() { done(QDialog::Rejected); }

// QDialog sends accept, reject, Esc and the window's close button through this method, so the
// closing work is done here and not in the button handlers.
void TEntryEditor::done(int result) {
  if (!closed_) {
    // Set before the work starts, so that a second call, even one made during the close step, goes
    // straight to closing the window.
    closed_ = true;
    // A close step that fails (its post refused) drops what it had started: the editor goes and
    // leaves no table in edit or insert state for a later post to store.
    if (!quill::RunGuarded([&] { CloseStep(result == QDialog::Accepted); }))
      quill::RunGuarded([&] {
        for (TZovuDevir* t : {tables_.entry, tables_.pictures, tables_.files})
          if (t && (t->State() == dsEdit || t->State() == dsInsert)) t->Cancel();
      });
    // Guarded on its own, so it runs even when the close step failed, and a failing commit does
    // not keep the window open.
    quill::RunGuarded([&] {
      if (context_.commit) context_.commit();
    });
  }
  QDialog::done(result);
}

// Finishes the tables when the editor closes. After OK the controls are already posted, so only
// the counter is left; otherwise the traits decide what happens to the entry's own fields.
void TEntryEditor::CloseStep(bool accepted) {
  FindDialog->hide();
  if (OnEntry()) {
    TZovuDevir& entry = *tables_.entry;
    if (!accepted) {
      // With cancelReverts a pending edit of the entry is dropped; without it the controls are
      // written as on OK, though without a new edit date. In both cases changed notes and file
      // descriptions are still stored afterwards.
      if (traits_.cancelReverts) {
        if (entry.State() == dsEdit || entry.State() == dsInsert) entry.Cancel();
      } else {
        WriteControls();
      }
      WriteDetails();
      if (OnEntry()) quill::UpdateEntryFlags(Attachments());
    }
    // Checked anew, since cancelling an insert removes the row and leaves the table elsewhere.
    if (OnEntry()) {
      EnsureEditing();
      TField* counter = entry.FieldByName(f::kWieoft);
      // Counts closings, not saves: an entry with 4 goes to 5 after OK and after Cancel alike. The
      // post that follows also stores whatever WriteControls put into the same edit.
      counter->SetAsInteger(counter->AsInteger() + 1);
      entry.Post();
    }
  }
  // Outside the OnEntry test, so the links table is closed even when the entry is gone.
  if (traits_.gamelinkWhileOpen && tables_.gamelink) tables_.gamelink->Close();
}

// ---------------------------------------------------------------------------------------------
// Text commands

void TEntryEditor::ChangeClick() {
  // After an accepted window the two read-only boxes take over its texts. This method itself
  // stores no field.
  Tgameinf window(*tables_.entry, Developer->text(), Homepage->text(), this);
  if (Run(window) != QDialog::Accepted) return;
  Developer->setText(window.Developer());
  Homepage->setText(window.Url());
  for (QLineEdit* box : {Developer, Homepage}) box->setCursorPosition(0);
}

// Sends the text as it stands in the box, with changes that are not yet stored, while the title
// comes from the table.
void TEntryEditor::SendClick() {
  Tsend window(FieldText(f::kTitel), EntryText->toPlainText(), context_.homeSite, this);
  Run(window);
}

// Runs a window modally and returns its result. If the RunDialog callback is set it takes the
// place of exec, so code that sets it decides how these windows are answered.
int TEntryEditor::Run(QDialog& dialog) { return RunDialog ? RunDialog(dialog) : dialog.exec(); }

// Builds the file name for an export from the title and either the system or a fixed ending. Title
// "Abc" and system "XY" give "Abc-XY", provided CleanTitle and SafeFileName leave the characters
// as they are.
QString TEntryEditor::ProposedName() const {
  const QString title = FieldText(f::kTitel);
  const QString suffix = traits_.exportWithSystem ? QLatin1Char('-') + FieldText(f::kSystem)
                                                  : QString::fromLatin1(traits_.exportSuffix);
  return quill::SafeFileName(quill::CleanTitle(title) + suffix);
}

// Exports the text to a file and does not touch the table. With saveClearsEdited the current text
// becomes the new baseline, so OkClick sets an edit date just for later changes; loadedText_ is
// left alone, so the text itself is still written on OK.
void TEntryEditor::SaveClick() {
  quill::SaveEntryText(this, ProposedName(), EntryText->toPlainText(), context_.homeSite);
  if (traits_.saveClearsEdited) {
    textEdited_ = false;
    editBaseline_ = EntryText->toPlainText();
  }
}

void TEntryEditor::PrintClick() {
  quill::PrintText(this, quill::ExportText(EntryText->toPlainText(), context_.homeSite), true);
  // The same baseline rule as in SaveClick: text that has been printed does not lead to a new edit
  // date.
  if (traits_.saveClearsEdited) {
    textEdited_ = false;
    editBaseline_ = EntryText->toPlainText();
  }
}

// Opened with show and not through Run, so the user can go on working in the text between two
// searches. raise brings it forward if it was already open behind the editor.
void TEntryEditor::SearchClick() {
  FindDialog->show();
  FindDialog->raise();
}

// Searches forward from the end of the selection, with case, and does not start again at the top.
// In "abcabc" a search for "abc" from the start finds 0, then 3, and the third time beeps and
// returns false.
bool TEntryEditor::FindNext(const QString& text) {
  if (text.isEmpty()) return false;
  const QString all = EntryText->toPlainText();
  const int from = EntryText->textCursor().selectionEnd();
  const int at = all.indexOf(text, from, Qt::CaseSensitive);
  if (at < 0) {
    if (Beep) Beep();
    return false;
  }
  QTextCursor cursor = EntryText->textCursor();
  // The first call sets the anchor and the second moves the cursor while keeping it, which selects
  // the hit. The selection then ends after the hit, so the next search goes on from there. Text
  // index and cursor position agree because a paragraph end takes one character in both.
  cursor.setPosition(at);
  cursor.setPosition(at + int(text.size()), QTextCursor::KeepAnchor);
  EntryText->setTextCursor(cursor);
  EntryText->setFocus();
  return true;
}

// Works out the figures for the statistics window and keeps a copy in statistics_.
quill::TStatisticsFigures TEntryEditor::CountStatistics() {
  quill::TStatisticsFigures figures;
  // Counted on the text as it would be stored, with its line breaks and in Windows-1252, so the
  // figures follow the stored form and not the box.
  figures.counts = quill::CountTextStatistics(quill::ToWindows1252String(StoredText()));
  // The lines the box shows, wrapped lines counted one by one.
  int rows = 0;
  QTextDocument* doc = EntryText->document();
  doc->documentLayout();  // makes sure the blocks are laid out
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const int lines = block.layout() ? block.layout()->lineCount() : 0;
    // A paragraph without a finished layout reports 0 lines but still takes up one, so it counts
    // as 1. Paragraphs with 2, 0 and 4 lines give 2 + 1 + 4 = 7.
    rows += std::max(lines, 1);
  }
  figures.rows = rows;
  statistics_ = figures;
  return figures;
}

void TEntryEditor::StatsClick() {
  const quill::TStatisticsFigures figures = CountStatistics();
  // The counter is shown as it stands before this session is added; CloseStep raises it later.
  Twords window(figures, tables_.entry->FieldByName(f::kWieoft)->AsInteger(), this);
  Run(window);
}

// Title and system come from the table, the text from the box, so unsaved text changes can be
// seen. The system stays empty for a collection without that field.
void TEntryEditor::ShowClick() {
  quill::TQuickViewEntry view;
  view.kind = traits_.quickViewKind;
  view.title = FieldText(f::kTitel);
  view.system = FieldText(f::kSystem);
  view.text = EntryText->toPlainText();
  Tcheatgros window(view, context_.homeSite, this);
  Run(window);
}

// The rating dialog is given the entry table itself, so the table has to stand on this entry
// before it opens.
void TEntryEditor::RateClick() {
  if (!OnEntry()) return;
  Trateg dialog(*tables_.entry, [this](int rate) { ShowRating(rate); }, this);
  Run(dialog);
}

void TEntryEditor::RateInfoClick() {
  Trateinfo window(this);
  Run(window);
}

// Changes the mark and the icon and no table. OkClick stores the mark, so closing with Cancel
// forgets it.
void TEntryEditor::AddFavouriteClick() {
  if (favouriteMark_ == QLatin1String("1")) return;
  favouriteMark_ = QStringLiteral("1");
  FavouriteIcon->setVisible(true);
}

// A null field has an empty mark, which differs from "0", so here it becomes "0" as well.
void TEntryEditor::RemoveFavouriteClick() {
  if (favouriteMark_ == QLatin1String("0")) return;
  favouriteMark_ = QStringLiteral("0");
  FavouriteIcon->setVisible(false);
}

// An address made up of blanks alone counts as none, and nothing is opened.
void TEntryEditor::GoOnlineClick() {
  const QString address = Homepage->text().trimmed();
  if (!address.isEmpty()) quill::OpenWebAddress(address);
}

void TEntryEditor::OnlineVersionClick() {
  if (!traits_.hasOnlineVersion) return;
  Tonline window(traits_.onlineKind, tables_.entry->FieldByName(f::kFlag)->AsInteger(), FieldText(f::kSeite),
                 context_.sites, this);
  Run(window);
}

// Joins the prefix, the title and, if the traits ask for it, the system: title "Abc" and system
// "XY" end in "Abc - System: XY".
QString TEntryEditor::SubmitSubject() const {
  QString subject = QString::fromLatin1(traits_.submitPrefix) + FieldText(f::kTitel);
  if (traits_.submitWithSystem) subject += QStringLiteral(" - System: ") + FieldText(f::kSystem);
  return subject;
}

void TEntryEditor::SubmitClick() { quill::OpenMail(context_.submitMail, SubmitSubject()); }

void TEntryEditor::CopyClick() {
  // An unset callback means that copying is not offered in this context, and the user is told so.
  if (!context_.copyToOwnBase) {
    quill::Messages().ShowMessage(QString::fromLatin1(quill::kNotAvailableYet));
    return;
  }
  // The copy reads the entry from its table: the table must stand on this editor's entry.
  if (!OnEntry()) return;
  // The callback may return null, in which case no window is run. The dialog has the editor as
  // parent but belongs to this pointer; deleting it on return also takes it off the parent's child
  // list.
  const std::unique_ptr<QDialog> copy = context_.copyToOwnBase(traits_.activeCollection, this);
  if (copy) Run(*copy);
}

bool TEntryEditor::eventFilter(QObject* watched, QEvent* event) {
  // A click into the text sets the text-edited mark (the edit date still needs a changed text).
  if (watched == EntryText->viewport() && event->type() == QEvent::MouseButtonPress) textEdited_ = true;
  // Clicks are noted and passed on, since swallowing them would stop the text box from placing the
  // cursor.
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Attachments: picture, stored files, help windows

quill::TAttachmentTables TEntryEditor::Attachments() const {
  // Bundles the tables with the id fixed at construction, not the id of the current row, so the
  // attachment functions are told which entry is meant.
  return {tables_.entry, tables_.pictures, tables_.files, id_};
}

// Asks for a file, or lets the ChooseOpenFile callback answer in place of the dialog. A cancelled
// dialog gives an empty string, which callers take as a reason to stop.
QString TEntryEditor::OpenFileName(const QString& caption, const QString& filter) {
  if (ChooseOpenFile) return ChooseOpenFile(filter);
  return QFileDialog::getOpenFileName(this, caption, QDir::homePath(), filter);
}

QString TEntryEditor::SaveFileName(const QString& proposed, const QString& filter) {
  if (ChooseSaveFile) return ChooseSaveFile(proposed, filter);
  // The question before replacing a file is asked by the save operation itself.
  return QFileDialog::getSaveFileName(this, QStringLiteral("Save a File to your Disk"),
                                      QDir(QDir::homePath()).filePath(proposed), filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

// Builds the filter from the formats this Qt installation can read. With bmp and png it is
// "Pictures (*.bmp *.png);;Bitmaps (*.bmp)".
QString TEntryEditor::PictureFilter() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  return QStringLiteral("Pictures (%1);;Bitmaps (*.bmp)").arg(patterns.join(QLatin1Char(' ')));
}

QString TEntryEditor::StoreFilter() const {
  QString filter = QStringLiteral("Zip Files (*.zip);;Rar Files (*.rar);;Doc Files (*.doc);;Txt Files (*.txt)");
  if (traits_.activeCollection == sc::kPcWalk) filter += QStringLiteral(";;Arj Files (*.arj)");
  return filter;
}

// Gives the key of the selected file, or 0 if no row is selected. Callers treat 0 and below as
// nothing to do.
std::int64_t TEntryEditor::CurrentFileKey() const {
  const int row = FileList->currentRow();
  if (row < 0 || !FileList->item(row, 1)) return 0;
  return FileList->item(row, 1)->text().toLongLong();
}

void TEntryEditor::LoadPictureClick() {
  if (!OnEntry()) return;
  // The note lives in the same row as the picture, so a note being typed is stored before that row
  // is worked on.
  WriteDetails();
  const QString path = OpenFileName(QStringLiteral("Load"), PictureFilter());
  if (path.isEmpty()) return;
  if (quill::LoadPicture(Attachments(), path)) {
    // On success both the picture and the infobox are redrawn, as the infobox shows flags of the
    // entry that depend on its attachments.
    ShowPicture();
    FillInfobox();
  }
}

// Without an open table, a picture row or a stored picture name no window is opened.
void TEntryEditor::ShowPictureClick() {
  TZovuDevir& pictures = *tables_.pictures;
  if (!pictures.Active() || pictures.IsEmpty()) return;
  const QByteArray bytes = quill::PictureBytes(Attachments());
  if (pictures.FieldByName(f::kGraphicname)->AsString().empty()) return;
  quill::TPictureWindow window(traits_.pictureWindow, traits_.pictureCaption, bytes, this);
  Run(window);
}

void TEntryEditor::FileToBaseClick() {
  if (!OnEntry()) return;
  // FillFileList below empties the description box, so a description typed for the file selected
  // so far must be stored first.
  WriteDetails();
  const QString path = OpenFileName(QStringLiteral("File to Base"), StoreFilter());
  if (path.isEmpty()) return;
  const std::int64_t key = quill::StoreFile(Attachments(), path);
  if (key > 0) {
    // Passing the new key selects the file just stored, so its description can be typed right
    // away.
    FillFileList(key);
    FillInfobox();
  }
}

void TEntryEditor::FileToDiskClick() {
  // Taken from the list and not from the position of the files table, so it stays valid when
  // WriteDetails moves that table.
  const std::int64_t key = CurrentFileKey();
  if (key <= 0) return;
  WriteDetails();
  const QString stored = quill::StoredFileNameOf(Attachments(), key);
  const QString filter = traits_.activeCollection == sc::kPcCheats ? QStringLiteral("*.zip;;*.rar;;*.doc;;*.txt")
                                                                   : QString();
  const QString target = SaveFileName(quill::ProposedDiskName(stored), filter);
  if (target.isEmpty()) return;
  quill::SaveStoredFile(Attachments(), key, target);
}

void TEntryEditor::DeleteFilesClick() {
  const std::int64_t key = CurrentFileKey();
  if (key <= 0 || !OnEntry()) return;
  // Settles the pending description while the file's row still exists; the refill after the
  // deletion then has nothing left to write.
  WriteDetails();
  if (quill::DeleteStoredFile(Attachments(), key)) {
    FillFileList(0);
    FillInfobox();
  }
}

void TEntryEditor::NotesInfoClick() {
  quill::Tnoteinfo window(this);
  Run(window);
}

void TEntryEditor::FileInfoClick() {
  quill::Tfileinfo window(this);
  Run(window);
}

void TEntryEditor::FavouritesInfoClick() {
  quill::Tfavinfo window(this);
  Run(window);
}

// ---------------------------------------------------------------------------------------------
// Game links

void TEntryEditor::FillLinks() {
  // The links table is optional, and without it the page keeps its blank row.
  if (!tables_.gamelink) return;
  LinkList->setHorizontalHeaderLabels({quill::GameLinksHeading(FieldText(f::kTitel)), QString()});
  const std::vector<quill::TGameLinkRow> rows = quill::ReadGameLinks(*tables_.gamelink, id_, traits_.gamelinkCode);
  // At least one row stays, so an empty list shows a blank line: 0 links give 1 row, 3 links give
  // 3.
  LinkList->setRowCount(std::max<int>(1, int(rows.size())));
  // Blanks the first row before the loop, which removes the old text once the last link is
  // deleted. If there are links the loop replaces these cells, and setItem frees the item it
  // replaces.
  LinkList->setItem(0, 0, Cell(QString()));
  LinkList->setItem(0, 1, Cell(QString()));
  for (int r = 0; r < int(rows.size()); ++r) {
    LinkList->setItem(r, 0, Cell(rows[r].url));
    LinkList->setItem(r, 1, Cell(QString::number(rows[r].key)));
  }
}

// The list is read again when a link was added. The input goes back to its preset in either case,
// also when nothing was added.
void TEntryEditor::AddLinkClick() {
  if (tables_.gamelink && OnEntry()) {
    if (quill::AddGameLink(*tables_.gamelink, id_, traits_.gamelinkCode, LinkAddress->text())) FillLinks();
  }
  LinkAddress->setText(QString::fromLatin1(quill::kGameLinkPreset));
}

void TEntryEditor::DeleteLinkClick() {
  const int row = LinkList->currentRow();
  if (!tables_.gamelink || row < 0 || !LinkList->item(row, 0)) return;
  const QString url = LinkList->item(row, 0)->text();
  const QString key = LinkList->item(row, 1) ? LinkList->item(row, 1)->text() : QString();
  // The blank row of an empty list has cells but no address or key, so it ends here before any
  // question is asked.
  if (url.isEmpty() || key.isEmpty()) return;
  if (!quill::Messages().AskYesNo(quill::DeleteGameLinkQuestion(url))) return;
  quill::DeleteGameLink(*tables_.gamelink, key.toLongLong(), id_, traits_.gamelinkCode);
  FillLinks();
}

// Double-clicking the blank row of an empty list finds an empty address and does nothing.
void TEntryEditor::OpenLink(int row) {
  if (!LinkList->item(row, 0)) return;
  const QString url = LinkList->item(row, 0)->text();
  if (!url.isEmpty()) quill::OpenWebAddress(url);
}

void TEntryEditor::LinksInfoClick() {
  QDialog window(this);
  window.setObjectName(QStringLiteral("Tglinksinf"));
  window.setWindowTitle(QString::fromLatin1(quill::kApplicationTitle));
  auto* l = new QVBoxLayout(&window);
  auto* group = new QGroupBox(QStringLiteral(" Gamelink Info "), &window);
  auto* gl = new QVBoxLayout(group);
  auto* text = new QLabel(QStringLiteral("Here you can enter the addresses of all internet pages about this game\n"
                                         "and call them directly at any time.\n"
                                         "Each address, or all of them, can be deleted again."),
                          group);
  gl->addWidget(text);
  l->addWidget(group);
  quill::AddCloseRow(&window, l);
  Run(window);
}

// ---------------------------------------------------------------------------------------------
// The four editors and opening them

Teditpc::Teditpc(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent)
    : TEntryEditor(*quill::EditorTraits(sc::kPcCheats), t, std::move(c), parent) {}
// These constructors differ in the collection whose traits they look up. The result is
// dereferenced without a test, so EditorTraits must know the code passed to it.
TEditwalk::TEditwalk(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent)
    : TEntryEditor(*quill::EditorTraits(sc::kPcWalk), t, std::move(c), parent) {}
TEditkon::TEditkon(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent)
    : TEntryEditor(*quill::EditorTraits(sc::kConsole), t, std::move(c), parent) {}
TEditown::TEditown(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent)
    : TEntryEditor(*quill::EditorTraits(sc::kOwnBase), t, std::move(c), parent) {}

namespace quill {

// Creates the editor class for a collection, or returns null for an unknown code. The entry table
// must already stand on the entry, as the constructor reads the id from it. The caller owns the
// result even though it has a parent.
std::unique_ptr<TEntryEditor> MakeEntryEditor(int activeCollection, const TEditorTables& tables,
                                              TEditorContext context, QWidget* parent) {
  switch (activeCollection) {
    case sc::kPcCheats: return std::make_unique<Teditpc>(tables, std::move(context), parent);
    case sc::kPcWalk: return std::make_unique<TEditwalk>(tables, std::move(context), parent);
    case sc::kConsole: return std::make_unique<TEditkon>(tables, std::move(context), parent);
    case sc::kOwnBase: return std::make_unique<TEditown>(tables, std::move(context), parent);
    default: return nullptr;
  }
}

// Finds the entry, runs the editor and returns when it has been closed. The checks come in a fixed
// order: unknown collection, editor already open, entry not found. Nothing is created until all
// have passed.
TOpenEditorResult OpenEntryEditor(int activeCollection, const TEditorTables& tables, const TEditorContext& context,
                                  std::int64_t id, QWidget* parent) {
  const TEditorTraits* traits = EditorTraits(activeCollection);
  if (!traits || !tables.entry) return TOpenEditorResult::NoCollection;
  // Editors are matched by the address of their traits, so there can be one open editor per
  // collection. This relies on Traits() handing back the same object that EditorTraits returns.
  for (TEntryEditor* open : TEntryEditor::OpenEditors())
    if (&open->Traits() == traits) return TOpenEditorResult::Busy;
  TZovuDevir& entry = *tables.entry;
  entry.CheckBrowseMode();
  // Positions the table for the constructor, and compares the id once more on the row that was
  // found. A missing entry is reported here, before a window appears.
  if (!entry.Active() || !entry.Locate(schema::field::kId, TVariant(id), 0) ||
      entry.FieldByName(schema::field::kId)->AsLargeInt() != id) {
    Messages().ShowMessage(QString::fromLatin1(kEntryGone));
    return TOpenEditorResult::Gone;
  }
  std::unique_ptr<TEntryEditor> editor = MakeEntryEditor(activeCollection, tables, context, parent);
  // Blocks until the editor is closed. The editor is destroyed on return, which also takes it off
  // the list of open editors.
  editor->exec();
  return TOpenEditorResult::Closed;
}

// Closes the visible editors as if OK had been pressed, so their changes are stored.
void CloseOpenEntryEditors() {
  // OkClick closes the editor, which leaves the list; copy it first.
  const std::vector<TEntryEditor*> open = TEntryEditor::OpenEditors();
  // An editor run by OpenEntryEditor is destroyed after its exec returns, which cannot happen
  // before this function has finished, so the copied pointers hold for the whole loop.
  for (TEntryEditor* editor : open) {
    if (!editor->isVisible()) continue;
    // A window the editor opened (rating, statistics, find) goes first, without writing.
    for (QDialog* child : editor->findChildren<QDialog*>())
      if (child->isVisible()) child->reject();
    // Guarded separately for each editor, so one that fails to write does not keep the others from
    // being closed.
    RunGuarded([&] { editor->OkClick(); });
  }
}

}  // namespace quill

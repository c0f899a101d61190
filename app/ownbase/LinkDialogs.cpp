/*
 * Runs the four dialogs around the link table: adding a link, editing one with its logo, filtering
 * by category, and taking addresses over from a favourites folder. The add dialog checks its boxes
 * and calls InsertLink, and the favourites dialog opens it prefilled with the chosen address. The
 * edit dialog works on the current row of the catalogue's urlman, so the caller must stand on that
 * row before building it; its changes stay in the edit buffer until OK posts and commits them, and
 * done() drops them otherwise. The category dialog changes the shared query at once.
 */
#include "app/ownbase/LinkDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/data/FieldText.h"
#include "app/ownbase/LinkRows.h"
#include "app/ownbase/Shortcuts.h"
#include "app/platform/TextBoxMenu.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "app/platform/UrlOpener.h"
#include "engine/ZovuDevir.h"

namespace f = quill::schema::field;

namespace {

// The box becomes the parent of inner and so its owner, which is why the dialogs can create the
// widgets they pass here without a parent.
QGroupBox* Group(const char* caption, QWidget* inner, QWidget* parent) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  auto* l = new QVBoxLayout(group);
  l->setContentsMargins(6, 4, 6, 6);
  inner->setParent(group);
  l->addWidget(inner);
  return group;
}

// The fixed category list; a stored value outside it is shown as it is, at the end.
void FillCategories(QComboBox* box, const QString& value) {
  box->clear();
  for (const char* c : quill::LinkCategories()) box->addItem(QString::fromLatin1(c));
  // An empty value selects nothing. findText matches exactly and with case, so a stored value that
  // differs only in case is appended as an entry of its own.
  int index = value.isEmpty() ? -1 : box->findText(value);
  if (index < 0 && !value.isEmpty()) {
    box->addItem(value);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}


// A field that is absent and one that is NULL both read as empty text, so callers need no check of
// their own.
QString FieldQ(TDataSet& data, const char* name) {
  const TField* field = data.FindField(name);
  return field && !field->IsNull() ? quill::FromWindows1252(field->AsString()) : QString();
}

// The day number's date; the first representable date stands for an empty one.
const QDate kNoDate(1899, 12, 30);

// Day 2 is 1900-01-01 and 37622 is 2003-01-01; the cast cuts off the fraction, so 37622.5 is the
// same day.
QDate DateOf(double dayNumber) { return kNoDate.addDays(static_cast<qint64>(dayNumber)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Turladd

Turladd::Turladd(quill::TCatalogue& catalogue, const QString& address, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue) {
  setObjectName(QStringLiteral("urladd"));
  setWindowTitle(QStringLiteral("Add a new Url"));
  auto* layout = new QVBoxLayout(this);
  TitleBox = new QLineEdit;
  UrlBox = new QLineEdit;
  UrlBox->setText(address);
  ContentBox = new QComboBox;
  ContentBox->setPlaceholderText(QStringLiteral("choose..."));
  FillCategories(ContentBox, QString());
  EmailBox = new QLineEdit;
  NotesBox = new QPlainTextEdit;
  quill::AddTextBoxMenu(NotesBox);
  layout->addWidget(Group(" Page Title ", TitleBox, this));
  layout->addWidget(Group(" Page Url ", UrlBox, this));
  auto* row = new QHBoxLayout;
  row->addWidget(Group(" Page Content ", ContentBox, this), 1);
  row->addWidget(Group(" Email ", EmailBox, this), 2);
  layout->addLayout(row);
  layout->addWidget(Group(" Notes ", NotesBox, this), 1);

  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* ol = new QHBoxLayout(options);
  ol->addStretch();
  AddButton = new QPushButton(QStringLiteral("Add Url"), options);
  CloseButton = new QPushButton(QStringLiteral("Close   "), options);
  for (QPushButton* b : {AddButton, CloseButton}) {
    // In a QDialog an auto-default button is pressed by Enter; switched off, Enter in a text box
    // does not add the link or close the window.
    b->setAutoDefault(false);
    ol->addWidget(b);
  }
  layout->addWidget(options);
  Status = new QLabel(QStringLiteral(" "), this);
  Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Status->setMinimumHeight(Status->fontMetrics().height() + 6);
  layout->addWidget(Status);

  connect(AddButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { AddUrlClick(); }); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { CloseClick(); }); });
  resize(440, 420);
}

QString Turladd::StatusText() const { return Status->text(); }

// Called after an insert and on Close, so the same dialog object starts fresh when shown again.
// The address goes back to its prefix, not to the address given to the constructor.
void Turladd::EmptyBoxes() {
  TitleBox->clear();
  EmailBox->clear();
  NotesBox->clear();
  ContentBox->setCurrentIndex(-1);
  UrlBox->setText(QStringLiteral("http://"));
  Status->setText(QStringLiteral(" "));
}

void Turladd::AddUrlClick() {
  const quill::TNewLink link{TitleBox->text(), UrlBox->text(), ContentBox->currentText(), EmailBox->text(),
                             NotesBox->toPlainText()};
  // An empty text means the link is accepted. On a refusal the reason goes to the status line and
  // the boxes keep their content for correction.
  const QString refusal = quill::NewLinkRefusal(link);
  if (!refusal.isEmpty()) {
    Status->setText(refusal);
    return;
  }
  // The boxes are emptied only after the insert has returned; if it throws, the input stays and
  // the dialog is not accepted.
  quill::InsertLink(catalogue_, link);
  EmptyBoxes();
  accept();
}

void Turladd::CloseClick() {
  EmptyBoxes();
  reject();
}

// ---------------------------------------------------------------------------------------------
// Turledi

Turledi::Turledi(quill::TCatalogue& catalogue, QWidget* parent) : QDialog(parent), catalogue_(catalogue) {
  setObjectName(QStringLiteral("urledi"));
  setWindowTitle(QStringLiteral(" Edit Url "));
  // Held as a replaceable function that returns the chosen path, or an empty string when the user
  // cancels.
  ChooseFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("Bitmaps (*.bmp)"));
  };
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;

  auto* logoGroup = new QGroupBox(QStringLiteral(" Page Logo "), this);
  auto* lg = new QVBoxLayout(logoGroup);
  Logo = new QLabel(logoGroup);
  Logo->setAlignment(Qt::AlignCenter);
  // The size is fixed here because ShowLogo scales the picture to Logo->size(), and the
  // constructor already calls it before any layout has run.
  Logo->setFixedSize(160, 100);
  Placeholder = new QLabel(QStringLiteral("no logo"), logoGroup);
  Placeholder->setAlignment(Qt::AlignCenter);
  Placeholder->setFixedSize(160, 100);
  Placeholder->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Placeholder->setAutoFillBackground(true);
  // The logo and the placeholder take turns in one place of fixed size.
  auto* logoPlace = new QStackedWidget(logoGroup);
  logoPlace->setFixedSize(160, 100);
  logoPlace->addWidget(Logo);
  logoPlace->addWidget(Placeholder);
  lg->addWidget(logoPlace);
  LoadButton = new QPushButton(QStringLiteral("Load"), logoGroup);
  LoadButton->setAutoDefault(false);
  lg->addWidget(LoadButton);
  top->addWidget(logoGroup);

  auto* fields = new QGridLayout;
  TitleBox = new QLineEdit(this);
  UrlBox = new QLineEdit(this);
  OpenUrlButton = new QPushButton(QStringLiteral("Go"), this);
  OpenUrlButton->setToolTip(QStringLiteral("Open the page in your browser"));
  OpenUrlButton->setAutoDefault(false);
  EmailBox = new QLineEdit(this);
  fields->addWidget(new QLabel(QStringLiteral("Page Title"), this), 0, 0);
  fields->addWidget(TitleBox, 0, 1, 1, 2);
  fields->addWidget(new QLabel(QStringLiteral("Page Url"), this), 1, 0);
  fields->addWidget(UrlBox, 1, 1);
  fields->addWidget(OpenUrlButton, 1, 2);
  fields->addWidget(new QLabel(QStringLiteral("email"), this), 2, 0);
  fields->addWidget(EmailBox, 2, 1, 1, 2);
  DateBox = new QDateEdit(this);
  DateBox->setCalendarPopup(true);
  // Qt shows the special text when the date equals the minimum, so the minimum must stay kNoDate
  // for an empty date to look blank. The text is one blank because an empty string would turn the
  // feature off.
  DateBox->setMinimumDate(kNoDate);
  DateBox->setSpecialValueText(QStringLiteral(" "));
  ContentBox = new QComboBox(this);
  auto* lower = new QHBoxLayout;
  lower->addWidget(Group(" Date of registry ", DateBox, this));
  lower->addWidget(Group(" Page Content ", ContentBox, this));
  fields->addLayout(lower, 3, 0, 1, 3);
  fields->setRowStretch(4, 1);
  top->addLayout(fields, 1);
  layout->addLayout(top);

  NotesBox = new QPlainTextEdit;
  layout->addWidget(Group(" Comments/ Note  ", NotesBox, this), 1);

  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* ol = new QHBoxLayout(options);
  ol->addStretch();
  OkButton = new QPushButton(QStringLiteral("OK      "), options);
  CloseButton = new QPushButton(QStringLiteral("Close   "), options);
  for (QPushButton* b : {OkButton, CloseButton}) {
    b->setAutoDefault(false);
    ol->addWidget(b);
  }
  layout->addWidget(options);

  // Turns a member function into a slot that runs inside RunGuarded. The pointer is captured by
  // value because the slot outlives this constructor.
  const auto guarded = [this](void (Turledi::*fn)()) {
    return [this, fn] { quill::RunGuarded([&] { (this->*fn)(); }); };
  };
  connect(LoadButton, &QPushButton::clicked, this, guarded(&Turledi::LoadClick));
  connect(OkButton, &QPushButton::clicked, this, guarded(&Turledi::OkClick));
  connect(CloseButton, &QPushButton::clicked, this, guarded(&Turledi::CloseClick));
  connect(OpenUrlButton, &QPushButton::clicked, this, guarded(&Turledi::OpenUrlClick));
  // The boxes are filled once, here; showing the window later refreshes only the logo.
  LoadControls();
  ShowLogo();
  resize(560, 440);
}

void Turledi::LoadControls() {
  TZovuDevir& urlman = catalogue_.urlman;
  TitleBox->setText(FieldQ(urlman, f::kTitel));
  UrlBox->setText(FieldQ(urlman, f::kUrl));
  EmailBox->setText(FieldQ(urlman, f::kEmail));
  NotesBox->setPlainText(FieldQ(urlman, f::kText));
  const TField* date = urlman.FindField(f::kDate);
  // A missing or NULL date becomes kNoDate, which the box shows as blank and WriteControls turns
  // back into NULL.
  DateBox->setDate(date && !date->IsNull() ? DateOf(date->AsDateTime()) : kNoDate);
  FillCategories(ContentBox, FieldQ(urlman, f::kArt));
}

// Edit() is called only when the table is in neither edit nor insert state, so a logo already
// loaded into the row buffer, or a row being inserted, is kept.
void Turledi::EnsureEditing() {
  TZovuDevir& urlman = catalogue_.urlman;
  if (urlman.State() != dsEdit && urlman.State() != dsInsert) urlman.Edit();
}

// Copies the boxes into the row buffer and nothing further. The row must already be in edit or
// insert state, so OkClick calls EnsureEditing first and Post afterwards.
void Turledi::WriteControls() {
  TZovuDevir& urlman = catalogue_.urlman;
  const auto set = [&](const char* field, const QString& text) {
    urlman.FieldByName(field)->SetAsString(quill::ToWindows1252String(text));
  };
  set(f::kTitel, TitleBox->text());
  set(f::kUrl, UrlBox->text());
  set(f::kEmail, EmailBox->text());
  set(f::kText, NotesBox->toPlainText());
  set(f::kArt, ContentBox->currentText());
  TField* date = urlman.FieldByName(f::kDate);
  // The reverse of DateOf: the minimum date clears the field, any other is stored as whole days
  // since kNoDate, so 2003-01-01 becomes 37622.0.
  if (DateBox->date() == kNoDate)
    date->Clear();
  else
    date->SetAsDateTime(static_cast<double>(kNoDate.daysTo(DateBox->date())));
}

// The stack hides the page that is not current, and isVisibleTo ignores whether the dialog itself
// is on screen, so the answer also holds before it is shown.
bool Turledi::LogoShown() const { return Logo->isVisibleTo(this); }

// Draws from the row buffer, not from a file, so a picture just loaded appears before it is
// posted. The flag decides first: unless it is 1, the graphic field is not even read.
void Turledi::ShowLogo() {
  TZovuDevir& urlman = catalogue_.urlman;
  const TField* flag = urlman.FindField(f::kGraphicflag);
  const bool withLogo = flag && !flag->IsNull() && flag->AsInteger() == 1;
  QPixmap picture;
  if (withLogo) {
    const TField* graphic = urlman.FindField(f::kGraphic);
    const std::string bytes = graphic ? graphic->AsString() : std::string();
    // The format is recognised from the data itself; empty or undecodable bytes leave the picture
    // null.
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
  }
  // The picture keeps its proportions within 160 by 100: one of 320 by 100 becomes 160 by 50, and
  // one of 50 by 50 grows to 100 by 100.
  if (!picture.isNull())
    Logo->setPixmap(picture.scaled(Logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    Logo->clear();
  // A logo that is flagged but cannot be drawn shows as the placeholder too.
  auto* place = static_cast<QStackedWidget*>(Logo->parentWidget());
  // The cast relies on the constructor having added Logo directly to the stack, which made the
  // stack its parent. Placing Logo inside another widget would break it.
  place->setCurrentWidget(withLogo && !picture.isNull() ? static_cast<QWidget*>(Logo) : Placeholder);
  if (withLogo && picture.isNull()) Placeholder->setText(QStringLiteral("logo cannot be shown"));
  else Placeholder->setText(QStringLiteral("no logo"));
}

// Draws the logo again, since the row may have changed between construction and showing.
void Turledi::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  quill::RunGuarded([this] { ShowLogo(); });
}

void Turledi::LoadClick() {
  // The row enters edit state before the file is chosen, so it stays there even when the choice is
  // cancelled; OK posts it, and any other way out cancels it through done().
  EnsureEditing();
  const QString path = ChooseFile ? ChooseFile(this) : QString();
  if (!path.isEmpty()) {
    QFile file(path);
    QByteArray bytes;
    // isFile turns away folders and missing paths before the open is tried.
    bool ok = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (ok) {
      bytes = file.readAll();
      // readAll can return only part of the data when reading fails, so the error state is checked
      // before a cut-off picture could reach the row.
      ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
      quill::Messages().ShowError(QStringLiteral("Cannot open file '") + path + QStringLiteral("'"));
    } else {
      // Graphic and flag are set together, because ShowLogo ignores the graphic while the flag is
      // not 1. The bytes are stored as read; whether they can be drawn shows in ShowLogo below.
      catalogue_.urlman.FieldByName(f::kGraphic)->SetAsString(bytes.toStdString());
      catalogue_.urlman.FieldByName(f::kGraphicflag)->SetAsInteger(1);
    }
  }
  ShowLogo();
}

// The order matters: the row must be editable before the boxes are written, and posted before the
// commit. If a step throws, accept() is not reached and the window stays open.
void Turledi::OkClick() {
  EnsureEditing();
  WriteControls();
  catalogue_.urlman.Post();
  catalogue_.Commit();
  accept();
}

void Turledi::CloseClick() {
  catalogue_.urlman.Cancel();
  reject();
}

// Opens the address as it now stands in the box, including changes not yet saved.
void Turledi::OpenUrlClick() { quill::OpenWebAddress(UrlBox->text()); }

// QDialog leads accept, reject, Escape and the title bar's close button through this method, so
// one check covers them. After CloseClick or a finished OkClick the row is no longer being edited
// and nothing is cancelled.
void Turledi::done(int result) {
  // Closed any other way than by OK: what was changed is dropped.
  quill::RunGuarded([this] {
    TZovuDevir& urlman = catalogue_.urlman;
    if (urlman.State() == dsEdit || urlman.State() == dsInsert) urlman.Cancel();
  });
  QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// Turlsortby

Turlsortby::Turlsortby(TEasyQuery& linksql, QWidget* parent) : QDialog(parent), linksql_(linksql) {
  setObjectName(QStringLiteral("urlsortby"));
  setWindowTitle(QStringLiteral("Sort Url"));
  auto* layout = new QHBoxLayout(this);
  auto* sortBy = new QGroupBox(QStringLiteral(" Sort by "), this);
  auto* sl = new QGridLayout(sortBy);
  int i = 0;
  for (const char* category : quill::LinkCategories()) {
    // The caption is padded; the filter takes the category's name.
    const QString name = QString::fromLatin1(category);
    auto* b = new QPushButton(name.leftJustified(12), sortBy);
    b->setAutoDefault(false);
    // Two columns filled row by row: the fourth category (i = 3) lands in row 1, column 1.
    sl->addWidget(b, i / 2, i % 2);
    ++i;
    CategoryButtons.push_back(b);
    // The name is captured by value because the loop variable is gone by the time of the click,
    // and without padding because the filter needs the plain category.
    connect(b, &QPushButton::clicked, this, [this, name] { quill::RunGuarded([&] { quill::ShowCategory(linksql_, name); }); });
  }
  layout->addWidget(sortBy, 1);
  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* ol = new QVBoxLayout(options);
  DefaultButton = new QPushButton(QStringLiteral("Default   "), options);
  CloseButton = new QPushButton(QStringLiteral("Close      "), options);
  for (QPushButton* b : {DefaultButton, CloseButton}) {
    b->setAutoDefault(false);
    ol->addWidget(b);
  }
  ol->addStretch();
  layout->addWidget(options);
  // The captions are padded with blanks: they read from the left.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 10px;"));
  connect(DefaultButton, &QPushButton::clicked, this,
          [this] { quill::RunGuarded([&] { quill::ShowAllCategories(linksql_); }); });
  // Each button has already changed the query when it was clicked, so closing has nothing to apply
  // or undo.
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------------------------------------
// The favourites list and Turlfavo

namespace {

// Paints each favourites row in the stripe colour of its row number, or in the highlight colour
// when selected. It takes the row height from the list so that the rows line up with the stripes
// the list paints below them.
class TStripeDelegate : public QStyledItemDelegate {
 public:
  TStripeDelegate(const TFavouritesList* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect,
                      selected ? option.palette.brush(QPalette::Highlight) : QBrush(TFavouritesList::StripeColor(index.row())));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text starts 2 pixels in, and is elided to this narrowed width so that it does not run
    // past the right edge.
    const QRect text = option.rect.adjusted(2, 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->restore();
  }
  // Only the height is replaced; the width still comes from the base class and follows the text.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), list_->ItemHeight()};
  }

 private:
  const TFavouritesList* list_;
};

}  // namespace

TFavouritesList::TFavouritesList(QWidget* parent) : QListWidget(parent) {
  // Measured once from the font; the delegate and paintEvent both use this value, and the stripes
  // would drift from the rows if they differed.
  itemHeight_ = fontMetrics().height() + 4;
  setUniformItemSizes(true);
  setItemDelegate(new TStripeDelegate(this, this));
}

// Even rows are bluish, odd rows greenish. The delegate and paintEvent share this function, so the
// pattern runs on without a break.
QColor TFavouritesList::StripeColor(int row) { return row % 2 == 0 ? QColor(220, 228, 245) : QColor(238, 247, 219); }

// Paints the stripes first and lets the base class draw the items over them. The inner block ends
// the painter before the base call, because Qt allows only one active painter on the viewport.
void TFavouritesList::paintEvent(QPaintEvent* event) {
  {
    // The area below the last item continues the stripes, one item height each, from the
    // parity of the first visible item.
    QPainter p(viewport());
    // With an empty list no index is found, and the stripes start at the top with the colour of
    // row 0.
    int first = 0, top = 0;
    const QModelIndex firstVisible = indexAt(QPoint(1, 1));
    if (firstVisible.isValid()) {
      first = firstVisible.row();
      // The top is negative when the first visible row is partly scrolled out: with height 20, row
      // 3 at -6 puts the next stripe, in the colour of row 4, at 14.
      top = visualRect(firstVisible).top();
    }
    for (int k = 0, y = top; y < viewport()->height(); ++k, y += itemHeight_)
      p.fillRect(QRect(0, y, viewport()->width(), itemHeight_), StripeColor(first + k));
  }
  QListWidget::paintEvent(event);
}

Turlfavo::Turlfavo(quill::TCatalogue& catalogue, const QString& favouritesFolder, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), folder_(favouritesFolder) {
  setObjectName(QStringLiteral("urlfavo"));
  setWindowTitle(QStringLiteral("Search for Favourites "));
  // Replaceable, but a replacement must not return before the dialog is finished, because
  // AddUrlClick passes a dialog that lives on its stack.
  RunDialog = [](QDialog& d) { return d.exec(); };
  auto* layout = new QVBoxLayout(this);
  List = new TFavouritesList;
  layout->addWidget(Group(" Favourites ", List, this), 1);
  UrlBox = new QLineEdit;
  layout->addWidget(Group(" Page Url ", UrlBox, this));
  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* ol = new QHBoxLayout(options);
  LoadButton = new QPushButton(QStringLiteral("Load your favourites"), options);
  CloseButton = new QPushButton(QStringLiteral("Close   "), options);
  AddButton = new QPushButton(QStringLiteral("Add Url"), options);
  for (QPushButton* b : {LoadButton, CloseButton, AddButton}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(b->sizeHint().width() + 12);
    ol->addWidget(b);
  }
  layout->addWidget(options);
  connect(LoadButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { LoadFavouritesClick(); }); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(AddButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { AddUrlClick(); }); });
  // A click only copies the address into the box; Add Url reads the box, so the user can change
  // the address first.
  connect(List, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { UrlBox->setText(item->text()); });
  resize(460, 420);
}

// Each showing starts without a chosen address, while a list loaded earlier stays.
void Turlfavo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UrlBox->clear();
}

void Turlfavo::LoadFavouritesClick() {
  // No favourites folder, or one that is not there: the list stays as it is.
  if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) return;
  // The addresses are collected before the list is cleared, so an exception in the collecting
  // leaves the old entries in place.
  const QStringList addresses = quill::CollectShortcutAddresses(folder_);
  List->clear();
  List->addItems(addresses);
}

// With an empty box nothing opens. The result of the add dialog is not needed, since Turladd
// inserts the link itself.
void Turlfavo::AddUrlClick() {
  if (UrlBox->text().isEmpty()) return;
  Turladd add(catalogue_, UrlBox->text(), this);
  RunDialog(add);
}

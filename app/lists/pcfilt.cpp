/*
 * Turns a chosen day, a kind of news and a system into one SQL statement and hands it to Results,
 * which lists the entries found. The day travels through a hidden label: DateChanged writes it
 * there as a number and Statement parses it back. Run blanks the three date labels before each
 * query, and a selected row fills them again through the OnSelected callback. The window's end
 * closes the queries in done.
 */
#include "app/lists/pcfilt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "app/catalogue/Schema.h"
#include "app/data/FieldText.h"
#include "app/platform/Guard.h"
#include "engine/platform/FormatSettings.h"

namespace sc = quill::schema;

namespace {

// A date as the shared short date format writes it.
QString ShortDate(const QDate& date) {
  // Goes through the day number because FormatDate takes that and not a QDate; the wording follows
  // the shared format settings.
  return QString::fromStdString(FormatDate(quill::DayNumberOf(date), GetFormatSettings()));
}

QString DateField(TDataSet& data, const char* field) {
  TField* f = data.FindField(field);
  return f ? quill::FieldValueQText(f->DataType(), f->Value()) : QString();
}

// Adding the content to the layout makes the box its parent, whatever parent the caller created it
// with.
QGroupBox* Group(const char* caption, QWidget* parent, QWidget* content) {
  auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
  auto* l = new QVBoxLayout(box);
  l->addWidget(content);
  return box;
}

}  // namespace

Tpcfilter::Tpcfilter(int activeCollection, quill::TCatalogue& catalogue, quill::TOpenEditor openEditor,
                     QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("pcfilter"));
  setWindowTitle(QStringLiteral(" What's New Pussycat?"));
  setModal(true);
  Results = new quill::TEntryResults(activeCollection, catalogue, std::move(openEditor), this, {100, 260, 50}, "Titel");
  // Both callbacks capture this window and are run by Results, so they must not be called once the
  // window is gone.
  Results->OnSelected = [this] { ShowDates(); };
  Results->AfterEditor = [this] { Results->Grid()->clearSelection(); };

  auto* left = new QVBoxLayout;
  DateEdit1 = new QDateEdit(this);
  DateEdit1->setCalendarPopup(true);
  DateEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  left->addWidget(Group(" Filter by Date ", this, DateEdit1));
  SystemBox = new QLineEdit(quill::CollectionSystemCaption(activeCollection), this);
  SystemBox->setReadOnly(true);
  left->addWidget(Group(" System ", this, SystemBox));
  {
    auto* where = new QWidget(this);
    auto* l = new QHBoxLayout(where);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Date >="), where));
    DateValue = new QLabel(where);
    l->addWidget(DateValue, 1);
    left->addWidget(Group(" Show Cheats where ", this, where));
  }
  // Never shown, yet needed: Statement takes the day from this label's text, so it must be kept in
  // step with DateEdit1.
  DayNumber = new QLabel(this);
  DayNumber->hide();
  SystemList = new QComboBox(this);
  SystemList->addItem(QString::fromLatin1(sc::kAllSystems));
  for (const char* system : sc::kConsoleSystems) SystemList->addItem(QString::fromLatin1(system));
  ChooseSystem = Group(" Choose System ", this, SystemList);
  left->addWidget(ChooseSystem);
  {
    auto* buttons = new QWidget(this);
    auto* l = new QVBoxLayout(buttons);
    l->setContentsMargins(0, 0, 0, 0);
    NewCheats = new QPushButton(QStringLiteral("New Cheats"), buttons);
    CheatsUpdate = new QPushButton(QStringLiteral("Cheats Update"), buttons);
    CloseButton = new QPushButton(QStringLiteral("Close"), buttons);
    for (QPushButton* b : {NewCheats, CheatsUpdate, CloseButton}) {
      b->setAutoDefault(false);
      l->addWidget(b);
    }
    left->addWidget(Group("Options ", this, buttons));
  }
  left->addStretch(1);

  auto* values = new QGridLayout;
  const char* captions[] = {"Date of registry: ", "Date of Update: ", "Last Edit: "};
  // Addresses of the member pointers, so that the loop can create the labels and store them; the
  // order must match captions.
  QLabel** labels[] = {&RegistryValue, &UpdateValue, &EditValue};
  for (int i = 0; i < 3; ++i) {
    values->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), i, 0);
    *labels[i] = new QLabel(this);
    values->addWidget(*labels[i], i, 1);
  }
  values->setColumnStretch(1, 1);
  Results->LayOutWindow(this, left, values);

  // Opening: today, nothing listed yet.
  DateEdit1->setDate(QDate::currentDate());
  // Called by hand because dateChanged is not connected yet; without it both day labels would be
  // empty and Statement would read the day as 0.
  DateChanged();
  ClearValues();
  Results->ClearStatus();
  // Hiding the group does not take the system out of the statement: for the other collections the
  // list simply rests on its first item, kAllSystems.
  ChooseSystem->setVisible(activeCollection == sc::kConsole);

  connect(DateEdit1, &QDateEdit::dateChanged, this, [this] { quill::RunGuarded([this] { DateChanged(); }); });
  connect(NewCheats, &QPushButton::clicked, this,
          [this] { quill::RunGuarded([this] { Run(quill::TNewsKind::Added); }); });
  connect(CheatsUpdate, &QPushButton::clicked, this,
          [this] { quill::RunGuarded([this] { Run(quill::TNewsKind::Updated); }); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  setFixedSize(640, 470);
}

Tpcfilter::~Tpcfilter() = default;

void Tpcfilter::done(int result) {
  // Closing the window by button or by Esc also ends in done, so the queries are closed on those
  // ways out, before the dialog hides.
  quill::RunGuarded([this] { Results->CloseQueries(); });
  QDialog::done(result);
}

void Tpcfilter::DateChanged() {
  const QDate date = DateEdit1->date();
  DateValue->setText(ShortDate(date));
  DayNumber->setText(QString::number(quill::DayNumberOf(date)));
}

QString Tpcfilter::Statement(quill::TNewsKind kind) const {
  return quill::WhatsNewSql(Results->ActiveCollection(), kind, DayNumber->text().toInt(), SystemList->currentText());
}

void Tpcfilter::ClearValues() {
  for (QLabel* l : {RegistryValue, UpdateValue, EditValue}) l->clear();
}

void Tpcfilter::Run(quill::TNewsKind kind) {
  // Dates of a row from the previous list must not stand beside the new one.
  ClearValues();
  Results->Run(Statement(kind));
}

void Tpcfilter::ShowDates() {
  // Reads the query's current record, so it relies on the query standing on the selected row. An
  // empty update or edit date gets a word in its place, while an empty registry date stays blank.
  TEasyQuery& q = Results->Query();
  const QString updated = DateField(q, sc::field::kUDate);
  const QString edited = DateField(q, sc::field::kEDate);
  RegistryValue->setText(DateField(q, sc::field::kADate));
  UpdateValue->setText(updated.isEmpty() ? QStringLiteral("NoUpdate") : updated);
  EditValue->setText(edited.isEmpty() ? QStringLiteral("Noedit") : edited);
}

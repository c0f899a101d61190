/*
 * Builds the filter-condition window and its small help window. A condition button or a rating is
 * turned into a statement by ConditionSql or RatingSql and passed to Results, which belongs to the
 * collection the window was opened for. Signals reach the handlers through RunGuarded, except the
 * Close buttons, which are connected straight to QDialog::close. Leaving the window goes through
 * done, which closes the queries first.
 */
#include "app/lists/Unit5.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "app/catalogue/Schema.h"
#include "app/platform/Guard.h"

namespace sc = quill::schema;

namespace {

// Indexed by the value of TCondition, so both have to keep the same order: index 3 is "Cheats with
// Note" and WithNote.
constexpr const char* kConditionCaptions[] = {"Own added Cheats   ", "Cheats by release     ", "Cheats since release",
                                              "Cheats with Note     ", "Cheats with File       ",
                                              "Cheats with Pic       "};
// The position of an item is its number of stars, and RatingChanged passes it on as such. An item
// inserted in between would shift the ratings.
constexpr const char* kRatingItems[] = {"0 - No rating",   "1 - One star",   "2 - Two stars",
                                        "3 - Three stars", "4 - Four stars", "5 - Five stars"};

constexpr char kFilterInfoText[] =
    "Own added Cheats: the entries you added yourself.\n\n"
    "Cheats by release: the entries that came with this release of Quillrun 2007.\n\n"
    "Cheats since release: the entries added by updates after the release.\n\n"
    "Cheats with Note: the entries that carry a note.\n\n"
    "Cheats with File: the entries with stored files.\n\n"
    "Cheats with Pic: the entries with a picture.\n\n"
    "Best rated Games: choose a number of stars to list the entries rated with it; "
    "\"0 - No rating\" empties the list.\n\n"
    "Double click an entry of the list (or type any character) to open it.";

}  // namespace

TSortby::TSortby(int activeCollection, quill::TCatalogue& catalogue, quill::TOpenEditor openEditor,
                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Sortby"));
  setWindowTitle(QStringLiteral("Filter Condition"));
  setModal(true);
  // Created before the controls because the handlers and the layout below use it. The openEditor
  // parameter is moved from here and must not be used afterwards.
  Results = new quill::TEntryResults(activeCollection, catalogue, std::move(openEditor), this, {90, 250, 50}, "titel");

  auto* left = new QVBoxLayout;
  {
    auto* box = new QGroupBox(QStringLiteral(" Filter Condition "), this);
    auto* l = new QVBoxLayout(box);
    for (int i = 0; i < quill::kConditionCount; ++i) {
      auto* b = new QPushButton(QString::fromLatin1(kConditionCaptions[i]), box);
      // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
      // press one of them.
      b->setAutoDefault(false);
      l->addWidget(b);
      ConditionButtons[static_cast<size_t>(i)] = b;
      // The button's index becomes its condition, captured by value so that each button keeps its
      // own after the loop has moved on.
      const auto condition = static_cast<quill::TCondition>(i);
      connect(b, &QPushButton::clicked, this,
              [this, condition] { quill::RunGuarded([&] { ConditionClick(condition); }); });
    }
    left->addWidget(box);
  }
  {
    auto* box = new QGroupBox(QStringLiteral(" System "), this);
    auto* l = new QVBoxLayout(box);
    SystemBox = new QLineEdit(quill::CollectionSystemCaption(activeCollection), box);
    SystemBox->setReadOnly(true);
    l->addWidget(SystemBox);
    left->addWidget(box);
  }
  {
    auto* box = new QGroupBox(QStringLiteral(" Best rated Games "), this);
    auto* l = new QVBoxLayout(box);
    Rating = new QComboBox(box);
    for (const char* item : kRatingItems) Rating->addItem(QString::fromLatin1(item));
    l->addWidget(Rating);
    left->addWidget(box);
  }
  {
    auto* box = new QGroupBox(QStringLiteral(" Options "), this);
    auto* l = new QHBoxLayout(box);
    InfoButton = new QPushButton(QStringLiteral("Info  "), box);
    CloseButton = new QPushButton(QStringLiteral("Close"), box);
    for (QPushButton* b : {InfoButton, CloseButton}) {
      b->setAutoDefault(false);
      l->addWidget(b);
    }
    left->addWidget(box);
  }
  left->addStretch(1);

  // The left column is complete at this point and is handed over to be placed in the window
  // together with the results.
  Results->LayOutWindow(this, left);

  // Opening: nothing listed, no rating chosen.
  Results->ClearStatus();
  // Set before the signal is connected, so opening the window doesn't run RatingChanged.
  Rating->setCurrentIndex(0);
  connect(Rating, &QComboBox::currentIndexChanged, this,
          [this](int item) { quill::RunGuarded([&] { RatingChanged(item); }); });
  connect(InfoButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { InfoClick(); }); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  setFixedSize(600, 440);
}

TSortby::~TSortby() = default;

// Accepting, rejecting and closing a visible QDialog all end up here, which makes it the one place
// to close the queries. The base call stands outside the guarded part and comes last, since it is
// what ends exec.
void TSortby::done(int result) {
  quill::RunGuarded([this] { Results->CloseQueries(); });
  QDialog::done(result);
}

void TSortby::ConditionClick(quill::TCondition condition) {
  Results->Run(quill::ConditionSql(Results->ActiveCollection(), condition));
}

void TSortby::RatingChanged(int item) {
  // Covers "0 - No rating" and the -1 a combo box reports when nothing is selected. RatingSql has
  // no statement for either, so the list is emptied directly, with the wait cursor object alive
  // until the return.
  if (item <= 0) {
    quill::TWaitCursor wait;
    Results->ClearStatus();
    Results->Reset();
    return;
  }
  // The index is the number of stars: with the PC cheats, item 3 gives "Select * from cheat where
  // rate = 3 order by titel".
  Results->Run(quill::RatingSql(Results->ActiveCollection(), item));
}

// The help window is modal and lives on the stack, so it is gone once exec returns.
void TSortby::InfoClick() {
  TFilterInfo info(this);
  info.exec();
}

TFilterInfo::TFilterInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FilterInfo"));
  setWindowTitle(QStringLiteral("Quillrun 2007"));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  auto* box = new QGroupBox(QStringLiteral(" Filter Info "), this);
  auto* l = new QVBoxLayout(box);
  InfoText = new QPlainTextEdit(QString::fromLatin1(kFilterInfoText), box);
  InfoText->setReadOnly(true);
  l->addWidget(InfoText);
  // The stretch factor of 1 gives the text box the spare height, while the Close button below
  // keeps its own.
  outer->addWidget(box, 1);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  outer->addWidget(CloseButton, 0, Qt::AlignRight);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  setFixedSize(420, 380);
}

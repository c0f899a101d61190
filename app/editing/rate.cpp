/*
 * Draws a star, shows a rating as a row of such stars, and lets the user pick a rating for an
 * entry. The rating dialog keeps the choice in a pending value: pressing a rating button updates
 * the dialog's stars and, through a callback, the editor's, while the entry's field is written
 * only by OK. The scale window is plain text and takes no part in this.
 */
#include "app/editing/rate.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/catalogue/Schema.h"
#include "app/platform/CloseRow.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "engine/ZovuDevir.h"

namespace quill {

QPixmap StarPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const double c = size / 2.0, outer = size * 0.48, inner = size * 0.2;
  // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The angle
  // starts at -90 degrees, which points up because y grows downwards: at size 20 the centre is 10
  // and the outer radius 9.6, so the first tip lies at (10, 0.4).
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? inner : outer;
    const double a = -M_PI / 2 + i * M_PI / 5;
    const QPointF pt(c + r * std::cos(a), c + r * std::sin(a));
    if (i == 0) path.moveTo(pt);
    else path.lineTo(pt);
  }
  path.closeSubpath();
  p.setPen(QPen(QColor(150, 100, 0), 1));
  p.setBrush(QColor(250, 200, 20));
  p.drawPath(path);
  return pixmap;
}

TRatingStars::TRatingStars(const QString& noRatingText, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  const QPixmap star = StarPicture(20);
  for (QLabel*& s : Stars) {
    s = new QLabel(this);
    s->setPixmap(star);
    s->setFixedSize(22, 22);
    layout->addWidget(s);
  }
  NoRating = new QLabel(noRatingText, this);
  layout->addWidget(NoRating);
  layout->addStretch(1);
  setMinimumHeight(24);
  // Without this call all five stars and the label would appear together until the first rating is
  // set.
  ShowRating(0);
}

bool TRatingStars::ShowRating(int rate) {
  if (rate < 0 || rate > 5) return false;
  // For a rating of 3, indices 0 to 2 are shown and 3 and 4 hidden.
  for (int i = 0; i < 5; ++i) Stars[i]->setVisible(i < rate);
  NoRating->setVisible(rate == 0);
  return true;
}

int TRatingStars::StarsShown() const {
  int n = 0;
  // isVisibleTo ignores whether the window itself is open, so the count is right even before the
  // first show, when isVisible would be false for every star.
  for (QLabel* s : Stars) n += s->isVisibleTo(this) ? 1 : 0;
  return n;
}

bool TRatingStars::NoRatingShown() const { return NoRating->isVisibleTo(this); }

}  // namespace quill

namespace sc = quill::schema;

Trateg::Trateg(TZovuDevir& entry, std::function<void(int)> showInEditor, QWidget* parent)
    : QDialog(parent), entry_(entry), showInEditor_(std::move(showInEditor)) {
  setWindowTitle(QStringLiteral(" Rateing"));
  auto* layout = new QVBoxLayout(this);
  auto* rating = new QGroupBox(QStringLiteral(" Rating "), this);
  auto* rl = new QVBoxLayout(rating);
  auto* buttons = new QHBoxLayout;
  const char* captions[] = {"No Rating", "1 Star", "2 Star", "3 Star", "4 Star", "5 Star"};
  for (int i = 0; i < 6; ++i) {
    RateButtons[i] = new QPushButton(QString::fromLatin1(captions[i]), rating);
    buttons->addWidget(RateButtons[i]);
    // The index is captured by value and doubles as the rating, so the order of the captions must
    // stay 0 to 5.
    connect(RateButtons[i], &QPushButton::clicked, this, [this, i] { quill::RunGuarded([&] { RateClick(i); }); });
  }
  rl->addLayout(buttons);
  StarsView = new quill::TRatingStars(QStringLiteral("...no rateing..."), rating);
  rl->addWidget(StarsView);
  layout->addWidget(rating);
  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* ol = new QHBoxLayout(options);
  ol->addStretch(1);
  OkButton = new QPushButton(QStringLiteral("OK"), options);
  CloseButton = new QPushButton(QStringLiteral("Close"), options);
  ol->addWidget(OkButton);
  ol->addWidget(CloseButton);
  layout->addWidget(options);
  connect(OkButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { OkClick(); }); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

  const TField* rate = entry_.FindField(sc::field::kRate);
  // A table without the field starts at 0. A stored value outside 0 to 5 stays pending, while the
  // stars keep the no-rating display set by their constructor.
  pending_ = rate ? rate->AsInteger() : 0;
  StarsView->ShowRating(pending_);
}

void Trateg::RateClick(int value) {
  pending_ = value;
  StarsView->ShowRating(value);
  if (showInEditor_) showInEditor_(value);
}

void Trateg::OkClick() {
  // Edit() is called only when the record is not already being edited or inserted, so changes
  // under way in the editor continue in the same record. Nothing is posted here; the record is
  // left in edit mode.
  if (entry_.State() != dsEdit && entry_.State() != dsInsert) entry_.Edit();
  entry_.FieldByName(sc::field::kRate)->SetAsInteger(pending_);
  accept();
}

Trateinfo::Trateinfo(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromLatin1(quill::kApplicationTitle));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Rate Info "), this);
  auto* gl = new QVBoxLayout(group);
  InfoText = new QLabel(QStringLiteral(" Here you can assess the game.\n\n 5 - Top Game \n 4 -  Very Good\n"
                                       " 3 -  Good \n 2 -  Average\n 1 -  Bad"),
                        group);
  gl->addWidget(InfoText);
  layout->addWidget(group);
  quill::AddCloseRow(this, layout);
}

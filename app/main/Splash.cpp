/*
 * Builds the start window once in its constructor; after that just the text of Panel1 changes, as
 * the start-up reports its steps.
 */
#include "app/main/Splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/main/Artwork.h"

Tstartt::Tstartt(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("startt"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);

  auto* picture = new QLabel(this);
  picture->setPixmap(quill::SplashPicture(QSize(440, 220)));
  layout->addWidget(picture);

  auto* modified = new QLabel(QStringLiteral("Last Modified  - February 01, 2007 "), this);
  modified->setContentsMargins(8, 4, 8, 0);
  layout->addWidget(modified);

  auto* credit = new QLabel(QStringLiteral("Catalogue, engine and artwork: the Quillrun team"), this);
  credit->setContentsMargins(8, 0, 8, 4);
  QFont small = credit->font();
  small.setItalic(true);
  credit->setFont(small);
  layout->addWidget(credit);

  Panel1 = new QLabel(QStringLiteral("Connecting Quillrun...."), this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setContentsMargins(6, 2, 6, 2);
  layout->addWidget(Panel1);

  setStyleSheet(QStringLiteral("Tstartt { border: 1px solid #202c48; }"));
  // The size has to be settled before centring, because CentreOnScreen works from width() and
  // height().
  adjustSize();
  CentreOnScreen();
}

void Tstartt::ShowProgress(const QString& text) {
  Panel1->setText(text);
  // repaint() paints without an event loop; while the window is hidden, the new text waits for the
  // first paint.
  if (isVisible()) Panel1->repaint();
}

QString Tstartt::Progress() const { return Panel1->text(); }

void Tstartt::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the window stays where it is.
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The top left corner lies half the window's size before the centre: a 440 by 300 window around
  // (960, 540) moves to (740, 390).
  move(area.center() - QPoint(width() / 2, height() / 2));
}

/*
 * Paints the program's pictures in code, so no image files are loaded. The two large pictures
 * place their parts as fractions of the requested size and share DrawQuill and three colours; the
 * menu and origin icons use fixed coordinates on a transparent square of 16 pixels. In each
 * picture later strokes cover earlier ones, so the order of drawing is part of the design. The
 * banner widget keeps its last picture and has it painted again when its size changes.
 */
#include "app/main/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quill {
namespace {

const QColor kInk(32, 44, 72);
const QColor kGold(226, 176, 64);
const QColor kSky(92, 132, 196);

// A quill: the feather as a curved blade with a shaft, pointing down to the left.
void DrawQuill(QPainter& p, const QRectF& box) {
  // Two curves, out to the top and back to the tip, close the blade. Points are fractions of the
  // box, with y growing downwards: in a box of 100 by 100 at the origin the tip is at (12, 94) and
  // the top at (95, 4).
  QPainterPath blade;
  const QPointF tip(box.left() + box.width() * 0.12, box.bottom() - box.height() * 0.06);
  const QPointF top(box.right() - box.width() * 0.05, box.top() + box.height() * 0.04);
  blade.moveTo(tip);
  blade.cubicTo(QPointF(box.left() + box.width() * 0.30, box.top() + box.height() * 0.35),
                QPointF(box.left() + box.width() * 0.55, box.top() + box.height() * 0.05), top);
  blade.cubicTo(QPointF(box.right() - box.width() * 0.10, box.top() + box.height() * 0.40),
                QPointF(box.left() + box.width() * 0.60, box.top() + box.height() * 0.75), tip);
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kGold);
  p.drawPath(blade);
  p.setPen(QPen(kInk, 1.6));
  // Drawn after the blade, as its fill would otherwise hide the shaft.
  p.drawLine(tip, QPointF(box.left() + box.width() * 0.70, box.top() + box.height() * 0.28));
}

}  // namespace

QPixmap SplashPicture(const QSize& size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, kSky.lighter(140));
  sky.setColorAt(1, kInk);
  // A new pixmap has undefined content, so the gradient has to cover all of it.
  p.fillRect(pixmap.rect(), sky);
  // Rolling hills and a road running into the distance.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 80, 56));
  QPainterPath hills;
  hills.moveTo(0, size.height() * 0.72);
  hills.cubicTo(size.width() * 0.3, size.height() * 0.55, size.width() * 0.6, size.height() * 0.85, size.width(),
                size.height() * 0.65);
  // The two bottom corners turn the wavy line into an area that can be filled.
  hills.lineTo(size.width(), size.height());
  hills.lineTo(0, size.height());
  p.drawPath(hills);
  p.setBrush(QColor(210, 196, 160));
  QPolygonF road;
  // A trapezoid gives the perspective: at a width of 300 the road is 18 wide at the horizon and
  // 150 at the bottom edge.
  road << QPointF(size.width() * 0.46, size.height() * 0.70) << QPointF(size.width() * 0.52, size.height() * 0.70)
       << QPointF(size.width() * 0.75, size.height()) << QPointF(size.width() * 0.25, size.height());
  p.drawPolygon(road);
  DrawQuill(p, QRectF(size.width() * 0.68, size.height() * 0.08, size.width() * 0.26, size.height() * 0.5));
  QFont font(QStringLiteral("Serif"));
  // A sixth of the height, but at least 12 pixels: a height of 150 gives 25, and 60 would give 10
  // and is raised to 12.
  font.setPixelSize(qMax(12, size.height() / 6));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(16, 8, size.width() * 0.7, size.height() * 0.45), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Quillrun 2007"));
  return pixmap;
}

QPixmap BannerPicture(const QSize& size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, size.width(), 0);
  band.setColorAt(0, kInk);
  band.setColorAt(1, kSky);
  p.fillRect(pixmap.rect(), band);
  // The quill and the title both scale with the height: at 48 the quill's box ends near x = 64 and
  // the title starts at 72, so they do not touch.
  DrawQuill(p, QRectF(6, 2, size.height() * 1.2, size.height() - 4));
  QFont font(QStringLiteral("Serif"));
  font.setPixelSize(qMax(10, size.height() / 2));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(size.height() * 1.5, 0, size.width(), size.height()), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Quillrun 2007"));
  font.setBold(false);
  font.setPixelSize(qMax(9, size.height() / 4));
  p.setFont(font);
  p.setPen(kGold.lighter(120));
  p.drawText(QRectF(0, 0, size.width() - 12, size.height()), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Cheats  \u2022  Walkthroughs  \u2022  Console"));
  return pixmap;
}

TBannerWidget::TBannerWidget(QWidget* parent) : QWidget(parent) {
  setFixedHeight(48);
  // The width is left entirely to the layout; the banner neither asks for one nor sets a minimum
  // through its size hint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TBannerWidget::paintEvent(QPaintEvent*) {
  // Painting is frequent and the size rarely changes, so the picture is cached. The first paint
  // finds an empty pixmap, whose size differs, and fills it.
  if (picture_.size() != size()) picture_ = BannerPicture(size());
  QPainter(this).drawPixmap(0, 0, picture_);
}

QIcon MenuIcon(MenuImage image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The starting pen for each image; cases that need white strokes replace it after drawing their
  // outline.
  p.setPen(QPen(kInk, 1.2));
  switch (image) {
    case MenuImage::Exit:
      p.setBrush(QColor(200, 60, 50));
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setPen(QPen(Qt::white, 1.8));
      p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
      p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
      break;
    case MenuImage::Info:
      p.setBrush(kSky);
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(QPointF(8, 7), QPointF(8, 11.5));
      // With a pen 2 wide a single point becomes the dot of the "i".
      p.drawPoint(QPointF(8, 4.8));
      break;
    case MenuImage::Tools:
      p.setBrush(QColor(150, 150, 160));
      p.drawRect(QRectF(2, 9, 12, 5));
      p.drawRect(QRectF(6.5, 2, 3, 7));
      break;
    case MenuImage::Network:
      p.setBrush(QColor(80, 160, 90));
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.drawLine(QPointF(2, 8), QPointF(14, 8));
      p.drawEllipse(QRectF(5.5, 2, 5, 12));
      break;
    case MenuImage::Update:
      p.setBrush(kGold);
      // An upward arrow: the head runs from its point at (8, 2) to the full width at y = 9, and
      // the shaft goes down to 14.
      p.drawPolygon(QPolygonF() << QPointF(8, 2) << QPointF(14, 9) << QPointF(10, 9) << QPointF(10, 14)
                                << QPointF(6, 14) << QPointF(6, 9) << QPointF(2, 9));
      break;
    case MenuImage::Office:
      p.setBrush(QColor(240, 236, 220));
      p.drawRect(QRectF(2, 4, 12, 9));
      // The two lines from the upper corners meet at (8, 9) and make the flap of an envelope.
      p.drawLine(QPointF(2, 4), QPointF(8, 9));
      p.drawLine(QPointF(14, 4), QPointF(8, 9));
      break;
    case MenuImage::Options:
      p.setBrush(kGold);
      p.drawEllipse(QRectF(3, 3, 10, 10));
      // Both circles are centred on (8, 8), so the white one leaves a gold ring 3 wide.
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
  }
  return QIcon(pixmap);
}

QIcon OriginIcon(bool addedByUser) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.1));
  if (addedByUser) {
    // A small green figure: written by the user.
    p.setBrush(QColor(90, 170, 90));
    p.drawEllipse(QRectF(5, 2, 6, 6));
    // Angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse:
    // shoulders from y = 8.5 to 14.5, inside the icon although the rectangle reaches 20.5.
    p.drawPie(QRectF(2.5, 8.5, 11, 12), 0, 180 * 16);
  } else {
    // A gold disc with a white star point: shipped with the catalogue.
    p.setBrush(kGold);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.setPen(QPen(Qt::white, 1.8));
    p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
    p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
  }
  return QIcon(pixmap);
}

}  // namespace quill

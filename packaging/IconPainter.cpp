// Paints the program's icon (a quill over an open book of cheat pages) at the sizes of the icon
// theme and writes one PNG per size: quillrun-icon OUTDIR writes OUTDIR/SIZExSIZE/apps/quillrun.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

void Paint(QPainter& p, int size) {
  const double s = size / 64.0;  // the drawing is laid out on a 64-unit square
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(s, s);
  // Rounded tile.
  QLinearGradient tile(0, 0, 0, 64);
  tile.setColorAt(0, QColor(0x2f, 0x5d, 0x8a));
  tile.setColorAt(1, QColor(0x1b, 0x36, 0x57));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  // Open book.
  p.setBrush(QColor(0xf4, 0xee, 0xdc));
  QPainterPath left, right;
  left.moveTo(32, 22);
  left.cubicTo(24, 17, 15, 17, 9, 19);
  left.lineTo(9, 49);
  left.cubicTo(15, 47, 24, 47, 32, 52);
  left.closeSubpath();
  right.moveTo(32, 22);
  right.cubicTo(40, 17, 49, 17, 55, 19);
  right.lineTo(55, 49);
  right.cubicTo(49, 47, 40, 47, 32, 52);
  right.closeSubpath();
  p.drawPath(left);
  p.drawPath(right);
  // Lines of text on the pages (left out below 32 pixels, where they would only blur).
  if (size >= 32) {
    p.setPen(QPen(QColor(0x8a, 0x80, 0x6a), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
      const double y = 27 + i * 5.5;
      p.drawLine(QPointF(13, y), QPointF(28, y + 1.2));
      p.drawLine(QPointF(36, y + 1.2), QPointF(51, y));
    }
  }
  // Quill across the right page.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xe8, 0xb0, 0x3a));
  QPainterPath feather;
  feather.moveTo(24, 56);
  feather.cubicTo(30, 40, 44, 16, 58, 6);
  feather.cubicTo(54, 22, 42, 40, 27, 54);
  feather.closeSubpath();
  p.drawPath(feather);
  p.setPen(QPen(QColor(0x6b, 0x45, 0x10), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(22, 60), QPointF(50, 18));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillrun-icon OUTDIR\n");
    return 2;
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      Paint(p, size);
    }
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/quillrun.png"))) {
      std::fprintf(stderr, "quillrun-icon: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}

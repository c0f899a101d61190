/*
 * Turns a byte array into dump pages: the job loop paints page after page, and each page takes a
 * byte index and answers where the next one begins. A line's offset, hex digits and characters are
 * built as one string, so their alignment rests on the fixed font. Each page sets that font before
 * measuring, because the row count, the header and the row positions come from its metrics.
 */
#include "app/tools/hexedit/HexPrinter.h"

#include <QFontDatabase>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace quill {

// Bytes past `length` become two blanks, so a last line of 3 bytes still starts its characters
// under those of the lines above.
QString THexPrinter::LineText(qint64 start, int length) const {
  QString line = THexView::OffsetText(start, layout_.offsets);
  if (!line.isEmpty()) line += QStringLiteral(": ");
  QString hex, chars;
  for (int i = 0; i < layout_.bytesPerLine; ++i) {
    if (i > 0 && i % layout_.bytesPerColumn == 0) hex += u' ';
    if (i < length) {
      const unsigned char b = static_cast<unsigned char>(data_[start + i]);
      hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
      const QChar c = CharOf(layout_.translation, b);
      chars += c.isPrint() && c.unicode() >= 0x20 ? c : QChar(u'.');
    } else {
      hex += QStringLiteral("  ");
    }
  }
  return line + hex + QStringLiteral("  ") + chars;
}

void THexPrinter::SetFont(QPainter& p, const QRect& area) const {
  // A fixed font at 9 points, smaller when a full line would not fit the width.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(9);
  p.setFont(font);
  // LineText(0, 0) yields the offset and blank hex without characters, so a wide W per byte stands
  // in for them. If that measures 1200 on an area 900 wide, the size becomes 9 * 900 / 1200 = 6.75
  // points.
  const int width = p.fontMetrics().horizontalAdvance(LineText(0, 0) + QString(layout_.bytesPerLine, u'W'));
  if (width > area.width() && width > 0) {
    font.setPointSizeF(std::max(3.0, 9.0 * area.width() / width));
    p.setFont(font);
  }
}

int THexPrinter::LinesPerPage(QPainter& p, const QRect& area) const {
  SetFont(p, area);
  const int lineHeight = std::max(1, p.fontMetrics().lineSpacing());
  // The header takes two line heights: an area 700 high with lines of 14 holds (700 - 28) / 14 =
  // 48 data lines.
  const int headerHeight = 2 * lineHeight;
  return std::max(0, (area.height() - headerHeight) / lineHeight);
}

qint64 THexPrinter::DrawPage(QPainter& p, const QRect& area, qint64 start, const QString& header,
                             const QString& title) const {
  // This call also sets the font, so it must come before the metrics are read below.
  const int lines = LinesPerPage(p, area);
  const int lineHeight = std::max(1, p.fontMetrics().lineSpacing());
  const qint64 size = data_.size();
  if (start < 0 || start >= size || lines <= 0) return std::clamp<qint64>(start, 0, size);
  p.setPen(Qt::black);
  const QRect headerRect(area.left(), area.top(), area.width(), lineHeight);
  p.drawText(headerRect, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(header, Qt::ElideMiddle, area.width() * 3 / 4));
  p.drawText(headerRect, Qt::AlignRight | Qt::AlignVCenter, title);
  p.drawLine(area.left(), area.top() + lineHeight + lineHeight / 4, area.right(), area.top() + lineHeight + lineHeight / 4);
  qint64 pos = start;
  int y = area.top() + 2 * lineHeight;
  for (int i = 0; i < lines && pos < size; ++i) {
    const int length = int(std::min<qint64>(layout_.bytesPerLine, size - pos));
    p.drawText(area.left(), y + p.fontMetrics().ascent(), LineText(pos, length));
    pos += length;
    y += lineHeight;
  }
  return pos;
}

int PrintHexData(QPagedPaintDevice& device, const QByteArray& data, const THexPrintLayout& layout,
                 const QString& fileName) {
  if (data.isEmpty()) return 0;
  QPainter p;
  if (!p.begin(&device)) return 0;
  const int w = device.width(), h = device.height();
  const QRect area(w / 20, h / 20, w - 2 * (w / 20), h - 2 * (h / 20));
  const THexPrinter printer(data, layout);
  qint64 pos = 0;
  int page = 0;
  for (;;) {
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    const qint64 next = printer.DrawPage(p, area, pos, fileName, QStringLiteral("Page %1").arg(page + 1));
    if (next <= pos) break;  // nothing fitted on the page: the job ends
    ++page;
    pos = next;
    if (pos >= data.size()) break;
    // Reached only while bytes remain, so the job does not end on a blank sheet.
    device.newPage();
  }
  p.end();
  return page;
}

}  // namespace quill

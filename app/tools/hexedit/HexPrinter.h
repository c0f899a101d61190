// The printing companion of the hex editor: draws the data onto pages, one page at a time from
// a byte index with a header (the file name and a page title), and the print job that runs
// page after page. Every page that prints moves on through the data; a page that prints
// nothing ends the job.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include "app/tools/hexedit/CharTables.h"
#include "app/tools/hexedit/HexView.h"

class QPainter;
class QPagedPaintDevice;

namespace quill {

struct THexPrintLayout {
  TOffsetDisplay offsets = TOffsetDisplay::Hex;
  int bytesPerLine = 16;
  int bytesPerColumn = 2;
  TCharTable translation = TCharTable::Ansi;
};

class THexPrinter {
 public:
  THexPrinter(const QByteArray& data, const THexPrintLayout& layout) : data_(data), layout_(layout) {}

  // Draws one page into `area` from byte `start`; answers where the next page starts (Size()
  // when the data is done, `start` when nothing fitted).
  qint64 DrawPage(QPainter& p, const QRect& area, qint64 start, const QString& header, const QString& title) const;
  // The data lines one page of that area holds.
  int LinesPerPage(QPainter& p, const QRect& area) const;

 private:
  QString LineText(qint64 start, int length) const;
  void SetFont(QPainter& p, const QRect& area) const;

  const QByteArray& data_;
  THexPrintLayout layout_;
};

// Prints the data onto a paged device (a printer, a PDF writer): margins of one twentieth of
// the page height at top and bottom and of the width at left and right, no stretching, each page
// filled white with the header "Page " + number. Answers the number of pages printed.
int PrintHexData(QPagedPaintDevice& device, const QByteArray& data, const THexPrintLayout& layout,
                 const QString& fileName);

}  // namespace quill

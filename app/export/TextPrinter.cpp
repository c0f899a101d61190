/*
 * Draws plain text page by page on a QPrinter by way of a QTextDocument. PrintText takes one of
 * two routes through the installed ITextPrinter, at once or after a dialog, and both Qt routes end
 * in PrintPlainText. Results travel back as TPrintResult, and only PrintText shows a message, so a
 * cancelled dialog stays silent.
 */
#include "app/export/TextPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>

#include "app/platform/MessageBoxes.h"

namespace quill {

namespace {

QFont PrintFont() {
  QFont font(QStringLiteral("Courier New"), 10);
  // If the named font is missing, the hint makes Qt look for another typewriter face, so that
  // columns made with blanks still line up.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

class TQtTextPrinter : public ITextPrinter {
 public:
  TPrintResult PrintNow(const QString& text) override {
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer of the system's, Qt falls back to a PDF without a file name: that
    // prints nothing, so it is a failure and not a success.
    if (!printer.isValid() || (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()))
      return TPrintResult::Failed;
    return PrintPlainText(printer, text) ? TPrintResult::Printed : TPrintResult::Failed;
  }
  TPrintResult PrintAsked(QWidget* parent, const QString& text) override {
    QPrinter printer(QPrinter::HighResolution);
    // The dialog works on this same printer object, so the user's choices are already in it when
    // PrintPlainText starts.
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return TPrintResult::Cancelled;
    return PrintPlainText(printer, text) ? TPrintResult::Printed : TPrintResult::Failed;
  }
};

ITextPrinter* installedPrinter = nullptr;

}  // namespace

bool PrintPlainText(QPrinter& printer, const QString& text) {
  printer.setDocName(QString());
  QPainter painter;
  if (!painter.begin(&printer)) return false;

  QTextDocument document;
  document.setDefaultFont(PrintFont());
  QTextOption option = document.defaultTextOption();
  // A word longer than the page width is broken inside the word instead of running off the right
  // edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document.setDefaultTextOption(option);
  document.setPlainText(text);
  // Lay out in the printer's own units, one page the size of the printable area.
  document.documentLayout()->setPaintDevice(&printer);
  const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
  const QSizeF page(paper.width(), paper.height());
  // The page size has to be set before pageCount is asked: without one the document is a single
  // endless page.
  document.setPageSize(page);

  const int pages = document.pageCount();
  for (int i = 0; i < pages; ++i) {
    // painter.begin has already opened the first page, so newPage is called only from the second
    // on; calling it for the first would put out a blank sheet.
    if (i > 0 && !printer.newPage()) {
      painter.end();
      return false;
    }
    // The document is one tall strip and each pass shows one page of it. With a page height of
    // 1000, page index 2 covers 2000 to 3000, and moving the painter up by 2000 brings that slice
    // to the top of the paper.
    const QRectF shown(0, i * page.height(), page.width(), page.height());
    painter.save();
    painter.translate(0, -shown.top());
    document.drawContents(&painter, shown);
    // Undoes the shift; otherwise the shifts would add up from page to page.
    painter.restore();
  }
  return painter.end();
}

ITextPrinter& TextPrinters() {
  static TQtTextPrinter qtPrinter;
  return installedPrinter ? *installedPrinter : qtPrinter;
}

void SetTextPrinters(ITextPrinter* printer) { installedPrinter = printer; }

TPrintResult PrintText(QWidget* parent, const QString& text, bool ask) {
  const TPrintResult result = ask ? TextPrinters().PrintAsked(parent, text) : TextPrinters().PrintNow(text);
  if (result == TPrintResult::Failed) Messages().ShowError(QLatin1String(kPrintFailedText));
  return result;
}

}  // namespace quill

// Printing plain text through Qt's print support, behind a small interface so that tests put a
// recorder in place of the printer, and the page layout itself runs on any QPrinter (a test
// prints to a PDF file with QPrinter::PdfFormat).
//
// Text is printed in a fixed-pitch font, wrapped at the page width and broken over as many
// pages as it needs; no line is cut at a page's end. The document title is empty.
#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace quill {

// Lays out text on the printer's pages and prints it. Answers false when the printer could not
// be started or a page could not be begun.
bool PrintPlainText(QPrinter& printer, const QString& text);

enum class TPrintResult { Cancelled, Printed, Failed };

class ITextPrinter {
 public:
  virtual ~ITextPrinter() = default;
  // Prints at once on the default printer, without a dialog. Printed or Failed.
  virtual TPrintResult PrintNow(const QString& text) = 0;
  // Shows the print dialog first; Cancelled when the user does not confirm.
  virtual TPrintResult PrintAsked(QWidget* parent, const QString& text) = 0;
};

// The printer in use: Qt's printing unless a substitute was installed.
ITextPrinter& TextPrinters();
// Installs a substitute (not owned); nullptr puts Qt's printing back.
void SetTextPrinters(ITextPrinter* printer);

// The text of the error box shown when printing failed.
inline constexpr char kPrintFailedText[] = "The text could not be printed.";

// Prints through TextPrinters() (at once, or with the dialog when ask is true) and shows the
// standard error box when printing failed.
TPrintResult PrintText(QWidget* parent, const QString& text, bool ask);

}  // namespace quill

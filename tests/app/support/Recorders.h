// Stand-ins for the save dialog, the printer and the web-address opener: each installs itself
// while it lives and records what it was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"
#include "app/platform/UrlOpener.h"

namespace quilltest {

// Answers the save dialog with a fixed path (empty: cancelled) and records the proposed names.
class SaveRecorder : public quill::ISaveDialog {
 public:
  explicit SaveRecorder(QString path) : path_(std::move(path)) { quill::SetSaveDialogs(this); }
  ~SaveRecorder() override { quill::SetSaveDialogs(nullptr); }
  QString AskSaveFileName(QWidget*, const QString& proposedName) override {
    proposed << proposedName;
    return path_;
  }
  QStringList proposed;

 private:
  QString path_;
};

// Records the texts printed at once and those printed after the dialog; answers `answer`.
class PrintRecorder : public quill::ITextPrinter {
 public:
  PrintRecorder() { quill::SetTextPrinters(this); }
  ~PrintRecorder() override { quill::SetTextPrinters(nullptr); }
  quill::TPrintResult PrintNow(const QString& text) override {
    printedNow << text;
    return answer;
  }
  quill::TPrintResult PrintAsked(QWidget*, const QString& text) override {
    printedAsked << text;
    return answer;
  }
  QStringList printedNow, printedAsked;
  quill::TPrintResult answer = quill::TPrintResult::Printed;
};

// Records the web addresses handed to the system; answers `answer` (false: no handler).
class UrlRecorder : public quill::IUrlOpener {
 public:
  UrlRecorder() { quill::SetUrlOpeners(this); }
  ~UrlRecorder() override { quill::SetUrlOpeners(nullptr); }
  bool OpenUrl(const QUrl& url) override {
    opened << url.toString();
    return answer;
  }
  QStringList opened;
  bool answer = true;
};

}  // namespace quilltest

// No exception crosses the Qt event loop. Each command runs under RunGuarded, which shows a
// failure in the standard error box with the exception's text and answers false; the
// application object (TQuillApplication) catches whatever still escapes an event handler.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

namespace quill {

// The text of an exception: what() of a std::exception (engine texts are Windows-1252), or a
// fixed text for anything else.
QString ExceptionText(std::exception_ptr error);

// Shows the standard error box for the exception.
void ReportException(std::exception_ptr error) noexcept;

// Runs fn; answers true when it finished, false when it threw (the error box was shown).
template <class F>
bool RunGuarded(F&& fn) noexcept {
  try {
    fn();
    return true;
  } catch (...) {
    ReportException(std::current_exception());
    return false;
  }
}

class TQuillApplication : public QApplication {
 public:
  TQuillApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quill

#include "app/platform/Guard.h"

#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"

namespace quill {

QString ExceptionText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return FromWindows1252(std::string(e.what()));
  } catch (...) {
  }
  return QStringLiteral("Unknown error.");
}

void ReportException(std::exception_ptr error) noexcept {
  try {
    Messages().ShowError(ExceptionText(error));
  } catch (...) {
    // Showing the box failed as well; there is nothing left to tell the user with.
  }
}

bool TQuillApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportException(std::current_exception());
    return false;
  }
}

}  // namespace quill

// Shared by the application's tests: one Qt application object per test program (offscreen
// unless a display was asked for), the temporary folder, and a recorder in place of the
// message boxes. Catalogues.h makes catalogues, Recorders.h stands in for the save dialog, the
// printer and the web-address opener.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"

namespace quilltest {

inline std::unique_ptr<quill::TQuillApplication>& AppHolder() {
  static std::unique_ptr<quill::TQuillApplication> app;
  return app;
}

// The application object, made on first use. Without QT_QPA_PLATFORM it runs offscreen.
inline quill::TQuillApplication& App() {
  std::unique_ptr<quill::TQuillApplication>& app = AppHolder();
  if (!app) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quillrun-test";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<quill::TQuillApplication>(argc, argv);
  }
  return *app;
}

// Frees the application object when the tests end, before static objects go (Qt does not
// survive being torn down among them).
class AppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { AppHolder().reset(); }
};
inline ::testing::Environment* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Records every box instead of showing it; answers questions with `answer`.
class MessageRecorder : public quill::IMessageBoxes {
 public:
  MessageRecorder() { quill::SetMessages(this); }
  ~MessageRecorder() override { quill::SetMessages(nullptr); }
  void ShowMessage(const QString& text) override { messages << text; }
  bool AskYesNo(const QString& text) override {
    questions << text;
    return answer;
  }
  void ShowError(const QString& text) override { errors << text; }

  QStringList messages, questions, errors;
  bool answer = false;
};

// The one temporary folder of the tests, removed with everything in it when it goes. path() is
// named as the program folder is, with a trailing '/'.
struct TempFolder {
  QTemporaryDir dir;
  bool isValid() const { return dir.isValid(); }
  QString path() const { return dir.path() + QLatin1Char('/'); }
  QString file(const QString& name) const { return path() + name; }
};

}  // namespace quilltest

#include "app/main/ProgramEntry.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "app/editing/EditorWiring.h"
#include "app/editing/NewEntryWiring.h"
#include "app/main/MainWindow.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/ProgramFolder.h"
#include "app/platform/Settings.h"
#include "app/platform/SingleInstance.h"
#include "app/platform/TerminationSignals.h"
#include "app/main/Splash.h"

namespace quill {
namespace {

// Lets the splash paint and stay up for ms, with events running.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int RunQuillrun(int argc, char** argv) {
  TQuillApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("quillrun"));
  // The folder is resolved before the working directory changes: a relative override stays
  // relative to where the program was started.
  QString folderProblem;
  const QString programFolder = ResolveProgramFolder(&folderProblem);
  if (!folderProblem.isEmpty()) {
    Messages().ShowError(folderProblem);
    return 1;
  }
  // 1. Relative paths start at the root.
  QDir::setCurrent(QStringLiteral("/"));

  // 2. One copy per program folder, decided before anything touches the catalogue.
  TSingleInstance instance(programFolder);
  if (instance.Claim() == TSingleInstance::Role::Second) return instance.AskFirstToActivate() ? 0 : 1;

  // 3. to 5.
  auto splash = std::make_unique<Tstartt>();
  splash->show();
  splash->repaint();
  Wait(1000);

  // 6. and 7.
  const TQuillSettings settings = LoadSettings(programFolder);
  std::unique_ptr<TForm1> form;
  RunGuarded([&] { form = std::make_unique<TForm1>(programFolder, settings, splash.get()); });
  splash->hide();
  splash.reset();
  if (!form) return 1;
  InstallEntryEditors(*form);
  InstallNewEntryDialogs(*form);

  QObject::connect(&instance, &TSingleInstance::activationRequested, form.get(),
                   [window = form.get()] { RestoreAndRaise(window); });
  // A termination request from the session closes the window the ordinary way, so the tables
  // are closed and both logs written.
  TTerminationSignals termination;
  QObject::connect(&termination, &TTerminationSignals::terminationRequested, form.get(),
                   [window = form.get()] { window->close(); });
  form->show();
  // 8.
  const int rc = app.exec();
  form.reset();
  return rc;
}

}  // namespace quill

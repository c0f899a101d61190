/*
 * Both add actions share one handler, which gathers the main window's current state into a
 * TNewEntryContext, lets MakeNewEntryDialog pick a dialog for it and runs that modally inside
 * RunGuarded.
 */
#include "app/editing/NewEntryWiring.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include "app/catalogue/Schema.h"
#include "app/editing/NewEntryDialogs.h"
#include "app/main/MainWindow.h"
#include "app/platform/Guard.h"

namespace quill {

long long OpenNewEntryDialog(TForm1& form) {
  if (form.SearchRunning()) return 0;  // the search walks the tables a new entry changes
  TNewEntryContext context;
  context.catalogue = &form.Catalogue();
  context.activeCollection = form.ActiveCollection;
  context.selectedSystem = form.Edit2;
  context.startFolder = QDir::currentPath();
  // Capturing the form by reference holds here because the dialog lives only in this function, and
  // exec() returns before it ends.
  context.clearPanels = [&form] { form.ClearPanels(); };
  std::unique_ptr<TNewEntryDialog> dialog = MakeNewEntryDialog(context, &form);
  if (!dialog) return 0;
  dialog->exec();
  // A cancelled or closed dialog answers 0, so callers can take a non-zero id as a finished
  // insert.
  return dialog->result() == QDialog::Accepted ? dialog->NewId() : 0;
}

void InstallNewEntryDialogs(TForm1& form) {
  auto open = [&form] {
    if (form.ActiveCollection == schema::kLinks) return;  // the links manager's own dialog
    RunGuarded([&] { OpenNewEntryDialog(form); });
  };
  QObject::connect(form.btnAdd, &QAction::triggered, &form, open);
  QObject::connect(form.popAdd, &QAction::triggered, &form, open);
  form.SetCommandReady(TToolItem::Add, true);
  form.popAdd->setEnabled(true);
}

}  // namespace quill

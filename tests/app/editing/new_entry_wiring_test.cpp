// The add commands of the main window: on each entry tab the toolbar button and the grid
// pop-up entry open the collection's new-entry dialog (the console dialog with the system in
// force), and an entry added there is in the tab's browse query afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <memory>

#include "app/support/MainWindowFixture.h"
#include "app/catalogue/Catalogue.h"
#include "app/editing/EditorFixture.h"
#include "app/editing/NewEntryDialogs.h"
#include "app/editing/NewEntryWiring.h"
#include "app/main/MainWindow.h"

namespace {

class NewEntryWiring : public quilltest::MainWindowFixture {
 protected:
  void Prepare(quill::TQuillSettings& settings) override {
    quilltest::BuildEditorCatalogue(folder_.path());
    settings.databasePassword = quilltest::kEditorPassword;
  }
  void Install(TForm1& form) override { quill::InstallNewEntryDialogs(form); }
};

TEST_F(NewEntryWiring, AddOnEachEntryTabOpensItsDialogAndTheNewEntryIsBrowsed) {
  struct Case {
    int tab;
    const char* dialog;
    bool popup;
  };
  for (const Case& c : {Case{0, "Taddnewtitl", false}, Case{1, "Taddnewtitl", true}, Case{2, "Taddkonsole", false},
                        Case{4, "Taddown", true}}) {
    SCOPED_TRACE(c.dialog);
    form_->PageControl1->setCurrentIndex(c.tab);
    if (c.tab == 2) form_->Edit2 = "Gamecube";
    QAction* add = c.popup ? form_->popAdd : form_->btnAdd;
    EXPECT_TRUE(add->isEnabled());
    QString seen;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TNewEntryDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      seen = d->objectName();
      if (d->System && d->System->currentIndex() < 0) d->System->setCurrentIndex(0);
      if (d->System) seen += " " + d->System->currentText();
      if (d->Kind && d->Kind->currentIndex() < 0) d->Kind->setCurrentIndex(0);
      d->Title->setText("Added from the toolbar");
      d->OkButton->click();
    });
    add->trigger();
    QApplication::processEvents();
    EXPECT_EQ(seen, QString(c.dialog) + (c.tab == 2 ? " Gamecube" : c.tab == 4 ? " Atari" : ""));
    TEasyQuery& browse = *form_->Catalogue().Collection(form_->ActiveCollection).browse;
    EXPECT_TRUE(browse.Locate("Titel", TVariant(std::string("Added from the toolbar")), 0));
  }
}

}  // namespace

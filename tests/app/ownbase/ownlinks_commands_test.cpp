// The main window's commands of the Own Base and Links tabs open their windows: "Take Data",
// "Own Info" and "Clone Own Cheat" on the own base; Add, Edit, Filter and the links pop-up's
// entries on the links tab, the link editor returning the list to its row, and deleting a link.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/support/MainWindowFixture.h"
#include "app/catalogue/Catalogue.h"
#include "app/editing/EditorWiring.h"
#include "app/main/MainWindow.h"
#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "engine/ZovuDevir.h"

namespace {

namespace qc = quill::catalogue;

// Fires the main window's actions against a small catalogue of two own entries and three links,
// then checks which dialog opened or which rows changed. A test first switches to the tab it
// needs, because the same action can be disabled on another one, and then triggers the action.
// Commands that open a modal window go through Opened, which closes the window again so that the
// test can go on. The list's current row carries over from one step to the next, so the order of
// the steps within a test matters.
constexpr char kPassword[] = "commands-test-pw";

class OwnLinksCommands : public quilltest::MainWindowFixture {
 protected:
  void Prepare(quill::TQuillSettings& settings) override {
    quilltest::WriteSmallCatalogue(
        folder_.path(), kPassword,
        {quilltest::MakeEntry(qc::Collection::Own, "Mine A", 0, "text a", "PC"),
         quilltest::MakeEntry(qc::Collection::Own, "Mine B", 0, "text b", "Wii")},
        {quilltest::MakeLink("First Page", "http://first.example/"), quilltest::MakeLink("Second Page", "http://second.example/"),
         quilltest::MakeLink("Third Page", "http://third.example/")});
    // Must be the password the catalogue above was written with, since the main window opens that
    // catalogue from these settings.
    settings.databasePassword = kPassword;
    settings.editionsFolder = editions_.path();
    settings.favouritesFolder = favourites_.path();
  }
  void Install(TForm1& form) override { quill::InstallEntryEditors(form); }
  // The class of the modal window the command opens (closed at once), or empty.
  QString Opened(const std::function<void()>& command) {
    QString seen;
    // Queued before the command runs because a modal window blocks inside its own event loop. The
    // zero-delay shot fires in that loop, notes the class name and rejects the window, which lets
    // the command return.
    QTimer::singleShot(0, [&] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        seen = d->metaObject()->className();
        d->reject();
      }
    });
    command();
    // When the command opened no window the shot is still pending. It has to run here, while
    // `seen`, which it captures by reference, still exists.
    QApplication::processEvents();
    return seen;
  }
  QAction* LinksEntry(const char* caption) {
    for (QAction* a : form_->LinksMenu->actions())
      if (a->text() == caption) return a;
    return nullptr;
  }
  void Show(QWidget* tab) {
    form_->PageControl1->setCurrentWidget(tab);
    QApplication::processEvents();
  }

  quilltest::TempFolder editions_, favourites_;
};

TEST_F(OwnLinksCommands, TheOwnBaseTabTakesDataShowsItsInfoAndClones) {
  TForm1& f = *form_;
  EXPECT_FALSE(f.btnTakeData->isEnabled());  // PC-Cheats
  Show(f.TabSheet9);
  ASSERT_TRUE(f.btnTakeData->isVisible() && f.btnTakeData->isEnabled());
  EXPECT_EQ(Opened([&] { f.btnTakeData->trigger(); }), "Ttakeownbase");
  ASSERT_TRUE(f.popOwnInfo->isVisible() && f.popOwnInfo->isEnabled());
  EXPECT_EQ(Opened([&] { f.popOwnInfo->trigger(); }), "TOwnInfo");

  ASSERT_TRUE(f.popClone->isVisible() && f.popClone->isEnabled());
  EXPECT_EQ(f.popClone->text(), "Clone Own Cheat");
  quill::TCatalogue& c = f.Catalogue();
  // The clone is made from the query's current row, so the cursor is put on the second entry
  // rather than left on the first.
  ASSERT_TRUE(c.ownsql.Locate("Titel", TVariant(std::string("Mine B")), 0));
  f.popClone->trigger();
  EXPECT_EQ(c.ownsql.RecordCount(), 3);
  int clones = 0;
  // Counts in the table itself, not the query. Only Mine B has the system Wii, so the original and
  // its clone give 2.
  for (c.own.First(); !c.own.Eof(); c.own.Next())
    if (c.own.FieldByName("Titel")->AsString() == "Mine B" && c.own.FieldByName("System")->AsString() == "Wii") ++clones;
  EXPECT_EQ(clones, 2);
}

TEST_F(OwnLinksCommands, TheLinksTabOpensItsOwnWindows) {
  TForm1& f = *form_;
  Show(f.TabSheet5);
  ASSERT_TRUE(f.btnAdd->isEnabled());
  EXPECT_EQ(Opened([&] { f.btnAdd->trigger(); }), "Turladd");
  ASSERT_TRUE(f.btnFilter->isEnabled());
  EXPECT_EQ(Opened([&] { f.btnFilter->trigger(); }), "Turlsortby");
  const std::pair<const char*, const char*> entries[] = {
      {"Add Url", "Turladd"}, {"Filter Url", "Turlsortby"}, {"IE Favourites", "Turlfavo"}};
  for (const auto& [caption, window] : entries) {
    QAction* a = LinksEntry(caption);
    ASSERT_NE(a, nullptr) << caption;
    EXPECT_TRUE(a->isEnabled()) << caption;
    EXPECT_EQ(Opened([&] { a->trigger(); }), window) << caption;
  }
}

TEST_F(OwnLinksCommands, EditingALinkReturnsTheListToItsRowAndDeletingOneAsksFirst) {
  TForm1& f = *form_;
  Show(f.TabSheet5);
  TEasyQuery& linksql = f.Catalogue().linksql;
  QTableView* grid = f.GridLinks;
  // Model rows count from 0 and RecNo from 1, so row 1 of the grid is record 2, "Second Page".
  grid->setCurrentIndex(grid->model()->index(1, 0));
  ASSERT_EQ(linksql.RecNo(), 2);
  // Toolbar, pop-up entry and double click each have to leave the cursor on record 2, because the
  // next route edits whatever row is current.
  for (const std::function<void()>& edit : std::vector<std::function<void()>>{
           [&] { f.btnEdit->trigger(); }, [&] { LinksEntry("Edit Url")->trigger(); },
           [&] { emit grid->doubleClicked(grid->currentIndex()); }}) {
    EXPECT_EQ(Opened(edit), "Turledi");
    EXPECT_EQ(linksql.RecNo(), 2);
    EXPECT_EQ(linksql.FieldByName("Titel")->AsString(), "Second Page");
  }

  // The recorder answers the question with this value: a refusal keeps all three links, and the
  // second try, answered yes, leaves two.
  boxes_.answer = false;
  LinksEntry("Delete Cheat")->trigger();
  ASSERT_EQ(boxes_.questions.size(), 1);
  EXPECT_EQ(boxes_.questions[0], "Delete selected Url?\r'Second Page'");
  EXPECT_EQ(linksql.RecordCount(), 3);
  boxes_.answer = true;
  LinksEntry("Delete Cheat")->trigger();
  EXPECT_EQ(linksql.RecordCount(), 2);
}

}  // namespace

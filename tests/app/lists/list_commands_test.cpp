// The main window's list commands: the toolbar buttons and menu entries enabled per tab, the
// menu entries showing their tab before the window opens, "My Favourites" opening on the page of
// the tab shown, and the grid pop-up's favourite entries following the row.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "app/support/MainWindowFixture.h"
#include "app/lists/ListCommands.h"
#include "app/lists/ListsTestSupport.h"
#include "app/lists/Unit5.h"
#include "app/lists/cheatstats.h"
#include "app/lists/loglist.h"
#include "app/lists/myfavo.h"
#include "app/lists/pcfilt.h"
#include "app/main/MainWindow.h"

namespace {

using liststest::MakeEntry;
using liststest::qc::Collection;

QAction* MenuEntry(QMenuBar* bar, const QStringList& path) {
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const QString& caption : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (a->text() == caption) found = a;
    if (!found) return nullptr;
    if (found->menu()) actions = found->menu()->actions();
  }
  return found;
}

class ListCommands : public quilltest::MainWindowFixture {
 protected:
  void Prepare(quill::TQuillSettings& settings) override {
    const QDate day = QDate::currentDate();
    liststest::WriteCatalogue(folder_, {MakeEntry(Collection::Cheat, "Barrage", day), MakeEntry(Collection::Walk, "Doom", day),
                                        MakeEntry(Collection::Konsole, "Zelda", day, std::nullopt, "Wii"),
                                        MakeEntry(Collection::Own, "Notes", day, std::nullopt, "PC")});
    settings.databasePassword = liststest::kPassword;
  }

  // Runs the action; the modal window it opens is handed to inspect and closed.
  template <class Window>
  bool OpensWindow(QAction* action, const std::function<void(Window&)>& inspect) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      if (auto* w = qobject_cast<Window*>(QApplication::activeModalWidget())) {
        seen = true;
        inspect(*w);
        w->close();
      }
    });
    action->trigger();
    return seen;
  }
};

TEST_F(ListCommands, ButtonsFollowTheTabAndMenusShowTheirTabFirst) {
  TForm1& f = *form_;
  const struct {
    QWidget* tab;
    bool news, filter;
  } tabs[] = {{f.TabSheet1, true, true}, {f.TabSheet2, true, true}, {f.TabSheet6, true, true},
              {f.TabSheet9, false, false}, {f.TabSheet5, false, true}};
  for (const auto& t : tabs) {
    f.PageControl1->setCurrentWidget(t.tab);
    EXPECT_EQ(f.btnNews->isEnabled(), t.news) << f.ActiveCollection;
    EXPECT_EQ(f.btnFilter->isEnabled(), t.filter) << f.ActiveCollection;
    EXPECT_TRUE(f.btnFavourites->isEnabled());
  }

  // From the Links tab: the console entry of "What's New " shows the Console tab first.
  QAction* news = MenuEntry(f.menuBar(), {"Options", "What's New ", "Console"});
  ASSERT_TRUE(news && news->isEnabled());
  EXPECT_TRUE(OpensWindow<Tpcfilter>(news, [](Tpcfilter& w) { EXPECT_EQ(w.Results->ActiveCollection(), 6); }));
  EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet6);
  QAction* filter = MenuEntry(f.menuBar(), {"Options", "Filter Condition", "PC-Walk"});
  ASSERT_TRUE(filter && filter->isEnabled());
  EXPECT_TRUE(OpensWindow<TSortby>(filter, [](TSortby& w) { EXPECT_EQ(w.Results->ActiveCollection(), 2); }));
  EXPECT_EQ(f.ActiveCollection, 2);
  EXPECT_TRUE(OpensWindow<Tlogliste>(MenuEntry(f.menuBar(), {"Info", "History log"}), [](Tlogliste&) {}));
  EXPECT_TRUE(OpensWindow<Tcheatstats>(MenuEntry(f.menuBar(), {"Info", "Cheat Stats"}), [](Tcheatstats& w) {
    EXPECT_EQ(w.Number("Total Cheats"), QStringLiteral("4"));
  }));

  // "My Favourites" from the Links and the Search Engine tabs opens on the PC-Cheats page.
  for (QWidget* tab : {f.TabSheet5, f.TabSheet3, f.TabSheet6}) {
    f.PageControl1->setCurrentWidget(tab);
    int page = 0;
    EXPECT_TRUE(OpensWindow<Tmyfav>(f.btnFavourites, [&](Tmyfav& w) { page = w.Page(); }));
    EXPECT_EQ(page, tab == f.TabSheet6 ? 3 : 1);
  }
}

TEST_F(ListCommands, FavouritesPopupFollowsTheRow) {
  TForm1& f = *form_;
  f.PageControl1->setCurrentWidget(f.TabSheet6);
  f.GridKonsole->setCurrentIndex(f.GridKonsole->model()->index(0, 1));
  quill::UpdateFavouriteMenu(f);
  EXPECT_TRUE(f.popFavAdd->isEnabled());
  EXPECT_FALSE(f.popFavRemove->isEnabled());
  f.popFavAdd->trigger();
  f.popFavAdd->trigger();  // a second add changes nothing
  quill::UpdateFavouriteMenu(f);
  EXPECT_FALSE(f.popFavAdd->isEnabled());
  EXPECT_TRUE(f.popFavRemove->isEnabled());
  EXPECT_EQ(f.Catalogue().favoritc.RecordCount(), 1);
  EXPECT_EQ(f.Catalogue().favoritc.FieldByName("System")->AsString(), "Wii");
  f.popFavRemove->trigger();
  EXPECT_EQ(f.Catalogue().favoritc.RecordCount(), 0);
  ASSERT_TRUE(f.Catalogue().konsole.Locate("id", TVariant(1), 0));
  EXPECT_EQ(f.Catalogue().konsole.FieldByName("favorit")->AsInteger(), 0);
}

}  // namespace

namespace {

// A close of the window (as a termination request does it) while a list window is open closes
// that window too, before the catalogue goes.
TEST_F(ListCommands, ClosingTheMainWindowClosesAnOpenListWindowFirst) {
  TForm1& f = *form_;
  f.PageControl1->setCurrentWidget(f.TabSheet1);
  QApplication::processEvents();
  QString opened;
  bool leftOpen = false;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<Tpcfilter*>(QApplication::activeModalWidget());
    if (!window) return;
    opened = window->objectName();
    f.close();
    // Without the close above the window would wait here for the user.
    QTimer::singleShot(200, window, [&leftOpen, window] {
      leftOpen = window->isVisible();
      window->reject();
    });
  });
  f.btnNews->trigger();
  EXPECT_EQ(opened, "pcfilter");
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(leftOpen);
  EXPECT_FALSE(f.Catalogue().cheat.Active());
}

}  // namespace

// Showing a tab: the toolbar and grid pop-up state of each tab, as a table, and that state
// applied to the main window (captions, shown and hidden items, status panels, ActiveCollection,
// the title filter box).
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <set>
#include <string>

#include "app/support/AppTestSupport.h"
#include "app/browse/TabStates.h"
#include "app/main/MainWindow.h"

namespace {

using I = quill::TToolItem;

// Captions are compared as text, since EXPECT_EQ on two char pointers would compare addresses. A
// null caption becomes "(unchanged)", so null matches only null (or that very text) and no
// std::string is built from a null pointer.
std::string Str(const char* text) { return text ? text : "(unchanged)"; }

// Expected captions and flags of the grid pop-up. A null clone caption means the tab state carries
// none, as in kCheatMenu and the PC-Walk row.
struct MenuCase {
  const char *add, *edit, *del, *print, *clone;
  bool goOnline, cloneShown, ownInfo;
};

// One row of expectations per tab, filled by position, so a reordered field silently shifts the
// values of every row.
struct TabCase {
  const char* name;
  int collection;
  const char *add, *edit, *del;  // nullptr: unchanged
  bool menuChanges;
  // Compared only when menuChanges is true; the rows that leave the pop-up alone hold an empty {}
  // here.
  MenuCase menu;
  std::set<I> shown;
  // Items expected to be switched off by the tab. This is independent of shown: News on Own Base
  // is both hidden and disabled, while TakeData there is shown and enabled.
  std::set<I> disabled;
  bool emptiesFilterBox;
};

// Shared by the PC-Cheats, PC-Walk and Console rows. An item left out of a shown set is expected
// to be hidden, not ignored.
const std::set<I> kBrowseShown = {I::Add, I::Edit, I::Delete, I::News, I::Filter, I::FilterSearch, I::FilterBox};
const MenuCase kCheatMenu = {"Add Cheat", "Edit Cheat", "Delete Cheat", "Print Cheat", nullptr, true, false, false};

// The row number is the tab index passed to TabStateAt and setCurrentIndex, so the rows must stand
// in page order. The collection number is a separate value: row 2, Console, has collection 6. The
// loop below runs to kTabCount without checking this array's size, so a new tab needs a row here.
const TabCase kTabs[] = {
    {"PC-Cheats", 1, "Add new Cheat", "Edit Cheat", "Delete Cheat", true, kCheatMenu, kBrowseShown, {I::TakeData}, true},
    {"PC-Walk", 2, "Add new Title", "Edit Title", "Delete Title", true,
     {"Add Walkthrough", "Edit Walkthrough", "Delete Walkthrough", "Print Walkthrough", nullptr, true, false, false},
     kBrowseShown, {I::TakeData}, true},
    {"Console", 6, "Add new Cheat", "Edit Cheat", "Delete Cheat", true, kCheatMenu, kBrowseShown, {I::TakeData}, true},
    {"Search Engine", 3, nullptr, nullptr, nullptr, false, {}, {I::EngineSearch, I::StopSearch, I::SearchInfo, I::SearchBox},
     {}, false},
    {"Own Base", 9, "Add new Title", "Edit Title", "Delete Title", true,
     {"Add Own Cheat", "Edit Own Cheat", "Delete Own Cheat", "Print Own Cheat", "Clone Own Cheat", false, true, true},
     {I::Add, I::Edit, I::Delete, I::TakeData, I::FilterSearch, I::FilterBox}, {I::News, I::Filter}, true},
    {"Links", 5, "Add new Url", "Edit Url", "Delete Url", false, {},
     {I::Add, I::Edit, I::Delete, I::Filter, I::FilterSearch, I::FilterBox}, {I::TakeData, I::News}, true},
};

TEST(TabStates, EachTabSetsItsToolbarAndPopupState) {
  for (int t = 0; t < quill::kTabCount; ++t) {
    const TabCase& c = kTabs[t];
    SCOPED_TRACE(c.name);
    const quill::TTabState& s = quill::TabStateAt(t);
    EXPECT_EQ(s.activeCollection, c.collection);
    EXPECT_EQ(Str(s.addCaption), Str(c.add));
    EXPECT_EQ(Str(s.editCaption), Str(c.edit));
    EXPECT_EQ(Str(s.deleteCaption), Str(c.del));
    EXPECT_EQ(s.gridMenuChanges, c.menuChanges);
    if (c.menuChanges) {
      EXPECT_EQ(Str(s.gridMenu.add), Str(c.menu.add));
      EXPECT_EQ(Str(s.gridMenu.edit), Str(c.menu.edit));
      EXPECT_EQ(Str(s.gridMenu.del), Str(c.menu.del));
      EXPECT_EQ(Str(s.gridMenu.print), Str(c.menu.print));
      EXPECT_EQ(Str(s.gridMenu.clone), Str(c.menu.clone));
      EXPECT_EQ(s.gridMenu.goOnlineShown, c.menu.goOnline);
      EXPECT_EQ(s.gridMenu.cloneShown, c.menu.cloneShown);
      EXPECT_EQ(s.gridMenu.ownInfoShown, c.menu.ownInfo);
    }
    // Walks all toolbar items rather than just the listed ones, so an item that is wrongly shown
    // or wrongly disabled fails too.
    for (std::size_t i = 0; i < quill::kToolItemCount; ++i) {
      const auto item = static_cast<I>(i);
      SCOPED_TRACE("toolbar item " + std::to_string(i));
      EXPECT_EQ(s.Item(item).shown, c.shown.count(item) == 1);
      EXPECT_EQ(s.Item(item).enabled, c.disabled.count(item) == 0);
    }
    EXPECT_EQ(s.emptyFilterBox, c.emptiesFilterBox);
  }
  EXPECT_THROW(quill::TabStateAt(quill::kTabCount), std::out_of_range);
}

// The window without a catalogue: the tab handlers work on the controls alone.
TEST(TabStates, SwitchingTabsReconfiguresTheWindow) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);

  // Shown first: the PC-Cheats state is in force.
  EXPECT_EQ(form.ActiveCollection, 1);
  EXPECT_EQ(form.btnAdd->text(), "Add new Cheat");
  EXPECT_FALSE(form.btnTakeData->isVisible());
  EXPECT_FALSE(form.popClone->isVisible());

  // Every tab once, PC-Cheats last (it is current already).
  for (int t : {1, 2, 3, 4, 5, 0}) {
    const TabCase& c = kTabs[t];
    SCOPED_TRACE(c.name);
    // Captions are saved before the switch because a null expectation means the previous tab's
    // text stays. Search Engine follows Console and must keep "Add new Cheat"; Links follows Own
    // Base and must keep "Edit Own Cheat" in the pop-up.
    const QString addBefore = form.btnAdd->text();
    const QString menuEditBefore = form.popEdit->text();
    // Leftovers planted before each switch: without them an empty box or panel afterwards would
    // prove nothing. "age" must survive on Search Engine alone, whose row has emptiesFilterBox
    // false.
    form.dxBarEdit1->setText("age");
    for (int p = 0; p < 3; ++p) form.SetPanelText(p, "stale");
    form.PageControl1->setCurrentIndex(t);

    EXPECT_EQ(form.ActiveCollection, c.collection);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(form.PanelText(p).isEmpty());
    EXPECT_EQ(form.btnAdd->text(), c.add ? QString(c.add) : addBefore);
    EXPECT_EQ(form.popEdit->text(), c.menuChanges ? QString(c.menu.edit) : menuEditBefore);
    if (c.menuChanges) {
      EXPECT_EQ(form.popClone->isVisible(), c.menu.cloneShown);
      EXPECT_EQ(form.popGoOnline->isVisible(), c.menu.goOnline);
    }
    EXPECT_EQ(form.dxBarEdit1->text().isEmpty(), c.emptiesFilterBox);
    // Only visibility is compared here. Whether an action is enabled also depends on its command
    // being ready, which the steps after this loop cover.
    for (std::size_t i = 0; i < quill::kToolItemCount; ++i) {
      const auto item = static_cast<I>(i);
      EXPECT_EQ(form.ToolAction(item)->isVisible(), c.shown.count(item) == 1) << "toolbar item " << i;
    }
  }

  // A button is on only when its command exists and the tab allows it.
  form.SetCommandReady(I::TakeData, true);
  // Own Base does not disable TakeData, so the ready command turns the button on; Links disables
  // it, so the same ready command leaves it off.
  form.PageControl1->setCurrentWidget(form.TabSheet9);
  EXPECT_TRUE(form.btnTakeData->isEnabled());
  EXPECT_FALSE(form.btnNews->isEnabled());
  form.PageControl1->setCurrentWidget(form.TabSheet5);
  EXPECT_FALSE(form.btnTakeData->isEnabled());
  EXPECT_FALSE(form.btnEdit->isEnabled());  // no editor yet
  form.close();
}

// "copy" and "Select all" of the text pop-up act on the pane of the tab shown.
TEST(TabStates, TextMenuActsOnThePaneOfTheTabShown) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
  // Each pane gets its own text, so the clipboard content tells which pane the pop-up acted on.
  form.TextCheats->setPlainText("cheat text");
  form.TextWalk->setPlainText("walk text");
  // A known starting text, so a copy that does nothing cannot pass on clipboard content left from
  // earlier.
  QGuiApplication::clipboard()->setText("before");

  form.PageControl1->setCurrentWidget(form.TabSheet2);
  form.popTextSelectAll->trigger();
  form.popTextCopy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "walk text");
  // Select all must not reach the hidden pane; the copy from TextCheats further down relies on
  // nothing being selected there.
  EXPECT_FALSE(form.TextCheats->textCursor().hasSelection());

  form.PageControl1->setCurrentWidget(form.TabSheet1);
  form.popTextCopy->trigger();  // nothing selected there: the clipboard keeps its text
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "walk text");
  form.popTextSelectAll->trigger();
  form.popTextCopy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "cheat text");
  form.close();
}

}  // namespace

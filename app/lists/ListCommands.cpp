/*
 * Ties the main window's buttons, menu entries and grid pop-up to the list windows and the
 * favourite commands. WireListCommands finds menu entries by their captions and connects them
 * through Connect, which runs each command inside RunGuarded. The open commands read
 * form.ActiveCollection when they run, build their window on the stack and stay in exec until it
 * closes. The favourite commands act on the collection's browse query instead, and the pop-up's
 * two entries are enabled afresh whenever the menu is about to show.
 */
#include "app/lists/ListCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>

#include "app/browse/TabStates.h"
#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/lists/FavouriteCommands.h"
#include "app/lists/Unit5.h"
#include "app/lists/cheatstats.h"
#include "app/lists/loglist.h"
#include "app/lists/myfavo.h"
#include "app/lists/pcfilt.h"
#include "app/main/MainWindow.h"
#include "app/platform/Guard.h"

namespace quill {

namespace sc = schema;

namespace {

bool ListsEntries(int activeCollection) {
  return activeCollection == sc::kPcCheats || activeCollection == sc::kPcWalk || activeCollection == sc::kConsole;
}

// The own base has no tab in TabOf and no what's-new or filter list, but its entries can be
// favourites. The favourite commands therefore test this wider set, the two list windows
// ListsEntries.
bool HasEntries(int activeCollection) { return ListsEntries(activeCollection) || activeCollection == sc::kOwnBase; }

QWidget* TabOf(TForm1& form, int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats: return form.TabSheet1;
    case sc::kPcWalk: return form.TabSheet2;
    case sc::kConsole: return form.TabSheet6;
    default: return nullptr;
  }
}

// Titles are compared exactly, so the trailing blank in "What's New " has to be there. No match
// gives nullptr, which Entry and Connect accept, so an absent menu leaves its commands
// unconnected.
QMenu* SubMenu(const QList<QAction*>& actions, const char* title) {
  for (QAction* a : actions)
    if (a->menu() && a->menu()->title() == QLatin1String(title)) return a->menu();
  return nullptr;
}

QAction* Entry(QMenu* menu, const char* caption) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QLatin1String(caption)) return a;
  return nullptr;
}

// The command is copied into the slot, while the form is held by reference. Passing the form as
// the context object ends the connection when the form is destroyed, so the reference isn't used
// after that.
template <class F>
void Connect(TForm1& form, QAction* action, F command) {
  if (!action) return;
  action->setEnabled(true);
  QObject::connect(action, &QAction::triggered, &form, [&form, command] { RunGuarded([&] { command(form); }); });
}

}  // namespace

void WireListCommands(TForm1& form) {
  Connect(form, form.btnNews, OpenWhatsNew);
  Connect(form, form.btnFilter, OpenFilterCondition);
  Connect(form, form.btnFavourites, OpenFavourites);
  Connect(form, form.popMyFavourites, OpenFavourites);
  form.SetCommandReady(TToolItem::News, true);
  form.SetCommandReady(TToolItem::Filter, true);

  // "Options" > "What's New " and "Filter Condition": the tab first, then the window.
  const QList<QAction*> bar = form.menuBar()->actions();
  QMenu* options = SubMenu(bar, "Options");
  const struct {
    const char* menu;
    void (*open)(TForm1&);
  } lists[] = {{"What's New ", OpenWhatsNew}, {"Filter Condition", OpenFilterCondition}};
  for (const auto& list : lists) {
    QMenu* menu = options ? SubMenu(options->actions(), list.menu) : nullptr;
    if (!menu) continue;
    for (QAction* a : menu->actions()) {
      // The action's data holds its collection code. An action without data, such as a separator,
      // reads as 0, for which TabOf has no tab, and is passed over.
      const int collection = a->data().toInt();
      QWidget* tab = TabOf(form, collection);
      if (!tab) continue;
      // The open commands take their collection from form.ActiveCollection, so the tab has to be
      // switched before open runs. The function pointer is copied out of list because the array is
      // gone by the time the entry is clicked.
      Connect(form, a, [tab, open = list.open](TForm1& f) {
        f.PageControl1->setCurrentWidget(tab);
        open(f);
      });
    }
  }
  QMenu* info = SubMenu(bar, "Info");
  Connect(form, Entry(info, "History log"), OpenHistoryLog);
  Connect(form, Entry(info, "Cheat Stats"), OpenStatistics);

  // The grid pop-up's "Favourites": its entries follow the row each time it is drawn.
  Connect(form, form.popFavAdd, [](TForm1& f) { SetFavouriteClick(f, true); });
  Connect(form, form.popFavRemove, [](TForm1& f) { SetFavouriteClick(f, false); });
  if (QMenu* favourites = SubMenu(form.GridMenu->actions(), "Favourites"))
    QObject::connect(favourites, &QMenu::aboutToShow, &form, [&form] { UpdateFavouriteMenu(form); });
  QObject::connect(form.GridMenu, &QMenu::aboutToShow, &form, [&form] { UpdateFavouriteMenu(form); });
}

void OpenWhatsNew(TForm1& form) {
  if (!ListsEntries(form.ActiveCollection)) return;
  Tpcfilter window(form.ActiveCollection, form.Catalogue(), form.OpenEditor, &form);
  window.exec();
}

void OpenFilterCondition(TForm1& form) {
  // On the Links tab "Filter" is the links filter, which is not this window.
  if (!ListsEntries(form.ActiveCollection)) return;
  form.ClearPanels();
  if (form.DetailCheats)
    for (int c = 0; c < form.DetailCheats->columnCount(); ++c)
      if (QTableWidgetItem* cell = form.DetailCheats->item(1, c)) cell->setText(QString());
  TSortby window(form.ActiveCollection, form.Catalogue(), form.OpenEditor, &form);
  window.exec();
}

void OpenFavourites(TForm1& form) {
  form.FavouritesPage = FavouritesPageOf(form.ActiveCollection);
  Tmyfav window(form.FavouritesPage, form.Catalogue(), form.OpenEditor,
                [&form](int panel, const QString& text) { form.SetPanelText(panel, text); }, &form);
  // Given as a callback, so the search state is read whenever the window asks and not just once at
  // opening. It has to be set before exec, which doesn't return until the window closes.
  window.ChangesAllowed = [&form] { return !form.SearchRunning(); };
  window.exec();
}

void OpenHistoryLog(TForm1& form) {
  Tlogliste window(form.ProgramFolder, &form);
  window.exec();
}

void OpenStatistics(TForm1& form) {
  Tcheatstats window(form.Catalogue(), &form);
  window.exec();
}

void SetFavouriteClick(TForm1& form, bool favourite) {
  const int collection = form.ActiveCollection;
  if (!HasEntries(collection)) return;
  // The search walks the entry tables: nothing is changed under it.
  if (form.SearchRunning()) return;
  TCatalogue& catalogue = form.Catalogue();
  TEasyQuery* browse = catalogue.Collection(collection).browse;
  if (!browse) return;
  // Gone and Unchanged wrote nothing, so there is nothing to commit for them.
  if (SetBrowseRowFavourite(catalogue, collection, *browse, favourite) == TFavouriteResult::Changed) catalogue.Commit();
}

void UpdateFavouriteMenu(TForm1& form) {
  // Both entries are enabled before the guarded part. If an exception ends that part early they
  // stay usable, instead of keeping the state of the row shown before. Otherwise a favourite row
  // leaves just "Remove" enabled, a plain row just "Add", and no row neither.
  form.popFavAdd->setEnabled(true);
  form.popFavRemove->setEnabled(true);
  RunGuarded([&form] {
    const int collection = form.ActiveCollection;
    std::optional<bool> isFavourite;
    if (HasEntries(collection))
      if (TEasyQuery* browse = form.Catalogue().Collection(collection).browse)
        isFavourite = BrowseRowIsFavourite(form.Catalogue(), collection, *browse);
    // No row, or its entry is gone: neither entry has anything to act on.
    form.popFavAdd->setEnabled(isFavourite.has_value() && !*isFavourite);
    form.popFavRemove->setEnabled(isFavourite.has_value() && *isFavourite);
  });
}

}  // namespace quill

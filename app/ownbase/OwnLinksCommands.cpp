/*
 * Ties toolbar buttons and menu entries to the functions that open the own base and links windows.
 * The wiring runs first; after that each click passes through RunGuarded to one command, which
 * builds its dialog on the stack and waits in exec(). Take Data and the clone command test the
 * active tab and a running search themselves, while Add and Filter on the toolbar are tested in
 * their click handlers.
 */
#include "app/ownbase/OwnLinksCommands.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "app/browse/TabStates.h"
#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/main/MainWindow.h"
#include "app/ownbase/Editions.h"
#include "app/ownbase/LinkDialogs.h"
#include "app/ownbase/OwnBaseRows.h"
#include "app/ownbase/OwnInfo.h"
#include "app/ownbase/takebase.h"
#include "app/platform/Guard.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;

namespace {

// Finds a menu entry by its exact caption, so a changed caption here or in the menu leaves the
// command unconnected. A null menu or an unknown caption gives null, which Connect ignores.
QAction* Entry(QMenu* menu, const char* caption) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QLatin1String(caption)) return a;
  return nullptr;
}

void Connect(TForm1& form, QAction* action, void (*command)(TForm1&)) {
  if (!action) return;
  action->setEnabled(true);
  // The form is the context object, so the connection ends with it and the captured reference
  // can't outlive it.
  QObject::connect(action, &QAction::triggered, &form, [&form, command] { RunGuarded([&] { command(form); }); });
}

bool OnLinks(const TForm1& form) { return form.ActiveCollection == sc::kLinks; }

}  // namespace

// Meant to run once per form: a second call would add a second set of connections, and each click
// would then run its command twice.
void WireOwnLinksCommands(TForm1& form) {
  Connect(form, form.btnTakeData, OpenTakeData);
  form.SetCommandReady(TToolItem::TakeData, true);
  Connect(form, form.popClone, CloneOwnClick);
  Connect(form, form.popOwnInfo, OpenOwnInfo);

  // The toolbar's Add and Filter serve the links tab here; on the other tabs their own windows
  // answer them.
  QObject::connect(form.btnAdd, &QAction::triggered, &form, [&form] {
    // The tab is tested at each click, not when wiring, because the same button serves several
    // tabs.
    if (OnLinks(form)) RunGuarded([&] { OpenAddLink(form); });
  });
  form.SetCommandReady(TToolItem::Add, true);
  QObject::connect(form.btnFilter, &QAction::triggered, &form, [&form] {
    if (OnLinks(form)) RunGuarded([&] { OpenLinkFilter(form); });
  });
  Connect(form, Entry(form.LinksMenu, "Add Url"), OpenAddLink);
  // Goes through the form's own EditClick instead of opening the link editor directly.
  Connect(form, Entry(form.LinksMenu, "Edit Url"), [](TForm1& f) { f.EditClick(); });
  Connect(form, Entry(form.LinksMenu, "IE Favourites"), OpenLinkFavourites);
  Connect(form, Entry(form.LinksMenu, "Filter Url"), OpenLinkFilter);
}

void OpenTakeData(TForm1& form) {
  if (form.ActiveCollection != sc::kOwnBase || form.SearchRunning()) return;
  Ttakeownbase window(form.Catalogue(), EditionsFolder(form.Settings), &form);
  window.exec();
}

void CloneOwnClick(TForm1& form) {
  if (form.ActiveCollection != sc::kOwnBase || form.SearchRunning()) return;
  CloneOwnEntry(form.Catalogue());
}

void OpenOwnInfo(TForm1& form) {
  TOwnInfo window(&form);
  window.exec();
}

void OpenAddLink(TForm1& form) {
  Turladd window(form.Catalogue(), QStringLiteral("http://"), &form);
  window.exec();
}

void OpenLinkFilter(TForm1& form) {
  Turlsortby window(form.Catalogue().linksql, &form);
  window.exec();
}

void OpenLinkFavourites(TForm1& form) {
  Turlfavo window(form.Catalogue(), form.Settings.favouritesFolder, &form);
  window.exec();
}

void OpenLinkEditor(TForm1& form) {
  TCatalogue& catalogue = form.Catalogue();
  TEasyQuery& linksql = catalogue.linksql;
  if (!catalogue.urlman.Active() || catalogue.urlman.IsEmpty()) return;
  // RecNo is 0 when the query is closed, which later means there is no position to return to.
  const int recNo = linksql.Active() ? linksql.RecNo() : 0;
  {
    Turledi editor(catalogue, &form);
    editor.exec();
  }
  form.ApplyTitleFilter();
  const int count = linksql.Active() ? linksql.RecordCount() : 0;
  // The list may have become shorter: from position 12 with 9 rows left, it goes to row 9. An
  // empty list is not moved.
  if (count > 0 && recNo > 0) linksql.SetRecNo(std::clamp(recNo, 1, count));
}

}  // namespace quill

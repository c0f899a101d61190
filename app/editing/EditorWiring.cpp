/*
 * Connects the main window and the search tab to the entry editors. The search hook translates its
 * collection and passes the id to form.OpenEditor, so both routes share the same checks. That hook
 * gathers the tables and context, runs the editor and then brings the browse grid up to date.
 */
#include "app/editing/EditorWiring.h"

#include "app/online/Sites.h"

#include <algorithm>

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/editing/EntryEditor.h"
#include "app/main/MainWindow.h"
#include "app/ownbase/OwnLinksCommands.h"
#include "app/ownbase/copyown.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/Settings.h"
#include "app/search/SearchTab.h"
#include "app/search/SearchWalk.h"

namespace quill {

namespace {

int CollectionOfSearch(TSearchCollection c) {
  switch (c) {
    case TSearchCollection::PcCheats: return schema::kPcCheats;
    case TSearchCollection::PcWalk: return schema::kPcWalk;
    case TSearchCollection::Console: return schema::kConsole;
    case TSearchCollection::OwnBase: return schema::kOwnBase;
  }
  // 0 is no collection: EditorTraits has no row for it, so no editor opens.
  return 0;
}

}  // namespace

TEditorTables EditorTablesOf(TCatalogue& catalogue, int activeCollection) {
  const TCollectionInfo& c = catalogue.Collection(activeCollection);
  // The first four tables depend on the collection, but gamelink is one table shared by them all.
  // The order must match the members of TEditorTables.
  return {c.entry, c.pictures, c.files, c.favourites, &catalogue.gamelink};
}

TEditorContext EditorContextOf(TCatalogue& catalogue, const TQuillSettings& settings) {
  TEditorContext context;
  context.homeSite = settings.homeSite;
  context.submitMail = settings.submitMail;
  context.sites = NetworkSites(settings);
  // The callbacks hold the catalogue by reference, so it must outlive the context.
  context.commit = [&catalogue] { catalogue.Commit(); };
  context.copyToOwnBase = [&catalogue](int sourceCollection, QWidget* parent) {
    // The dialog has both a Qt parent and a unique_ptr. Deleting it through the pointer also
    // removes it from its parent, so it is not deleted twice.
    return std::unique_ptr<QDialog>(new Tcopyownb(catalogue, sourceCollection, parent));
  };
  return context;
}

void InstallEntryEditors(TForm1& form) {
  // Every route to an editor comes here (the grids, the lists windows, the search results): none
  // opens one while the search walks the tables an editor changes.
  form.OpenEditor = [&form](int activeCollection, int id) {
    if (form.SearchRunning()) return;
    // Links are handled before the EditorTraits test because they have no row there and would end
    // in the message.
    if (activeCollection == schema::kLinks) {
      OpenLinkEditor(form);  // urlman stands on the link
      return;
    }
    if (!EditorTraits(activeCollection)) {
      Messages().ShowMessage(QString::fromLatin1(kNotAvailableYet));
      return;
    }
    TCatalogue& catalogue = form.Catalogue();
    // Tables and context are built anew for each opening, so changed settings reach the next
    // editor.
    const TOpenEditorResult result = OpenEntryEditor(activeCollection, EditorTablesOf(catalogue, activeCollection),
                                                     EditorContextOf(catalogue, form.Settings), id, &form);
    // The grid shows the entry's new counter, date and flags, on the same row as before.
    TEasyQuery* browse = catalogue.Collection(activeCollection).browse;
    if (result == TOpenEditorResult::Closed && browse && browse->Active()) {
      // Remembered before Refresh, which may move the cursor. The clamp handles a shorter result:
      // record 8 with 7 left becomes 7. An empty result is skipped, as clamp needs an upper bound
      // of at least 1.
      const int recNo = browse->RecNo();
      browse->Refresh();
      const int count = browse->RecordCount();
      if (count > 0) browse->SetRecNo(std::clamp(recNo, 1, count));
    }
  };
  form.SearchTab().OpenEditor = [&form](TSearchCollection collection, TZovuDevir& table) {
    const TField* id = table.FindField(schema::field::kId);
    // Looks up form.OpenEditor at the time of the call, so a hook set later is used here too. A
    // result table without an id field opens nothing.
    if (id && form.OpenEditor) form.OpenEditor(CollectionOfSearch(collection), id->AsInteger());
  };
}

}  // namespace quill

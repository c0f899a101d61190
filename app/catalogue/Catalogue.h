// TCatalogue: the catalogue data module. It owns the database object, one table object per
// catalogue table (with the master links of the picture and file tables), the five browse
// queries and a data source for each, and opens and closes them in the program's order. It
// knows no widget: the main window holds one and hands it to every window that reads or
// changes the catalogue.
//
// Life of a catalogue:
//  - the constructor names every object and sets its table, index, master link and data
//    source; nothing is opened;
//  - SetFile gives the database its container file and password;
//  - Open opens every table and browse query the start-up opens, in that order, as one unit: a
//    failure anywhere shows "Tables not open..." once and answers false (the engine leaves an
//    empty container in place of a missing file);
//  - Close closes the tables the main window's close closes, in its order;
//  - CloseAll (also run by the destructor) closes everything else as well and the database, so
//    that nothing of the catalogue is open afterwards;
//  - Commit ends a unit of work: every change made so far reaches the disk in one database
//    commit (without it the engine commits changes about a second after they were made).
//
// Its datasets find their database by the name "quillrun" in the default session, so a process
// holds one catalogue at a time; a second database on another file needs a name of its own.
//
// Collection(activeCollection) is the one place that says which tables, query and texts belong
// to a collection; windows ask it instead of switching on the collection code.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/EDataSet.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace quill {

// One collection of the catalogue: the four entry collections and the links.
struct TCollectionInfo {
  int activeCollection = 0;  // 1 PC cheats, 2 PC walkthroughs, 6 console, 9 own base, 5 links
  const char* caption = "";  // the collection's name in menus: "PC-Cheats", "PC-Walk", ...
  TZovuDevir* entry = nullptr;       // cheat, walk, konsole, own; urlman for the links
  TDataSource* entrySource = nullptr;
  TZovuDevir* pictures = nullptr;    // lager, lagerw, lagerk, lagero: picture and note, field ID
  TZovuDevir* files = nullptr;       // lagerf, lagerwf, lagerkf, lagerof: files, field id
  TZovuDevir* favourites = nullptr;  // favorit, favoritw, favoritc, favorito
  TEasyQuery* browse = nullptr;      // Cheatsql, walk1, konsole1, ownsql, linksql
  TDataSource* browseSource = nullptr;
  const char* browseSql = "";        // the browse query's text at start-up
  int tabelle = 0;                   // gamelink.tabelle: 1 cheat, 2 walk, 3 konsole, 4 own; 0 links
  const char* searchKind = nullptr;  // search result kind: "2", "3", "4", "1"; none for links
  int quickViewKind = 0;             // 1, 2, 3, 4; 0 links
  int onlineKind = 0;                // online page kind: 1, 2, 3; 0 own base and links
  // What the status bar shows for a selected row. Panel 0: a prefix, then "RecNo / count"; a
  // click and a key may use different prefixes. Panel 2: systemText when set (a click only),
  // else systemLabel followed by the text of the field systemField.
  const char* clickPosition = "";
  const char* keyPosition = "";
  const char* systemText = nullptr;  // "System: PC-Cheat", "System: PC-Walkthrough"
  const char* systemLabel = "";      // "System: ", "pageurl: "
  const char* systemField = "";      // System, url
  bool rowById = false;        // a row is present when its id is above 0 (else: its title is not empty)
  bool locateOnClick = false;  // a click puts the entry table on the row (and its details follow)
  bool entryOnClick = false;   // a click shows title and system from the entry table, not the query
  bool detailStrip = false;    // the tab has a date and flag strip below its grid
  bool stripOnKey = false;     // a key fills the strip from the browse query
};

class TCatalogue {
 public:
  static constexpr char kTablesNotOpen[] = "Tables not open...";

  TCatalogue();
  ~TCatalogue();
  TCatalogue(const TCatalogue&) = delete;
  TCatalogue& operator=(const TCatalogue&) = delete;

  // The container file and its password (Windows-1252 text). The database opens with them when
  // the first table opens.
  void SetFile(const std::string& fileName, const std::string& password);

  // Hooks of the start-up, all optional: progress receives the splash texts in order;
  // beforeBrowseOpen runs for each browse query before it gets its text and opens (the main
  // window binds its grids there); afterOpen runs last, inside the same unit.
  struct TOpenSteps {
    std::function<void(const char* text)> progress;
    std::function<void(TEasyQuery& query)> beforeBrowseOpen;
    std::function<void()> afterOpen;
  };
  // Opens the catalogue as the start-up does. Any failure shows kTablesNotOpen once through
  // Messages() and answers false; what opened before the failure stays open.
  bool Open(const TOpenSteps& steps = {});
  // The same without the message: throws on the first failure.
  void OpenTables(const TOpenSteps& steps = {});
  // True after an Open that succeeded, until Close or CloseAll.
  bool IsOpen() const { return open_; }

  // Closes cheat, urlman, lager, lagerf, lagerk, lagerkf, lagerw, lagerwf, walk, konsole,
  // lagero, lagerof, own, favorit, favoritw, favoritc, favorito, options and update, in this
  // order, each on its own (a failure shows the standard error box and the rest still close).
  void Close();
  // Closes the tables the program's end closes, then the browse queries, the remaining tables
  // and the database, and drops the master links. Nothing is open afterwards.
  void CloseAll();

  // Ends a unit of work: every open table writes its pending changes to the disk. Editors'
  // OK, dialogs that insert and the program's end call this and nothing else.
  void Commit();

  // The collection shown by a tab: 1, 2, 6, 9 and 5 (links). Throws std::out_of_range for any
  // other code.
  const TCollectionInfo& Collection(int activeCollection) const;
  // The same, or nullptr for a code without a collection (3, the search engine).
  const TCollectionInfo* FindCollection(int activeCollection) const;
  // The four entry collections in search order: PC cheats, PC walkthroughs, console, own base.
  std::array<const TCollectionInfo*, 4> EntryCollections() const;

  // Every table object, in declaration order, and every browse query.
  std::array<TZovuDevir*, 20> Tables();
  std::array<TEasyQuery*, 5> Queries();

  // ---- the database objects ----
  TEasyDatabase EasyDatabase1;
  TZovuDevir cheat, walk, konsole, own, urlman;
  TZovuDevir lager, lagerf, lagerw, lagerwf, lagerk, lagerkf, lagero, lagerof;
  TZovuDevir favorit, favoritw, favoritc, favorito;
  TZovuDevir options, update, gamelink;
  TEasyQuery Cheatsql, walk1, konsole1, ownsql, linksql;
  TDataSource DataSource1;  // cheat
  TDataSource DataSource3;  // konsole
  TDataSource DataSource4;  // walk
  TDataSource DataSource8;  // own
  TDataSource D9, D10, D11, D12, D13;  // Cheatsql, walk1, konsole1, ownsql, linksql
  TDataSource DSurlman, DSlager, DSlagerf, DSlagerw, DSlagerwf, DSlagerk, DSlagerkf, DSlagero, DSlagerof;
  TDataSource DSfavorit, DSfavoritw, DSfavoritc, DSfavorito, DSoptions, DSupdate, DSgamelink;

 private:
  void Configure();
  static void CloseEach(std::initializer_list<TZovuDevir*> tables);

  std::array<TCollectionInfo, 5> collections_{};
  bool open_ = false;
};

}  // namespace quill

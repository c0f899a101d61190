/*
 * Wires up the catalogue's tables, queries and data sources once, then opens and closes them as a
 * group. Configure sets names, indexes and master links while everything is closed, and the
 * constructor fills collections_ with pointers to the same member objects. OpenTables then opens
 * the tables and uses the collection records to start the browse queries, with Open adding the
 * failure message and the open_ flag. On the way down, CloseEach guards each table separately, so
 * one failure does not keep the others from closing.
 */
#include "app/catalogue/Catalogue.h"

#include <QString>
#include <stdexcept>

#include "app/catalogue/Schema.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "engine/tables/ETblDataManager.h"

namespace quill {

namespace sc = schema;

TCatalogue::TCatalogue() {
  Configure();
  // Entry collections first, in search order, then the links.
  collections_[0] = {sc::kPcCheats, "PC-Cheats", &cheat, &DataSource1, &lager, &lagerf, &favorit, &Cheatsql, &D9,
                     "Select * from cheat order by titel", sc::kGamelinkCheat, sc::kSearchKindCheat, 1, 1,
                     "Cheat ", "Cheat ", "System: PC-Cheat", "System: ", sc::field::kSystem,
                     /*rowById=*/true, /*locateOnClick=*/true, /*entryOnClick=*/false, /*detailStrip=*/true,
                     /*stripOnKey=*/true};
  // These initialisers are positional and must follow the member order of TCollectionInfo. Two
  // swapped integers or flags still compile, so check a new member against all five records.
  collections_[1] = {sc::kPcWalk, "PC-Walk", &walk, &DataSource4, &lagerw, &lagerwf, &favoritw, &walk1, &D10,
                     "Select * from walk order by titel", sc::kGamelinkWalk, sc::kSearchKindWalk, 2, 2,
                     "Walk ", "Cheat ", "System: PC-Walkthrough", "System: ", sc::field::kSystem,
                     false, true, false, true, false};
  collections_[2] = {sc::kConsole, "Console", &konsole, &DataSource3, &lagerk, &lagerkf, &favoritc, &konsole1, &D11,
                     "Select * from konsole order by titel", sc::kGamelinkKonsole, sc::kSearchKindKonsole, 3, 3,
                     "Cheat ", "Cheat ", nullptr, "System: ", sc::field::kSystem,
                     false, true, true, false, false};
  // The codes of one collection differ from each other: the own base has search kind "1" but
  // tabelle 4, and PC cheats have search kind "2" but tabelle 1. Use the member that fits the
  // purpose and never derive one from another.
  collections_[3] = {sc::kOwnBase, "Own Base", &own, &DataSource8, &lagero, &lagerof, &favorito, &ownsql, &D12,
                     "Select * from own order by titel", sc::kGamelinkOwn, sc::kSearchKindOwn, 4, 0,
                     "Cheat ", "Cheat ", nullptr, "System: ", sc::field::kSystem,
                     false, false, false, false, false};
  // Links have no picture, file or favourite table and no search kind, so code that walks over
  // collections must test these pointers before using them.
  collections_[4] = {sc::kLinks, "Links", &urlman, &DSurlman, nullptr, nullptr, nullptr, &linksql, &D13,
                     "Select * from urlman order by titel", 0, nullptr, 0, 0,
                     "Url  ", "Url  ", nullptr, "pageurl: ", sc::field::kUrl,
                     false, true, true, false, false};
}

TCatalogue::~TCatalogue() { CloseAll(); }

void TCatalogue::Configure() {
  EasyDatabase1.SetName("EasyDatabase1");
  // Tables and queries below are given this same name, which is how they find the database; a
  // change has to reach all of them.
  EasyDatabase1.SetDatabaseName(sc::kDatabaseName);
  EasyDatabase1.SetSessionName("");  // the default session

  struct TableSetup {
    TZovuDevir* table;
    const char* name;
    // A row sets indexFields or indexName, or neither, as options and gamelink do; the loop skips
    // whichever is null.
    const char* indexFields;  // or
    const char* indexName;
    // For detail tables this is the data source of the entry table they follow. For example,
    // lagerw names DataSource4, which serves walk, so its rows are limited to those of the current
    // walk record.
    TDataSource* master;
    const char* masterField;
    TDataSource* source;
  };
  const TableSetup tables[] = {
      {&cheat, sc::table::kCheat, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource1},
      {&walk, sc::table::kWalk, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource4},
      {&konsole, sc::table::kKonsole, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource3},
      {&own, sc::table::kOwn, sc::index::kTitelFields, nullptr, nullptr, nullptr, &DataSource8},
      {&urlman, sc::table::kUrlman, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSurlman},
      {&lager, sc::table::kLager, nullptr, sc::index::kByID, &DataSource1, sc::field::kID, &DSlager},
      {&lagerf, sc::table::kLagerf, nullptr, sc::index::kByid, &DataSource1, sc::field::kId, &DSlagerf},
      {&lagerw, sc::table::kLagerw, nullptr, sc::index::kByid, &DataSource4, sc::field::kID, &DSlagerw},
      {&lagerwf, sc::table::kLagerwf, nullptr, sc::index::kByID, &DataSource4, sc::field::kID, &DSlagerwf},
      {&lagerk, sc::table::kLagerk, nullptr, sc::index::kByID, &DataSource3, sc::field::kID, &DSlagerk},
      {&lagerkf, sc::table::kLagerkf, nullptr, sc::index::kByID, &DataSource3, sc::field::kID, &DSlagerkf},
      {&lagero, sc::table::kLagero, nullptr, sc::index::kByID, &DataSource8, sc::field::kID, &DSlagero},
      {&lagerof, sc::table::kLagerof, nullptr, sc::index::kByID, &DataSource8, sc::field::kID, &DSlagerof},
      {&favorit, sc::table::kFavorit, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavorit},
      {&favoritw, sc::table::kFavoritw, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavoritw},
      {&favoritc, sc::table::kFavoritc, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavoritc},
      {&favorito, sc::table::kFavorito, nullptr, sc::index::kByTitel, nullptr, nullptr, &DSfavorito},
      {&options, sc::table::kOptions, nullptr, nullptr, nullptr, nullptr, &DSoptions},
      {&update, sc::table::kUpdate, nullptr, sc::index::kByID, nullptr, nullptr, &DSupdate},
      {&gamelink, sc::table::kGamelink, nullptr, nullptr, nullptr, nullptr, &DSgamelink},
  };
  for (const TableSetup& t : tables) {
    // One string serves as both object name and table name, so renaming a table in the schema
    // renames its object too.
    t.table->SetName(t.name);
    t.table->SetDatabaseName(sc::kDatabaseName);
    t.table->SetTableName(t.name);
    if (t.indexFields) t.table->SetIndexFieldNames(t.indexFields);
    if (t.indexName) t.table->SetIndexName(t.indexName);
    if (t.master) {
      t.table->SetMasterSource(t.master);
      t.table->SetMasterFields(t.masterField);
    }
    t.source->SetDataSet(t.table);
  }

  struct QuerySetup {
    TEasyQuery* query;
    const char* name;
    TDataSource* source;
  };
  const QuerySetup queries[] = {
      {&Cheatsql, "Cheatsql", &D9}, {&walk1, "walk1", &D10},   {&konsole1, "konsole1", &D11},
      {&ownsql, "ownsql", &D12},    {&linksql, "linksql", &D13},
  };
  for (const QuerySetup& q : queries) {
    q.query->SetName(q.name);
    q.query->SetDatabaseName(sc::kDatabaseName);
    // The browse results are for display only; changes to an entry go through the table objects.
    q.query->SetRequestLive(false);
    q.source->SetDataSet(q.query);
  }
}

void TCatalogue::SetFile(const std::string& fileName, const std::string& password) {
  EasyDatabase1.SetDatabaseFileName(fileName);
  EasyDatabase1.SetPassword(password);
}

// Has no handler of its own: an exception from a table, a query or a hook ends the sequence at
// that point and leaves the earlier tables open. The tables update and gamelink are not opened
// here.
void TCatalogue::OpenTables(const TOpenSteps& steps) {
  const auto progress = [&](const char* text) {
    if (steps.progress) steps.progress(text);
  };
  cheat.Open();
  progress("Load PC-Cheats...");
  walk.Open();
  progress("Load PC-Walkthrough...");
  konsole.Open();
  progress("Load Konsole Cheats...");
  own.Open();
  progress("Load Own Base...");
  // The detail tables come after the four entry tables that are their masters.
  for (TZovuDevir* t : {&lager, &lagerf, &lagerk, &lagerkf, &lagerw, &lagerwf, &lagero, &lagerof}) t->Open();
  progress("Load Files...");
  for (TZovuDevir* t : {&urlman, &favorit, &favoritw, &favoritc, &favorito}) t->Open();
  // The browse queries in tab order: PC-Cheats, PC-Walk, Console, Own Base, Links.
  for (int code : {sc::kPcCheats, sc::kPcWalk, sc::kConsole, sc::kOwnBase, sc::kLinks}) {
    const TCollectionInfo& c = Collection(code);
    // The hook runs while the query still lacks its new text, so whatever it attaches is in place
    // before the first rows arrive.
    if (steps.beforeBrowseOpen) steps.beforeBrowseOpen(*c.browse);
    // Closing first lets OpenTables run again on a catalogue that is already open, since the SQL
    // text is replaced before the query is reopened.
    c.browse->Close();
    c.browse->SetSQLText(c.browseSql);
    c.browse->Open();
  }
  progress("Load Favourites...");
  options.Open();
  progress("Load last Update...");
  progress("Load Options...");
  if (steps.afterOpen) steps.afterOpen();
}

bool TCatalogue::Open(const TOpenSteps& steps) {
  // Cleared before the attempt, so a failed second Open does not leave the true of an earlier one
  // behind.
  open_ = false;
  try {
    OpenTables(steps);
    // Reached only after the afterOpen hook has returned, so a failure in that hook also counts as
    // a failed open.
    open_ = true;
  } catch (...) {
    // The message is guarded as well, so an exception while showing it cannot escape from Open.
    RunGuarded([] { Messages().ShowMessage(QString::fromLatin1(kTablesNotOpen)); });
  }
  return open_;
}

void TCatalogue::CloseEach(std::initializer_list<TZovuDevir*> tables) {
  // The pointer is captured by value and each Close gets its own guard; a single guard around the
  // loop would skip the remaining tables after the first failure.
  for (TZovuDevir* t : tables) RunGuarded([t] { t->Close(); });
}

// Leaves gamelink, the browse queries, the master links and the database as they are; CloseAll
// deals with those.
void TCatalogue::Close() {
  open_ = false;
  CloseEach({&cheat, &urlman, &lager, &lagerf, &lagerk, &lagerkf, &lagerw, &lagerwf, &walk, &konsole, &lagero,
             &lagerof, &own, &favorit, &favoritw, &favoritc, &favorito, &options, &update});
}

void TCatalogue::CloseAll() {
  open_ = false;
  CloseEach({&cheat, &urlman, &lager, &lagerk, &lagerw, &walk, &konsole, &lagero, &own, &favorit, &favoritw,
             &favoritc, &favorito, &options, &update});
  // Everything else before the members go: queries, the remaining tables, the master links.
  for (TEasyQuery* q : Queries()) RunGuarded([q] { q->Close(); });
  CloseEach({&lagerf, &lagerkf, &lagerwf, &lagerof, &gamelink});
  // Data sources are declared after the tables and so are destroyed before them. Dropping the
  // links here keeps a detail table from still pointing at a destroyed source during its own
  // destruction.
  for (TZovuDevir* t : {&lager, &lagerf, &lagerw, &lagerwf, &lagerk, &lagerkf, &lagero, &lagerof})
    RunGuarded([t] { t->SetMasterSource(nullptr); });
  // Comes last, once the tables and queries that use the database have been closed.
  RunGuarded([this] { EasyDatabase1.Close(); });
}

void TCatalogue::Commit() {
  // One database commit: every open table with pending changes and the container's directory
  // and maps reach the disk together, so a unit that spans tables (an entry with its details and
  // favourite row) survives a crash whole or not at all.
  EasyDatabase1.Commit();
}

// The result points into collections_, so it stays valid as long as the catalogue lives. The
// search goes by code, not position: code 6 is found in slot 2.
const TCollectionInfo* TCatalogue::FindCollection(int activeCollection) const {
  for (const TCollectionInfo& c : collections_)
    if (c.activeCollection == activeCollection) return &c;
  return nullptr;
}

const TCollectionInfo& TCatalogue::Collection(int activeCollection) const {
  if (const TCollectionInfo* c = FindCollection(activeCollection)) return *c;
  // An unknown code is treated as a programming error; callers that may hold the search engine's
  // code 3 should use FindCollection and test for null.
  throw std::out_of_range("TCatalogue.Collection - no collection " + std::to_string(activeCollection));
}

std::array<const TCollectionInfo*, 4> TCatalogue::EntryCollections() const {
  // Relies on the constructor keeping the entry collections in slots 0 to 3 and the links in slot
  // 4.
  return {&collections_[0], &collections_[1], &collections_[2], &collections_[3]};
}

std::array<TZovuDevir*, 20> TCatalogue::Tables() {
  // The array size is fixed in the return type, and a list that is too short still compiles with
  // null pointers at the end, so change both together when adding a table.
  return {&cheat,    &walk,     &konsole,  &own,     &urlman,   &lager,   &lagerf,   &lagerw,   &lagerwf, &lagerk,
          &lagerkf,  &lagero,   &lagerof,  &favorit, &favoritw, &favoritc, &favorito, &options, &update,  &gamelink};
}

std::array<TEasyQuery*, 5> TCatalogue::Queries() { return {&Cheatsql, &walk1, &konsole1, &ownsql, &linksql}; }

}  // namespace quill

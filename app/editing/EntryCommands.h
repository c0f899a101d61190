// The per-entry commands the main window carries out itself on the current row of a browse
// query: delete with its question and its cascade over the entry's details, and the address of
// an entry's online page.
//
// What stays true:
//  - the entry is found by the browse row's id in its own table; when that row is gone nothing
//    is deleted in its place, and the browse query is refreshed so the grid shows what is left;
//  - a detail row (picture and note, file, favourite) is deleted only when its own id is the
//    entry's, so no other entry loses anything; game-link rows are left in place;
//  - any answer but Yes to the question changes nothing.
#pragma once

#include <QString>

class TDataSet;
class TVariant;
class TZovuDevir;

namespace quill {

// "Delete selected Cheat?" ("... Walkthrough?" for walkthroughs, "... Url?" for links), a
// carriage return and the title in single quotes with quotes inside doubled.
QString DeleteQuestion(int activeCollection, const QString& title);

// An entry table with the three tables that hold rows of its entries.
struct TEntryTables {
  TZovuDevir* entry = nullptr;       // cheat, walk, konsole, own (or urlman, without details)
  TZovuDevir* pictures = nullptr;    // lager, lagerw, lagerk, lagero (field ID)
  TZovuDevir* files = nullptr;       // lagerf, lagerwf, lagerkf, lagerof (field id)
  TZovuDevir* favourites = nullptr;  // favorit, favoritw, favoritc, favorito (field ID)
};

// Deletes the entry with this id: its picture and note row, its file rows, its favourite row,
// then the entry row. Answers false, deleting nothing, when the entry table has no such row.
bool DeleteEntryCascade(const TEntryTables& tables, const TVariant& id);

enum class TDeleteResult {
  NoRow,     // the browse query has no row with an id above 0: nothing asked
  Declined,  // the question was not answered Yes
  Gone,      // the entry was gone: nothing deleted, the browse query refreshed
  Deleted,
};

// The Delete command on the browse query's current row: asks DeleteQuestion through
// Messages(); on Yes deletes the entry with its cascade, refreshes the entry table and the
// browse query, and puts the browse query back on the remembered record number (or its last
// row when fewer remain).
TDeleteResult DeleteCurrentEntry(int activeCollection, TDataSet& browse, const TEntryTables& tables);

// The address of an entry's page on a site: the site's address, "/files/" (OnlineKind 1, PC
// cheats), "/wfiles/" (2, walkthroughs) or "/cfiles/" (3, console cheats), then seite. Empty
// for another kind.
QString OnlinePageAddress(const QString& site, int onlineKind, const QString& seite);

}  // namespace quill

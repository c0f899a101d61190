// The table handles: one TEasyDataManager per table and store, shared by every dataset that has
// the table open there. A handle is made by the first open and freed when its last dataset
// closes. The list has its own lock (the third in the order given in EasyDatabase.h).
#pragma once

#include <string>

#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"

namespace easy_tables {

// Opens (or joins) the table; raises the open messages of the dataset layer.
TEasyDataManager* AcquireTable(TAbstractPlainFileSystem* store, const std::string& name, const TTableOpenParams& params);
// Disconnects one dataset from the table; the handle goes with its last dataset.
void ReleaseTable(TEasyDataManager* table);
// Whether a dataset has the table open in that store.
bool TableBusy(TAbstractPlainFileSystem* store, const std::string& name);
// Copies a table's files from one store into another (replacing files of the same names there).
// A table that is open in the source store is written out by its manager, so the copy holds
// everything posted to it.
void CopyTableFiles(TAbstractPlainFileSystem* from, TAbstractPlainFileSystem* to, const std::string& name);

}  // namespace easy_tables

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
// The database commit: flushes every open table of the store with pending changes, with the
// container's directory and maps, as one commit of the store (a folder store commits table by
// table). Raises when the commit fails; nothing of it is then reported as written.
void CommitStore(TAbstractPlainFileSystem* store);

// Pending changes of open tables are committed by an engine thread once they are
// kIdleCommitMs old, even when nothing else happens: no change waits longer than about
// kIdleCommitMs + kIdlePollMs before it is on disk. The thread takes the engine-wide lock, so it
// never runs beside a dataset operation. It starts with the first table opened.
constexpr uint64_t kIdleCommitMs = 1000;
constexpr uint64_t kIdlePollMs = 200;
// Runs one round of the thread's work at once (for tests): commits every store whose changes
// have been pending since at least olderThanMs.
void CommitIdleTables(uint64_t olderThanMs);

// Whether a dataset has the table open in that store.
bool TableBusy(TAbstractPlainFileSystem* store, const std::string& name);
// Copies a table's files from one store into another (replacing files of the same names there).
// A table that is open in the source store is written out by its manager, so the copy holds
// everything posted to it.
void CopyTableFiles(TAbstractPlainFileSystem* from, TAbstractPlainFileSystem* to, const std::string& name);

}  // namespace easy_tables

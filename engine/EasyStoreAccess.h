// The database layer's seam to the stores: finding or creating the plain file system of a
// database location, creating an empty container file, and asking whether a container is
// encrypted. Everything the sessions and databases need of the storage layer goes through here.
#pragma once

#include <string>

#include "engine/storage/ETblFileManage.h"

// Kinds of database location.
enum TEasyLocationKind { lkDirectory = 1, lkSingleFile = 2, lkMemory = 3 };

namespace easy_store {

// The store of a location (folder path, container file name or "MEMORY"); nullptr when it cannot
// be opened (for a container: wrong password or a damaged file). readOnly is in/out.
TAbstractPlainFileSystem* AcquireStore(const std::string& location, const std::string& password,
                                       TEasyLocationKind kind, bool& readOnly);
// Gives back the stores of a location whose manager goes: a container is closed, and the memory
// store of the location (the location's own for a memory location, else the one that holds the
// in-memory copies of its tables) is freed with every table in it.
void ReleaseStore(const std::string& location, TEasyLocationKind kind);
// The memory store that holds the in-memory copies of the tables of a folder or container
// location; it lives until the location's manager goes (ReleaseStore).
TAbstractPlainFileSystem* MemoryStoreOf(const std::string& location);
// Creates an empty container file; false when it cannot be made.
bool CreateContainer(const std::string& fileName, const std::string& password, TDatabaseFileMode mode);
bool FileExists(const std::string& fileName);
bool StoreIsEncrypted(TAbstractPlainFileSystem* store);
bool FileIsEncrypted(const std::string& fileName);

}  // namespace easy_store

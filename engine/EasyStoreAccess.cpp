// The database layer's seam to the stores. See EasyStoreAccess.h.
#include "engine/EasyStoreAccess.h"


#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESingleFileSystem.h"

namespace easy_store {

TAbstractPlainFileSystem* AcquireStore(const std::string& location, const std::string& password,
                                       TEasyLocationKind kind, bool& readOnly) {
  TPFSManager& stores = TPFSManager::Instance();
  switch (kind) {
    case lkDirectory: {
      bool ro = readOnly;
      return stores.GetPFSHandle(location, {}, false, ro, pfsDisk);
    }
    case lkSingleFile:
      return stores.GetPFSHandle(location, password, false, readOnly, pfsESFS);
    case lkMemory: {
      bool ro = false;
      return stores.GetPFSHandle(location, {}, true, ro, pfsMemory);
    }
  }
  return nullptr;
}

void ReleaseStore(const std::string& location, TEasyLocationKind kind) {
  // Folder stores stay registered (they hold nothing); a container is closed so that its file is
  // free again; the memory store of the location goes with its tables.
  if (kind == lkSingleFile) TPFSManager::Instance().CloseStore(location, false);
  TPFSManager::Instance().CloseStore(location, true);
}

TAbstractPlainFileSystem* MemoryStoreOf(const std::string& location) {
  bool ro = false;
  return TPFSManager::Instance().GetPFSHandle(location, {}, true, ro, pfsMemory);
}

bool CreateContainer(const std::string& fileName, const std::string& password, TDatabaseFileMode mode) {
  return TPFSManager::Instance().CreateDatabaseFile(fileName, password, mode, false);
}

bool FileExists(const std::string& fileName) { return platform::RegularFileExists(fileName); }

bool StoreIsEncrypted(TAbstractPlainFileSystem* store) {
  auto* container = dynamic_cast<TESFSPlainFileSystem*>(store);
  return container && container->Container().IsEncrypted();
}

bool FileIsEncrypted(const std::string& fileName) { return TESingleFileSystem::IsEncrypted(fileName); }

}  // namespace easy_store

// The table handles. See EasyTableHandles.h.
#include "engine/EasyTableHandles.h"

#include <memory>
#include <mutex>
#include <vector>

#include "engine/EDataSet.h"
#include "engine/ETblExcept.h"

namespace easy_tables {

namespace {

struct TTableHandle {
  TAbstractPlainFileSystem* Store = nullptr;
  std::string Name;
  std::unique_ptr<TEasyDataManager> Table;
};

std::recursive_mutex& HandleListLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::vector<std::unique_ptr<TTableHandle>>& Handles() {
  static std::vector<std::unique_ptr<TTableHandle>> handles;
  return handles;
}

}  // namespace

TEasyDataManager* AcquireTable(TAbstractPlainFileSystem* store, const std::string& name, const TTableOpenParams& params) {
  std::lock_guard<std::recursive_mutex> g(HandleListLock());
  const std::string prefix = "TEasyDataset.OpenTable - table \"" + name + "\"";
  auto& list = Handles();
  TTableHandle* handle = nullptr;
  for (auto& h : list)
    if (h->Store == store && SameName(h->Name, name)) handle = h.get();
  bool created = false;
  if (!handle) {
    if (name.empty() || !store->FileExists(name + ".dat")) throw EEngineError(prefix + " does not exist.");
    auto h = std::make_unique<TTableHandle>();
    h->Store = store;
    h->Name = name;
    h->Table = std::make_unique<TEasyDataManager>(store, name);
    handle = h.get();
    list.push_back(std::move(h));
    created = true;
  }
  auto drop = [&] {
    if (!created) return;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == handle) {
        list.erase(it);
        break;
      }
  };
  int rc = 0;
  try {
    rc = handle->Table->ConnectDataset(params);
  } catch (const std::exception& e) {
    const std::string cause = e.what();
    drop();
    if (cause.find("Inavlid password") != std::string::npos || cause.find("nvalid password") != std::string::npos)
      throw EEngineError("TEasyDataset.OpenTable - invalid password.");
    if (cause.find("annot open file") != std::string::npos || cause.find("not found") != std::string::npos)
      throw EEngineError(prefix + " does not exist or some files of table are missed or locked.");
    if (cause.find("blob") != std::string::npos || cause.find("BLOB") != std::string::npos)
      throw EEngineError(prefix + " has a corrupted blob headers.");
    // The cause is kept after the fixed text so that a damaged file is named.
    throw EEngineError("TEasyDataset.OpenTable - error. " + cause);
  }
  if (rc == TEasyDataManager::kInvalidPassword) {
    drop();
    if (params.Password.empty()) throw EEngineError("TEasyDataset.OpenTable - no password specified.");
    throw EEngineError("TEasyDataset.OpenTable - invalid password.");
  }
  return handle->Table.get();
}

void ReleaseTable(TEasyDataManager* table) {
  std::lock_guard<std::recursive_mutex> g(HandleListLock());
  auto& list = Handles();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->Table.get() != table) continue;
    std::unique_ptr<TTableHandle> doomed;
    try {
      table->DisconnectDataset();
    } catch (...) {
      if (table->ConnectionCount() == 0) list.erase(it);
      throw;
    }
    if (table->ConnectionCount() == 0) {
      doomed = std::move(*it);
      list.erase(it);
    }
    return;
  }
}

bool TableBusy(TAbstractPlainFileSystem* store, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(HandleListLock());
  for (auto& h : Handles())
    if (h->Store == store && SameName(h->Name, name)) return true;
  return false;
}

void CopyTableFiles(TAbstractPlainFileSystem* from, TAbstractPlainFileSystem* to, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(HandleListLock());
  for (auto& h : Handles()) {
    if (h->Store != from || !SameName(h->Name, name)) continue;
    h->Table->SaveInMemoryTable(to);
    return;
  }
  std::vector<std::string> copied;
  try {
    for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) {
      const std::string file = name + ext;
      if (!from->FileExists(file)) continue;
      std::string bytes;
      {
        std::unique_ptr<TAbstractFile> in = from->OpenFile(file, false, true, false);
        bytes.resize(static_cast<size_t>(in->GetSize()));
        in->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      }
      std::unique_ptr<TAbstractFile> out = to->OpenFile(file, true, false, false);
      copied.push_back(file);
      out->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
  } catch (...) {
    for (const std::string& file : copied) to->DeleteFile(file);  // no half copy stays behind
    throw;
  }
}

}  // namespace easy_tables

// The table handles. See EasyTableHandles.h.
#include "engine/EasyTableHandles.h"

#include <unistd.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/EDataSet.h"
#include "engine/ETblExcept.h"
#include "engine/EasyDatabase.h"
#include "engine/platform/PlatformClock.h"

namespace easy_tables {

namespace {

// One open table. Store and Name together are the key that lookups compare, so tables of the same
// name in two stores get separate handles. Table is owned here, while Store is only pointed to and
// never freed by a handle.
struct TTableHandle {
  TAbstractPlainFileSystem* Store = nullptr;
  std::string Name;
  std::unique_ptr<TEasyDataManager> Table;
};

// Recursive because CommitIdleTables keeps holding it while it calls CommitStore, which takes it
// again. A table's own lock is taken after this one, never before it.
std::recursive_mutex& HandleListLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Held by unique_ptr so that a handle and its manager keep their addresses when the vector grows
// or erases; datasets hold on to the raw manager pointer.
std::vector<std::unique_ptr<TTableHandle>>& Handles() {
  static std::vector<std::unique_ptr<TTableHandle>> handles;
  return handles;
}

// Since when each table has been seen with pending changes (by the idle-commit rounds).
std::map<TEasyDataManager*, uint64_t>& PendingSeen() {
  // Has no lock of its own: CommitStore and CommitIdleTables touch it only while holding
  // HandleListLock.
  static std::map<TEasyDataManager*, uint64_t> seen;
  return seen;
}

// The idle-commit thread. It belongs to the process that started it: a child made by fork has
// none and starts its own.
class TIdleCommitter {
 public:
  ~TIdleCommitter() { Stop(); }
  void EnsureRunning() {
    std::lock_guard<std::mutex> g(lock_);
    if (thread_.joinable() && owner_ == getpid()) return;
    // Assigning to a std::thread that is still joinable ends the process, so the inherited object
    // has to let go before the new thread is stored.
    if (thread_.joinable()) thread_.detach();  // inherited through fork: not a thread of ours
    stop_ = false;
    owner_ = getpid();
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!thread_.joinable() || owner_ != getpid()) return;
      stop_ = true;
    }
    // Notify and join come after lock_ is released: Run needs lock_ to leave its wait or to finish
    // a round, so joining with it held would never return.
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> g(lock_);
    while (!stop_) {
      wake_.wait_for(g, std::chrono::milliseconds(kIdlePollMs));
      if (stop_) break;
      // The round runs without lock_. AcquireTable calls EnsureRunning while holding the list
      // lock, which the round also needs; keeping lock_ here could leave the two waiting for each
      // other.
      g.unlock();
      try {
        // Age counts from the round that first saw the change, so one poll is taken off: with 1000
        // and 200 the limit is 800 ms. A change made just after one round is seen about 200 ms
        // later and committed about 1000 ms after it was made.
        CommitIdleTables(kIdleCommitMs - kIdlePollMs);
      } catch (...) {
        // A failed commit is reported to the next operation on the table; the thread goes on.
      }
      g.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::thread thread_;
  pid_t owner_ = 0;
  bool stop_ = false;
};

TIdleCommitter& IdleCommitter() {
  static TIdleCommitter committer;
  return committer;
}

}  // namespace

void CommitStore(TAbstractPlainFileSystem* store) {
  if (!store) return;
  std::lock_guard<std::recursive_mutex> g(HandleListLock());
  std::vector<TEasyDataManager*> tables;
  for (auto& h : Handles())
    if (h->Store == store) tables.push_back(h->Table.get());
  // One group spans the flushes of all the store's tables. If a flush throws, Commit is not
  // reached.
  TWriteGroup group(store);
  for (TEasyDataManager* table : tables) {
    std::lock_guard<std::recursive_mutex> t(table->Lock());
    table->FlushBuffers();
    PendingSeen().erase(table);
  }
  group.Commit();
}

void CommitIdleTables(uint64_t olderThanMs) {
  std::lock_guard<std::recursive_mutex> engine(TEasyEngineLock::Mutex());
  std::lock_guard<std::recursive_mutex> g(HandleListLock());
  const uint64_t now = platform::TickCountMs();
  auto& seen = PendingSeen();
  // A set, so a store with several overdue tables is committed once; one overdue table brings the
  // store's other open tables along.
  std::set<TAbstractPlainFileSystem*> due;
  std::set<TEasyDataManager*> live;
  for (auto& h : Handles()) {
    TEasyDataManager* table = h->Table.get();
    live.insert(table);
    std::lock_guard<std::recursive_mutex> t(table->Lock());
    if (!table->HasPendingChanges()) {
      seen.erase(table);
      continue;
    }
    // emplace leaves an existing entry alone, so further changes do not restart the clock.
    const auto it = seen.emplace(table, now).first;
    if (now - it->second >= olderThanMs) due.insert(h->Store);
  }
  // Forgets tables released since the last round. Their pointers are only compared here, never
  // followed.
  for (auto it = seen.begin(); it != seen.end();) it = live.count(it->first) ? std::next(it) : seen.erase(it);
  std::string failure;
  for (TAbstractPlainFileSystem* store : due) {
    // A failing store does not keep the others from being committed; the first message is raised
    // once all have been tried.
    try {
      CommitStore(store);
    } catch (const std::exception& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  if (!failure.empty()) throw EEngineError(failure);
}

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
    IdleCommitter().EnsureRunning();
  }
  // Takes back a handle made by this call when connecting fails. A handle that was already there
  // stays, since other datasets use it.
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
    // Copied before drop, then matched by fragments: "annot open file" fits both "Cannot" and
    // "cannot". The order of the tests decides when a message fits more than one.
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
    // Declared outside the try so that the manager is destroyed after its entry has left the list,
    // yet still under the list lock.
    std::unique_ptr<TTableHandle> doomed;
    try {
      table->DisconnectDataset();
    } catch (...) {
      // Even a failed disconnect drops the handle once no connection is left; otherwise TableBusy
      // would go on reporting the table as open.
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
  // Held for the whole copy, so AcquireTable cannot open the table halfway through.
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
      // A table need not have all four files; the absent ones are passed over.
      if (!from->FileExists(file)) continue;
      std::string bytes;
      {
        std::unique_ptr<TAbstractFile> in = from->OpenFile(file, false, true, false);
        bytes.resize(static_cast<size_t>(in->GetSize()));
        in->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      }
      std::unique_ptr<TAbstractFile> out = to->OpenFile(file, true, false, false);
      // Noted before the write, so a file whose write fails is also removed below.
      copied.push_back(file);
      out->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
  } catch (...) {
    for (const std::string& file : copied) to->DeleteFile(file);  // no half copy stays behind
    throw;
  }
}

}  // namespace easy_tables

// Sessions, the session list, databases and database managers. See EasyDatabase.h.
#include "engine/EasyDatabase.h"

#include <algorithm>
#include <sys/stat.h>

#include "engine/EDataSet.h"
#include "engine/EasyStoreAccess.h"
#include "engine/EasyTableHandles.h"

namespace {

bool IsMemoryName(const std::string& name) { return SameName(name, "MEMORY"); }

// A DatabaseName that is a folder path. Besides the drive and backslash forms, a "/" marks a path
// on this platform.
bool IsDirectoryName(const std::string& name) {
  // The test is purely textual: "C:\data" and "data/x" count as paths, a plain "sales" does not.
  // Open uses it to reject a missing folder early; ConnectDatabase checks the folder again for
  // every directory location.
  return name.find(':') != std::string::npos || name.find('\\') != std::string::npos ||
         name.find('/') != std::string::npos;
}

// stat follows symbolic links, so a link to a folder counts. Any stat failure, including an empty
// path or denied access, reads as "does not exist".
bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/data/app/x.db" gives "/data/app", "x.db" gives "." and "/x.db" gives "/". The root needs its
// own case because the substring before position 0 would be empty, which is no folder.
std::string FolderOf(const std::string& file) {
  size_t p = file.find_last_of('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return file.substr(0, p);
}

// A function-local static is built on first use, so the list's constructor can settle its lifetime
// simply by calling this.
std::mutex& SessionListLock() {
  static std::mutex lock;
  return lock;
}

// True from the end of the list's constructor until its default session has been freed. The
// destructors of sessions and databases test it before they reach for the list or a session, since
// static objects may be destroyed after the list.
bool g_sessionListAlive = false;

// Every database object, so that a session finds the ones placed for it before they are opened.
std::mutex& AllDatabasesLock() {
  static std::mutex lock;
  return lock;
}
// The pointers are not owned. Each database enters itself in its constructor and leaves in its
// destructor, and AllDatabasesLock must be held for every access.
std::vector<TEasyDatabase*>& AllDatabases() {
  static std::vector<TEasyDatabase*> all;
  return all;
}

}  // namespace

// Does not return: callers rely on the throw to stop the operation. The argument appears only in
// the messages that quote a name, while component is handed to the exception separately. An
// unlisted code keeps its number under the text "Engine error".
void RaiseSessionError(int code, const std::string& argument, const std::string& component) {
  std::string message;
  switch (code) {
    case 1072: message = "Invalid session name '" + argument + "'"; break;
    case 1073: message = "Cannot perform this operation on an active session"; break;
    case 1074: message = "Cannot modify SessionName while AutoSessionName is enabled"; break;
    case 1075: message = "Duplicate session name '" + argument + "'"; break;
    case 1076: message = "Session name missing"; break;
    case 1077: message = "ZovuDevir Engine is not initialized"; break;
    case 1078: message = "Cannot enable AutoSessionName property with more than one session on a form or data-module"; break;
    case 1079: message = "Cannot add a session to the form or data-module while session '" + argument + "' has AutoSessionName enabled"; break;
    case 1080: message = "Cannot perform this operation on an open database"; break;
    case 1081: message = "Database name missing"; break;
    case 1084: message = "Database handle owned by a different session"; break;
    default: message = "Engine error"; break;
  }
  throw ETblException(code, message, component);
}

// Recursive, because one thread can lock it through a session's Enter and again through Commit or
// through another session.
std::recursive_mutex& TEasyEngineLock::Mutex() {
  static std::recursive_mutex lock;
  return lock;
}

// ---------------------------------------------------------------------------------------------
// TEasySessionList

TEasySessionList::TEasySessionList() {
  // Everything the sessions use while they shut down is made first, so that it outlives them.
  SessionListLock();
  TEasyEngineLock::Mutex();
  AllDatabasesLock();
  AllDatabases();
  // Called for its side effect: it builds the manager vector and its lock. Function statics are
  // destroyed in reverse order of construction, so both outlast the list.
  TEasyDatabaseManager::ManagerCount();
  TPFSManager::Instance();
  g_sessionListAlive = true;
}

TEasySessionList::~TEasySessionList() {
  // The default session must go while the flag is still true, so that its destructor can take
  // itself out of the list. Sessions destroyed after the flag drops skip that step.
  default_.reset();
  g_sessionListAlive = false;
}

TEasySessionList& TEasySessionList::Instance() {
  static TEasySessionList list;
  return list;
}

// The once flag makes concurrent first callers wait for a single construction. The constructor of
// "Default" must not call back into this method, as that would re-enter call_once on the same
// flag; TEasySession's constructor tests the name for this reason.
TEasySession* TEasySessionList::DefaultSession() {
  static std::once_flag once;
  std::call_once(once, [this] {
    default_.reset(new TEasySession("Default"));
  });
  return default_.get();
}

// An empty name means "Default". The lock covers only the search, so the returned pointer is
// neither owned by the caller nor protected afterwards.
TEasySession* TEasySessionList::FindSession(const std::string& sessionName) const {
  const std::string name = sessionName.empty() ? "Default" : sessionName;
  std::lock_guard<std::mutex> g(SessionListLock());
  for (TEasySession* s : sessions_)
    if (SameName(s->SessionName(), name)) return s;
  return nullptr;
}

TEasySession* TEasySessionList::GetSession(const std::string& sessionName) {
  // Creates the default session if needed, so that a lookup of "" or "Default" can succeed even
  // before any session has been made.
  DefaultSession();
  TEasySession* s = FindSession(sessionName);
  if (!s) RaiseSessionError(easy_errors::kInvalidSessionName, sessionName);
  return s;
}

void TEasySessionList::Add(TEasySession* session) {
  std::lock_guard<std::mutex> g(SessionListLock());
  sessions_.push_back(session);
}

void TEasySessionList::Remove(TEasySession* session) {
  std::lock_guard<std::mutex> g(SessionListLock());
  sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
}

// Hands out the lowest free slot and grows the vector only when all are taken. If 0 and 1 are in
// use and 0 is released, the next call returns 0 again, which ApplyAutoName shows as suffix "_1".
int TEasySessionList::TakeAutoNumber() {
  std::lock_guard<std::mutex> g(SessionListLock());
  for (size_t i = 0; i < autoNumbers_.size(); ++i) {
    if (!autoNumbers_[i]) {
      autoNumbers_[i] = true;
      return static_cast<int>(i);
    }
  }
  autoNumbers_.push_back(true);
  return static_cast<int>(autoNumbers_.size() - 1);
}

// Only clears the slot, so the other numbers keep their positions. A negative or unknown number is
// ignored.
void TEasySessionList::ReleaseAutoNumber(int number) {
  std::lock_guard<std::mutex> g(SessionListLock());
  if (number >= 0 && static_cast<size_t>(number) < autoNumbers_.size()) autoNumbers_[static_cast<size_t>(number)] = false;
}

// ---------------------------------------------------------------------------------------------
// TEasySession

TEasySession::TEasySession(const std::string& sessionName) : sessionName_(sessionName) {
  TEasySessionList& list = TEasySessionList::Instance();
  // Makes the default session exist before any other named one. "Default" itself is left out
  // because it is being built inside DefaultSession.
  if (!sessionName.empty() && !SameName(sessionName, "Default")) list.DefaultSession();
  // An empty name skips the check, since FindSession would take it for "Default". The last
  // condition lets a session called "Default" through while default_ is still unset, which is the
  // state during its own construction. The throw comes before Add, so a rejected session is not
  // listed.
  if (!sessionName.empty() && list.FindSession(sessionName) && !(SameName(sessionName, "Default") && !list.default_))
    RaiseSessionError(easy_errors::kDuplicateSessionName, sessionName);
  list.Add(this);
}

TEasySession::~TEasySession() {
  try {
    SetActive(false);
  } catch (...) {
    // Closing databases at shutdown; nothing can be reported from here.
  }
  // If closing failed above, temporary databases may remain. They are destroyed here, in the body,
  // because their destructors call RemoveDatabase on this session and need its members intact.
  temporaries_.clear();
  if (autoNumber_ >= 0 && g_sessionListAlive) TEasySessionList::Instance().ReleaseAutoNumber(autoNumber_);
  if (g_sessionListAlive) TEasySessionList::Instance().Remove(this);
}

// An automatic session name is built from name_, so it has to be rebuilt whenever name_ changes.
void TEasySession::SetName(const std::string& name) {
  name_ = name;
  if (autoSessionName_) ApplyAutoName();
}

// Setting the current name again is accepted even on an active session. An empty name is allowed
// here and refused only on activation; it also skips the duplicate test, because FindSession maps
// it to "Default". A name that matches just this session passes.
void TEasySession::SetSessionName(const std::string& name) {
  if (autoSessionName_) RaiseSessionError(easy_errors::kAutoSessionName);
  if (name == sessionName_) return;
  if (active_) RaiseSessionError(easy_errors::kActiveSession);
  TEasySession* other = TEasySessionList::Instance().FindSession(name);
  if (!name.empty() && other && other != this) RaiseSessionError(easy_errors::kDuplicateSessionName, name);
  sessionName_ = name;
}

void TEasySession::SetActive(bool value) {
  if (value == active_) return;
  if (value) {
    // The handler runs while the session is still inactive and before the name check, so it can
    // still supply a session name.
    if (OnStartup) OnStartup(*this);
    if (sessionName_.empty()) RaiseSessionError(easy_errors::kSessionNameMissing);
    TEasySession* def = TEasySessionList::Instance().DefaultSession();
    // The default session is started before any other. The test against this keeps the default
    // from activating itself without end.
    if (def != this) def->SetActive(true);
    manager_ = std::make_unique<TEasySessionManager>();
    active_ = true;
  } else {
    // A copy is walked because Close calls into the data sets, and what they do may change
    // databases_. If a Close throws, the session stays active with its manager in place.
    std::vector<TEasyDatabase*> dbs = databases_;
    for (TEasyDatabase* db : dbs) db->Close();
    // Destroying a temporary database also removes it from databases_ through its destructor.
    temporaries_.clear();
    manager_.reset();
    active_ = false;
  }
}

// With number 0 and no name the result is "Session_1"; with name "Main" and number 2 it is
// "Main_3". The field is written directly because SetSessionName refuses while automatic naming is
// on. The attached databases get the new name too, so that their next Open resolves to this
// session.
void TEasySession::ApplyAutoName() {
  if (autoNumber_ < 0) return;
  std::string base = name_.empty() ? std::string("Session") : name_;
  sessionName_ = base + "_" + std::to_string(autoNumber_ + 1);
  for (TEasyDatabase* db : databases_) db->sessionName_ = sessionName_;
}

void TEasySession::SetAutoSessionName(bool value) {
  if (value == autoSessionName_) return;
  if (value) {
    if (active_) RaiseSessionError(easy_errors::kActiveSession);
    TEasySessionList& list = TEasySessionList::Instance();
    // The loop runs only for a session with an owner; sessions without one are not compared.
    for (int i = 0; owner_ && i < list.Count(); ++i) {
      TEasySession* s = list.Sessions(i);
      if (s != this && s->Owner() == owner_) RaiseSessionError(easy_errors::kAutoSessionMany);
    }
    // The number is taken after the checks, so a refused change uses none up.
    autoNumber_ = list.TakeAutoNumber();
    autoSessionName_ = true;
    ApplyAutoName();
  } else {
    // The last generated name stays in sessionName_; only the number goes back for reuse.
    autoSessionName_ = false;
    TEasySessionList::Instance().ReleaseAutoNumber(autoNumber_);
    autoNumber_ = -1;
  }
}

void TEasySession::Enter() {
  const std::thread::id me = std::this_thread::get_id();
  // Only the thread that holds the engine lock for this session can find its own id here.
  if (owningThread_.load() == me) {
    ++nesting_;
    return;
  }
  TEasyEngineLock::Mutex().lock();
  // Stored only once the lock is held. nesting_ can be a plain counter because only the holding
  // thread changes it; a nested Enter merely raises it, so the mutex is locked once per outermost
  // Enter.
  owningThread_.store(me);
  nesting_ = 1;
}

// Each Enter needs one Leave on the same thread. A Leave with nothing open is ignored.
void TEasySession::Leave() {
  if (nesting_ <= 0) return;
  if (--nesting_ == 0) {
    // Cleared before the unlock; afterwards another thread could already have stored its id, and
    // this store would wipe it out.
    owningThread_.store(std::thread::id());
    TEasyEngineLock::Mutex().unlock();
  }
}

// Repeats are ignored, which matters because OpenDatabase adds a new temporary database and its
// Open then adds it again.
void TEasySession::AddDatabase(TEasyDatabase* database) {
  if (std::find(databases_.begin(), databases_.end(), database) == databases_.end()) databases_.push_back(database);
}

void TEasySession::RemoveDatabase(TEasyDatabase* database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

TEasyDatabase* TEasySession::FindDatabase(const std::string& databaseName) const {
  for (TEasyDatabase* db : databases_)
    if (SameName(db->DatabaseName(), databaseName)) return db;
  return nullptr;
}

// Finds or creates a database, opens it and counts the caller as a user. By name it prefers one
// with a shared handle, then any in this session, then one placed for the session but not yet
// opened; without a name it matches the file name. Each successful call is to be balanced by
// CloseDatabase.
TEasyDatabase* TEasySession::OpenDatabase(const std::string& databaseName, const std::string& fileName,
                                          const void* owner) {
  TEasySessionGuard guard(this);
  SetActive(true);
  TEasyDatabase* found = nullptr;
  if (!databaseName.empty()) {
    (void)owner;  // databases carry no owner here: the first one with that name is shared
    for (TEasyDatabase* db : databases_)
      if (db->HandleShared() && SameName(db->DatabaseName(), databaseName)) {
        found = db;
        break;
      }
    if (!found) found = FindDatabase(databaseName);
    if (!found) {
      // A database placed for this session that has not been opened yet.
      std::lock_guard<std::mutex> g(AllDatabasesLock());
      for (TEasyDatabase* db : AllDatabases()) {
        const std::string session = db->SessionName().empty() ? "Default" : db->SessionName();
        // Temporary databases are skipped because they belong to the session that created them.
        if (!db->Temporary() && SameName(db->DatabaseName(), databaseName) && SameName(session, sessionName_)) {
          found = db;
          break;
        }
      }
    }
  } else {
    for (TEasyDatabase* db : databases_)
      if (!fileName.empty() && SameName(db->DatabaseFileName(), fileName)) {
        found = db;
        break;
      }
  }
  bool created = false;
  if (!found) {
    auto db = std::make_unique<TEasyDatabase>();
    db->temporary_ = true;
    db->databaseName_ = databaseName;
    db->databaseFileName_ = fileName;
    // Lets Open resolve to this session through GetSession.
    db->sessionName_ = sessionName_;
    db->keepConnection_ = keepConnections_;
    db->inMemory_ = IsMemoryName(databaseName);
    found = db.get();
    temporaries_.push_back(std::move(db));
    AddDatabase(found);
    found->session_ = this;
    created = true;
  }
  try {
    found->Open();
  } catch (...) {
    // Only a database created by this call is thrown away on failure; one that was found stays
    // where it was.
    if (created) {
      RemoveDatabase(found);
      temporaries_.erase(std::remove_if(temporaries_.begin(), temporaries_.end(),
                                        [found](const std::unique_ptr<TEasyDatabase>& p) { return p.get() == found; }),
                         temporaries_.end());
    }
    throw;
  }
  // Counted after Open succeeds, so a failed call leaves no user behind.
  ++found->users_;
  return found;
}

// Two OpenDatabase calls need two calls here: the first takes users_ from 2 to 1 and returns, the
// second reaches 0 and closes, unless KeepConnection holds the database open. A temporary database
// is then destroyed, so the caller's pointer is dead.
void TEasySession::CloseDatabase(TEasyDatabase* database) {
  if (!database) return;
  TEasySessionGuard guard(this);
  if (database->users_ > 0) --database->users_;
  // A database that is closing already is left to that close.
  if (database->users_ > 0 || database->KeepConnection() || database->closing_) return;
  database->Close();
  if (database->Temporary()) {
    RemoveDatabase(database);
    temporaries_.erase(std::remove_if(temporaries_.begin(), temporaries_.end(),
                                      [database](const std::unique_ptr<TEasyDatabase>& p) { return p.get() == database; }),
                       temporaries_.end());
  }
}

// ---------------------------------------------------------------------------------------------
// TEasyDatabase

TEasyDatabase::TEasyDatabase() {
  std::lock_guard<std::mutex> g(AllDatabasesLock());
  AllDatabases().push_back(this);
}

TEasyDatabase::~TEasyDatabase() {
  try {
    // Closing comes first, while the session and the manager can still be reached.
    Close();
  } catch (...) {
    // A destructor cannot report; Close already released what it could.
  }
  if (session_ && g_sessionListAlive) session_->RemoveDatabase(this);
  std::lock_guard<std::mutex> g(AllDatabasesLock());
  auto& all = AllDatabases();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Guards the setters whose values must not change while connected. The detail travels as the
// exception's component, not in its text.
void TEasyDatabase::CheckInactive(const std::string& detail) const {
  if (Connected()) RaiseSessionError(easy_errors::kOpenDatabase, {}, detail);
}

void TEasyDatabase::SetDatabaseName(const std::string& name) {
  if (name == databaseName_) return;
  CheckInactive();
  if (session_ && !name.empty()) {
    TEasyDatabase* other = session_->FindDatabase(name);
    if (other && other != this) {
      if (other->Connected()) RaiseSessionError(easy_errors::kOpenDatabase, {}, name);
      // A closed temporary database that holds the wanted name gives way and is destroyed. An open
      // one raises instead.
      if (other->Temporary()) {
        session_->RemoveDatabase(other);
        auto& t = session_->temporaries_;
        t.erase(std::remove_if(t.begin(), t.end(), [other](const std::unique_ptr<TEasyDatabase>& p) { return p.get() == other; }),
                t.end());
      }
    }
  }
  databaseName_ = name;
}

void TEasyDatabase::SetDatabaseFileName(const std::string& fileName) {
  if (fileName == databaseFileName_) return;
  CheckInactive();
  databaseFileName_ = fileName;
}

void TEasyDatabase::SetSessionName(const std::string& name) {
  if (name == sessionName_) return;
  CheckInactive();
  sessionName_ = name;
}

void TEasyDatabase::SetInMemory(bool value) {
  if (value == inMemory_) return;
  CheckInactive();
  inMemory_ = value;
}

void TEasyDatabase::SetConnected(bool value) {
  if (value) {
    Open();
  } else {
    Close();
  }
}

TAbstractPlainFileSystem* TEasyDatabase::Store() const { return manager_ ? manager_->Store() : nullptr; }

void TEasyDatabase::Commit() {
  // The engine lock keeps other threads that take it out of the store during the commit. A closed
  // database has no store, and nothing happens.
  std::lock_guard<std::recursive_mutex> engine(TEasyEngineLock::Mutex());
  if (TAbstractPlainFileSystem* store = Store()) easy_tables::CommitStore(store);
}

// An open database asks its store; a closed one inspects the file. In-memory databases and those
// without a file name report false while closed.
bool TEasyDatabase::Encrypted() const {
  if (manager_) return easy_store::StoreIsEncrypted(manager_->Store());
  if (databaseFileName_.empty() || inMemory_) return false;
  return easy_store::FileIsEncrypted(databaseFileName_);
}

void TEasyDatabase::Open() {
  if (Connected()) return;
  if (!temporary_ && databaseName_.empty()) RaiseSessionError(easy_errors::kDatabaseNameMissing);
  TEasySession* session = TEasySessionList::Instance().GetSession(sessionName_);
  // The session name may have changed since the last Open, so the database leaves its former
  // session before joining the new one.
  if (session_ && session_ != session) session_->RemoveDatabase(this);
  session_ = session;
  session_->AddDatabase(this);
  session_->SetActive(true);

  if (handleShared_) {
    for (int i = 0; i < session_->DatabaseCount(); ++i) {
      TEasyDatabase* other = session_->Databases(i);
      if (other != this && other->Connected() && other->HandleShared() && SameName(other->DatabaseName(), databaseName_)) {
        // Joins the manager of an open database with the same name in this session, without going
        // through ConnectDatabase. Being listed in the manager is what keeps it alive when the
        // other database closes first.
        std::lock_guard<std::recursive_mutex> g(TEasyDatabaseManager::ListLock());
        manager_ = other->manager_;
        manager_->databases_.push_back(this);
        return;
      }
    }
  }

  TEasySessionGuard guard(session_);
  if (!databaseFileName_.empty()) {
    // A missing container file is created empty (its tables then fail to open one by one).
    if (!inMemory_ && !easy_store::FileExists(databaseFileName_)) CreateDatabase();
  } else if (IsDirectoryName(databaseName_) && !DirectoryExists(databaseName_)) {
    throw EEngineError("TEasyDatabase.Open - Directory \"" + databaseName_ + "\" doesn't exist.");
  }
  manager_ = TEasyDatabaseManager::ConnectDatabase(this);
  // A password given for a single-file store that is not encrypted is dropped, so Password() does
  // not report one that has no use.
  if (manager_->Kind() == lkSingleFile && !easy_store::StoreIsEncrypted(manager_->Store())) password_.clear();
}

void TEasyDatabase::Close() {
  if (!Connected() || closing_) return;
  // While the flag is set, a nested Close or CloseDatabase triggered by a closing data set returns
  // early. If a data set throws, the flag is reset and the database remains connected, so Close
  // can be tried again.
  closing_ = true;
  try {
    std::vector<TEasyDatabaseClient*> sets = dataSets_;
    for (TEasyDatabaseClient* ds : sets) ds->CloseFromDatabase();
  } catch (...) {
    closing_ = false;
    throw;
  }
  // Must run before manager_ is cleared, because it finds the manager through the database.
  TEasyDatabaseManager::DisconnectDatabase(this);
  manager_ = nullptr;
  closing_ = false;
}

void TEasyDatabase::CreateDatabase(const std::string& fileName) {
  SetDatabaseFileName(fileName);
  CreateDatabase();
}

void TEasyDatabase::CreateDatabase() {
  if (databaseFileName_.empty()) throw EEngineError("DatabaseFileName property is blank.");
  if (Connected()) throw EEngineError("CreateDatabase error. Database is connected.");
  TEasyDatabaseManager::CreateDatabase(databaseFileName_, password_, fileMode_);
}

void TEasyDatabase::AddDataSet(TEasyDatabaseClient* dataSet) {
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) dataSets_.push_back(dataSet);
}

void TEasyDatabase::RemoveDataSet(TEasyDatabaseClient* dataSet) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}

// ---------------------------------------------------------------------------------------------
// TEasyDatabaseManager

namespace {
// Owns every manager and is guarded by ListLock. The managers live on the heap, so raw pointers to
// them survive growth of the vector.
std::vector<std::unique_ptr<TEasyDatabaseManager>>& Managers() {
  static std::vector<std::unique_ptr<TEasyDatabaseManager>> managers;
  return managers;
}
}  // namespace

std::recursive_mutex& TEasyDatabaseManager::ListLock() {
  static std::recursive_mutex lock;
  return lock;
}

int TEasyDatabaseManager::ManagerCount() {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  return static_cast<int>(Managers().size());
}

int TEasyDatabaseManager::DatabaseCount() const {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  return static_cast<int>(databases_.size());
}

int TEasyDatabaseManager::DataSetCount() const {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  return static_cast<int>(dataSets_.size());
}

// A manager also matches through the name of any database connected to it, not just its own
// location. Takes no lock itself, so callers hold ListLock.
bool TEasyDatabaseManager::Matches(const TEasyDatabaseManager& manager, const std::string& location) {
  if (SameName(manager.location_, location)) return true;
  for (const TEasyDatabase* db : manager.databases_)
    if (SameName(db->DatabaseName(), location)) return true;
  return false;
}

// Takes the password from the first connected database whose name or file name is the location.
// Databases that match neither are passed over, and without a match the result is empty.
std::string TEasyDatabaseManager::Password() const {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  for (const TEasyDatabase* db : databases_)
    if (SameName(db->DatabaseName(), location_) || SameName(db->DatabaseFileName(), location_)) return db->Password();
  return {};
}

TEasyDatabaseManager* TEasyDatabaseManager::ConnectDatabase(TEasyDatabase* database) {
  TEasyLocationKind kind;
  std::string location;
  // A file name takes precedence over the database name. With InMemory set, the file name still
  // serves as the location, so two such databases with different files do not meet; without a
  // file, in-memory databases share the location "MEMORY".
  if (!database->DatabaseFileName().empty()) {
    kind = database->InMemory() ? lkMemory : lkSingleFile;
    location = database->DatabaseFileName();
  } else if (database->InMemory() || IsMemoryName(database->DatabaseName())) {
    kind = lkMemory;
    location = "MEMORY";
  } else {
    kind = lkDirectory;
    location = database->DatabaseName();
    if (!DirectoryExists(location))
      throw EEngineError("TEasyDatabase.Open - Directory \"" + location + "\" doesn't exist.");
  }

  std::lock_guard<std::recursive_mutex> g(ListLock());
  for (auto& m : Managers()) {
    if (!Matches(*m, location)) continue;
    // One location cannot be open both in memory and on disk.
    if (m->inMemory_ != (kind == lkMemory))
      throw EEngineError(
          "TEasyDatabaseManager.ConnectDatabase - database is already open with other in-memory mode value.");
    // A database joining a read-only manager becomes read-only as well.
    if (m->readOnly_) database->SetReadOnly(true);
    m->databases_.push_back(database);
    return m.get();
  }
  std::unique_ptr<TEasyDatabaseManager> m(new TEasyDatabaseManager());
  m->location_ = location;
  m->kind_ = kind;
  m->readOnly_ = database->ReadOnly();
  m->inMemory_ = kind == lkMemory;
  m->fileMode_ = database->DatabaseFileMode();
  bool readOnly = m->readOnly_;
  m->store_ = easy_store::AcquireStore(location, database->Password(), kind, readOnly);
  // The manager is not in the list yet, so a throw here simply destroys it and leaves no half-open
  // entry.
  if (!m->store_) {
    if (kind == lkSingleFile) throw EEngineError("TEasyDatabase.Open - Invalid password or corrupted database file.");
    throw EEngineError("TEasyDatabase.Open - Cannot open database \"" + location + "\".");
  }
  if (readOnly) {
    m->readOnly_ = true;
    database->SetReadOnly(true);
  }
  m->databases_.push_back(database);
  Managers().push_back(std::move(m));
  return Managers().back().get();
}

// Call with ListLock held. A manager lives while it has a database or a data set; once both lists
// are empty it is destroyed here, so a caller must not touch it afterwards.
void TEasyDatabaseManager::FreeIfUnused() {
  if (!databases_.empty() || !dataSets_.empty()) return;
  auto& all = Managers();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (it->get() == this) {
      // Ownership is moved out before the erase, so that location_ and kind_ can still be read to
      // release the store.
      std::unique_ptr<TEasyDatabaseManager> doomed = std::move(*it);
      all.erase(it);
      easy_store::ReleaseStore(doomed->location_, doomed->kind_);
      return;
    }
  }
}

void TEasyDatabaseManager::DisconnectDatabase(TEasyDatabase* database) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  TEasyDatabaseManager* m = database->Manager();
  if (!m) return;
  m->databases_.erase(std::remove(m->databases_.begin(), m->databases_.end(), database), m->databases_.end());
  m->FreeIfUnused();
}

void TEasyDatabaseManager::ConnectDataSet(TEasyDatabaseClient* dataSet) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) dataSets_.push_back(dataSet);
}

// A data set may be the last user, after all databases have gone, so this can destroy the manager.
void TEasyDatabaseManager::DisconnectDataSet(TEasyDatabaseClient* dataSet) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
  FreeIfUnused();
}

void TEasyDatabaseManager::CreateDatabase(const std::string& fileName, const std::string& password,
                                          TDatabaseFileMode mode) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  // Only connected data sets block creation; a matching manager that has databases but no data
  // sets does not.
  for (auto& m : Managers())
    if (Matches(*m, fileName) && !m->dataSets_.empty())
      throw EEngineError("TEasyDatabaseManager.CreateDatabase - Some datasets are connected.");
  const std::string folder = FolderOf(fileName);
  if (!DirectoryExists(folder))
    throw EEngineError("TEasyDatabaseManager.CreateDatabase - Cannot create database file \"" + fileName +
                       "\" as the directory \"" + folder + "\" does not exist");
  if (!easy_store::CreateContainer(fileName, password, mode))
    throw EEngineError("TEasyDatabaseManager.CreateDatabase - Cannot create database file \"" + fileName + "\"");
}

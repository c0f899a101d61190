// The engine's connection layer: sessions, the session list, databases and database managers.
//
// A TEasyDatabase names one database location under a DatabaseName: a folder of table files, one
// container file (DatabaseFileName) or memory ("MEMORY"). It connects through the
// TEasyDatabaseManager of that location, which every database and dataset naming the location
// shares and which is freed when neither is connected any longer. A TEasySession groups databases
// and is the unit of the engine-wide lock: a session counts its own nesting, takes the engine lock
// on its first entry and gives it back when the count returns to 0.
//
// Locks, always taken in this order and never the other way round:
//   1. the engine-wide lock (through a session),
//   2. the lock of the list of database managers (which also guards each manager's lists),
//   3. the lock of the list of table handles,
//   4. a table manager's own lock,
//   5. the store registry's lock.
//
// What stays true: a password never appears in an error text or anywhere but the database object
// and the store that needs it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/EasyStoreAccess.h"
#include "engine/storage/ETblFileManage.h"

class TEasyDatabase;
class TEasyDatabaseManager;
class TEasyDataset;
class TEasySession;
class TEasySessionList;

// What a database knows of a dataset that reached its table through it: the dataset registers
// while it is connected, and the database closes every registered dataset when it closes itself.
// The database layer needs no more of the dataset classes than this.
class TEasyDatabaseClient {
 public:
  // The database is closing: an open dataset closes, a closed one leaves the database's list.
  virtual void CloseFromDatabase() = 0;
  // The dataset behind the registration.
  virtual TEasyDataset* ClientDataSet() = 0;

 protected:
  ~TEasyDatabaseClient() = default;
};

// Native error codes of this layer.
namespace easy_errors {
constexpr int kInvalidSessionName = 1072;
constexpr int kActiveSession = 1073;
constexpr int kAutoSessionName = 1074;
constexpr int kDuplicateSessionName = 1075;
constexpr int kSessionNameMissing = 1076;
constexpr int kNotInitialized = 1077;
constexpr int kAutoSessionMany = 1078;
constexpr int kAutoSessionAdd = 1079;
constexpr int kOpenDatabase = 1080;
constexpr int kDatabaseNameMissing = 1081;
constexpr int kForeignSession = 1084;
}  // namespace easy_errors

// Raises the numbered exception of this layer with its fixed message (the argument fills "%s").
[[noreturn]] void RaiseSessionError(int code, const std::string& argument = {}, const std::string& component = {});

// The engine-wide lock. Sessions take it; nothing else should. Re-entrant, so that one thread
// may work with datasets of two sessions at once (a master in one, a detail in another).
class TEasyEngineLock {
 public:
  static std::recursive_mutex& Mutex();
};

// Per-session holder of a string list; created when a session becomes active.
class TEasySessionManager {
 public:
  std::vector<std::string> Strings;
};

class TEasySession {
 public:
  // A session with the given name (empty: unnamed until SessionName is set). Joins the list.
  explicit TEasySession(const std::string& sessionName = {});
  ~TEasySession();
  TEasySession(const TEasySession&) = delete;
  TEasySession& operator=(const TEasySession&) = delete;

  // Component name (used for automatic session names).
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // The owner that automatic names and the one-automatic-session rule refer to (any pointer).
  const void* Owner() const { return owner_; }
  void SetOwner(const void* owner) { owner_ = owner; }

  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);  // 1074 with AutoSessionName, 1075 duplicate, 1073 when active
  bool Active() const { return active_; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool AutoSessionName() const { return autoSessionName_; }
  void SetAutoSessionName(bool value);
  bool KeepConnections() const { return keepConnections_; }
  void SetKeepConnections(bool value) { keepConnections_ = value; }
  TEasySessionManager* Manager() const { return manager_.get(); }

  std::function<void(TEasySession&, bool& cont)> OnPassword;
  std::function<void(TEasySession&)> OnStartup;

  // Finds a database of the session by name (or, for an empty name, by file name), creating a
  // temporary one when none matches; opens it and counts one more user.
  TEasyDatabase* OpenDatabase(const std::string& databaseName, const std::string& fileName,
                              const void* owner = nullptr);
  // One user fewer; with no user left and KeepConnection off the database closes (and a
  // temporary one is freed).
  void CloseDatabase(TEasyDatabase* database);
  // A database of the session by name, without regard to case; nullptr when none.
  TEasyDatabase* FindDatabase(const std::string& databaseName) const;
  int DatabaseCount() const { return static_cast<int>(databases_.size()); }
  TEasyDatabase* Databases(int i) const { return databases_.at(static_cast<size_t>(i)); }

  // The engine-wide lock, counted per session (see the header comment).
  void Enter();
  void Leave();
  int NestingCount() const { return nesting_; }

 private:
  friend class TEasyDatabase;
  void AddDatabase(TEasyDatabase* database);
  void RemoveDatabase(TEasyDatabase* database);
  void ApplyAutoName();

  std::string name_;
  std::string sessionName_;
  const void* owner_ = nullptr;
  bool active_ = false;
  bool autoSessionName_ = false;
  int autoNumber_ = -1;
  bool keepConnections_ = true;
  std::unique_ptr<TEasySessionManager> manager_;
  std::vector<TEasyDatabase*> databases_;
  std::vector<std::unique_ptr<TEasyDatabase>> temporaries_;
  std::atomic<std::thread::id> owningThread_{};
  int nesting_ = 0;
};

// Holds a session's share of the engine lock for one scope.
class TEasySessionGuard {
 public:
  explicit TEasySessionGuard(TEasySession* session) : session_(session) { session_->Enter(); }
  ~TEasySessionGuard() { session_->Leave(); }
  TEasySessionGuard(const TEasySessionGuard&) = delete;
  TEasySessionGuard& operator=(const TEasySessionGuard&) = delete;

 private:
  TEasySession* session_;
};

// The engine-wide list of sessions; the session "Default" exists from first use to shutdown.
class TEasySessionList {
 public:
  static TEasySessionList& Instance();

  TEasySession* DefaultSession();
  // The session of that name (empty: "Default"); native error 1072 when none has it.
  TEasySession* GetSession(const std::string& sessionName);
  TEasySession* FindSession(const std::string& sessionName) const;
  int Count() const { return static_cast<int>(sessions_.size()); }
  TEasySession* Sessions(int i) const { return sessions_.at(static_cast<size_t>(i)); }
  // Lowest free number for automatic session names, and its release.
  int TakeAutoNumber();
  void ReleaseAutoNumber(int number);

 private:
  friend class TEasySession;
  TEasySessionList();
  ~TEasySessionList();
  void Add(TEasySession* session);
  void Remove(TEasySession* session);
  std::vector<TEasySession*> sessions_;
  std::vector<bool> autoNumbers_;
  std::unique_ptr<TEasySession> default_;
};

class TEasyDatabase {
 public:
  TEasyDatabase();
  ~TEasyDatabase();
  TEasyDatabase(const TEasyDatabase&) = delete;
  TEasyDatabase& operator=(const TEasyDatabase&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // Changing these while connected raises native error 1080.
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& name);
  const std::string& DatabaseFileName() const { return databaseFileName_; }
  void SetDatabaseFileName(const std::string& fileName);
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);
  bool InMemory() const { return inMemory_; }
  void SetInMemory(bool value);

  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool KeepConnection() const { return keepConnection_; }
  void SetKeepConnection(bool value) { keepConnection_ = value; }
  bool HandleShared() const { return handleShared_; }
  void SetHandleShared(bool value) { handleShared_ = value; }
  TDatabaseFileMode DatabaseFileMode() const { return fileMode_; }
  void SetDatabaseFileMode(TDatabaseFileMode mode) { fileMode_ = mode; }
  // Whether the database file is encrypted (of the open container, or of the file on disk).
  bool Encrypted() const;

  bool Connected() const { return manager_ != nullptr; }
  void SetConnected(bool value);
  void Open();
  void Close();
  // Creates an empty container at DatabaseFileName (or at the given file name).
  void CreateDatabase();
  void CreateDatabase(const std::string& fileName);

  // True for a database that a session created for itself.
  bool Temporary() const { return temporary_; }
  TEasySession* Session() const { return session_; }
  TEasyDatabaseManager* Manager() const { return manager_; }
  // The location's store (nullptr while not connected).
  TAbstractPlainFileSystem* Store() const;
  // The database commit: every open table of the database with pending changes is flushed and
  // the store commits them together (the container: all tables and its directory and maps in one
  // commit; a folder store: table by table). What a caller did before Commit() returns stays
  // done after a crash; a change spanning tables survives whole or not at all in a container.
  // Without a call, changes are committed about a second after they were made
  // (easy_tables::kIdleCommitMs). Raises when the commit fails. Nothing to do when not connected.
  void Commit();

  // Datasets that reached their tables through this database.
  int DataSetCount() const { return static_cast<int>(dataSets_.size()); }
  TEasyDataset* DataSets(int i) const { return dataSets_.at(static_cast<size_t>(i))->ClientDataSet(); }

  std::function<void(TEasyDatabase&, int percent)> OnProgress;

 private:
  friend class TEasySession;
  friend class TEasyDataset;
  void CheckInactive(const std::string& detail = {}) const;
  void AddDataSet(TEasyDatabaseClient* dataSet);
  void RemoveDataSet(TEasyDatabaseClient* dataSet);

  std::string name_;
  std::string databaseName_;
  std::string databaseFileName_;
  std::string sessionName_;
  std::string password_;
  bool inMemory_ = false;
  bool readOnly_ = false;
  bool keepConnection_ = true;
  bool handleShared_ = false;
  bool temporary_ = false;
  bool closing_ = false;
  TDatabaseFileMode fileMode_ = dfmNormal;
  int users_ = 0;  // OpenDatabase users
  TEasySession* session_ = nullptr;
  TEasyDatabaseManager* manager_ = nullptr;
  std::vector<TEasyDatabaseClient*> dataSets_;
};

// One per open database location, shared by all databases and datasets that name it.
class TEasyDatabaseManager {
 public:
  const std::string& Location() const { return location_; }
  TEasyLocationKind Kind() const { return kind_; }
  bool ReadOnly() const { return readOnly_; }
  bool InMemory() const { return inMemory_; }
  TDatabaseFileMode FileMode() const { return fileMode_; }
  // The location's plain file system (nullptr until the store layer gave one).
  TAbstractPlainFileSystem* Store() const { return store_; }
  // The password of the location: that of the connected database whose DatabaseName or
  // DatabaseFileName equals the location.
  std::string Password() const;

  int DatabaseCount() const;
  int DataSetCount() const;

  // Registry of managers (guarded by the manager-list lock).
  // Finds the manager of the database's location or creates one, and joins its databases.
  static TEasyDatabaseManager* ConnectDatabase(TEasyDatabase* database);
  static void DisconnectDatabase(TEasyDatabase* database);
  void ConnectDataSet(TEasyDatabaseClient* dataSet);
  void DisconnectDataSet(TEasyDatabaseClient* dataSet);
  // Number of managers alive (for tests of sharing and freeing).
  static int ManagerCount();
  // Creates an empty container file; refused while datasets use that location.
  static void CreateDatabase(const std::string& fileName, const std::string& password, TDatabaseFileMode mode);
  static std::recursive_mutex& ListLock();

 private:
  friend class TEasyDatabase;
  TEasyDatabaseManager() = default;
  static bool Matches(const TEasyDatabaseManager& manager, const std::string& location);
  void FreeIfUnused();

  std::string location_;
  TEasyLocationKind kind_ = lkDirectory;
  bool readOnly_ = false;
  bool inMemory_ = false;
  TDatabaseFileMode fileMode_ = dfmNormal;
  TAbstractPlainFileSystem* store_ = nullptr;
  std::vector<TEasyDatabase*> databases_;
  std::vector<TEasyDatabaseClient*> dataSets_;
};

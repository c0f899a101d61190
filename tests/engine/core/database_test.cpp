// Sessions, the session list, databases and database managers over real stores: the three kinds
// of location, missing files, passwords, shared managers, the numbered errors and the engine lock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own temporary folder and checks that the test gives back the
// database managers it used. Databases and sessions declared in a test body are destroyed before
// TearDown runs, so by then their managers must be gone too; one kept alive by a static or leaked
// object would fail the count.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill_dbXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    EXPECT_EQ(TEasyDatabaseManager::ManagerCount(), managersBefore_) << "a manager outlived its users";
    fs::remove_all(dir_);
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  // The initializer runs when the fixture is constructed, before SetUp and the test body, so it is
  // the baseline for TearDown and for the counts tested in between. Managers that existed earlier
  // are part of it, which is why tests compare against this value plus 1 and not against 1.
  int managersBefore_ = TEasyDatabaseManager::ManagerCount();
};

// Runs op and returns the number of the engine error it threw, or 0 when it threw nothing.
// Exceptions of another type are not caught here and fail the test.
int NativeError(const std::function<void()>& op) {
  try {
    op();
  } catch (const ETblException& e) {
    return e.NativeError();
  }
  return 0;
}

// Like NativeError but for the text, and for anything derived from std::exception. No exception
// gives an empty string, so comparing with a non-empty text also proves that op threw.
std::string ErrorText(const std::function<void()>& op) {
  try {
    op();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TEST_F(DatabaseTest, MissingFileIsCreatedAsEmptyContainer) {
  TEasyDatabase db;
  db.SetDatabaseName("quillrun");
  db.SetDatabaseFileName(File("quillrun.edb"));
  db.SetPassword("Catalogue#1");
  ASSERT_FALSE(fs::exists(File("quillrun.edb")));
  db.Open();
  EXPECT_TRUE(db.Connected());
  EXPECT_TRUE(fs::exists(File("quillrun.edb")));
  ASSERT_NE(db.Manager(), nullptr);
  EXPECT_EQ(db.Manager()->Kind(), lkSingleFile);
  EXPECT_TRUE(db.Encrypted());
  EXPECT_EQ(db.Session(), TEasySessionList::Instance().DefaultSession());
  EXPECT_EQ(db.Manager()->Password(), "Catalogue#1");
  db.Open();  // already connected: nothing happens
  db.Close();
  EXPECT_FALSE(db.Connected());
  EXPECT_TRUE(db.Encrypted());  // asked of the file on disk

  // The right password opens it again; a wrong one fails without a trace of either password.
  db.Open();
  db.Close();
  TEasyDatabase wrong;
  wrong.SetDatabaseName("other");
  wrong.SetDatabaseFileName(File("quillrun.edb"));
  wrong.SetPassword("Guess#2");
  // The file is closed at this point, so the wrong password is tried on a fresh open and not
  // against a manager that db still holds.
  const std::string text = ErrorText([&] { wrong.Open(); });
  EXPECT_EQ(text, "TEasyDatabase.Open - Invalid password or corrupted database file.");
  EXPECT_FALSE(wrong.Connected());
  EXPECT_EQ(text.find("Guess"), std::string::npos);

  // A database of an unencrypted file forgets the password it was given.
  TEasyDatabase plain;
  plain.SetDatabaseName("plain");
  plain.SetDatabaseFileName(File("plain.edb"));
  plain.CreateDatabase();
  EXPECT_FALSE(plain.Encrypted());
  // Set only after the file exists without encryption. Set before the file is created, as for db
  // above, the password would have made it an encrypted one.
  plain.SetPassword("unused");
  plain.Open();
  EXPECT_EQ(plain.Password(), "");
  plain.Close();
}

TEST_F(DatabaseTest, CreateDatabaseRefusals) {
  TEasyDatabase db;
  db.SetDatabaseName("x");
  EXPECT_EQ(ErrorText([&] { db.CreateDatabase(); }), "DatabaseFileName property is blank.");
  const std::string missing = File("nofolder") + "/a.edb";
  EXPECT_EQ(ErrorText([&] { db.CreateDatabase(missing); }),
            "TEasyDatabaseManager.CreateDatabase - Cannot create database file \"" + missing +
                "\" as the directory \"" + File("nofolder") + "\" does not exist");
  db.SetDatabaseFileName(File("a.edb"));
  // Creates a.edb and connects, so the refusal below comes from the open connection and not from
  // the folder or the name.
  db.Open();
  EXPECT_EQ(ErrorText([&] { db.CreateDatabase(); }), "CreateDatabase error. Database is connected.");
  db.Close();
}

TEST_F(DatabaseTest, SharedManagerAndInMemoryConflict) {
  TEasyDatabase a, b, c;
  a.SetDatabaseName("a");
  a.SetDatabaseFileName(File("shared.edb"));
  b.SetDatabaseName("b");
  b.SetDatabaseFileName(File("shared.edb"));
  a.Open();
  b.Open();
  EXPECT_EQ(a.Manager(), b.Manager());
  EXPECT_EQ(a.Manager()->DatabaseCount(), 2);
  EXPECT_EQ(TEasyDatabaseManager::ManagerCount(), managersBefore_ + 1);

  c.SetDatabaseName("c");
  c.SetDatabaseFileName(File("shared.edb"));
  // The same file as a and b, but with the other in-memory setting: a manager has one mode for all
  // its databases, so c cannot join it.
  c.SetInMemory(true);
  EXPECT_EQ(ErrorText([&] { c.Open(); }),
            "TEasyDatabaseManager.ConnectDatabase - database is already open with other in-memory mode value.");
  EXPECT_FALSE(c.Connected());

  // Properties of a connected database cannot change.
  EXPECT_EQ(NativeError([&] { a.SetDatabaseFileName(File("other.edb")); }), 1080);
  EXPECT_EQ(NativeError([&] { a.SetDatabaseName("renamed"); }), 1080);
  EXPECT_EQ(NativeError([&] { a.SetSessionName("Default2"); }), 1080);
  EXPECT_EQ(NativeError([&] { a.SetInMemory(true); }), 1080);
  EXPECT_EQ(ErrorText([&] { a.SetDatabaseFileName(File("other.edb")); }),
            "Cannot perform this operation on an open database - Native error: 01080");
  a.Close();
  EXPECT_EQ(TEasyDatabaseManager::ManagerCount(), managersBefore_ + 1);  // b still uses it
  b.Close();
  EXPECT_EQ(TEasyDatabaseManager::ManagerCount(), managersBefore_);
}

TEST_F(DatabaseTest, FolderAndMemoryLocations) {
  TEasyDatabase folder;
  // With no file name set, the database name itself decides the location: an existing folder here,
  // the word memory further down.
  folder.SetDatabaseName(dir_);
  folder.Open();
  EXPECT_EQ(folder.Manager()->Kind(), lkDirectory);
  ASSERT_NE(folder.Store(), nullptr);
  EXPECT_EQ(folder.Store()->Kind(), pfsDisk);
  folder.Close();

  TEasyDatabase missing;
  // Unlike a missing container file, a missing folder is not created on Open.
  missing.SetDatabaseName(File("absent"));
  EXPECT_EQ(ErrorText([&] { missing.Open(); }), "TEasyDatabase.Open - Directory \"" + File("absent") + "\" doesn't exist.");
  EXPECT_FALSE(missing.Connected());

  TEasyDatabase memory;
  memory.SetDatabaseName("memory");
  memory.Open();
  EXPECT_EQ(memory.Manager()->Kind(), lkMemory);
  EXPECT_EQ(memory.Store()->Kind(), pfsMemory);
  memory.Close();

  TEasyDatabase unnamed;
  EXPECT_EQ(NativeError([&] { unnamed.Open(); }), 1081);
}

TEST_F(DatabaseTest, SessionsAndTheirErrors) {
  TEasySessionList& list = TEasySessionList::Instance();
  ASSERT_NE(list.DefaultSession(), nullptr);
  EXPECT_EQ(list.GetSession(""), list.DefaultSession());
  EXPECT_EQ(list.GetSession("default"), list.DefaultSession());
  EXPECT_EQ(NativeError([&] { list.GetSession("NoSuchSession"); }), 1072);

  TEasySession unnamed;
  EXPECT_EQ(NativeError([&] { unnamed.SetActive(true); }), 1076);
  EXPECT_FALSE(unnamed.Active());

  TEasySession second("Second");
  // A session name is taken from construction on, although second is not open yet, and names are
  // compared without regard to case.
  EXPECT_EQ(NativeError([&] { TEasySession dup("second"); }), 1075);
  EXPECT_EQ(NativeError([&] { unnamed.SetSessionName("SECOND"); }), 1075);
  second.Open();
  EXPECT_NE(second.Manager(), nullptr);
  EXPECT_EQ(NativeError([&] { second.SetSessionName("Third"); }), 1073);
  EXPECT_EQ(NativeError([&] { second.SetAutoSessionName(true); }), 1073);

  TEasyDatabase db;
  db.SetDatabaseName("s2db");
  db.SetDatabaseFileName(File("s2.edb"));
  // An unknown session name is accepted here and looked up only by Open, which fails with 1072;
  // the name can then still be corrected, as the database is not connected.
  db.SetSessionName("Ghost");
  EXPECT_EQ(NativeError([&] { db.Open(); }), 1072);
  db.SetSessionName("second");
  db.Open();
  EXPECT_EQ(db.Session(), &second);
  EXPECT_EQ(second.FindDatabase("S2DB"), &db);
  second.Close();  // closes the session's databases
  EXPECT_FALSE(db.Connected());
  EXPECT_EQ(second.Manager(), nullptr);

  // Automatic names: owner's session name plus the lowest free number.
  int owner = 0;
  TEasySession a, b;
  a.SetOwner(&owner);
  a.SetName("Session1");
  a.SetAutoSessionName(true);
  // A prefix test: rfind with position 0 can match only at the start. The number after the
  // underscore is left open.
  EXPECT_EQ(a.SessionName().rfind("Session1_", 0), 0u);
  EXPECT_EQ(NativeError([&] { a.SetSessionName("x"); }), 1074);
  b.SetOwner(&owner);
  EXPECT_EQ(NativeError([&] { b.SetAutoSessionName(true); }), 1078);
}

// Follows the use count of a temporary database: two OpenDatabase calls make it 2, the first
// CloseDatabase leaves 1 and the connection, the second reaches 0. KeepConnections then decides
// whether the database is freed or stays connected.
TEST_F(DatabaseTest, TemporaryDatabasesOfASession) {
  TEasySession session("Temporaries");
  session.SetKeepConnections(false);
  TEasyDatabase* db = session.OpenDatabase("tmp", File("tmp.edb"));
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(db->Temporary());
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(session.OpenDatabase("TMP", {}), db);  // found by name, one more user
  session.CloseDatabase(db);
  EXPECT_TRUE(db->Connected());
  session.CloseDatabase(db);  // last user of a database that keeps no connection: freed
  // db points to a freed object from here on, so the check goes by name; the pointer is assigned
  // anew before its next use.
  EXPECT_EQ(session.FindDatabase("tmp"), nullptr);
  EXPECT_EQ(session.DatabaseCount(), 0);

  session.SetKeepConnections(true);
  db = session.OpenDatabase("kept", File("kept.edb"));
  session.CloseDatabase(db);
  EXPECT_EQ(session.FindDatabase("kept"), db);
  EXPECT_TRUE(db->Connected());
  session.Close();
}

TEST(EngineLock, SessionsExcludeEachOtherAndNestWithinOneThread) {
  TEasySession s1("LockOne"), s2("LockTwo");
  s1.Enter();
  s1.Enter();
  EXPECT_EQ(s1.NestingCount(), 2);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    s2.Enter();
    entered = true;
    s2.Leave();
  });
  // The wait cannot cause a false failure: if the other thread is slow to start, entered is still
  // false. It only gives a broken lock time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());  // held while the nesting count is above 0
  s1.Leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  // The second Leave matches the second Enter and releases the lock. If it did not, join would
  // hang instead of an expectation failing.
  s1.Leave();
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(s1.NestingCount(), 0);

  // Many entries from two threads: never two inside at once.
  std::atomic<int> inside{0}, worst{0};
  auto work = [&](TEasySession& s) {
    for (int i = 0; i < 2000; ++i) {
      TEasySessionGuard g(&s);
      // Counted while the guard is held and taken back before it is destroyed, so two threads
      // inside together would make now 2.
      int now = ++inside;
      worst = std::max(worst.load(), now);
      --inside;
    }
  };
  std::thread t1(work, std::ref(s1)), t2(work, std::ref(s2));
  t1.join();
  t2.join();
  // Exactly 1 also shows that the loops ran, as worst starts at 0.
  EXPECT_EQ(worst.load(), 1);
}

}  // namespace

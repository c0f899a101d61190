// The per-user program folder of an installed program: made once, readable by the user alone,
// with the shipped catalogue under a password of its own; refused when it is not the user's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "app/platform/Settings.h"
#include "app/platform/UserProgramFolder.h"
#include "engine/storage/ESingleFileSystem.h"

namespace {

// Builds a throwaway shipped folder in a temporary directory, runs PrepareUserProgramFolder on it
// and checks what appears in the user's folder. An empty returned string means success; otherwise
// it is a message that the tests search for a known phrase. The fixture creates only the shipped
// side, so the user's folder does not exist until a test or the call makes it. The tests cover a
// first and a repeated start, a path already taken by something unsuitable, and a failed copy
// followed by a good one.
constexpr char kShippedPassword[] = "shipped-pw";
constexpr char kPayload[] = "rows of the shipped catalogue";

// Masks off the file type bits, so only the permissions are compared. A path that cannot be read
// gives -1, which equals no real mode.
int Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A shipped data folder: a container holding one file in a folder, and a settings template.
class UserProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    shared = tmp.path() + "/share/quillrun/";
    user = tmp.path() + "/home/.local/share/quillrun/";
    ASSERT_TRUE(QDir().mkpath(shared));
    {
      // The inner block destroys the container before a test opens the same file.
      TESingleFileSystem fs((shared + "quillrun.edb").toStdString(), -1, 8, 4096, kShippedPassword, false,
                            kESFSModeCreate);
      ASSERT_TRUE(fs.ForceDirectories("tables"));
      const int32_t h = fs.FileOpen("tables\\cheat.dat", kESFSModeCreate);
      ASSERT_GE(h, 0);
      // sizeof counts the closing zero byte, so 30 bytes are stored for 29 characters. Reading
      // them back therefore yields a finished C string.
      ASSERT_EQ(fs.FileWrite(h, kPayload, sizeof kPayload), int32_t(sizeof kPayload));
      fs.FileClose(h);
      fs.Flush();
    }
    QFile ini(shared + "quillrun.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The password here must equal kShippedPassword: with a different one the copy fails, as the
    // last test shows.
    ini.write("[database]\npassword=shipped-pw\n\n[sites]\nhome=https://quillrun.example/\n");
  }

  // Reads the file anew on each call, with an empty environment so that variables of the test run
  // play no part.
  QString UserPassword() { return quill::LoadSettings(user, QProcessEnvironment()).databasePassword; }

  QTemporaryDir tmp;
  QString shared, user;
};

TEST_F(UserProgramFolder, FirstStartCopiesTheCatalogueUnderAFreshPasswordAndLaterStartsKeepIt) {
  ASSERT_EQ(quill::PrepareUserProgramFolder(shared, user), QString());
  EXPECT_EQ(Mode(user), 0700);
  EXPECT_EQ(Mode(user + "quillrun.ini"), 0600);
  EXPECT_EQ(Mode(user + "quillrun.edb"), 0600);
  EXPECT_FALSE(QFileInfo::exists(user + "quillrun.edb.new"));
  const QString password = UserPassword();
  EXPECT_EQ(password.size(), 24);
  EXPECT_NE(password, QString(kShippedPassword));
  EXPECT_EQ(quill::LoadSettings(user, QProcessEnvironment()).homeSite, "https://quillrun.example/");

  // The copy opens under the new password only, and holds the shipped bytes.
  const std::string copy = (user + "quillrun.edb").toStdString();
  EXPECT_TRUE(TESingleFileSystem::CheckPassword(copy, password.toStdString()));
  EXPECT_FALSE(TESingleFileSystem::CheckPassword(copy, kShippedPassword));
  {
    TESingleFileSystem fs(copy, -1, 8, 4096, password.toStdString(), false, kESFSModeRead | kESFSShareDenyNone);
    const int32_t h = fs.FileOpen("tables\\cheat.dat", kESFSModeRead);
    ASSERT_GE(h, 0);
    char buffer[64] = {};
    EXPECT_EQ(fs.FileRead(h, buffer, sizeof buffer), int32_t(sizeof kPayload));
    EXPECT_STREQ(buffer, kPayload);
    fs.FileClose(h);
  }

  // A second start changes nothing, whatever the shipped files became.
  const QByteArray settings = Read(user + "quillrun.ini");
  const QByteArray catalogue = Read(user + "quillrun.edb");
  // With the shipped container gone, a second copy would have no source, so success here means
  // that none was tried.
  QFile::remove(shared + "quillrun.edb");
  EXPECT_EQ(quill::PrepareUserProgramFolder(shared, user), QString());
  EXPECT_EQ(Read(user + "quillrun.ini"), settings);
  EXPECT_EQ(Read(user + "quillrun.edb"), catalogue);
}

TEST_F(UserProgramFolder, AFolderThatIsNotTheUsersOwnIsRefusedAndLeftAsItWas) {
  // Without the trailing slash the path names the link itself; with it, the system would follow
  // the link to its target.
  const QString folder = user.chopped(1);
  // Only the parent is made, because each case puts its own kind of object at the folder's name.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
  const QString elsewhere = tmp.path() + "/elsewhere";
  ASSERT_TRUE(QDir().mkpath(elsewhere));

  struct Case {
    const char* what;
    std::function<void()> make;
    const char* message;
    bool rootOnly;
  } cases[] = {
      {"symbolic link", [&] { ASSERT_TRUE(QFile::link(elsewhere, folder)); }, "symbolic link", false},
      {"plain file", [&] { QFile f(folder); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, "not a folder", false},
      {"another user's folder",
       [&] {
         ASSERT_TRUE(QDir().mkdir(folder));
         ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
       },
       "another user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rootOnly && ::getuid() != 0) continue;  // only root can hand a folder to another user
    c.make();
    const QString problem = quill::PrepareUserProgramFolder(shared, user);
    EXPECT_TRUE(problem.contains(c.message)) << problem.toStdString();
    // Catches anything written through the link into its target.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/quillrun.ini"));
    // Clears the name for the next case. A link is removed as a file, so its target stays.
    QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink() ? (void)QDir(folder).removeRecursively()
                                                                 : (void)QFile::remove(folder);
  }
}

TEST_F(UserProgramFolder, AFailedCopyLeavesNoSettingsSoTheNextStartTriesAgain) {
  QFile ini(shared + "quillrun.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[database]\npassword=wrong\n");
  // Closing flushes the text to disk before the call reads it. Opening again with WriteOnly
  // empties the file, so no wrong password is left over.
  ini.close();
  const QString problem = quill::PrepareUserProgramFolder(shared, user);
  EXPECT_TRUE(problem.contains("could not be copied")) << problem.toStdString();
  // Settings left beside a failed copy would make the folder look finished to the next start.
  EXPECT_FALSE(QFileInfo::exists(user + "quillrun.ini"));
  EXPECT_FALSE(QFileInfo::exists(user + "quillrun.edb.new"));

  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[database]\npassword=shipped-pw\n");
  ini.close();
  // Nothing in the user's folder is cleaned up first: the retry must cope with whatever the failed
  // attempt left.
  EXPECT_EQ(quill::PrepareUserProgramFolder(shared, user), QString());
  EXPECT_TRUE(TESingleFileSystem::CheckPassword((user + "quillrun.edb").toStdString(), UserPassword().toStdString()));
}

}  // namespace

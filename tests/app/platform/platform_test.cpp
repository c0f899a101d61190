// Settings, the program folder and the guard that keeps exceptions out of the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "app/support/AppTestSupport.h"
#include "app/platform/ProgramFolder.h"
#include "app/platform/Settings.h"

namespace {

// Checks where settings and the program folder come from, and what becomes of an exception thrown
// by a command or an event handler. The settings tests write their own ini file and pass the
// environment in as an object, while the program folder test has to change the variable of the
// running process. The guard tests read the error texts from a recorder. A failed ASSERT in
// WriteFile leaves only that helper, so the calling test would carry on without the file.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(Settings, ReadsTheIniFileAndEnvironmentVariablesOverrideIt) {
  quilltest::TempFolder folder;
  WriteFile(folder.path() + "quillrun.ini",
            "[database]\npassword=Secret42\n\n[sites]\nhome=https://home.example/\npartner1=\npartner2=p2\n"
            "partner3=p3\n\n[mail]\nsubmit=s@x.example\nnewsletter=n@x.example\n\n"
            "[folders]\nfavourites=/fav\n");
  // Starts empty, so the first load shows the file's values alone; the second load uses the same
  // file with the variables added.
  QProcessEnvironment env;
  quill::TQuillSettings s = quill::LoadSettings(folder.path(), env);
  EXPECT_EQ(s.databasePassword, "Secret42");
  EXPECT_EQ(s.homeSite, "https://home.example/");
  EXPECT_EQ(s.partnerSite[0], "");  // present and empty stays empty
  EXPECT_EQ(s.partnerSite[1], "p2");
  EXPECT_EQ(s.partnerSite[2], "p3");
  EXPECT_EQ(s.submitMail, "s@x.example");
  EXPECT_EQ(s.newsletterMail, "n@x.example");
  EXPECT_EQ(s.favouritesFolder, "/fav");
  EXPECT_EQ(s.editionsFolder, "");

  env.insert("QUILLRUN_DB_PASSWORD", "FromEnv");
  env.insert("QUILLRUN_HOME_SITE", "https://other.example/");
  env.insert("QUILLRUN_EDITIONS_DIR", "/editions");
  env.insert("QUILLRUN_SUBMIT_MAIL", "");  // empty does not override
  s = quill::LoadSettings(folder.path(), env);
  EXPECT_EQ(s.databasePassword, "FromEnv");
  EXPECT_EQ(s.homeSite, "https://other.example/");
  EXPECT_EQ(s.editionsFolder, "/editions");
  EXPECT_EQ(s.submitMail, "s@x.example");
}

TEST(Settings, WithoutAFileThereIsNoPasswordAndAddressesUseReservedNames) {
  quilltest::TempFolder folder;
  const quill::TQuillSettings s = quill::LoadSettings(folder.path(), QProcessEnvironment());
  EXPECT_TRUE(s.databasePassword.isEmpty());
  for (const QString& address : {s.homeSite, s.partnerSite[0], s.partnerSite[1], s.partnerSite[2], s.submitMail,
                                 s.newsletterMail}) {
    // The .example domain is reserved, so a default address cannot reach a real site or mailbox.
    EXPECT_TRUE(address.contains(".example")) << address.toStdString();
  }
}

TEST(ProgramFolder, TheEnvironmentOverridesTheProgramsFolderAndTheAnswerEndsInASlash) {
  // applicationDirPath, used at the end, needs an application object to exist.
  quilltest::App();
  quilltest::TempFolder folder;
  // Set once without a closing slash and once with one too many: /tmp/x and /tmp/x// must both
  // come back as /tmp/x/.
  qputenv(quill::kProgramDirVariable, folder.dir.path().toLocal8Bit());
  EXPECT_EQ(quill::ResolveProgramFolder(), folder.path());
  qputenv(quill::kProgramDirVariable, (folder.path() + "/").toLocal8Bit());
  EXPECT_EQ(quill::ResolveProgramFolder(), folder.path());
  // Brings back the fallback to the program's own folder, and keeps the override from leaking into
  // later tests.
  qunsetenv(quill::kProgramDirVariable);
  EXPECT_EQ(quill::ResolveProgramFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST(Guard, AFailingCommandShowsTheStandardErrorBoxWithItsText) {
  quilltest::MessageRecorder boxes;
  EXPECT_TRUE(quill::RunGuarded([] {}));
  EXPECT_FALSE(quill::RunGuarded([] { throw std::runtime_error("TPageFileManager.ReadPage - pData is nil."); }));
  // Engine texts are Windows-1252.
  EXPECT_FALSE(quill::RunGuarded([] { throw std::runtime_error("Table 'satzz\xE4hler' does not exist."); }));
  // An int is no std::exception and carries no text, yet the box must still say something.
  EXPECT_FALSE(quill::RunGuarded([] { throw 42; }));
  // Four calls but three boxes, as the first command succeeds and shows nothing.
  ASSERT_EQ(boxes.errors.size(), 3);
  EXPECT_EQ(boxes.errors[0], "TPageFileManager.ReadPage - pData is nil.");
  // Byte E4 is U+00E4 in Windows-1252 but malformed as UTF-8 before an "h", so decoding the text
  // as UTF-8 would fail here.
  EXPECT_EQ(boxes.errors[1], QString::fromUtf8("Table 'satzz\u00E4hler' does not exist."));
  EXPECT_FALSE(boxes.errors[2].isEmpty());
  EXPECT_TRUE(boxes.messages.isEmpty());
}

TEST(Guard, AnExceptionFromAnEventHandlerStopsAtTheApplicationAndTheLoopGoesOn) {
  quill::TQuillApplication& app = quilltest::App();
  quilltest::MessageRecorder boxes;
  bool later = false;
  QTimer::singleShot(0, &app, [] { throw std::runtime_error("handler failed"); });
  // Due after the throwing timer, so it runs only if the loop survived the exception; it also ends
  // the loop, without which exec would not return.
  QTimer::singleShot(10, &app, [&] {
    later = true;
    app.quit();
  });
  app.exec();
  EXPECT_TRUE(later);
  EXPECT_EQ(boxes.errors, QStringList{"handler failed"});
}

}  // namespace

// A termination request from the desktop session (SIGTERM) closes the real program the ordinary
// way: the window closes, the tables close and the history log gains its line.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <memory>

#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"

namespace {


const QString kProgram = QStringLiteral(QUILL_BINARY_DIR "/program/quillrun");
constexpr char kPassword[] = "termination-pw";

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Termination, SigtermWritesTheHistoryLogAndEndsNormally) {
  ASSERT_TRUE(QFile::exists(kProgram)) << "build the program quillrun first";
  quilltest::TempFolder folder;
  quilltest::WriteStarterCatalogue(folder.path(), kPassword);
  const QByteArray oldLine = "  07.02.01   |  10:00:00   |  42\r\n";
  {
    QFile log(folder.path() + "cheatlog.txt");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(oldLine);
  }

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILLRUN_PROGRAM_DIR", folder.path());
  env.insert("QUILLRUN_DB_PASSWORD", kPassword);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(kProgram, {});
  ASSERT_TRUE(program.waitForStarted(5000));
  // The splash stays a second; give start-up time to open the catalogue before asking it to end.
  QThread::msleep(4000);
  ASSERT_EQ(program.state(), QProcess::Running);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);

  const QByteArray log = ReadAll(folder.path() + "cheatlog.txt");
  EXPECT_TRUE(log.startsWith(oldLine)) << log.toStdString();
  EXPECT_EQ(log.count("\r\n"), 2) << log.toStdString();
}

}  // namespace

// One copy per program folder, with real processes of the built program on an X server.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/support/AppTestSupport.h"
#include "app/platform/SingleInstance.h"

namespace {

const QString kProgram = QStringLiteral(QUILL_BINARY_DIR "/program/quillrun");

// A copy of the program on the given program folder.
std::unique_ptr<QProcess> StartCopy(const QString& programFolder) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILLRUN_PROGRAM_DIR", programFolder);
  env.insert("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  process->setProcessEnvironment(env);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(kProgram, {});
  return process;
}

// Runs events until one of the processes ends or timeoutMs passes; answers the one that ended.
QProcess* WaitForFirstEnd(const std::vector<QProcess*>& processes, int timeoutMs) {
  QEventLoop loop;
  QProcess* ended = nullptr;
  for (QProcess* p : processes) {
    QObject::connect(p, &QProcess::finished, &loop, [&, p] {
      if (!ended) ended = p;
      loop.quit();
    });
  }
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return ended;
}

void Stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.kill();
  p.waitForFinished(5000);
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    quilltest::App();
    ASSERT_TRUE(QFile::exists(kProgram)) << "build the program quillrun first";
  }
  quilltest::TempFolder folder;
};

TEST_F(SingleInstance, ASecondCopyRestoresTheFirstCopysMinimisedWindowAndEnds) {
  quill::TSingleInstance first(folder.path());
  ASSERT_EQ(first.Claim(), quill::TSingleInstance::Role::First);
  QWidget window;
  window.setWindowTitle("Quillrun 2007");
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  int requests = 0;
  QObject::connect(&first, &quill::TSingleInstance::activationRequested, &window, [&] {
    ++requests;
    quill::RestoreAndRaise(&window);
  });

  std::unique_ptr<QProcess> second = StartCopy(folder.path());
  ASSERT_TRUE(second->waitForStarted(5000));
  EXPECT_EQ(WaitForFirstEnd({second.get()}, 15000), second.get());
  Stop(*second);
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
  // The second copy left the catalogue and the logs alone.
  EXPECT_FALSE(QFile::exists(folder.path() + "quillrun.edb"));
  EXPECT_FALSE(QFile::exists(folder.path() + "cheatlog.txt"));
}

TEST_F(SingleInstance, OfTwoCopiesStartedTogetherExactlyOneRuns) {
  std::unique_ptr<QProcess> a = StartCopy(folder.path());
  std::unique_ptr<QProcess> b = StartCopy(folder.path());
  ASSERT_TRUE(a->waitForStarted(5000));
  ASSERT_TRUE(b->waitForStarted(5000));
  QProcess* ended = WaitForFirstEnd({a.get(), b.get()}, 20000);
  ASSERT_NE(ended, nullptr) << "neither copy gave way";
  QProcess* running = ended == a.get() ? b.get() : a.get();
  EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(ended->exitCode(), 0);
  // The survivor keeps running (it shows its window, or the message about the missing
  // catalogue) and still holds the folder: a third copy gives way too.
  EXPECT_EQ(running->state(), QProcess::Running);
  std::unique_ptr<QProcess> third = StartCopy(folder.path());
  ASSERT_TRUE(third->waitForStarted(5000));
  EXPECT_EQ(WaitForFirstEnd({third.get(), running}, 20000), third.get());
  EXPECT_EQ(third->exitCode(), 0);
  EXPECT_EQ(running->state(), QProcess::Running);
  Stop(*third);
  Stop(*a);
  Stop(*b);
}

TEST_F(SingleInstance, AfterTheFirstCopyIsKilledTheNextOneRunsAndAnswersLaterCopies) {
  std::unique_ptr<QProcess> a = StartCopy(folder.path());
  std::unique_ptr<QProcess> b = StartCopy(folder.path());
  ASSERT_TRUE(a->waitForStarted(5000));
  ASSERT_TRUE(b->waitForStarted(5000));
  // The copy that gave way was answered: the other one holds the lock and its socket.
  QProcess* gaveWay = WaitForFirstEnd({a.get(), b.get()}, 20000);
  ASSERT_NE(gaveWay, nullptr);
  ASSERT_EQ(gaveWay->exitCode(), 0);
  QProcess* holder = gaveWay == a.get() ? b.get() : a.get();
  holder->kill();  // leaves its socket file behind
  ASSERT_TRUE(holder->waitForFinished(5000));

  std::unique_ptr<QProcess> next = StartCopy(folder.path());
  std::unique_ptr<QProcess> later = StartCopy(folder.path());
  ASSERT_TRUE(next->waitForStarted(5000));
  ASSERT_TRUE(later->waitForStarted(5000));
  QProcess* ended = WaitForFirstEnd({next.get(), later.get()}, 20000);
  ASSERT_NE(ended, nullptr) << "no copy was answered after the crash";
  EXPECT_EQ(ended->exitCode(), 0);
  EXPECT_EQ((ended == next.get() ? later : next)->state(), QProcess::Running);
  Stop(*next);
  Stop(*later);
}

TEST_F(SingleInstance, TheLockIsFreeAgainWhenTheFirstCopyEnds) {
  {
    quill::TSingleInstance first(folder.path());
    ASSERT_EQ(first.Claim(), quill::TSingleInstance::Role::First);
    quill::TSingleInstance other(folder.path());
    EXPECT_EQ(other.Claim(), quill::TSingleInstance::Role::Second);
  }
  quill::TSingleInstance next(folder.path());
  EXPECT_EQ(next.Claim(), quill::TSingleInstance::Role::First);
}

}  // namespace

// A child process posts a stream of records (each with a BLOB value) to a table in a folder store
// and is killed with SIGKILL in the middle. The table must reopen without error and hold every
// record whose post completed before the child's last reported flush, each intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "table_fixture.h"

using namespace tabletest;

namespace {

std::string ValueOf(int32_t i) { return "blob value " + std::to_string(i) + std::string(size_t(i % 700), 'v'); }

[[noreturn]] void PostForever(const std::string& folder, int reportFd) {
  TDiskPlainFileSystem store(folder);
  TEasyDataManager dm(&store, "t");
  if (dm.OpenTable({}) != 0) _exit(3);
  for (int32_t i = 0;; ++i) {
    dm.aaAddBLOBRecord();
    auto rec = NewRecord(dm);
    SetString(dm, rec, 0, "rec" + std::to_string(i));
    dm.AppendRecord(rec.data());
    dm.WriteBLOBValue(ValueOf(i), 1, i);
    if (i % 5 == 4) {
      dm.FlushBuffers();
      int32_t done = i + 1;
      if (write(reportFd, &done, sizeof done) != sizeof done) _exit(4);
    }
  }
}

TEST(CrashTest, KilledWriterLeavesEveryFlushedRecord) {
  for (int32_t killAfter : {20, 150, 400}) {
    SCOPED_TRACE(killAfter);
    StoreHandle folder("folder");
    {
      TEasyDataManager dm(folder.Store, "t");
      TTableCreateParams params;
      params.AutoIndexes = true;
      dm.CreateTable({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}}, {}, params);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      PostForever(folder.Name, fds[1]);
    }
    close(fds[1]);
    int32_t flushed = 0, report = 0;
    while (flushed < killAfter && read(fds[0], &report, sizeof report) == sizeof report) flushed = report;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    ASSERT_GE(flushed, killAfter);

    TEasyDataManager dm(folder.Store, "t");
    ASSERT_EQ(dm.OpenTable({}), 0);
    ASSERT_GE(dm.RecordCount(), flushed);
    for (int32_t r = 0; r < dm.RecordCount(); ++r) {
      auto rec = Read(dm, r);
      ASSERT_EQ(GetString(dm, rec, 0), "rec" + std::to_string(r));
      ASSERT_EQ(dm.GetRecordID(rec.data()), r + 1);
      std::string v;
      dm.ReadBLOBValue(v, 1, r);
      ASSERT_EQ(v, ValueOf(r)) << r;
    }
    for (int32_t i = 0; i < dm.IndexCount(); ++i) EXPECT_EQ(int32_t(dm.IndexOrder(i).size()), dm.RecordCount());
    dm.CloseTable();
  }
}

}  // namespace

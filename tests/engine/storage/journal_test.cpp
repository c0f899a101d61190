// The rollback journal beside a container: a hot journal is rolled back by the next open that may
// write, refused by one that may not, and a damaged or foreign journal is never applied.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/PlatformFaults.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSHugeFile.h"
#include "engine/storage/ESFSJournal.h"
#include "engine/storage/container_fixture.h"

using namespace container_test;

namespace {

// A container holding "a" = committed, and a change of it to changed that wrote the container
// but whose commit failed: the journal beside it is hot.
void MakeHot(const std::string& path, const Bytes& committed, const Bytes& changed) {
  {
    auto fs = CreateContainer(path, 1024, 2);
    PutFile(*fs, "pad", Pattern(100000, 7));
    PutFile(*fs, "a", committed);
    ASSERT_TRUE(fs->Flush());
  }
  auto fs = OpenContainer(path, "");
  const int32_t h = fs->FileOpen("a", kESFSModeReadWrite);
  ASSERT_EQ(int32_t(changed.size()), fs->FileWrite(h, changed.data(), int32_t(changed.size())));
  fs->FileClose(h);
  platform::TFaultPlan plan;
  plan.Ops = platform::foSync;
  plan.Nth = 2;  // the journal's sync passes, the container's fails
  plan.PathContains = path;
  platform::TScopedFault fault(plan);
  ASSERT_FALSE(fs->Flush());
}

std::string ErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(RollbackJournal, HotJournalIsRolledBackByAnOpenThatMayWriteAndRefusedByOneThatMayNot) {
  TempFolder dir;
  const std::string path = dir.File("c.edb");
  const Bytes committed = Pattern(3000, 1), changed = Pattern(9000, 2);
  MakeHot(path, committed, changed);
  const std::string journal = TESFSHugeFile::JournalPathOf(path);
  auto parts = [&](const std::string& n) { return TESFSHugeFile::IsPartOf(path, n); };
  EXPECT_EQ(TJournalState::Hot, TRollbackJournal::Inspect(journal, "c.edb", parts).State);
  const Bytes halfWritten = ReadAll(path);

  if (geteuid() != 0) {  // permissions do not stop the superuser
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    const std::string refused = ErrorOf([&] { OpenContainer(path, "", kESFSModeRead | kESFSShareDenyNone); });
    EXPECT_NE(std::string::npos, refused.find("hot journal")) << refused;
    EXPECT_NE(std::string::npos, refused.find("cannot be rolled back")) << refused;
    EXPECT_EQ(halfWritten, ReadAll(path));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  }
  // A read-only open that may write rolls back first, and reads the committed state.
  {
    auto fs = OpenContainer(path, "", kESFSModeRead | kESFSShareDenyNone);
    EXPECT_EQ(committed, GetFile(*fs, "a"));
    EXPECT_TRUE(CheckContainer(*fs).Sound());
  }
  EXPECT_FALSE(platform::FileExists(journal));
}

TEST(RollbackJournal, DamagedOrForeignJournalIsReportedAndNeverApplied) {
  TempFolder dir;
  const std::string path = dir.File("c.edb"), other = dir.File("d.edb");
  ASSERT_TRUE(platform::CreateDirectory(dir.File("copy")));
  const std::string sameName = dir.File("copy/c.edb");
  MakeHot(path, Pattern(3000, 1), Pattern(9000, 2));
  // Made alike, but not the same: the journal of c.edb restores only what its change touched.
  for (const std::string& p : {other, sameName}) {
    auto fs = CreateContainer(p, 1024, 2);
    PutFile(*fs, "pad", Pattern(100000, 8));
    PutFile(*fs, "b", Pattern(3000, 3));
  }
  const Bytes hot = ReadAll(TESFSHugeFile::JournalPathOf(path));
  struct Case {
    const char* name;
    std::string target;
    Bytes journal;
    const char* message;
  };
  Bytes damaged = hot;
  damaged[100] ^= 0x5A;
  Bytes torn = hot;
  std::fill(torn.begin() + 8, torn.begin() + 12, 0);
  for (const Case& c : {Case{"another container's", other, hot, "belongs to \"c.edb\""},
                        Case{"another container's of the same name", sameName, hot, "not written for these files"},
                        Case{"damaged header", path, damaged, "damaged"},
                        Case{"torn header", path, torn, "damaged"}}) {
    SCOPED_TRACE(c.name);
    WriteAll(TESFSHugeFile::JournalPathOf(c.target), c.journal);
    const Bytes before = ReadAll(c.target);
    const std::string error = ErrorOf([&] { OpenContainer(c.target, ""); });
    EXPECT_NE(std::string::npos, error.find("was not applied")) << error;
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    EXPECT_EQ(before, ReadAll(c.target));
    EXPECT_EQ(c.journal, ReadAll(TESFSHugeFile::JournalPathOf(c.target)));
    platform::DeleteFile(TESFSHugeFile::JournalPathOf(c.target));
  }
}

}  // namespace

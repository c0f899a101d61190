// Failing writes below the container: every k-th write fails (once, or from then on as after a
// crash of the medium). The operation in progress reports an error; afterwards the container
// still opens, every file that was not being written reads back intact, and no page is owned
// twice or owned while marked free.
#include "engine/platform/PlatformFaults.h"
#include "engine/storage/ESFSJournal.h"
#include "engine/storage/container_fixture.h"

using namespace container_test;

namespace {

struct FaultCase {
  const char* name;
  platform::TFaultKind kind;
  bool persistent;
  const char* password;
  // A short write tears the page it writes: the container may then be refused, but only with
  // an engine error, and what still opens reads back right or fails cleanly.
  bool tears = false;
};

class ContainerFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The work done under faults; answers false at the first failure it sees.
bool Work(TESingleFileSystem& fs) {
  const int32_t h = fs.FileOpen("victim", kESFSModeReadWrite);
  if (h < 0) return false;
  const Bytes data = Pattern(20000, 77);
  bool ok = fs.FileSeek(h, 0, 1000) == 1000 && fs.FileWrite(h, data.data(), int32_t(data.size())) == 20000 &&
            fs.FileSetSize(h, 7000) == 7000 && fs.FileSeek(h, 2, 0) == 7000 &&
            fs.FileWrite(h, data.data(), 5000) == 5000;
  fs.FileClose(h);
  if (!ok) return false;
  const int32_t f = fs.FileOpen("fresh", kESFSModeCreate);
  if (f < 0) return false;
  ok = fs.FileWrite(f, data.data(), 9000) == 9000;
  fs.FileClose(f);
  return ok && fs.FileRename("victim", "renamed") && fs.FileDelete("gone") && fs.FileCreate("empty") >= 0 &&
         fs.Flush();
}

// Runs with the rollback journal on or off (off: the page layer's own behaviour on every write).
struct JournalSetting {
  explicit JournalSetting(bool on) { TRollbackJournal::SetEnabled(on); }
  ~JournalSetting() { TRollbackJournal::SetEnabled(true); }
};

TEST_P(ContainerFaultTest, EveryKthWriteFails) {
  const FaultCase fc = GetParam();
  TempFolder dir;
  const std::string base = dir.File("base.edb"), path = dir.File("work.edb");
  {
    auto fs = CreateContainer(base, 1024, 2, fc.password);
    PutFile(*fs, "keep1", Pattern(5000, 1));
    PutFile(*fs, "victim", Pattern(2000, 2));
    PutFile(*fs, "keep2", Pattern(300, 3));
    PutFile(*fs, "gone", Pattern(3000, 4));
  }
  const Bytes pristine = ReadAll(base);
  for (bool journal : {false, true}) {
  SCOPED_TRACE(journal ? "with the journal" : "without the journal");
  JournalSetting setting(journal);
  int faultsSeen = 0;
  for (int64_t k = 1; k < 1000; ++k) {
    SCOPED_TRACE("write " + std::to_string(k));
    WriteAll(path, pristine);
    int64_t fired = 0;
    {
      auto fs = OpenContainer(path, fc.password);
      bool completed = false;
      std::string error;
      {
        platform::TFaultPlan plan;
        plan.Ops = platform::foWrite;
        plan.Nth = k;
        plan.Kind = fc.kind;
        plan.Persistent = fc.persistent;
        platform::TScopedFault fault(plan);
        try {
          completed = Work(*fs);
        } catch (const EEngineError& e) {
          error = e.what();
          EXPECT_FALSE(error.empty());
        }
        fired = platform::TFaults::Fired();
      }
      if (fired == 0) {
        ASSERT_TRUE(completed) << error;
        break;  // the work needs fewer than k writes: every position has been tried
      }
      ++faultsSeen;
      // The failure is reported, not swallowed.
      EXPECT_FALSE(completed) << "a failed write went unnoticed";
    }
    std::unique_ptr<TESingleFileSystem> fs;
    // With the journal a failed commit is rolled back: even a torn write leaves a sound container.
    if (fc.tears && !journal) {
      try {
        fs = OpenContainer(path, fc.password);
        for (const auto& [name, content] : {std::pair{"keep1", Pattern(5000, 1)}, std::pair{"keep2", Pattern(300, 3)}}) {
          bool ok = false;
          try {
            const Bytes got = GetFile(*fs, name, &ok);
            if (ok) {
              EXPECT_EQ(content, got) << name;
            }
          } catch (const EEngineError&) {
          }
        }
        CheckContainer(*fs);
      } catch (const EEngineError& e) {
        EXPECT_NE(std::string(), e.what());
      }
      continue;
    }
    ASSERT_NO_THROW(fs = OpenContainer(path, fc.password));
    EXPECT_EQ(Pattern(5000, 1), GetFile(*fs, "keep1"));
    EXPECT_EQ(Pattern(300, 3), GetFile(*fs, "keep2"));
    const TESFSCheckReport report = CheckContainer(*fs);
    if (journal) {
      EXPECT_TRUE(report.Sound()) << Problems(report);
    } else {
      EXPECT_TRUE(report.SoundButLost()) << Problems(report);
    }
    // The container keeps working after the failure.
    PutFile(*fs, "after", Pattern(4000, 5));
    EXPECT_EQ(Pattern(4000, 5), GetFile(*fs, "after"));
  }
  // With the journal the work reaches the files in a few large transfers at its commit.
  EXPECT_GT(faultsSeen, journal ? 2 : 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContainerFaultTest,
                         ::testing::Values(FaultCase{"crash", platform::TFaultKind::Fail, true, ""},
                                           FaultCase{"one failure", platform::TFaultKind::Fail, false, ""},
                                           FaultCase{"disk full", platform::TFaultKind::NoSpace, true, "pw"},
                                           FaultCase{"one disk full", platform::TFaultKind::NoSpace, false, "pw"},
                                           FaultCase{"torn write", platform::TFaultKind::Short, false, "", true}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

}  // namespace

namespace {

TEST(ContainerDiskFull, GrowthThatCannotResizeAnswersNoSpace) {
  TempFolder dir;
  const std::string path = dir.File("full.edb");
  auto fs = CreateContainer(path, 544, 2);
  PutFile(*fs, "a", Pattern(600, 1));
  int calls = 0;
  fs->OnDiskFull = [&calls] { ++calls; };
  const int32_t h = fs->FileOpen("a", kESFSModeReadWrite);
  const Bytes more = Pattern(5000, 2);
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foResize;
    plan.Kind = platform::TFaultKind::NoSpace;
    plan.Persistent = true;
    platform::TScopedFault fault(plan);
    fs->FileSeek(h, 2, 0);
    EXPECT_EQ(0, fs->FileWrite(h, more.data(), int32_t(more.size())));
    EXPECT_EQ(-17, fs->LastError());
    EXPECT_EQ(-17, fs->FileSetSize(h, 100000));
  }
  EXPECT_EQ(2, calls);
  EXPECT_EQ(600, fs->FileGetSize(h));
  fs->FileClose(h);
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
  // Once space is back the same write succeeds.
  const int32_t again = fs->FileOpen("a", kESFSModeReadWrite);
  fs->FileSeek(again, 2, 0);
  EXPECT_EQ(int32_t(more.size()), fs->FileWrite(again, more.data(), int32_t(more.size())));
  fs->FileClose(again);
  fs.reset();
  fs = OpenContainer(path);
  Bytes expect = Pattern(600, 1);
  expect.insert(expect.end(), more.begin(), more.end());
  EXPECT_EQ(expect, GetFile(*fs, "a"));
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
}

}  // namespace

// The platform layer: share modes, positioned transfers, the fault hook, the clock and random
// bytes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/PlatformClock.h"
#include "engine/platform/PlatformFaults.h"
#include "engine/platform/PlatformFile.h"
#include "engine/platform/PlatformRandom.h"

namespace {

using platform::TOpenOptions;
using platform::TPlatformFile;

// Runs the platform layer against real files, the real clock and the real random source, with
// injected faults standing in for disk errors. The file tests work in a temporary folder that
// SetUp makes and TearDown empties; handles have to be closed in a set order, because share modes
// hold for as long as a handle lives. The clock test pins the time zone before converting, since
// its expected values are local times, and puts the old zone back afterwards. Fault plans are
// armed by a scoped object and end with its scope.
class PlatformFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and templ
    // is the real folder name only after the call.
    std::string templ = ::testing::TempDir() + "platformXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ + "/";
    path_ = dir_ + "f.bin";
  }
  // Goes one level deep: rmdir removes empty folders only, so a test may leave a subfolder behind
  // but nothing inside it.
  void TearDown() override {
    std::vector<platform::TDirEntry> entries;
    platform::ListDirectory(dir_, entries);
    for (const auto& e : entries) {
      if (e.IsDirectory)
        ::rmdir((dir_ + e.Name).c_str());
      else
        platform::DeleteFile(dir_ + e.Name);
    }
    ::rmdir(dir_.c_str());
  }
  // Mind the order of the three flags: Options(false, false, true) is writable, shared and
  // creating.
  static TOpenOptions Options(bool readOnly, bool exclusive, bool create) {
    TOpenOptions o;
    o.ReadOnly = readOnly;
    o.Exclusive = exclusive;
    o.Create = create;
    return o;
  }
  std::string dir_;
  std::string path_;
};

TEST_F(PlatformFileTest, ShareModes) {
  auto creator = TPlatformFile::Open(path_, Options(false, false, true));
  ASSERT_TRUE(creator);
  // These five bytes are what the size check at the end of the test looks for.
  ASSERT_EQ(5, creator->WriteAt(0, "hello", 5));
  // The first handle is opened for writing in all cases; read-only varies for the second alone.
  struct Case {
    const char* what;
    bool firstExclusive;
    bool secondExclusive;
    bool secondReadOnly;
    bool secondOpens;
  };
  const Case cases[] = {
      {"shared + shared", false, false, false, true},
      {"shared + shared read-only", false, false, true, true},
      {"shared + exclusive", false, true, false, false},
      {"exclusive + shared", true, false, true, false},
      {"exclusive + exclusive", true, true, false, false},
  };
  // The creator holds a shared open, which would make the exclusive opens below fail.
  creator.reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = TPlatformFile::Open(path_, Options(false, c.firstExclusive, false));
    ASSERT_TRUE(first);
    int error = 0;
    auto second = TPlatformFile::Open(path_, Options(c.secondReadOnly, c.secondExclusive, false), &error);
    EXPECT_EQ(c.secondOpens, second != nullptr);
    if (!c.secondOpens) {
      // The code tells a share conflict from other failures, such as ENOENT for a missing file.
      EXPECT_EQ(EWOULDBLOCK, error);
    }
  }
  // A refused create does not cut the file someone else holds.
  auto holder = TPlatformFile::Open(path_, Options(false, true, false));
  ASSERT_TRUE(holder);
  EXPECT_FALSE(TPlatformFile::Open(path_, Options(false, false, true)));
  // A create that cut the file before taking its lock would leave 0 here.
  EXPECT_EQ(5, platform::FileSize(path_));
}

TEST_F(PlatformFileTest, TransfersResizeAndPathOperations) {
  int error = 0;
  EXPECT_FALSE(TPlatformFile::Open(path_, Options(false, false, false), &error));
  EXPECT_EQ(ENOENT, error);
  auto f = TPlatformFile::Open(path_, Options(false, false, true));
  ASSERT_TRUE(f);
  // Writing at offset 10 of an empty file leaves a gap that reads as zeros: 10 + 3 = 13 bytes.
  EXPECT_EQ(3, f->WriteAt(10, "abc", 3));
  EXPECT_EQ(13, f->Size());
  char buf[20] = {};
  EXPECT_EQ(13, f->ReadAt(0, buf, 20));  // short at the end of the file
  EXPECT_EQ(std::string(10, '\0') + "abc", std::string(buf, 13));
  EXPECT_TRUE(f->Truncate(11));
  EXPECT_EQ(11, f->Size());
  EXPECT_TRUE(f->Sync());
  f.reset();

  auto ro = TPlatformFile::Open(path_, Options(true, false, false));
  ASSERT_TRUE(ro);
  // A refused write reports 0 bytes moved, not a negative value.
  EXPECT_EQ(0, ro->WriteAt(0, "x", 1));
  EXPECT_FALSE(ro->Truncate(0));
  ro.reset();

  // Rename never replaces a file; listing tells folders from files.
  ASSERT_TRUE(platform::CreateDirectory(dir_ + "sub"));
  // The handle is a temporary and closes with this statement; what stays is an empty g.bin that
  // occupies the rename target.
  ASSERT_TRUE(TPlatformFile::Open(dir_ + "g.bin", Options(false, false, true)));
  EXPECT_FALSE(platform::RenameFile(path_, dir_ + "g.bin"));
  EXPECT_TRUE(platform::FileExists(path_));
  EXPECT_TRUE(platform::RenameFile(path_, dir_ + "h.bin"));
  EXPECT_FALSE(platform::FileExists(path_));
  EXPECT_FALSE(platform::FileExists(dir_ + "sub"));
  EXPECT_TRUE(platform::DirectoryExists(dir_ + "sub"));
  std::vector<platform::TDirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir_, entries));
  std::vector<std::string> files, folders;
  for (const auto& e : entries) (e.IsDirectory ? folders : files).push_back(e.Name);
  // The order of a listing is up to the file system, so the names are sorted before the
  // comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ((std::vector<std::string>{"g.bin", "h.bin"}), files);
  // The exact match also shows that "." and ".." are not listed.
  EXPECT_EQ((std::vector<std::string>{"sub"}), folders);
  // The path keeps its last slash, so path + name gives the full name back.
  EXPECT_EQ("/a/b/", platform::ExtractFilePath("/a/b/c.edb"));
  EXPECT_EQ("c.edb", platform::ExtractFileName("/a/b/c.edb"));
  EXPECT_EQ("", platform::ExtractFilePath("c.edb"));
}

TEST_F(PlatformFileTest, FaultHookCountsAndFires) {
  auto f = TPlatformFile::Open(path_, Options(false, false, true));
  ASSERT_TRUE(f);
  const std::string data(100, 'd');
  // Short lets half of the request through, 50 of 100 bytes, and reports ENOSPC; Fail lets nothing
  // through and reports EIO.
  struct Case {
    const char* what;
    platform::TFaultKind kind;
    bool persistent;
    std::vector<int64_t> expected;  // bytes written by five writes of 100
    int error;
  };
  const Case cases[] = {
      {"third write short", platform::TFaultKind::Short, false, {100, 100, 50, 100, 100}, ENOSPC},
      {"third write fails", platform::TFaultKind::Fail, false, {100, 100, 0, 100, 100}, EIO},
      {"third and later out of space", platform::TFaultKind::NoSpace, true, {100, 100, 0, 0, 0}, ENOSPC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite;
    // Nth counts from 1, and each newly armed plan starts counting afresh.
    plan.Nth = 3;
    plan.Kind = c.kind;
    plan.Persistent = c.persistent;
    platform::TScopedFault fault(plan);
    std::vector<int64_t> got;
    for (int i = 0; i < 5; ++i) {
      char scratch[10];
      f->ReadAt(0, scratch, 10);  // reads are not counted by this plan
      got.push_back(f->WriteAt(i * 100, data.data(), 100));
    }
    EXPECT_EQ(c.expected, got);
    // Read after the fifth write. In the first two cases writes four and five succeeded, so a
    // success must not clear the stored error.
    EXPECT_EQ(c.error, f->LastError());
    EXPECT_EQ(5, platform::TFaults::Counted());
  }
  EXPECT_EQ(100, f->WriteAt(0, data.data(), 100));  // disarmed again

  // Only matching paths count; resize and sync can fail too.
  platform::TFaultPlan plan;
  // Ops is a bit mask, so one plan can cover several kinds of operation.
  plan.Ops = platform::foResize | platform::foSync;
  plan.PathContains = "other";
  plan.Persistent = true;
  {
    platform::TScopedFault fault(plan);
    EXPECT_TRUE(f->Truncate(10));
    EXPECT_TRUE(f->Sync());
  }
  plan.PathContains = "f.bin";
  platform::TScopedFault fault(plan);
  EXPECT_FALSE(f->Truncate(10));
  EXPECT_FALSE(f->Sync());
  // Persistent keeps the plan firing after its first hit, so the resize and the sync both count.
  EXPECT_EQ(2, platform::TFaults::Fired());
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    savedTz_ = tz ? tz : "";
    // An unset TZ and an empty one mean different zones, so the two are kept apart for the
    // restore.
    hadTz_ = tz != nullptr;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // a zone with summer time
    // Makes the C library take up the new TZ value.
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(ClockTest, ConversionsBetweenTheStoredForms) {
  // 1 January 1970 00:00 UTC is 01:00 local in winter.
  const int64_t epoch = platform::UnixSecondsToFileTime(0);
  // 134774 days from 1601 to 1970, times 86400 seconds, times 10,000,000 units of 100 ns.
  EXPECT_EQ(116444736000000000LL, epoch);
  EXPECT_EQ(0, platform::FileTimeToUnixSeconds(epoch));
  // One unit before the epoch has to round down to -1; plain integer division would give 0.
  EXPECT_EQ(-1, platform::FileTimeToUnixSeconds(epoch - 1));
  // Day numbers are local: 25569 is 1 January 1970 and 1/24 is the hour by which the zone is
  // ahead.
  EXPECT_DOUBLE_EQ(25569.0 + 1.0 / 24, platform::FileTimeToDayNumber(epoch));
  EXPECT_EQ(epoch, platform::DayNumberToFileTime(25569.0 + 1.0 / 24));

  struct Case {
    uint32_t dos;  // local time
    int64_t unixUtc;
  };
  // Packs the DOS form: years since 1980 from bit 25, month from 21, day from 16, hour from 11,
  // minute from 5, and half the seconds below, so 44 s is stored as 22.
  const auto Dos = [](int y, int mo, int d, int h, int mi, int s) {
    return static_cast<uint32_t>(((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2));
  };
  const Case cases[] = {
      {Dos(2007, 1, 15, 12, 30, 44), 1168860644},  // winter: UTC+1
      {Dos(2007, 7, 15, 12, 30, 44), 1184495444},  // summer: UTC+2
      {Dos(1980, 1, 1, 0, 0, 0), 315529200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::UnixSecondsToFileTime(c.unixUtc), platform::DosDateTimeToFileTime(c.dos));
    EXPECT_EQ(c.dos, platform::FileTimeToLocalDosDateTime(platform::UnixSecondsToFileTime(c.unixUtc)));
  }
  // Odd seconds are lost to the 2-second resolution; invalid DOS values give 0.
  EXPECT_EQ(Dos(2007, 1, 15, 12, 30, 44),
            platform::FileTimeToLocalDosDateTime(platform::UnixSecondsToFileTime(1168860645)));
  // Month 13 still fits its four bits and day 0 its five, so the range has to be checked after
  // unpacking.
  EXPECT_EQ(0, platform::DosDateTimeToFileTime(Dos(2007, 13, 1, 0, 0, 0)));
  EXPECT_EQ(0, platform::DosDateTimeToFileTime(Dos(2007, 1, 0, 0, 0, 0)));
  // Before 1980 clamps to the first DOS date.
  EXPECT_EQ(Dos(1980, 1, 1, 0, 0, 0), platform::FileTimeToLocalDosDateTime(epoch));

  // Now, in each form, agrees with the others.
  const int64_t now = platform::NowFileTime();
  // The two clock readings are taken one after the other, hence a tolerance of one second.
  EXPECT_NEAR(platform::FileTimeToDayNumber(now), platform::NowDayNumber(), 1.0 / 86400);
  EXPECT_GT(now, platform::UnixSecondsToFileTime(1700000000));
  const uint64_t t0 = platform::TickCountMs();
  usleep(20000);
  // There is no upper bound, since a busy machine may sleep longer.
  EXPECT_GE(platform::TickCountMs() - t0, 20u);
}

TEST(RandomTest, BytesAndBounds) {
  uint8_t a[32] = {}, b[32] = {};
  ASSERT_TRUE(platform::RandomBytes(a, sizeof a));
  ASSERT_TRUE(platform::RandomBytes(b, sizeof b));
  // Fails for a source that repeats itself or leaves the zeroed buffers untouched; an equal pair
  // by chance is out of reach at 256 bits.
  EXPECT_NE(0, std::memcmp(a, b, sizeof a));
  bool seen[7] = {};
  // With 500 draws the chance of missing one of seven values is below 1 in 10^32.
  for (int i = 0; i < 500; ++i) {
    const uint32_t v = platform::RandomBelow(7);
    // Has to stop the test here, as v indexes seen on the next line.
    ASSERT_LT(v, 7u);
    seen[v] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  EXPECT_GT(platform::FreePhysicalMemory(), 0u);
}

}  // namespace

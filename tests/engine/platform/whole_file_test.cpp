// Whole-file transfers and the kinds of path the platform layer tells apart.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/platform/PlatformFaults.h"
#include "engine/platform/PlatformFile.h"

namespace {

// Checks the helpers that read or write a file in one call, on real files and under injected
// faults. Each test owns a TempDir, whose constructor makes a unique folder and whose destructor
// removes it with its contents, also when a failed ASSERT leaves the test early.
struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/whole_fileXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(WholeFile, RegularFilesAreToldFromFoldersAndPipes) {
  TempDir dir;
  const std::string file = dir.path + "/f", fifo = dir.path + "/p";
  ASSERT_TRUE(platform::WriteFileBytes(file, "x"));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(platform::RegularFileExists(file));
  EXPECT_FALSE(platform::RegularFileExists(dir.path));
  EXPECT_FALSE(platform::RegularFileExists(fifo));
  EXPECT_TRUE(platform::FileExists(fifo));  // anything but a folder
  EXPECT_FALSE(platform::RegularFileExists(dir.path + "/missing"));
}

TEST(WholeFile, BytesRoundTripAndFaultsAreReported) {
  TempDir dir;
  const std::string file = dir.path + "/data.bin";
  // The length 6 keeps the zero byte; without it the string would end after "a".
  const std::string bytes("a\0b\xFF\r\n", 6);
  ASSERT_TRUE(platform::WriteFileBytes(file, bytes));
  std::string back;
  ASSERT_TRUE(platform::ReadFileBytes(file, back));
  EXPECT_EQ(back, bytes);
  int error = 0;
  // back still holds the bytes of the read before, so the emptiness check below shows that a
  // failed read clears it.
  EXPECT_FALSE(platform::ReadFileBytes(dir.path + "/missing", back, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(back.empty());
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite;
    plan.Kind = platform::TFaultKind::NoSpace;
    platform::TScopedFault fault(plan);
    EXPECT_FALSE(platform::WriteFileBytes(file, bytes, &error));
    EXPECT_EQ(error, ENOSPC);
  }
  // Puts a complete file in place again for the read fault that follows.
  ASSERT_TRUE(platform::WriteFileBytes(file, bytes));
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foRead;
    plan.Kind = platform::TFaultKind::Short;
    platform::TScopedFault fault(plan);
    // A short read counts as a failure, not as a smaller file.
    EXPECT_FALSE(platform::ReadFileBytes(file, back));
  }
}

}  // namespace

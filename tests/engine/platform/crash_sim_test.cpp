// The crash simulator: what survives a power cut at a chosen operation, by seed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/PlatformCrashSim.h"
#include "engine/platform/PlatformFile.h"

namespace {

using platform::TCrashRecorder;
using platform::TOpenOptions;
using platform::TPlatformFile;

// mkdtemp replaces the X characters in place, so templ then holds the real path. The result ends
// in a slash, and callers append file names directly.
std::string NewFolder(const char* tag) {
  std::string templ = ::testing::TempDir() + tag + std::string("XXXXXX");
  EXPECT_NE(nullptr, mkdtemp(templ.data()));
  return templ + "/";
}

// A file that cannot be opened gives a marker rather than an empty string, which keeps a lost file
// apart from one that exists without data.
std::string Contents(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
    std::fclose(f);
  } else {
    return "<missing>";
  }
  return out;
}

// A failed ASSERT returns from this helper only; the calling test records the failure and goes on.
void WriteText(TPlatformFile& f, int64_t offset, const std::string& text) {
  ASSERT_EQ(f.WriteAt(offset, text.data(), int64_t(text.size())), int64_t(text.size()));
}

TEST(CrashSimulatorTest, WritesBeforeTheLastSyncSurviveLaterOnesSurviveVanishOrTear) {
  const std::string dir = NewFolder("crashsim"), image = NewFolder("crashimg");
  {
    TOpenOptions create;
    create.Create = true;
    auto f = TPlatformFile::Open(dir + "a", create);
    ASSERT_TRUE(f);
    f.reset();
  }
  // The file and its folder entry are made durable before recording starts, so the images can
  // differ only in the contents of the file.
  ASSERT_TRUE(platform::SyncFolder(dir));
  TCrashRecorder recorder(dir);
  TOpenOptions rw;
  auto f = TPlatformFile::Open(dir + "a", rw);
  ASSERT_TRUE(f);
  WriteText(*f, 0, std::string(1024, 'A'));
  ASSERT_TRUE(f->Sync());
  // A mark is a position in the recorded operations; MakeImage builds the folder as a power cut at
  // that position would leave it.
  const int64_t synced = recorder.Mark();
  WriteText(*f, 0, std::string(1024, 'B'));  // two sectors, after the last sync
  const int64_t end = recorder.Mark();
  recorder.Stop();

  // Up to the sync, the image is exactly what was written.
  ASSERT_TRUE(recorder.MakeImage(synced, 1, image));
  EXPECT_EQ(Contents(image + "a"), std::string(1024, 'A'));
  // After it, seeds give every outcome, and a torn write tears at sector boundaries only.
  std::set<std::string> seen;
  for (uint64_t seed = 0; seed < 200; ++seed) {
    ASSERT_TRUE(recorder.MakeImage(end, seed, image));
    seen.insert(Contents(image + "a"));
  }
  // Each 512-byte sector keeps A or takes B on its own: a + a means the write vanished, b + b that
  // it survived, and the mixed pairs are torn writes.
  const std::string a(512, 'A'), b(512, 'B');
  EXPECT_EQ(seen, (std::set<std::string>{a + a, a + b, b + a, b + b}));
}

TEST(CrashSimulatorTest, FolderChangesLastOnlyOnceTheFolderIsSynced) {
  const std::string dir = NewFolder("crashsim"), image = NewFolder("crashimg");
  TCrashRecorder recorder(dir);
  TOpenOptions create;
  create.Create = true;
  auto f = TPlatformFile::Open(dir + "new", create);
  ASSERT_TRUE(f);
  WriteText(*f, 0, "data");
  ASSERT_TRUE(f->Sync());
  // Syncing the file secures its data but not its name in the folder. An image may therefore lack
  // the file, but where the name is present the contents are complete.
  const int64_t fileSynced = recorder.Mark();
  ASSERT_TRUE(platform::SyncFolder(dir));
  const int64_t folderSynced = recorder.Mark();
  ASSERT_TRUE(platform::RenameFile(dir + "new", dir + "renamed"));
  const int64_t renamed = recorder.Mark();
  recorder.Stop();

  std::set<std::string> before, after;
  for (uint64_t seed = 0; seed < 64; ++seed) {
    ASSERT_TRUE(recorder.MakeImage(fileSynced, seed, image));
    before.insert(Contents(image + "new"));
    ASSERT_TRUE(recorder.MakeImage(renamed, seed, image));
    // Both names go into one string so that the set shows them together: after an unsynced rename
    // exactly one of them exists, never both or neither.
    after.insert(Contents(image + "new") + "|" + Contents(image + "renamed"));
  }
  EXPECT_EQ(before, (std::set<std::string>{"<missing>", "data"}));
  EXPECT_EQ(after, (std::set<std::string>{"data|<missing>", "<missing>|data"}));
  // This mark lies after the folder sync and before the rename, so the name is already durable and
  // a single seed is enough.
  ASSERT_TRUE(recorder.MakeImage(folderSynced, 7, image));
  EXPECT_EQ(Contents(image + "new"), "data");
}

}  // namespace

// Table file stores: the folder store (names without regard to case, never outside the folder)
// and the memory store, and the file objects they hand out.
#include "engine/storage/ETblFileManage.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFaults.h"
#include "engine/platform/PlatformFile.h"

namespace {

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EEngineError& e) {
    return e.what();
  }
  return "(no exception)";
}

class DiskStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "storeXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ + "/";
  }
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
  std::string dir_;
};

TEST_F(DiskStoreTest, NamesWithoutRegardToCaseAndTheAlreadyOpenMessage) {
  // The folder name gets its separator.
  TDiskPlainFileSystem store(dir_.substr(0, dir_.size() - 1));
  EXPECT_EQ(dir_, store.Name());
  EXPECT_EQ(pfsDisk, store.Kind());
  auto file = store.OpenFile("Cheat.dat", true, false, false);
  file->WriteBuffer("abcdef", 6);
  EXPECT_EQ("TDiskPlainFileSystem.OpenFile - File \"" + dir_ + "Cheat.dat\" is already open.",
            MessageOf([&] { store.OpenFile("cHEAT.DAT", false, false, false); }));
  EXPECT_EQ(1u, store.OpenFileCount());
  file.reset();
  EXPECT_EQ(0u, store.OpenFileCount());

  EXPECT_TRUE(store.FileExists("CHEAT.DAT"));
  auto again = store.OpenFile("CHEAT.dat", false, true, false);
  EXPECT_EQ("Cheat.dat", again->FileName());
  char buf[6];
  again->ReadBuffer(buf, 6);
  EXPECT_EQ("abcdef", std::string(buf, 6));
  EXPECT_EQ("TAbstractFile.ReadBuffer - Stream read error", MessageOf([&] { again->ReadBuffer(buf, 1); }));
  EXPECT_EQ(0, again->Write("x", 1));  // read-only
  // An open file is neither deleted nor renamed.
  EXPECT_FALSE(store.DeleteFile("cheat.dat"));
  EXPECT_FALSE(store.RenameFile("cheat.dat", "walk.dat"));
  again.reset();
  // Creating under another case replaces the file rather than making a second one.
  store.OpenFile("CHEAT.DAT", true, false, false).reset();
  std::vector<std::string> names;
  store.ListFiles(".dat", names);
  EXPECT_EQ((std::vector<std::string>{"Cheat"}), names);
  EXPECT_EQ(0, platform::FileSize(dir_ + "Cheat.dat"));
}

TEST_F(DiskStoreTest, NamesNeverReachOutsideTheFolder) {
  ASSERT_TRUE(platform::CreateDirectory(dir_ + "sub"));
  TDiskPlainFileSystem store(dir_ + "sub");
  store.OpenFile("inside", true, false, false).reset();
  const std::string outside = dir_ + "x";
  const std::string names[] = {"../x", "..", ".", "", "sub/inside", "..\\x", outside, std::string("x\0y", 3)};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const std::string message = MessageOf([&] { store.OpenFile(name, true, false, false); });
    if (name.find('\0') == std::string::npos) {
      EXPECT_EQ("TDiskPlainFileSystem.OpenFile - Invalid file name \"" + name + "\".", message);
    } else {  // the text ends at the zero byte
      EXPECT_EQ("TDiskPlainFileSystem.OpenFile - Invalid file name \"x", message);
    }
    EXPECT_FALSE(store.FileExists(name));
    EXPECT_FALSE(store.DeleteFile(name));
    EXPECT_FALSE(store.RenameFile("inside", name));
    EXPECT_FALSE(store.RenameFile(name, "y"));
  }
  EXPECT_FALSE(platform::FileExists(outside));
  EXPECT_TRUE(store.FileExists("inside"));
}

TEST_F(DiskStoreTest, OpenFailuresRetryAndListing) {
  TDiskPlainFileSystem store(dir_);
  EXPECT_EQ("Cannot open file \"" + dir_ + "missing.dat\"",
            MessageOf([&] { store.OpenFile("missing.dat", false, false, false); }));
  TDiskPlainFileSystem nowhere(dir_ + "no-such-folder");
  EXPECT_EQ("Cannot create file \"" + dir_ + "no-such-folder/t.dat\"",
            MessageOf([&] { nowhere.OpenFile("t.dat", true, false, false); }));

  // A file that cannot be opened for writing opens read-only.
  store.OpenFile("locked.dat", true, false, false).reset();
  ASSERT_EQ(0, ::chmod((dir_ + "locked.dat").c_str(), 0444));
  if (::geteuid() != 0) {  // permissions do not bind the super-user
    auto f = store.OpenFile("locked.dat", false, false, false);
    EXPECT_TRUE(f->ReadOnly());
  }

  ASSERT_TRUE(platform::CreateDirectory(dir_ + "folder.dat"));
  store.OpenFile("b.DAT", true, false, false).reset();
  store.OpenFile("a.dat", true, false, false).reset();
  store.OpenFile("a.idx", true, false, false).reset();
  std::vector<std::string> names;
  store.ListFiles(".dat", names);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "locked"}), names);

  // Rename never replaces another file; a change of case is allowed.
  EXPECT_FALSE(store.RenameFile("a.dat", "B.dat"));
  EXPECT_TRUE(store.RenameFile("a.dat", "A.dat"));
  EXPECT_TRUE(platform::FileExists(dir_ + "A.dat"));
  EXPECT_TRUE(store.RenameFile("a.DAT", "c.dat"));
  EXPECT_TRUE(store.DeleteFile("C.DAT"));
  EXPECT_FALSE(store.FileExists("c.dat"));
  EXPECT_FALSE(store.RenameFile("c.dat", "d.dat"));
}

TEST_F(DiskStoreTest, PositionsFlagsAndShortWrites) {
  TDiskPlainFileSystem store(dir_);
  auto f = store.OpenFile("t.dat", true, false, false);
  f->WriteBuffer("0123456789", 10);
  EXPECT_EQ(7, f->Seek(-3, soEnd));
  EXPECT_EQ("TDiskFile.Seek - Negative position.", MessageOf([&] { f->Seek(-8, soCurrent); }));
  EXPECT_EQ(7, f->GetPosition());
  // Changing a flag reopens the file at the same position.
  f->SetReadOnly(true);
  EXPECT_TRUE(f->IsOpen());
  EXPECT_EQ(7, f->GetPosition());
  char c;
  f->ReadBuffer(&c, 1);
  EXPECT_EQ('7', c);
  f->SetReadOnly(false);
  // Files at this level stay below 2^31 bytes.
  f->SetPosition(INT32_MAX - 2);
  EXPECT_EQ(0, f->Write("abcd", 4));
  f->SetSize(4);
  EXPECT_EQ(4, f->GetSize());
  {
    platform::TFaultPlan plan;
    plan.Kind = platform::TFaultKind::Short;
    plan.PathContains = dir_;
    platform::TScopedFault fault(plan);
    f->SetPosition(0);
    // A table file's writes reach the disk at the commit of its journal: the short write shows
    // there, and nothing after it is taken as written.
    f->WriteBuffer("abcd", 4);
    EXPECT_EQ(0u, MessageOf([&] { f->Flush(); }).find("TDiskFile.Flush - TRollbackJournal - cannot write the journal"));
    EXPECT_EQ(0u, MessageOf([&] { f->WriteBuffer("abcd", 4); }).find("TAbstractFile.WriteBuffer - Stream write error"));
  }
  // A store that goes first leaves its files usable and detached.
  auto store2 = std::make_unique<TDiskPlainFileSystem>(dir_);
  auto g = store2->OpenFile("u.dat", true, false, false);
  store2.reset();
  EXPECT_EQ(nullptr, g->Store());
  g->WriteBuffer("z", 1);
}

TEST(MemoryStoreTest, OpenNamesShareTheirBytes) {
  TMemoryPlainFileSystem store("mem");
  EXPECT_EQ("TMemoryFile.Open - File cannot be open, only creation is available.",
            MessageOf([&] { store.OpenFile("t.dat", false, false, false); }));
  auto a = store.OpenFile("t.dat", true, false, false);
  a->WriteBuffer("hello", 5);
  // The same name again: the same bytes, from position 0, read-only as asked.
  auto b = store.OpenFile("T.DAT", false, true, false);
  EXPECT_EQ("t.dat", b->FileName());
  EXPECT_EQ(0, b->GetPosition());
  char buf[5];
  b->ReadBuffer(buf, 5);
  EXPECT_EQ("hello", std::string(buf, 5));
  EXPECT_EQ(0, b->Write("x", 1));
  auto idx = store.OpenFile("t.idx", true, false, false);
  auto other = store.OpenFile("u.dat", true, false, false);
  std::vector<std::string> names;
  store.ListFiles(".dat", names);
  EXPECT_EQ((std::vector<std::string>{"t", "u"}), names);
  EXPECT_FALSE(store.DeleteFile("t.dat"));
  // Creating again empties the shared bytes.
  auto c = store.OpenFile("t.dat", true, false, false);
  EXPECT_EQ(0, a->GetSize());
  a.reset();
  b.reset();
  c.reset();
  EXPECT_FALSE(store.FileExists("t.dat"));
  EXPECT_TRUE(store.DeleteFile("t.dat"));
  EXPECT_TRUE(store.RenameFile("u.dat", "v.dat"));
  EXPECT_EQ("v.dat", other->FileName());
  EXPECT_TRUE(store.FileExists("V.DAT"));
}

TEST(GeometryTest, FileModes) {
  EXPECT_EQ(544, GeometryOf(dfmCompact).PageSize);
  EXPECT_EQ(2, GeometryOf(dfmCompact).ExtentPageCount);
  EXPECT_EQ(4096, GeometryOf(dfmNormal).PageSize);
  EXPECT_EQ(8, GeometryOf(dfmNormal).ExtentPageCount);
  EXPECT_EQ(8192, GeometryOf(dfmLarge).PageSize);
  EXPECT_EQ(16, GeometryOf(dfmLarge).ExtentPageCount);
  EXPECT_TRUE(SameFileName("Satzz\xE4hler", "SATZZ\xC4HLER"));
  EXPECT_FALSE(SameFileName("a\xD7", "a\xF7"));
}

}  // namespace

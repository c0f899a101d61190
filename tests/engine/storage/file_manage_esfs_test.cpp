// The container store and the store registry: tables reached as files inside one container.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/storage/ETblFileManage.h"

namespace {

// Works with table files kept inside one container file, reached through stores that the shared
// TPFSManager registry hands out by name. Tests create the database file, ask for its store with
// the password and then open files in that store. The registry outlives each test, so the fixture
// closes its store by name before removing the folder. Registry calls report failure by false or
// null together with LastFailure, while store and file calls throw, and MessageOf turns the
// exception into text that can be compared.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EEngineError& e) {
    return e.what();
  }
  return "(no exception)";
}

// Copying the bytes avoids an unaligned read. The value is taken in the machine's own byte order,
// and the caller must make sure that four bytes exist at the offset.
int32_t Int32At(const std::string& bytes, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

class ContainerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "esfsstoreXXXXXX";
    // mkdtemp replaces the six X in place, so templ holds the real folder name afterwards.
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ + "/";
    db_ = dir_ + "quill.edb";
  }
  void TearDown() override {
    TPFSManager::Instance().CloseStore(db_, false);
    std::vector<platform::TDirEntry> entries;
    platform::ListDirectory(dir_, entries);
    // rmdir removes only an empty folder, so the files go first.
    for (const auto& e : entries) platform::DeleteFile(dir_ + e.Name);
    ::rmdir(dir_.c_str());
  }
  std::string dir_;
  std::string db_;
};

TEST_F(ContainerStoreTest, CreateOpenListAndReopen) {
  auto& manager = TPFSManager::Instance();
  ASSERT_TRUE(manager.CreateDatabaseFile(db_, "pw", dfmCompact, false)) << manager.LastFailure();
  {
    std::ifstream in(db_, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(bytes.size(), 280u + 256u);
    EXPECT_EQ(544, Int32At(bytes, 280 + 16));  // PageSize
    EXPECT_EQ(2, Int32At(bytes, 280 + 20));    // ExtentPageCount
  }
  bool readOnly = false;
  auto* store = manager.GetPFSHandle(db_, "pw", false, readOnly, pfsESFS);
  ASSERT_NE(nullptr, store) << manager.LastFailure();
  EXPECT_FALSE(readOnly);
  // A second request for the same name yields the same store, not a second container on the file.
  EXPECT_EQ(store, manager.GetPFSHandle(db_, "pw", false, readOnly, pfsESFS));
  {
    // The block ends the life of dat, which closes cheat.dat before the store itself is closed
    // further down.
    auto dat = store->OpenFile("cheat.dat", true, false, false);
    dat->WriteBuffer("records", 7);
    EXPECT_EQ("TESFSPlainFileSystem.OpenFile - File \"CHEAT.DAT\" is already open.",
              MessageOf([&] { store->OpenFile("CHEAT.DAT", false, false, false); }));
    store->OpenFile("cheat.idx", true, false, false).reset();
    store->OpenFile("walk.DAT", true, false, false).reset();
  }
  // The cast holds because the store was requested with kind pfsESFS.
  auto& container = static_cast<TESFSPlainFileSystem*>(store)->Container();
  // A folder that matches the extension must not show up in the list of files.
  ASSERT_TRUE(container.CreateDir("folder.dat"));
  std::vector<std::string> names;
  // The extension is matched without regard to case and cut from the names, so walk.DAT is listed
  // as "walk".
  store->ListFiles(".dat", names);
  EXPECT_EQ((std::vector<std::string>{"cheat", "walk"}), names);
  EXPECT_TRUE(store->FileExists("Walk.dat"));
  EXPECT_TRUE(store->RenameFile("walk.dat", "own.dat"));
  EXPECT_TRUE(store->DeleteFile("own.dat"));
  EXPECT_FALSE(store->FileExists("own.dat"));

  manager.CloseStore(db_, false);
  // Asked for again after the close, so the bytes read below come from the file on disk.
  store = manager.GetPFSHandle(db_, "pw", false, readOnly, pfsESFS);
  ASSERT_NE(nullptr, store) << manager.LastFailure();
  auto dat = store->OpenFile("Cheat.dat", false, false, false);
  char buf[7];
  dat->ReadBuffer(buf, 7);
  EXPECT_EQ("records", std::string(buf, 7));
  EXPECT_EQ(7, dat->GetSize());
  // Seven bytes less eight would be position -1.
  EXPECT_EQ("TESFSFile.Seek - Negative position.", MessageOf([&] { dat->Seek(-8, soEnd); }));
  EXPECT_EQ("Cannot open file \"missing.dat\"", MessageOf([&] { store->OpenFile("missing.dat", false, false, false); }));
}

TEST_F(ContainerStoreTest, RefusalsAnswerNoStore) {
  auto& manager = TPFSManager::Instance();
  bool readOnly = false;
  EXPECT_EQ(nullptr, manager.GetPFSHandle(db_, "pw", false, readOnly, pfsESFS));  // no such file
  ASSERT_TRUE(manager.CreateDatabaseFile(db_, "pw", dfmNormal, false));
  EXPECT_EQ(nullptr, manager.GetPFSHandle(db_, "wrong", false, readOnly, pfsESFS));
  EXPECT_EQ("TESingleFileSystem.Create - invalid password specified, file name = \"" + db_ + "\"",
            manager.LastFailure());
  // A value that is none of the kinds used here has to be answered with null as well.
  EXPECT_EQ(nullptr, manager.GetPFSHandle(db_, "pw", false, readOnly, static_cast<TPlainFileSystemKind>(7)));

  // A container file marked read-only opens as a read-only store.
  ASSERT_EQ(0, ::chmod(db_.c_str(), 0444));
  auto* store = manager.GetPFSHandle(db_, "pw", false, readOnly, pfsESFS);
  ASSERT_NE(nullptr, store) << manager.LastFailure();
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(store->ReadOnly());
  EXPECT_EQ("Cannot create file \"t.dat\"", MessageOf([&] { store->OpenFile("t.dat", true, false, false); }));
}

// Folder stores are matched without regard to case or a trailing separator, memory stores without
// regard to case. The test does not create the folder, as obtaining a store is expected to work
// without it.
TEST(StoreRegistryTest, FolderAndMemoryStoresAreSharedByName) {
  auto& manager = TPFSManager::Instance();
  bool readOnly = false;
  auto* a = manager.GetPFSHandle("/tmp/some-folder", "", false, readOnly, pfsDisk);
  auto* b = manager.GetPFSHandle("/TMP/some-folder/", "", false, readOnly, pfsDisk);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(pfsDisk, a->Kind());
  auto* m = manager.GetPFSHandle("memory", "", true, readOnly, pfsMemory);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(pfsMemory, m->Kind());
  EXPECT_EQ(m, manager.GetPFSHandle("MEMORY", "", true, readOnly, pfsMemory));
}

}  // namespace

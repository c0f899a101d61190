// The BLOB index of an opened table: opening reads and checks its head only; the headers are
// read and checked on the first use of any BLOB, and a record's headers are decoded only when
// that record is first used. These tests change a reopened table before
// any value is read, so that moves, frees and saves meet headers that are not decoded yet, and
// damage single headers inside an otherwise sound index image.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ETblExcept.h"
#include "engine/tables/ETblCompress.h"
#include "table_fixture.h"

using namespace tabletest;

namespace {

class BlobIndexTest : public testing::TestWithParam<std::string> {
 protected:
  StoreHandle store_{GetParam()};

  std::unique_ptr<TEasyDataManager> Open() { return OpenTableT(store_.Store); }

  // A table with a title and two BLOB fields; record i holds Note(i) (empty for every third) and,
  // in the second field, a value of several blocks for every fourth record.
  static std::string Note(int i) { return i % 3 == 2 ? "" : "note " + std::to_string(i) + std::string(i * 37, 'n'); }
  static std::string Pic(int i) { return i % 4 == 0 ? std::string(1300 + i, char('a' + i % 26)) : ""; }
  std::unique_ptr<TEasyDataManager> MakeTable(int records) {
    auto dm = std::make_unique<TEasyDataManager>(store_.Store, "t");
    dm->CreateTable({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}, {"pic", ftBlob, 0, false}}, {}, {});
    EXPECT_EQ(dm->OpenTable(OpenParams()), 0);
    for (int i = 0; i < records; ++i) {
      dm->aaAddBLOBRecord();
      AppendTitle(*dm, "r" + std::to_string(i));
      if (!Note(i).empty()) dm->WriteBLOBValue(Note(i), 1, i);
      if (!Pic(i).empty()) dm->WriteBLOBValue(Pic(i), 2, i);
    }
    dm->CloseTable();
    return Open();
  }
  static std::string Value(TEasyDataManager& dm, int field, int recNo) {
    std::string v;
    dm.ReadBLOBValue(v, field, recNo);
    return v;
  }
};

TEST_P(BlobIndexTest, ChangesBeforeAnyReadKeepEveryValue) {
  const int n = 12;
  auto dm = MakeTable(n);
  // Expected contents by record position, kept in step with the changes below.
  std::vector<std::pair<std::string, std::string>> want;
  for (int i = 0; i < n; ++i) want.push_back({Note(i), Pic(i)});
  const int32_t blocks = dm->TotalBlocks();

  // Nothing read yet: deleting record 1 moves the last record's undecoded headers into slot 1 and
  // frees record 1's blocks; overwriting record 4 frees its old parts.
  const std::vector<TBlobPart> freedByDelete = dm->BLOBParts(1, 1);
  ASSERT_FALSE(freedByDelete.empty());
  dm->aaDeleteRecord(1);
  want[1] = want.back();
  want.pop_back();
  EXPECT_EQ(dm->FreeParts(), freedByDelete);
  EXPECT_EQ(dm->BLOBSize(2, 1), int32_t(want[1].second.size()));
  dm->WriteBLOBValue("short", 1, 4);
  want[4].first = "short";

  // The save writes decoded and undecoded headers side by side; after a reopen every value and
  // the free list read back.
  dm->FlushBuffers();
  const std::vector<TBlobPart> freeBefore = dm->FreeParts();
  dm->CloseTable();
  dm = Open();
  EXPECT_EQ(dm->FreeParts(), freeBefore);
  // The rewrite of record 4 took a new block: the ones it released were still the saved value's.
  EXPECT_EQ(dm->TotalBlocks(), blocks + 1);
  ASSERT_EQ(dm->RecordCount(), int32_t(want.size()));
  for (int r = 0; r < dm->RecordCount(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Value(*dm, 1, r), want[size_t(r)].first);
    EXPECT_EQ(Value(*dm, 2, r), want[size_t(r)].second);
    EXPECT_EQ(dm->BLOBSize(1, r), int32_t(want[size_t(r)].first.size()));
  }

  // Emptying the table and reopening leaves no headers behind.
  dm->EmptyTable();
  dm->CloseTable();
  dm = Open();
  EXPECT_EQ(dm->RecordCount(), 0);
  EXPECT_TRUE(dm->FreeParts().empty());
}

TEST_P(BlobIndexTest, RecordChangesSaveUnreadHeadersFromTheImage) {
  auto dm = MakeTable(7);
  // Only records change and the last one goes: the close saves the index with no header of the
  // remaining records decoded.
  auto rec = Read(*dm, 2);
  SetString(*dm, rec, 0, "renamed");
  dm->UpdateRecord(rec.data(), 2);
  dm->aaDeleteRecord(6);
  dm->CloseTable();
  dm = Open();
  ASSERT_EQ(dm->RecordCount(), 6);
  EXPECT_EQ(GetString(*dm, Read(*dm, 2), 0), "renamed");
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Value(*dm, 1, r), Note(r));
    EXPECT_EQ(Value(*dm, 2, r), Pic(r));
  }
  // Record 6's note was freed.
  int32_t freeBlocks = 0;
  for (const TBlobPart& p : dm->FreeParts()) freeBlocks += p.BlockCount;
  EXPECT_EQ(freeBlocks, int32_t((Note(6).size() + 511) / 512));
}

TEST_P(BlobIndexTest, DamagedHeaderFailsTheFirstBlobUse) {
  MakeTable(5)->CloseTable();
  const auto file = store_.ReadFile("t.bif");
  std::vector<uint8_t> image;
  ASSERT_TRUE(aaDecompress(1, file.data() + 4, file.size() - 4, size_t(GetI32(file.data())), image));
  // Header of record r, BLOB field b.
  auto header = [&](std::vector<uint8_t>& img, int r, int b) { return img.data() + 24 + (r * 2 + b) * 32; };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Stores the image with the case's damage as the table's index; answers the file's bytes.
  auto writeDamaged = [&](const Case& c) {
    std::vector<uint8_t> damaged = image, packed;
    c.damage(damaged);
    EXPECT_TRUE(aaCompress(1, damaged.data(), damaged.size(), packed));
    std::vector<uint8_t> bytes(4 + packed.size());
    PutI32(bytes.data(), int32_t(damaged.size()));
    std::copy(packed.begin(), packed.end(), bytes.begin() + 4);
    store_.WriteFile("t.bif", bytes);
    return bytes;
  };
  const std::vector<Case> cases = {
      {"negative part count", [&](auto& img) { PutI32(header(img, 1, 0), -1); }},
      {"negative parts offset", [&](auto& img) { PutI32(header(img, 1, 0) + 4, -8); }},
      {"negative original size", [&](auto& img) { PutI32(header(img, 3, 0) + 12, -1); }},
      {"check string too long", [&](auto& img) { header(img, 4, 1)[16] = 16; }},
      {"parts inside the headers", [&](auto& img) { PutI32(header(img, 0, 1) + 4, 24); }},
      {"parts beyond the image", [&](auto& img) { PutI32(header(img, 0, 1), 100000); }},
      {"stored size beyond its blocks", [&](auto& img) { PutI32(header(img, 0, 1) + 8, 1 << 30); }},
      {"part beyond the data file", [&](auto& img) { PutI32(img.data() + GetI32(header(img, 0, 0) + 4), 1 << 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = writeDamaged(c);
    TEasyDataManager m(store_.Store, "t");
    ASSERT_EQ(m.OpenTable({}), 0);  // the head is sound
    // Every BLOB use reports the damage, the first and any later one; records stay readable.
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::string error = "<no error>";
      try {
        Value(m, 1, 0);
      } catch (const std::exception& e) {
        error = e.what();
      }
      EXPECT_EQ(error, "Table is corrupted - blob headers are damaged. TableName = t");
    }
    std::vector<uint8_t> rec(size_t(m.RecordSize()));
    m.ReadRecord(0, rec.data());
    m.CloseTable();
    EXPECT_EQ(store_.ReadFile("t.bif"), bytes);  // closing writes nothing over the damaged index
  }
  // Damage to the head fails the open itself.
  const std::vector<Case> headCases = {
      {"field count", [&](auto& img) { PutI32(img.data() + 8, 3); }},
      {"headers beyond the image", [&](auto& img) { PutI32(img.data() + 12, 1000); }},
      {"block size", [&](auto& img) { PutI32(img.data(), 0); }},
  };
  for (const Case& c : headCases) {
    SCOPED_TRACE(c.what);
    writeDamaged(c);
    TEasyDataManager m(store_.Store, "t");
    std::string error = "<no error>";
    try {
      m.OpenTable({});
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Table is corrupted - blob headers are damaged. TableName = t");
    EXPECT_FALSE(m.Active());
  }
  // The sound image opens and reads back, also after a close that used no BLOB at all.
  store_.WriteFile("t.bif", file);
  Open()->CloseTable();
  EXPECT_EQ(store_.ReadFile("t.bif"), file);
  auto dm = Open();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Value(*dm, 1, i), Note(i));
    EXPECT_EQ(Value(*dm, 2, i), Pic(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, BlobIndexTest, testing::Values("folder", "container", "memory"));

}  // namespace

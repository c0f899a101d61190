// The BLOB index of an opened table: opening reads and checks its head only; the headers are
// read and checked on the first use of any BLOB, and a record's headers are decoded only when
// that record is first used. These tests change a reopened table before
// any value is read, so that moves, frees and saves meet headers that are not decoded yet, and
// damage single headers inside an otherwise sound index image. A commit between a save and the
// next close appends a log entry to the index file; the log tests compare what a reopen makes of
// such a file with the index a close folds, and damage the log.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/platform/PlatformFaults.h"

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

// Between a save and the close a commit appends a log entry after the image's stream. The files
// of a folder store hold exactly what was committed, so they are copied from the disk while the
// table is open; these tests reopen such copies.
class BlobLogTest : public testing::Test {
 protected:
  StoreHandle store_{"folder"};
  ~BlobLogTest() override { TEasyDataManager::SetBlobLogFoldSize(0); }
  std::unique_ptr<TEasyDataManager> Open() { return OpenTableT(store_.Store); }

  using Files = std::map<std::string, std::vector<uint8_t>>;
  Files Committed() const {
    Files files;
    for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) {
      std::ifstream in(store_.Name + "t" + ext, std::ios::binary);
      files[ext].assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
  void Restore(const Files& files) const {
    for (const auto& [ext, bytes] : files) store_.WriteFile("t" + ext, bytes);
  }
  // Bytes of the index file after its image's stream (the log).
  static size_t LogBytes(const std::vector<uint8_t>& bif) {
    std::vector<uint8_t> image;
    size_t used = 0;
    EXPECT_TRUE(aaDecompressStream(bif.data() + 4, bif.size() - 4, size_t(GetI32(bif.data())), image, used));
    return bif.size() - 4 - used;
  }
  // Title and both BLOB values of every record, in record order.
  using Rows = std::vector<std::array<std::string, 3>>;
  static Rows Contents(TEasyDataManager& dm) {
    Rows rows;
    for (int r = 0; r < dm.RecordCount(); ++r) {
      std::string note, pic;
      dm.ReadBLOBValue(note, 1, r);
      dm.ReadBLOBValue(pic, 2, r);
      rows.push_back({GetString(dm, Read(dm, r), 0), note, pic});
    }
    return rows;
  }
  std::unique_ptr<TEasyDataManager> Create() {
    auto dm = std::make_unique<TEasyDataManager>(store_.Store, "t");
    dm->CreateTable({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}, {"pic", ftBlob, 0, false}}, {}, {});
    EXPECT_EQ(dm->OpenTable(OpenParams()), 0);
    dm->SetAutoFlush(false);
    return dm;
  }
  static void Insert(TEasyDataManager& dm, const std::string& title, const std::string& note, const std::string& pic) {
    dm.aaAddBLOBRecord();
    AppendTitle(dm, title);
    if (!note.empty()) dm.WriteBLOBValue(note, 1, dm.RecordCount() - 1);
    if (!pic.empty()) dm.WriteBLOBValue(pic, 2, dm.RecordCount() - 1);
  }
  // Commits of every kind of change, each its own flush: inserts, a value made larger (more
  // blocks) and one smaller, a value emptied, deletes that move the last record into the gap, a
  // delete of the last record, and inserts that take freed blocks again.
  static void Workload(TEasyDataManager& dm, int rounds) {
    int tag = 0;
    for (int round = 0; round < rounds; ++round) {
      for (int i = 0; i < 6; ++i, ++tag) {
        Insert(dm, "r" + std::to_string(tag), "note " + std::to_string(tag) + std::string(size_t(tag % 5) * 300, 'n'),
               tag % 3 == 0 ? std::string(700 + tag, char('a' + tag % 26)) : "");
        dm.FlushBuffers();
      }
      const int n = dm.RecordCount();
      dm.WriteBLOBValue("larger " + std::string(2500, 'L'), 1, n / 2);
      dm.FlushBuffers();
      dm.WriteBLOBValue("smaller", 1, n / 3);
      dm.FlushBuffers();
      dm.WriteBLOBValue("", 2, 0);
      dm.FlushBuffers();
      dm.aaDeleteRecord(1);
      dm.FlushBuffers();
      dm.aaDeleteRecord(dm.RecordCount() - 1);
      dm.FlushBuffers();
      dm.aaDeleteRecord(0);
      dm.FlushBuffers();
    }
  }
};

TEST_F(BlobLogTest, LoggedCommitsReopenAsTheFoldedIndex) {
  // The default fold size never folds this workload between its commits; 700 bytes folds it
  // many times, so the last commits sit in a log after a folded image.
  std::vector<size_t> logSizes;
  for (int64_t foldSize : {0, 700}) {
    SCOPED_TRACE(foldSize);
    TEasyDataManager::SetBlobLogFoldSize(foldSize);
    auto dm = Create();
    Workload(*dm, 4);
    // A commit right after a fold starts a new log.
    dm->WriteBLOBValue("after the workload", 1, 1);
    dm->FlushBuffers();
    const Files logged = Committed();
    logSizes.push_back(LogBytes(logged.at(".bif")));
    ASSERT_GT(logSizes.back(), 0u);
    const Rows rows = Contents(*dm);
    const std::vector<TBlobPart> freeParts = dm->FreeParts();
    ASSERT_FALSE(freeParts.empty());
    dm->CloseTable();
    // The close leaves the plain format: the image's stream and nothing after it.
    const std::vector<uint8_t> folded = store_.ReadFile("t.bif");
    EXPECT_EQ(LogBytes(folded), 0u);
    dm = Open();
    EXPECT_EQ(Contents(*dm), rows);
    EXPECT_EQ(dm->FreeParts(), freeParts);
    dm->CloseTable();

    // The files as they were committed before the close read back the same, and their close
    // folds them into the very same index file.
    Restore(logged);
    dm = Open();
    EXPECT_EQ(dm->FreeParts(), freeParts);
    EXPECT_EQ(Contents(*dm), rows);
    dm->CloseTable();
    EXPECT_EQ(store_.ReadFile("t.bif"), folded);
    // Closed without a BLOB used, a logged index is folded all the same.
    Restore(logged);
    Open()->CloseTable();
    EXPECT_EQ(store_.ReadFile("t.bif"), folded);
    TEasyDataManager(store_.Store, "t").DeleteTable();
  }
  EXPECT_LT(logSizes[1], logSizes[0]);  // the small fold size did fold
}

TEST_F(BlobLogTest, DamagedLogIsReportedAndNeverApplied) {
  auto dm = Create();
  Workload(*dm, 1);
  const Files logged = Committed();
  const std::vector<uint8_t>& bif = logged.at(".bif");
  const size_t log = LogBytes(bif);
  ASSERT_GT(log, 64u);
  dm->CloseTable();
  const size_t logStart = bif.size() - log;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"last entry torn", [](auto& b) { b.resize(b.size() - 5); }},
      {"last entry cut to its head", [&](auto& b) { b.resize(b.size() - 20); }},
      {"a byte of the first entry changed", [&](auto& b) { b[logStart + 12] ^= 0x40; }},
      {"a byte of the last entry changed", [&](auto& b) { b[b.size() - 9] ^= 1; }},
      {"bytes after the last entry", [](auto& b) { b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8}); }},
      {"first entry's magic", [&](auto& b) { b[logStart] ^= 0xFF; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files damaged = logged;
    c.damage(damaged[".bif"]);
    Restore(damaged);
    // Opening may read the index already (the log changed the record count); else the first
    // BLOB use does. Either reports the damage, and every later use again.
    TEasyDataManager m(store_.Store, "t");
    std::string error = "<no error>";
    try {
      if (m.OpenTable({}) == 0) {
        std::string v;
        m.ReadBLOBValue(v, 1, 0);
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Table is corrupted - blob headers are damaged. TableName = t");
    if (m.Active()) {
      EXPECT_THROW(m.BLOBSize(1, 0), EEngineError);
      m.CloseTable();
    }
    EXPECT_EQ(store_.ReadFile("t.bif"), damaged[".bif"]);  // nothing is written over it
  }
}

TEST_F(BlobLogTest, FailedAppendLeavesTheLastCommit) {
  auto dm = Create();
  Workload(*dm, 1);
  const Rows before = Contents(*dm);
  Insert(*dm, "lost", "lost note", "");
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite | platform::foResize;
    plan.Persistent = true;
    plan.PathContains = "t.bif";
    platform::TScopedFault fault(plan);
    std::string error = "<no error>";
    try {
      dm->FlushBuffers();
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_NE(error, "<no error>");
    dm.reset();  // dropped as by a crash: its close fails too
  }
  dm = Open();
  EXPECT_EQ(Contents(*dm), before);
}

INSTANTIATE_TEST_SUITE_P(Stores, BlobIndexTest, testing::Values("folder", "container", "memory"));

}  // namespace

// TEasyDataManager: table layout, records, BLOB storage, compression, table passwords, damaged
// files and write failures, over the folder and the memory store.
#include <gtest/gtest.h>

#include <random>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFaults.h"
#include "engine/storage/ETblCipher.h"
#include "engine/tables/ETblCompress.h"
#include "table_fixture.h"

using namespace tabletest;

namespace {

// Gives the text of the std::exception that f throws, or the literal "<no error>" when f returns
// normally. An expected message compared with the result therefore fails readably when nothing was
// thrown. Anything not derived from std::exception passes through to the caller.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Drives the table and a plain vector through the same random steps and compares them. The
// position in model is the record number, so each change to the table must be mirrored at the same
// index. The manager is taken by ownership because reopening replaces it with a new object.
void RunModel(StoreHandle& store, std::unique_ptr<TEasyDataManager> dm, const std::string& password) {
  struct Row {
    int32_t id;
    std::string title, blob;
  };
  std::vector<Row> model;
  // An ASSERT in here leaves only the lambda, not RunModel, so the steps after a failed reopen
  // still run. The old manager is closed before the new one opens the same files.
  auto reopen = [&] {
    dm->CloseTable();
    dm = std::make_unique<TEasyDataManager>(store.Store, "t");
    ASSERT_EQ(dm->OpenTable(OpenParams(password)), 0);
  };
  // The fixed seed makes the run repeatable: the same steps and texts come in the same order each
  // time, so a failing step number can be reached again. An added or removed rng() call changes
  // everything after it.
  std::mt19937 rng(42);
  // The length is rng() % max, so 0 to max - 1: text(10) gives at most 9 letters and fits the
  // 10-character title field, and it can give an empty string. max must not be 0.
  auto text = [&](size_t max) {
    std::string t(rng() % max, ' ');
    for (auto& c : t) c = char('a' + rng() % 26);
    return t;
  };
  auto verify = [&] {
    ASSERT_EQ(dm->RecordCount(), int32_t(model.size()));
    for (size_t r = 0; r < model.size(); ++r) {
      auto rec = Read(*dm, int32_t(r));
      ASSERT_EQ(dm->GetRecordID(rec.data()), model[r].id) << r;
      // An empty title in the model stands for a NULL field, as both the insert and the update
      // below leave the field NULL instead of storing an empty string.
      ASSERT_EQ(GetString(*dm, rec, 0), model[r].title.empty() ? "<null>" : model[r].title) << r;
      std::string v;
      dm->ReadBLOBValue(v, 1, int32_t(r));
      ASSERT_EQ(v, model[r].blob) << r;
    }
    // Turns the record numbers of index 0 into identifiers through the model. Deletes move records
    // around, so positions need not follow the identifiers, but walking the index must still give
    // them in ascending order.
    std::vector<int32_t> ids;
    for (int32_t r : dm->IndexOrder(0)) ids.push_back(model[size_t(r)].id);
    ASSERT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  };
  for (int step = 0; step < 600; ++step) {
    unsigned op = rng() % 100;
    // Out of 100 draws about 45 append, 25 update, 20 delete, 5 flush and 5 reopen. An empty model
    // forces an append, which also keeps the rng() % model.size() in the branches below from
    // dividing by zero.
    if (op < 45 || model.empty()) {
      // The identifier is predicted from LastID() before the record is built, and verify() later
      // compares it with the stored one. Braced initialisation evaluates from left to right, so
      // the order of the random draws is fixed.
      Row row{dm->LastID() + 1, text(10), rng() % 2 ? text(1500) : ""};
      dm->aaAddBLOBRecord();
      auto rec = NewRecord(*dm);
      if (!row.title.empty()) SetString(*dm, rec, 0, row.title);
      dm->AppendRecord(rec.data());
      // The value is addressed by record number, so it can only be written after the append, when
      // the new record is the last one. An empty value is not written at all and must still read
      // back as empty.
      if (!row.blob.empty()) dm->WriteBLOBValue(row.blob, 1, dm->RecordCount() - 1);
      model.push_back(row);
    } else if (op < 70) {
      size_t n = rng() % model.size();
      auto rec = Read(*dm, int32_t(n));
      model[n].title = text(10);
      if (model[n].title.empty())
        dm->SetFieldNull(rec.data(), 0, true);
      else
        SetString(*dm, rec, 0, model[n].title);
      // About one update in three replaces the value with an empty one, so that blocks are given
      // up as well as rewritten.
      model[n].blob = rng() % 3 ? text(2000) : "";
      dm->WriteBLOBValue(model[n].blob, 1, int32_t(n));
      dm->UpdateRecord(rec.data(), int32_t(n));
    } else if (op < 90) {
      size_t n = rng() % model.size();
      dm->aaDeleteRecord(int32_t(n));
      // Deleting moves the last record into the gap, and the model does the same. With 5 rows,
      // deleting row 1 puts row 4 at position 1 and leaves 4 rows. When n is the last row it is
      // copied onto itself and then dropped.
      model[n] = model.back();
      model.pop_back();
    } else if (op < 95) {
      dm->FlushBuffers();
    } else {
      reopen();
    }
    // Checks after steps 49, 99 and so on up to 599, twelve times in all. The checks in between
    // are left out because each one reads the whole table.
    if (step % 50 == 49) verify();
  }
  // The last check runs on a freshly opened manager, so it compares what was saved and not what
  // the old object held in memory.
  reopen();
  verify();
}

// Each test gets its own store of the kind named by the parameter. Make and Reopen work on a table
// called "t" in it, which is why tests can look at "t.dat" or "t.bif" directly.
class TableTest : public testing::TestWithParam<std::string> {
 protected:
  StoreHandle store_{GetParam()};

  // Creates the table and opens it with the password it was created with. EXPECT is used because
  // ASSERT returns without a value and cannot stand in a function that returns one; a failed open
  // is reported, but the caller goes on with the manager.
  std::unique_ptr<TEasyDataManager> Make(const std::vector<TTableFieldDef>& fields,
                                         const TTableCreateParams& params = {},
                                         const std::vector<TTableIndexDef>& indexes = {}) {
    auto dm = std::make_unique<TEasyDataManager>(store_.Store, "t");
    dm->CreateTable(fields, indexes, params);
    EXPECT_EQ(dm->OpenTable(OpenParams(params.Password)), 0);
    return dm;
  }
  // Takes over the manager and returns a different one, so the caller must keep the result.
  // Closing first saves the pending changes and releases the files before the second manager opens
  // them.
  std::unique_ptr<TEasyDataManager> Reopen(std::unique_ptr<TEasyDataManager> dm, const std::string& password = {}) {
    dm->CloseTable();
    dm = std::make_unique<TEasyDataManager>(store_.Store, "t");
    EXPECT_EQ(dm->OpenTable(OpenParams(password)), 0);
    return dm;
  }
};

// ---------------------------------------------------------------------------------------------
// Layout

TEST_P(TableTest, FieldSizesAndTrailer) {
  struct Case {
    std::vector<TTableFieldDef> fields;
    int32_t dataSize, nullMap, trailer;
  };
  std::vector<TTableFieldDef> f33(33, {"", ftInteger, 0, false}), f150(150, {"", ftSmallint, 0, false});
  for (size_t i = 0; i < f33.size(); ++i) f33[i].Name = "f" + std::to_string(i);
  for (size_t i = 0; i < f150.size(); ++i) f150[i].Name = "f" + std::to_string(i);
  // The NULL map takes one bit per field, rounded up to bytes: 1 field needs 1 byte, 18 need 3, 33
  // need 5 and 150 need 19. The trailer stays at 32 bytes for the first three and grows to 36 for
  // the last. In the mixed table a string of 5 takes 6 bytes, the wide string of 4 takes 6 and the
  // four BLOB fields take none, which gives 85 bytes of data and records of 117.
  std::vector<Case> cases = {
      {{{"titel", ftString, 20, false}}, 21, 1, 32},
      {f33, 33 * 4, 5, 32},
      {f150, 150 * 2, 19, 36},
      {{{"s", ftString, 5, false},
        {"si", ftSmallint, 0, false},
        {"i", ftInteger, 0, false},
        {"w", ftWord, 0, false},
        {"b", ftBoolean, 0, false},
        {"f", ftFloat, 0, false},
        {"c", ftCurrency, 0, false},
        {"bcd", ftBCD, 0, false},
        {"d", ftDate, 0, false},
        {"t", ftTime, 0, false},
        {"dt", ftDateTime, 0, false},
        {"by", ftBytes, 7, false},
        {"bl", ftBlob, 0, false},
        {"m", ftMemo, 0, false},
        {"g", ftGraphic, 0, false},
        {"fm", ftFmtMemo, 0, false},
        {"ws", ftWideString, 4, false},
        {"li", ftLargeint, 0, false}},
       6 + 2 + 4 + 2 + 2 + 8 * 6 + 7 + 0 + 6 + 8, 3, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields.size());
    StoreHandle s(GetParam());
    TEasyDataManager dm(s.Store, "t");
    dm.CreateTable(c.fields, {}, {});
    ASSERT_EQ(dm.OpenTable({}), 0);
    EXPECT_EQ(dm.DataSize(), c.dataSize);
    EXPECT_EQ(dm.NullMapSize(), c.nullMap);
    EXPECT_EQ(dm.TrailerSize(), c.trailer);
    EXPECT_EQ(dm.RecordSize(), c.dataSize + c.trailer);
    // A fixed part of 284 bytes is followed by 267 bytes per field: 551 for one field, 5090 for
    // 18.
    EXPECT_EQ(dm.HeaderSize(), 284 + 267 * int32_t(c.fields.size()));
    dm.CloseTable();
    // Read only after the close, when the header has been saved. No record was appended, so the
    // file is exactly as long as its header.
    auto dat = s.ReadFile("t.dat");
    ASSERT_EQ(dat.size(), size_t(284 + 267 * c.fields.size()));
    EXPECT_EQ(GetF64(dat.data() + 268), 4.5);
    EXPECT_EQ(dat[276], 0xFC);  // implicit identifier
    EXPECT_EQ(GetI32(dat.data() + 260), int32_t(c.fields.size()));
    // The first field header: name, type at 256, size at 259.
    EXPECT_EQ(dat[284], c.fields[0].Name.size());
    EXPECT_EQ(dat[284 + 256], c.fields[0].DataType);
    EXPECT_EQ(GetI32(dat.data() + 284 + 259), StoredFieldSize(c.fields[0].DataType, c.fields[0].Size));
  }
}

// Each definition must be refused with an exception whose text contains the given message. Only a
// part is compared, as some entries, such as the one for the compression mode, give just a
// fragment of it.
TEST_P(TableTest, CreateRefusesBadDefinitions) {
  struct Case {
    std::vector<TTableFieldDef> fields;
    TTableCreateParams params;
    std::string message;
  };
  TTableCreateParams ppmd;
  ppmd.CompressionMode = 2;
  // Most entries break a single rule. The long name has 254 characters, one more than the 253
  // allowed, and the compression mode is tried together with a BLOB field.
  std::vector<Case> cases = {
      {{{"x", 13, 0, false}}, {}, "Error in TEasyDataManager.CreateTable - Unsupported DB type!"},
      {{{"x", ftString, -1, false}}, {}, "Error in TEasyDataManager.CreateTable - illegal string size !"},
      {{{"x", ftWideString, -1, false}}, {}, "Error in TEasyDataManager.CreateTable - illegal wide string size !"},
      {{{"x", ftBytes, 0, false}}, {}, "Error in TEasyDataManager.CreateTable - illegal ftBytes size !"},
      {{{"", ftInteger, 0, false}}, {}, "TEasyDataManager.CreateTable - field name is empty."},
      {{{"a.b", ftInteger, 0, false}},
       {},
       "Invalid field name \"a.b\". Make sure that the name doen't contain a period (.),bracket ([]) leading or "
       "trailing space, or non-printable character such as a carriage return"},
      {{{std::string(254, 'n'), ftInteger, 0, false}},
       {},
       "Field name must have <= 253 chars. Please shorten field name \"" + std::string(254, 'n') + "\""},
      {{{"x", ftBlob, 0, false}}, ppmd, "BLOB compression mode 2"},
  };
  for (const auto& c : cases) {
    TEasyDataManager dm(store_.Store, "bad");
    std::string error = ErrorOf([&] { dm.CreateTable(c.fields, {}, c.params); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// ---------------------------------------------------------------------------------------------
// Records

TEST_P(TableTest, RecordsKeepTheirIdentifiers) {
  auto dm = Make({{"titel", ftString, 20, false}, {"zahl", ftInteger, 0, false}});
  for (const char* t : {"a", "b", "c"}) AppendTitle(*dm, t);
  EXPECT_EQ(dm->LastID(), 3);
  // Update record 1.
  auto rec = Read(*dm, 1);
  SetInt(*dm, rec, 1, 77);
  dm->UpdateRecord(rec.data(), 1);
  // Delete record 0 of 3: record 2 moves to position 0 and keeps its identifier.
  dm->aaDeleteRecord(0);
  ASSERT_EQ(dm->RecordCount(), 2);
  // Run once on the open table and once after reopening, so that the moved record, its identifier
  // and the index order are shown to be saved as well as right in memory.
  auto check = [&](TEasyDataManager& m) {
    auto r0 = Read(m, 0), r1 = Read(m, 1);
    EXPECT_EQ(m.GetRecordID(r0.data()), 3);
    EXPECT_EQ(GetString(m, r0, 0), "c");
    EXPECT_EQ(m.GetRecordID(r1.data()), 2);
    EXPECT_EQ(GetString(m, r1, 0), "b");
    EXPECT_EQ(GetInt(m, r1, 1), 77);
    EXPECT_TRUE(m.IsFieldNull(r0.data(), 1));
    // The identifier index holds two entries, the former record 2 now as 0.
    EXPECT_EQ(m.IndexOrder(0), (std::vector<int32_t>{1, 0}));
  };
  check(*dm);
  dm = Reopen(std::move(dm));
  check(*dm);
  EXPECT_EQ(dm->LastID(), 3);
  // A new record already carries its identifier before it is appended. It follows LastID and not
  // the record count: two records remain, and count + 1 would give 3, which the moved record still
  // holds.
  EXPECT_EQ(dm->GetRecordID(NewRecord(*dm).data()), 4);
}

// Names are matched without regard to case. The result -1 means the identifier field, which is not
// among the declared ones; an unknown name raises an exception, so callers must not take -1 for
// "not found".
TEST_P(TableTest, FieldLookup) {
  auto dm = Make({{"Titel", ftString, 20, false}, {"wieoft", ftInteger, 0, false}});
  EXPECT_EQ(dm->InternalGetFieldNo("titel"), 0);
  EXPECT_EQ(dm->InternalGetFieldNo("WIEOFT"), 1);
  EXPECT_EQ(dm->InternalGetFieldNo(dm->Header().IDFieldName), -1);
  EXPECT_EQ(dm->Header().IDFieldName.rfind("id", 0), 0u);
  EXPECT_EQ(ErrorOf([&] { dm->InternalGetFieldNo("nope"); }),
            "Error in TEasyDataManager.InternalGetFieldNo - field \"nope\" not found!");
}

// A table written in the old layout (short names, version 3.0) is read and updated in that layout.
TEST_P(TableTest, OldLayoutTableIsRead) {
  // Here dataSize is 15, a record 15 + 32 = 47 bytes and the header 56 + 2 * 32 = 120, so the file
  // has 120 + 2 * 47 = 214 bytes. The stored size of "titel" is 11, counted in the same way as the
  // 21 bytes of a string of 20.
  const int32_t fields = 2, dataSize = 11 + 4, recSize = dataSize + 32, header = 56 + 32 * fields;
  std::vector<uint8_t> dat(size_t(header + 2 * recSize), 0);
  PutI32(dat.data(), 2);                       // LastID
  PutName(dat.data() + 4, 24, "nr");           // identifier field name
  PutI32(dat.data() + 28, fields);
  PutI32(dat.data() + 32, 2);                  // RecordCount
  PutF64(dat.data() + 40, 3.0);                // Version
  dat[48] = kIDFieldModeAutoInc;
  PutI32(dat.data() + 52, 9);                  // ChangeCount
  // An old field header is 32 bytes long: the name from offset 0, the type at 21 and the stored
  // size at 24.
  auto field = [&](int i, const char* name, uint8_t type, int32_t size) {
    uint8_t* f = dat.data() + 56 + 32 * i;
    PutName(f, 21, name);
    f[21] = type;
    PutI32(f + 24, size);
  };
  field(0, "titel", ftString, 11);
  field(1, "zahl", ftInteger, 4);
  // The data comes first, then the identifier at offset 15 and the NULL map at 19. The title is
  // copied without a terminator; the buffer was filled with zeros, which end the string.
  auto record = [&](int n, const char* title, int32_t zahl, int32_t id) {
    uint8_t* r = dat.data() + header + n * recSize;
    std::memcpy(r, title, std::strlen(title));
    PutI32(r + 11, zahl);
    PutI32(r + dataSize, id);
    r[dataSize + 4] = 0;  // no field NULL
  };
  // The identifiers are stored in descending order, so the index order {1, 0} expected below
  // differs from the order of the records in the file.
  record(0, "zweite", 20, 2);
  record(1, "erste", 10, 1);
  store_.WriteFile("t.dat", dat);
  // The index file is left empty, so the order checked below has to be built from the records when
  // the table is opened.
  store_.WriteFile("t.idx", {});
  auto dm = std::make_unique<TEasyDataManager>(store_.Store, "t");
  ASSERT_EQ(dm->OpenTable({}), 0);
  EXPECT_EQ(dm->HeaderSize(), header);
  EXPECT_EQ(dm->RecordSize(), recSize);
  EXPECT_EQ(dm->Header().IDFieldName, "nr");
  auto r = Read(*dm, 1);
  EXPECT_EQ(GetString(*dm, r, 0), "erste");
  EXPECT_EQ(GetInt(*dm, r, 1), 10);
  EXPECT_EQ(dm->IndexOrder(0), (std::vector<int32_t>{1, 0}));
  SetInt(*dm, r, 1, 11);
  dm->UpdateRecord(r.data(), 1);
  dm = Reopen(std::move(dm));
  EXPECT_EQ(GetInt(*dm, Read(*dm, 1), 1), 11);
  dm->CloseTable();
  auto after = store_.ReadFile("t.dat");
  // Equal size and version 3.0 show that updating does not convert the table to the new layout.
  // The change count goes from 9 to 10: the session with the update adds one, and the second
  // session, which only reads, adds nothing.
  ASSERT_EQ(after.size(), dat.size());
  EXPECT_EQ(GetF64(after.data() + 40), 3.0);
  EXPECT_EQ(GetI32(after.data() + 52), 10);
}

// The file is compared byte for byte around a read-only session with a refused append, so even a
// changed counter in the header would be noticed.
TEST_P(TableTest, ReadOnlyTableRefusesChangesAndWritesNothing) {
  Make({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}})->CloseTable();
  const auto before = store_.ReadFile("t.dat");
  TEasyDataManager m(store_.Store, "t");
  TTableOpenParams p;
  p.ReadOnly = true;
  ASSERT_EQ(m.OpenTable(p), 0);
  EXPECT_TRUE(m.ReadOnly());
  auto rec = NewRecord(m);
  EXPECT_EQ(ErrorOf([&] { m.AppendRecord(rec.data()); }), "Error in TEasyDataManager.AppendRecord - table is read only.");
  m.CloseTable();
  EXPECT_EQ(store_.ReadFile("t.dat"), before);
}

// The first connection opens the table and later ones share it. The refused in-memory connection
// must not be counted, or the table would stay open after the two disconnects. The last disconnect
// closes the table and saves the shared record without an explicit flush.
TEST_P(TableTest, DatasetsShareOneOpenTable) {
  Make({{"titel", ftString, 20, false}})->CloseTable();
  TEasyDataManager m(store_.Store, "t");
  ASSERT_EQ(m.ConnectDataset({}), 0);
  ASSERT_EQ(m.ConnectDataset({}), 0);
  TTableOpenParams memory;
  memory.InMemory = true;
  EXPECT_EQ(ErrorOf([&] { m.ConnectDataset(memory); }),
            "TEasyDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes.");
  EXPECT_EQ(m.ConnectionCount(), 2);
  AppendTitle(m, "shared");
  m.DisconnectDataset();
  EXPECT_TRUE(m.Active());
  m.DisconnectDataset();
  EXPECT_FALSE(m.Active());
  ASSERT_EQ(m.OpenTable({}), 0);
  EXPECT_EQ(m.RecordCount(), 1);
}

TEST_P(TableTest, RenameAndDeleteTable) {
  if (GetParam() == "memory") GTEST_SKIP() << "memory files exist only while open";
  auto dm = Make({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}});
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "x");
  dm->CloseTable();
  // The manager takes on the new name along with the four files, so the OpenTable below opens
  // "neu". Deleting needs the table closed and is refused while it is open.
  dm->RenameTable("neu");
  for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) {
    EXPECT_FALSE(store_.Store->FileExists(std::string("t") + ext));
    EXPECT_TRUE(store_.Store->FileExists(std::string("neu") + ext));
  }
  ASSERT_EQ(dm->OpenTable({}), 0);
  EXPECT_EQ(GetString(*dm, Read(*dm, 0), 0), "x");
  EXPECT_EQ(ErrorOf([&] { dm->DeleteTable(); }), "Error in TEasyDataManager.DeleteTable - table is opened.");
  dm->CloseTable();
  dm->DeleteTable();
  for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) EXPECT_FALSE(store_.Store->FileExists(std::string("neu") + ext));
}

TEST_P(TableTest, InMemoryTableIsSavedToAnotherStore) {
  StoreHandle target("folder");
  auto dm = Make({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}});
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "saved");
  dm->WriteBLOBValue("its note", 1, 0);
  // No flush is requested first, and the source stays open while the copy is read. The copy must
  // therefore hold the record and its value as they stand in the open table.
  dm->SaveInMemoryTable(target.Store);
  TEasyDataManager copy(target.Store, "t");
  ASSERT_EQ(copy.OpenTable({}), 0);
  EXPECT_EQ(GetString(copy, Read(copy, 0), 0), "saved");
  std::string v;
  copy.ReadBLOBValue(v, 1, 0);
  EXPECT_EQ(v, "its note");
}

// ---------------------------------------------------------------------------------------------
// BLOBs

TEST_P(TableTest, BlobBlocksAreAllocatedAndFreed) {
  auto dm = Make({{"note", ftMemo, 0, false}, {"pic", ftGraphic, 0, false}});
  for (int i = 0; i < 3; ++i) {
    dm->aaAddBLOBRecord();
    AppendTitle(*dm, "<null>");
  }
  // The sizes lie around the block size of 512: 1 and 512 bytes take one block each, 513 bytes
  // take two.
  std::string one(1, 'x'), full(512, 'y'), over(513, 'z');
  // Posted before any flush: the second and third values must not share blocks with the first.
  dm->WriteBLOBValue(one, 0, 0);
  dm->WriteBLOBValue(over, 0, 1);
  dm->WriteBLOBValue(full, 0, 2);
  using P = std::vector<TBlobPart>;
  // A part is the first block and the number of blocks. Blocks are handed out in the order of
  // writing: block 0, then 1 and 2, then 3.
  EXPECT_EQ(dm->BLOBParts(0, 0), (P{{0, 1}}));
  EXPECT_EQ(dm->BLOBParts(0, 1), (P{{1, 2}}));
  EXPECT_EQ(dm->BLOBParts(0, 2), (P{{3, 1}}));
  // Overwriting the two-block value never takes back the blocks it releases (until the BLOB index
  // is saved they still hold the committed value): it gets a new block and frees both.
  dm->WriteBLOBValue(one, 0, 1);
  EXPECT_EQ(dm->BLOBParts(0, 1), (P{{4, 1}}));
  EXPECT_EQ(dm->FreeParts(), (P{{1, 2}}));
  dm = Reopen(std::move(dm));
  std::string v;
  dm->ReadBLOBValue(v, 0, 0);
  EXPECT_EQ(v, one);
  dm->ReadBLOBValue(v, 0, 1);
  EXPECT_EQ(v, one);
  dm->ReadBLOBValue(v, 0, 2);
  EXPECT_EQ(v, full);
  dm->ReadBLOBValue(v, 1, 2);
  EXPECT_EQ(v, "");
  EXPECT_EQ(dm->FreeParts(), (P{{1, 2}}));
  // Blocks 0 to 4 exist. The freed blocks 1 and 2 still count, since freeing does not shorten the
  // file.
  EXPECT_EQ(dm->TotalBlocks(), 5);
  // Once the index is saved, freed blocks are reused.
  dm->WriteBLOBValue(full, 1, 0);
  // The value needs one block and takes it from the front of the free part {1, 2}, which leaves
  // {2, 1}.
  EXPECT_EQ(dm->BLOBParts(1, 0), (P{{1, 1}}));
  // Deleting a record frees its blocks; the last record's values follow it into its slot.
  dm->aaDeleteRecord(0);
  dm->ReadBLOBValue(v, 0, 0);
  EXPECT_EQ(v, full);
  // The deleted record held block 0 in field 0 and block 1 in field 1. They are added behind the
  // remaining {2, 1} in field order; neighbouring parts are neither merged nor sorted.
  EXPECT_EQ(dm->FreeParts(), (P{{2, 1}, {0, 1}, {1, 1}}));
}

TEST_P(TableTest, GraphicPrefixIsStrippedFromGraphicFieldsOnly) {
  auto dm = Make({{"pic", ftGraphic, 0, false}, {"file", ftBlob, 0, false}});
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "<null>");
  const std::string bitmap = "BM\x10\x00rest-of-bitmap";
  // The explicit length of 8 keeps the zero bytes in the prefix; without it the string would end
  // after its first byte. The same bytes go into both fields, so only the field type can make the
  // difference when they are read back.
  const std::string prefixed = std::string("\x01\x00\x00\x00\x01\x07\x08\x09", 8) + bitmap;
  dm->WriteBLOBValue(prefixed, 0, 0);
  dm->WriteBLOBValue(prefixed, 1, 0);
  std::string v;
  dm->ReadBLOBValue(v, 0, 0);
  EXPECT_EQ(v, bitmap);
  dm->ReadBLOBValue(v, 1, 0);
  EXPECT_EQ(v, prefixed);
}

TEST_P(TableTest, CompressedBlobsRoundTrip) {
  TTableCreateParams params;
  params.CompressionMode = 1;
  auto dm = Make({{"note", ftMemo, 0, false}}, params);
  std::mt19937 rng(7);
  std::string random(70000, ' ');
  for (auto& c : random) c = char(rng());
  // The values cover a single byte, a long run of one letter, 70000 random bytes that hardly
  // shrink, and a short text. Uncompressed, the run of 100000 letters would need 196 blocks of 512
  // bytes, far above the limit of 10 checked below.
  std::vector<std::string> values = {"a", std::string(100000, 'q'), random, "short text"};
  for (size_t i = 0; i < values.size(); ++i) {
    dm->aaAddBLOBRecord();
    AppendTitle(*dm, "<null>");
    dm->WriteBLOBValue(values[i], 0, int32_t(i));
  }
  // A repetitive value takes far fewer blocks than its size.
  EXPECT_LT(dm->BLOBParts(0, 1)[0].BlockCount, 10);
  dm = Reopen(std::move(dm));
  for (size_t i = 0; i < values.size(); ++i) {
    std::string v;
    dm->ReadBLOBValue(v, 0, int32_t(i));
    EXPECT_EQ(v, values[i]) << i;
  }
  // The codec is called directly from here on. The caller must supply the unpacked size, and a
  // stream counts as good only if it yields exactly that many bytes.
  std::vector<uint8_t> packed, back;
  ASSERT_TRUE(aaCompress(1, reinterpret_cast<const uint8_t*>(random.data()), random.size(), packed));
  EXPECT_TRUE(aaDecompress(1, packed.data(), packed.size(), random.size(), back));
  EXPECT_EQ(std::string(back.begin(), back.end()), random);
  // Damaged streams and sizes that disagree with the stream are refused.
  std::vector<uint8_t> flipped = packed, cut(packed.begin(), packed.end() - 9);
  // Flips one bit in the middle of the stream. The shortened copy loses its last 9 bytes, that is
  // the 4-byte checksum and 5 bytes before it.
  flipped[packed.size() / 2] ^= 0x20;
  std::vector<uint8_t> badCheck = packed;
  badCheck.back() ^= 1;  // the Adler-32 at the end of the stream
  struct Case {
    const std::vector<uint8_t>* in;
    size_t size;
  } cases[] = {{&packed, random.size() - 1}, {&packed, random.size() + 1}, {&packed, size_t(1) << 40},
               {&flipped, random.size()},    {&cut, random.size()},        {&badCheck, random.size()}};
  for (const Case& c : cases) {
    // A refusal must also clear the output. On the first pass it still holds the 70000 bytes of
    // the good call, so leftovers would show.
    EXPECT_FALSE(aaDecompress(1, c.in->data(), c.in->size(), c.size, back)) << c.size;
    EXPECT_TRUE(back.empty());
  }
  // Empty input is refused even when the expected size is 0; it does not count as a valid empty
  // value.
  EXPECT_FALSE(aaDecompress(1, nullptr, 0, 0, back));
}

// A stored BLOB value whose bytes were damaged is refused and leaves the text empty; the values
// around it, a large one among them, still read back, with and without compression and
// encryption.
TEST_P(TableTest, DamagedBlobValueIsRefusedAndOthersReadBack) {
  // The large value is 3 MiB drawn from only seven letters, so it spans many blocks without
  // compression and still shrinks well with it.
  std::mt19937 rng(11);
  std::string large(3 << 20, ' ');
  for (auto& c : large) c = char('a' + rng() % 7);
  const std::vector<std::string> values = {"first value", std::string(5000, 'd') + "amaged", large, "last"};
  for (int mode : {0, 1}) {
    for (bool encrypted : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (encrypted ? ", encrypted" : ""));
      StoreHandle store(GetParam());
      TTableCreateParams params;
      params.CompressionMode = mode;
      params.Encrypted = encrypted;
      params.Password = encrypted ? "blob password" : "";
      auto dm = std::make_unique<TEasyDataManager>(store.Store, "t");
      dm->CreateTable({{"titel", ftString, 10, false}, {"note", ftMemo, 0, false}}, {}, params);
      ASSERT_EQ(dm->OpenTable(OpenParams(params.Password)), 0);
      for (size_t i = 0; i < values.size(); ++i) {
        dm->aaAddBLOBRecord();
        AppendTitle(*dm, "<null>");
        dm->WriteBLOBValue(values[i], 1, int32_t(i));
      }
      // Position of the fourth byte of the second value. With blocks of 512 bytes and the value
      // starting at block 1 this is 512 + 3 = 515. It has to be asked for before the close, as the
      // block list belongs to the open table.
      const int64_t at = int64_t(dm->BLOBParts(1, 1)[0].FirstBlock) * dm->BlockSize() + 3;
      dm->CloseTable();
      auto bdf = store.ReadFile("t.bdf");
      ASSERT_LT(at, int64_t(bdf.size()));
      // XOR with a value other than zero always changes the byte, whatever compression or
      // encryption has stored there.
      bdf[size_t(at)] ^= 0x5A;
      store.WriteFile("t.bdf", bdf);
      TEasyDataManager m(store.Store, "t");
      ASSERT_EQ(m.OpenTable(OpenParams(params.Password)), 0);
      // The large value is read before and after the damaged one, so a refusal that upset the
      // state kept between reads would show in the next values.
      for (int32_t rec : {0, 2, 1, 3, 2}) {
        std::string v = "stale";
        if (rec == 1) {
          const std::string error = ErrorOf([&] { m.ReadBLOBValue(v, 1, rec); });
          // Depending on the mode, the damage is noticed either by the checksum or by the
          // decompressor, so both messages are accepted.
          EXPECT_TRUE(error.find("crc error") != std::string::npos || error.find("decompressing error") != std::string::npos)
              << error;
          EXPECT_TRUE(v.empty());
        } else {
          m.ReadBLOBValue(v, 1, rec);
          EXPECT_EQ(v, values[size_t(rec)]) << rec;
        }
      }
    }
  }
}

TEST_P(TableTest, CompressionModeOfStoredTableIsChecked) {
  auto dm = Make({{"note", ftMemo, 0, false}});
  dm->CloseTable();
  auto dat = store_.ReadFile("t.dat");
  // Byte 277 of the header holds the compression mode, next to the identifier mode at 276. An
  // unknown mode must stop the open instead of failing later at the first value.
  dat[277] = 3;
  store_.WriteFile("t.dat", dat);
  TEasyDataManager again(store_.Store, "t");
  EXPECT_NE(ErrorOf([&] { again.OpenTable({}); }).find("BLOB compression mode 3"), std::string::npos);
}

// Random appends, updates, deletes, BLOB writes, flushes and reopens against a plain model of
// the table: positions, identifiers, values and BLOBs must agree at every check.
TEST_P(TableTest, RandomOperationsMatchModel) {
  TTableCreateParams plain, sealed;
  sealed.Encrypted = true;
  sealed.Password = "model password";
  sealed.CompressionMode = 1;
  // Each parameter set gets a store of its own, as both tables are called "t". The second set puts
  // encryption and compression under the same random steps.
  for (const TTableCreateParams& params : {plain, sealed}) {
    SCOPED_TRACE(params.Encrypted ? "encrypted, compressed" : "plain");
    StoreHandle store(GetParam());
    auto dm = std::make_unique<TEasyDataManager>(store.Store, "t");
    dm->CreateTable({{"titel", ftString, 10, false}, {"note", ftMemo, 0, false}}, {}, params);
    ASSERT_EQ(dm->OpenTable(OpenParams(params.Password)), 0);
    RunModel(store, std::move(dm), params.Password);
  }
}


// ---------------------------------------------------------------------------------------------
// Table password

TEST_P(TableTest, EncryptedTable) {
  TTableCreateParams params;
  params.Encrypted = true;
  params.Password = "secret";
  auto dm = Make({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}}, params);
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "visible title");
  dm->WriteBLOBValue("memo text", 1, 0);
  dm->CloseTable();
  auto dat = store_.ReadFile("t.dat");
  std::string raw(dat.begin(), dat.end());
  EXPECT_EQ(raw.find("visible title"), std::string::npos);
  // A wrong password and an empty one are reported through the return value and not by an
  // exception, and the table must stay closed.
  for (const std::string& wrong : {std::string("wrong"), std::string()}) {
    TEasyDataManager m(store_.Store, "t");
    EXPECT_EQ(m.OpenTable(OpenParams(wrong)), TEasyDataManager::kInvalidPassword) << wrong;
    EXPECT_FALSE(m.Active());
  }
  TEasyDataManager m(store_.Store, "t");
  ASSERT_EQ(m.OpenTable(OpenParams("secret")), 0);
  auto rec = Read(m, 0);
  EXPECT_EQ(GetString(m, rec, 0), "visible title");
  std::string v;
  m.ReadBLOBValue(v, 1, 0);
  EXPECT_EQ(v, "memo text");
  // A second dataset must give the same password.
  EXPECT_EQ(m.ConnectDataset(OpenParams("secret")), 0);
  // The table is already open here, so a differing password is answered with an exception instead
  // of the return value that OpenTable uses.
  EXPECT_EQ(ErrorOf([&] { m.ConnectDataset(OpenParams("other")); }),
            "TEasyDataManager.ConnectDataset - Inavlid password for table \"t\"");
}

TEST_P(TableTest, EmptyEncryptedTableAcceptsAnyNonEmptyPassword) {
  TTableCreateParams params;
  params.Encrypted = true;
  params.Password = "first";
  Make({{"titel", ftString, 20, false}}, params)->CloseTable();
  TEasyDataManager m(store_.Store, "t");
  EXPECT_EQ(m.OpenTable(OpenParams("")), TEasyDataManager::kInvalidPassword);
  // With no records in the table any password except the empty one is accepted, even if it differs
  // from the one given at creation. The first record is then stored under "later", and from that
  // point "first" is refused.
  ASSERT_EQ(m.OpenTable(OpenParams("later")), 0);
  AppendTitle(m, "x");
  m.CloseTable();
  EXPECT_EQ(m.OpenTable(OpenParams("first")), TEasyDataManager::kInvalidPassword);
  EXPECT_EQ(m.OpenTable(OpenParams("later")), 0);
}

// ---------------------------------------------------------------------------------------------
// Damaged files and failed writes

TEST_P(TableTest, DamagedDataAndBlobFilesGiveClearErrors) {
  auto dm = Make({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}});
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "a");
  dm->WriteBLOBValue("value", 1, 0);
  dm->CloseTable();
  // Unharmed copies taken after the close. Each case damages a fresh copy, and both files are put
  // back afterwards so that the cases do not add up.
  const auto dat = store_.ReadFile("t.dat"), bif = store_.ReadFile("t.bif");
  struct Case {
    const char* what;
    std::string file;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string message;
  };
  // In the data file, offset 260 holds the field count, 264 the record count and 268 the version;
  // the old layout keeps its version at 40. The value 4.5005 is above the current 4.5, but both
  // print as 4.50 with two decimals. The BLOB index file begins with a 4-byte unpacked length,
  // which the garbage case leaves alone, while the cut case keeps only 2 bytes after it.
  std::vector<Case> cases = {
      {"huge field count", "t.dat", [](auto& b) { PutI32(b.data() + 260, 0x7FFFFFF0); }, "is damaged"},
      {"huge record count", "t.dat", [](auto& b) { PutI32(b.data() + 264, 0x7FFFFFF0); }, "is damaged"},
      {"negative record count", "t.dat", [](auto& b) { PutI32(b.data() + 264, -5); }, "is damaged"},
      {"bad field type", "t.dat", [](auto& b) { b[284 + 256] = 13; }, "is damaged"},
      {"cut header", "t.dat", [](auto& b) { b.resize(100); }, "Unsupported table format."},
      {"unknown version", "t.dat", [](auto& b) { PutF64(b.data() + 268, 4.9); }, "Unsupported table format."},
      {"old layout, newer version", "t.dat", [](auto& b) { PutF64(b.data() + 40, 4.5005); },
       "Invalid db engine version in file t.dat (version = 4.50, internalCurrentVersion = 4.50) !"},
      {"huge unpacked length", "t.bif", [](auto& b) { PutI32(b.data(), 0x7FFFFFF0); }, "Table is corrupted"},
      {"garbage image", "t.bif", [](auto& b) { std::fill(b.begin() + 4, b.end(), 0x5A); }, "Table is corrupted"},
      {"cut image", "t.bif", [](auto& b) { b.resize(6); }, "Table is corrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = c.file == "t.dat" ? dat : bif;
    c.damage(bytes);
    store_.WriteFile(c.file, bytes);
    TEasyDataManager m(store_.Store, "t");
    std::string error = ErrorOf([&] { m.OpenTable({}); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(m.Active());
    store_.WriteFile("t.dat", dat);
    store_.WriteFile("t.bif", bif);
  }
  // With the two files restored the table must open again, so the refused opens have not spoilt
  // the index or the BLOB data, which are not put back.
  TEasyDataManager m(store_.Store, "t");
  ASSERT_EQ(m.OpenTable({}), 0);
  std::string v;
  m.ReadBLOBValue(v, 1, 0);
  EXPECT_EQ(v, "value");
}

TEST_P(TableTest, FailedCloseRaisesAndKeepsEarlierData) {
  if (GetParam() == "container") GTEST_SKIP() << "faults are injected by file path; the files inside a container have none";
  auto dm = Make({{"titel", ftString, 20, false}});
  AppendTitle(*dm, "kept");
  dm->FlushBuffers();
  AppendTitle(*dm, "lost");
  {
    // Only writes and resizes of the data file fail, and they keep failing, so a repeated attempt
    // cannot succeed. The fault ends with this block, before the table is opened again.
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite | platform::foResize;
    plan.Persistent = true;
    plan.PathContains = "t.dat";
    platform::TScopedFault fault(plan);
    EXPECT_EQ(ErrorOf([&] { dm->CloseTable(); }),
              "TEasyDataManager.CloseTable - Cannot flush changes. Probably the table is opened by other "
              "application.");
  }
  // The close raises its error but still leaves the table inactive. Only the flushed record is
  // certain to be found below; the second may or may not have reached the file.
  EXPECT_FALSE(dm->Active());
  TEasyDataManager m(store_.Store, "t");
  ASSERT_EQ(m.OpenTable({}), 0);
  ASSERT_GE(m.RecordCount(), 1);
  EXPECT_EQ(GetString(m, Read(m, 0), 0), "kept");
}

TEST_P(TableTest, FlushWritesHeaderLast) {
  if (GetParam() == "container") GTEST_SKIP() << "faults are injected by file path; the files inside a container have none";
  auto dm = Make({{"titel", ftString, 20, false}, {"note", ftMemo, 0, false}});
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "first");
  dm->WriteBLOBValue("first value", 1, 0);
  dm->FlushBuffers();
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "second");
  dm->WriteBLOBValue("second value", 1, 1);
  {
    // The BLOB index cannot be written: the flush stops before the header, and the table is
    // dropped as by a crash (its close fails too).
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite | platform::foResize;
    plan.Persistent = true;
    plan.PathContains = "t.bif";
    platform::TScopedFault fault(plan);
    EXPECT_NE(ErrorOf([&] { dm->FlushBuffers(); }), "<no error>");
    // Destroyed while the fault is still active. Outside this block the destructor could write the
    // BLOB index and the header after all, and the second record would then be found.
    dm.reset();
  }
  TEasyDataManager m(store_.Store, "t");
  ASSERT_EQ(m.OpenTable({}), 0);
  // Exactly one: the header still carries the count of the first flush, so whatever was written
  // for the second record lies beyond the end of the table.
  ASSERT_EQ(m.RecordCount(), 1);
  EXPECT_EQ(GetString(m, Read(m, 0), 0), "first");
  std::string v;
  m.ReadBLOBValue(v, 1, 0);
  EXPECT_EQ(v, "first value");
}

TEST_P(TableTest, ReadingBlobWritesNothingWhenNothingIsPending) {
  auto dm = Make({{"note", ftMemo, 0, false}});
  dm->aaAddBLOBRecord();
  AppendTitle(*dm, "<null>");
  dm->WriteBLOBValue("value", 0, 0);
  dm->FlushBuffers();
  // The flush above has saved everything, so the read has no reason to write. The plan makes a
  // write, resize or sync fail, and the zero from Fired() shows that none was even tried.
  platform::TFaultPlan plan;
  plan.Ops = platform::foWrite | platform::foResize | platform::foSync;
  plan.Persistent = true;
  platform::TScopedFault fault(plan);
  std::string v;
  dm->ReadBLOBValue(v, 0, 0);
  EXPECT_EQ(v, "value");
  EXPECT_EQ(platform::TFaults::Fired(), 0);
}

TEST_P(TableTest, BlobFileBeyondTwoGigabytesIsRefused) {
  if (GetParam() != "folder") GTEST_SKIP() << "a gigabyte block is only cheap as a sparse file on disk";
  TTableCreateParams params;
  // One block is 1073741824 bytes. The first value ends at that offset, within the limit; the
  // second would end at 2147483648, one byte beyond the largest signed 32-bit number, and is
  // refused.
  params.BlockSize = 1 << 30;
  auto dm = Make({{"note", ftMemo, 0, false}}, params);
  for (int i = 0; i < 2; ++i) {
    dm->aaAddBLOBRecord();
    AppendTitle(*dm, "<null>");
  }
  dm->WriteBLOBValue("x", 0, 0);
  EXPECT_NE(ErrorOf([&] { dm->WriteBLOBValue("y", 0, 1); }).find("would grow beyond 2147483647 bytes"),
            std::string::npos);
  // The refused write must leave the table usable: it still closes and opens, and the first value
  // is intact.
  dm = Reopen(std::move(dm));
  std::string v;
  dm->ReadBLOBValue(v, 0, 0);
  EXPECT_EQ(v, "x");
}

// Runs each test above once per kind of store. The strings go to StoreHandle and are also compared
// in the tests that skip a store, so a renamed kind has to be changed there too.
INSTANTIATE_TEST_SUITE_P(Stores, TableTest, testing::Values("folder", "container", "memory"));

}  // namespace

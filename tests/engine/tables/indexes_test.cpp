// Indexes of TEasyDataManager: automatic and temporary indexes, orders against a reference sort
// (also after inserts, updates and deletes), the ".idx" file going missing, stale or damaged, and
// GetMatchedRecordsArray against a brute-force scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/ETblExcept.h"
#include "engine/tables/ETblCollation.h"
#include "table_fixture.h"

using namespace tabletest;

namespace {

// Each test builds a table in the store named by the test parameter, fills it through Append, and
// compares what the manager answers with a result worked out independently: a stable sort of the
// titles, a scan of the records, or a literal list. The fixture owns the store, and the managers
// live inside the test bodies, so a test can close a table, alter "t.idx" in the store and open
// the table again. Indexes are mostly addressed by position, so the numbers depend on the order in
// which they were created. ErrorOf turns a thrown exception into its text so that messages can be
// compared.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Field numbers used below leave out the identifier: "titel" is 0, "zahl" 1, "data" 2 and "note"
// 3, while "ID" is addressed as -1. Reordering this list shifts both these numbers and the
// positions of the automatic indexes.
const std::vector<TTableFieldDef> kFields = {{"ID", ftAutoInc, 0, false},
                                             {"titel", ftString, 12, false},
                                             {"zahl", ftInteger, 0, false},
                                             {"data", ftBytes, 4, false},
                                             {"note", ftMemo, 0, false}};

// The parameter is the kind of store, so every test body runs once per kind.
class IndexTest : public testing::TestWithParam<std::string> {
 protected:
  StoreHandle store_{GetParam()};

  std::unique_ptr<TEasyDataManager> Make(bool autoIndexes = true) {
    auto dm = std::make_unique<TEasyDataManager>(store_.Store, "t");
    TTableCreateParams p;
    p.AutoIndexes = autoIndexes;
    dm->CreateTable(kFields, {}, p);
    EXPECT_EQ(dm->OpenTable({}), 0);
    return dm;
  }
  // Closes the old manager before a second one opens the same table; the assignment alone would
  // destroy the old one only after the new one had been constructed. Pass nullptr when the table
  // is already closed, as the tests that change the index file in between do.
  std::unique_ptr<TEasyDataManager> Reopen(std::unique_ptr<TEasyDataManager> dm) {
    if (dm) dm->CloseTable();
    dm = std::make_unique<TEasyDataManager>(store_.Store, "t");
    EXPECT_EQ(dm->OpenTable({}), 0);
    return dm;
  }
  bool Persistent() const { return GetParam() != "memory"; }  // files can be deleted
};

// The text "<null>" stands for a title that is left unset and so stays NULL; GetString gives the
// same marker back, which lets titles be compared as plain strings. An empty string is a real
// value, distinct from NULL.
void Append(TEasyDataManager& dm, const std::string& title, int32_t zahl, bool zahlNull = false) {
  dm.aaAddBLOBRecord();
  auto rec = NewRecord(dm);
  if (title != "<null>") SetString(dm, rec, 0, title);
  if (!zahlNull) SetInt(dm, rec, 1, zahl);
  dm.AppendRecord(rec.data());
}

std::vector<std::string> IndexNames(const TEasyDataManager& dm) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < dm.IndexCount(); ++i) names.push_back(dm.IndexDef(i).IndexName);
  return names;
}

// The titles along an index order, and the reference order of the same titles.
std::vector<std::string> TitlesInOrder(TEasyDataManager& dm, int32_t index) {
  std::vector<std::string> out;
  for (int32_t r : dm.IndexOrder(index)) out.push_back(GetString(dm, Read(dm, r), 0));
  return out;
}

// Reads the titles in record order and sorts them without touching any index, so the result can
// serve as an independent check of TitlesInOrder.
std::vector<std::string> ReferenceTitles(TEasyDataManager& dm, bool caseInsensitive, bool descending) {
  std::vector<std::string> all;
  for (int32_t r = 0; r < dm.RecordCount(); ++r) all.push_back(GetString(dm, Read(dm, r), 0));
  auto key = [](const std::string& s) { return s == "<null>" ? std::string() : s; };
  std::stable_sort(all.begin(), all.end(), [&](const std::string& a, const std::string& b) {
    bool na = a == "<null>", nb = b == "<null>";
    // NULL is ranked before every text, even the empty one, and two NULLs are equal. Only when
    // both sides are real titles does the collation decide.
    int c = na || nb ? (na == nb ? 0 : (na ? -1 : 1))
                     : (caseInsensitive ? collation::CompareNoCase(key(a), key(b)) : collation::Compare(key(a), key(b)));
    // Descending reverses the whole comparison, NULLs included, so they come last there.
    return descending ? c > 0 : c < 0;
  });
  return all;
}

// Titles compare equal under the case-insensitive order when their upper-case forms are equal;
// compare the sequences in that form so that ties in any order pass.
std::vector<std::string> Upper(std::vector<std::string> v) {
  for (auto& s : v) s = collation::Upper(s);
  return v;
}

TEST_P(IndexTest, AutomaticIndexes) {
  auto dm = Make();
  // A string field gets two indexes, the "@@" one ignoring case; the integer gets one; the bytes
  // and memo fields get none.
  EXPECT_EQ(IndexNames(*dm), (std::vector<std::string>{"@ID", "@titel", "@@titel", "@zahl"}));
  // Names are found without regard to case: "@TITEL" finds "@titel" at position 1.
  EXPECT_EQ(dm->FindIndex("@TITEL"), 1);
  EXPECT_EQ(dm->FindIndex("@@TITEL"), 2);
  EXPECT_TRUE(dm->AutoIndexes());
  EXPECT_EQ(dm->IndexDef(0).FieldNumbers, (std::vector<int32_t>{-1}));
  EXPECT_EQ(dm->IndexDef(0).IndexOptions, ixUnique);
  EXPECT_EQ(dm->IndexDef(2).IndexOptions, ixCaseInsensitive);
  EXPECT_EQ(dm->Header().IDFieldName, "ID");
  EXPECT_EQ(dm->Header().IDFieldMode, kIDFieldModeAutoInc);
  // "b", "A" and NULL: NULL first, then A, then b, in both orders.
  Append(*dm, "b", 1);
  Append(*dm, "A", 2);
  Append(*dm, "<null>", 3);
  EXPECT_EQ(dm->IndexOrder(1), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(dm->IndexOrder(2), (std::vector<int32_t>{2, 1, 0}));
}

TEST_P(IndexTest, OrdersFollowReferenceSortThroughChanges) {
  auto dm = Make();
  // After the field list come the fields compared without case, then the descending ones. Here
  // "titel" is in both lists, yet the reference below is case-sensitive only in its tie order.
  dm->InternalAddIndex("byTitleDesc", "titel", "", "titel", 0);
  dm->InternalAddIndex("byZahlTitel", "zahl;titel", "", "", 0);
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 rng(11);
  // Most letters appear in both cases, which makes titles that differ only by case likely and so
  // exercises ties in the "@@titel" order.
  const std::string letters = "aAbBcC\xe4\xc4zZ \xe9";
  auto randomTitle = [&] {
    if (rng() % 9 == 0) return std::string("<null>");
    std::string s;
    for (int i = int(rng() % 5) + 1; i > 0; --i) s += letters[rng() % letters.size()];
    return s;
  };
  // "zahl" takes just seven values, -3 to 3, so the two-field index often has to decide by title;
  // about one row in ten has a NULL there.
  for (int i = 0; i < 60; ++i) Append(*dm, randomTitle(), int32_t(rng() % 7) - 3, rng() % 10 == 0);
  auto verify = [&](TEasyDataManager& m) {
    EXPECT_EQ(TitlesInOrder(m, 1), ReferenceTitles(m, false, false));
    EXPECT_EQ(Upper(TitlesInOrder(m, 2)), Upper(ReferenceTitles(m, true, false)));
    EXPECT_EQ(TitlesInOrder(m, m.FindIndex("byTitleDesc")), ReferenceTitles(m, false, true));
    // The identifier index follows the identifiers; the two-field index sorts by zahl, then titel.
    std::vector<uint8_t> prev;
    for (int32_t r : m.IndexOrder(0)) {
      auto rec = Read(m, r);
      if (!prev.empty()) {
        // Strictly less, because identifiers are unique. The two-field index below allows
        // equality, since two rows may share both values.
        EXPECT_LT(m.GetRecordID(prev.data()), m.GetRecordID(rec.data()));
      }
      prev = rec;
    }
    prev.clear();
    int32_t ix = m.FindIndex("byZahlTitel");
    for (int32_t r : m.IndexOrder(ix)) {
      auto rec = Read(m, r);
      if (!prev.empty()) {
        EXPECT_LE(m.CompareKeys(ix, prev.data(), rec.data()), 0);
      }
      prev = rec;
    }
    // Comparing neighbours cannot reveal an entry that was dropped, so the length of every order
    // is checked as well.
    for (int32_t i = 0; i < m.IndexCount(); ++i) EXPECT_EQ(int32_t(m.IndexOrder(i).size()), m.RecordCount());
  };
  verify(*dm);
  // Updates move entries, deletes move the last record into the gap.
  for (int i = 0; i < 40; ++i) {
    // The divisor cannot reach zero: 14 of the 40 steps delete (i = 0, 3, ... 39), which leaves 46
    // of the 60 records.
    int32_t n = int32_t(rng() % uint32_t(dm->RecordCount()));
    if (i % 3 == 0) {
      // The second argument names the current index. Deletes use 1 and updates use 2, but verify
      // looks at all the orders, so the indexes that are not current must be right too.
      dm->aaDeleteRecord(n, 1);
    } else {
      auto rec = Read(*dm, n);
      std::string title = randomTitle();
      // The NULL marker is not meant to be stored as text, so a real title takes its place.
      SetString(*dm, rec, 0, title == "<null>" ? "zz" : title);
      SetInt(*dm, rec, 1, int32_t(rng() % 5));
      dm->UpdateRecord(rec.data(), n, 2);
    }
  }
  verify(*dm);
  // Taken before closing, so that the reopened table must give the very same record numbers,
  // including the order among equal titles.
  auto before = dm->IndexOrder(1);
  dm = Reopen(std::move(dm));
  EXPECT_EQ(dm->Stats().IndexBuilds, 0);  // a current index file is read, not rebuilt
  EXPECT_EQ(dm->IndexOrder(1), before);
  verify(*dm);
}

TEST_P(IndexTest, PositionsAnsweredInCurrentIndex) {
  auto dm = Make();
  Append(*dm, "m", 0);
  Append(*dm, "c", 0);
  dm->aaAddBLOBRecord();
  auto rec = NewRecord(*dm);
  SetString(*dm, rec, 0, "f");
  // The answer is a zero-based position in index 1, not a record number: "f" becomes record 2 but
  // stands at position 1 of "c", "f", "m".
  EXPECT_EQ(dm->AppendRecord(rec.data(), 1), 1);  // between "c" and "m"
  rec = Read(*dm, 0);
  SetString(*dm, rec, 0, "a");
  // Record 0 changes from "m" to "a" and so moves from position 2 to 0; the order is now "a", "c",
  // "f".
  EXPECT_EQ(dm->UpdateRecord(rec.data(), 0, 1), 0);
  EXPECT_EQ(dm->aaDeleteRecord(1, 1), 1);  // "c" stood after "a"
}

// Appends in bulk with deferred indexes: the orders are sorted once when next used, agree with
// the reference sort, reach the index file at close, and later changes maintain them again.
TEST_P(IndexTest, DeferredAppendsSortOnceWhenUsed) {
  auto dm = Make();
  std::mt19937 rng(5);
  dm->ResetStats();  // creating the table built its empty orders
  dm->SetIndexesDeferred(true);
  for (int i = 0; i < 300; ++i) Append(*dm, std::string(1, char('a' + rng() % 26)) + std::to_string(rng() % 50), int32_t(rng() % 9));
  // Must come before any order is read, because asking for an order is what builds it.
  for (int32_t i = 0; i < dm->IndexCount(); ++i) EXPECT_FALSE(dm->IndexBuilt(i));
  EXPECT_EQ(dm->Stats().IndexBuilds, 0);
  dm->SetIndexesDeferred(false);
  EXPECT_EQ(TitlesInOrder(*dm, 1), ReferenceTitles(*dm, false, false));
  Append(*dm, "m", 1);  // maintained again: the new record finds its place
  EXPECT_EQ(TitlesInOrder(*dm, 1), ReferenceTitles(*dm, false, false));
  auto before = dm->IndexOrder(1);
  dm = Reopen(std::move(dm));
  EXPECT_EQ(dm->IndexOrder(1), before);
  // The statistics belong to the new manager, so zero means that the order just compared came from
  // the file and was not sorted again.
  EXPECT_EQ(dm->Stats().IndexBuilds, 0);
}

// Orders built by sorting, over titles of every byte value, prefixes of one another, equal
// titles and NULLs: each follows the key comparison, for text with and without case, a text
// with the identifier after it, and a descending text.
TEST_P(IndexTest, BuiltOrdersFollowTheKeyComparison) {
  // Without automatic indexes, the four indexes below are added when all rows exist, so their
  // orders come from sorting and not from one insertion at a time.
  auto dm = Make(false);
  std::mt19937 rng(23);
  std::vector<std::string> titles;
  for (int i = 0; i < 400; ++i) {
    std::string s;
    if (i % 7 == 0 && !titles.empty()) {
      s = titles[rng() % titles.size()];  // an equal title, or a prefix of one
      // The cut length is drawn from 0 to 12. A title of 5 bytes stays equal with a draw of 9,
      // becomes a 3-byte prefix with a draw of 3, and an empty title with 0.
      s.resize(std::min<size_t>(s.size(), rng() % 13));
    } else {
      // Bytes run from 1 to 255; zero is left out. Lengths run from 0 to 11, within the 12 of the
      // field.
      for (int n = int(rng() % 12); n > 0; --n) s += char(1 + rng() % 255);
    }
    titles.push_back(s);
    // The drawn title stays in the pool even when the row is stored as NULL, so later rows may
    // still repeat it or a prefix of it.
    Append(*dm, i % 11 == 0 ? "<null>" : s, i);
  }
  dm->InternalAddIndex("cs", "titel", "", "", 0);
  dm->InternalAddIndex("ci", "titel", "titel", "", 0);
  dm->InternalAddIndex("withId", "titel;ID", "", "", 0);
  dm->InternalAddIndex("desc", "titel", "", "titel", 0);
  for (const char* name : {"cs", "ci", "withId", "desc"}) {
    const int32_t ix = dm->FindIndex(name);
    const std::vector<int32_t> order = dm->IndexOrder(ix);
    ASSERT_EQ(int32_t(order.size()), dm->RecordCount()) << name;
    std::vector<int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // With the length already equal to the record count, the absence of repeats shows that no
    // record was left out in favour of another.
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << name;
    for (size_t i = 1; i < order.size(); ++i) {
      const int c = dm->CompareKeys(ix, Read(*dm, order[i - 1]).data(), Read(*dm, order[i]).data());
      // The identifier makes every key of this index distinct, so neighbours must differ strictly;
      // in the others equal titles may stand side by side.
      if (std::string(name) == "withId") EXPECT_LT(c, 0) << name << " at " << i;
      else EXPECT_LE(c, 0) << name << " at " << i;
    }
  }
  // The loop trusts CompareKeys; this line checks the result against the collation directly.
  EXPECT_EQ(TitlesInOrder(*dm, dm->FindIndex("cs")), ReferenceTitles(*dm, false, false));
}

// A small table changed in a burst keeps only the current index up to date; the others are
// rebuilt, correctly, when they are next used.
TEST_P(IndexTest, BurstOnSmallTableMaintainsOnlyCurrentIndex) {
  auto dm = Make();
  for (int i = 0; i < 8; ++i) Append(*dm, std::string(1, char('a' + i)), i);
  for (int i = 0; i < 150; ++i) {
    auto rec = Read(*dm, i % 8);
    SetString(*dm, rec, 0, std::string(1, char('a' + (i * 5) % 26)));
    SetInt(*dm, rec, 1, (i * 7) % 13);
    // Index 1 is passed as current in all 150 updates, so it is the one that has to stay built.
    dm->UpdateRecord(rec.data(), i % 8, 1);
  }
  EXPECT_TRUE(dm->IndexBuilt(1));
  // Has to precede the reading of index 3 below, which rebuilds it.
  EXPECT_FALSE(dm->IndexBuilt(3));
  EXPECT_EQ(TitlesInOrder(*dm, 1), ReferenceTitles(*dm, false, false));
  std::vector<int32_t> zahl;
  for (int32_t r : dm->IndexOrder(3)) zahl.push_back(GetInt(*dm, Read(*dm, r), 1));
  EXPECT_TRUE(std::is_sorted(zahl.begin(), zahl.end()));
  // An empty list would also count as sorted, so the size is checked too.
  EXPECT_EQ(zahl.size(), 8u);
}

TEST_P(IndexTest, MissingIndexFileGivesBackIdentifierIndex) {
  if (!Persistent()) GTEST_SKIP() << "an open memory file cannot be deleted";
  auto dm = Make();
  Append(*dm, "x", 1);
  Append(*dm, "a", 2);
  dm->CloseTable();
  ASSERT_TRUE(store_.Store->DeleteFile("t.idx"));
  dm = Reopen(nullptr);
  // The definitions lived in the deleted file, so the title and number indexes do not return; only
  // the identifier index does.
  EXPECT_EQ(IndexNames(*dm), (std::vector<std::string>{"@ID"}));
  EXPECT_EQ(dm->IndexOrder(0), (std::vector<int32_t>{0, 1}));
  dm->CloseTable();
  auto idx = store_.ReadFile("t.idx");
  ASSERT_GE(idx.size(), 16u);
  // The number of indexes is stored at offset 4.
  EXPECT_EQ(GetI32(idx.data() + 4), 1);
  // A 16-byte head, one definition of 269 bytes for a single-field index, then one 4-byte entry
  // for each of the two records: 293 bytes in all.
  EXPECT_EQ(idx.size(), 16u + 256 + 4 + 4 + 1 + 1 + 2 + 1 + 2 * 4);
}

TEST_P(IndexTest, StaleOrDamagedIndexFileIsRebuilt) {
  auto dm = Make();
  for (const char* t : {"q", "d", "k", "a"}) Append(*dm, t, 0);
  // The titles "q", "d", "k", "a" are records 0 to 3, so this order is 3, 1, 2, 0.
  auto expected = dm->IndexOrder(1);
  dm->CloseTable();
  const auto good = store_.ReadFile("t.idx");
  // The orders are the last 64 bytes of the file: 4 indexes times 4 records times 4 bytes.
  const size_t orders = good.size() - 4 * 4 * 4;  // four indexes of four records
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::vector<std::string> indexes;  // what the reopened table holds
  };
  const std::vector<std::string> all = {"@ID", "@titel", "@@titel", "@zahl"};
  // Offsets follow the file layout: head of 16 bytes, definitions of 269 bytes with the field
  // count at 256 inside each, then the orders. So 16 + 2 * 269 + 256 = 810 is the field count of
  // the third definition, and orders + 16 is the first entry of the second index, where 99 is
  // invalid because records run from 0 to 3. Cutting at orders + 6 leaves one whole entry and half
  // of the next.
  std::vector<Case> cases = {
      // The saved change counter differs and the orders are scrambled: every index is rebuilt.
      {"stale counter", [&](auto& b) {
         // The change counter is the first value of the file.
         PutI32(b.data(), GetI32(b.data()) - 1);
         std::reverse(b.begin() + long(orders), b.end());
       }, all},
      // Current counter, but an order entry out of range: that index is rebuilt.
      {"bad entry", [&](auto& b) { PutI32(b.data() + orders + 4 * 4, 99); }, all},
      {"cut orders", [&](auto& b) { b.resize(orders + 6); }, all},
      // Damaged definitions: the automatic indexes come back (per field, since several "@" were read).
      {"zero field count", [&](auto& b) { PutI32(b.data() + 16 + 2 * 269 + 256, 0); }, all},
      {"first definition damaged", [&](auto& b) { PutI32(b.data() + 16 + 256, 0); }, {"@ID"}},
      {"huge count", [&](auto& b) { PutI32(b.data() + 4, 0x7FFFFFFF); }, all},
      {"garbage", [&](auto& b) { std::fill(b.begin() + 16, b.end(), 0xFF); }, {"@ID"}},
      {"empty", [&](auto& b) { b.clear(); }, {"@ID"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy, so the damage does not add up from one case to the next.
    auto bytes = good;
    c.damage(bytes);
    store_.WriteFile("t.idx", bytes);
    auto m = Reopen(nullptr);
    EXPECT_EQ(IndexNames(*m), c.indexes);
    // Where only "@ID" comes back there is no index 1 to ask for.
    if (m->IndexCount() > 1) {
      EXPECT_EQ(m->IndexOrder(1), expected);
    }
    EXPECT_EQ(m->IndexOrder(0), (std::vector<int32_t>{0, 1, 2, 3}));
    m->CloseTable();
    store_.WriteFile("t.idx", good);
  }
}

TEST_P(IndexTest, TemporaryIndexesNeverReachTheFile) {
  auto dm = Make(false);
  Append(*dm, "b", 1);
  Append(*dm, "a", 2);
  std::string first = dm->CreateTemporaryIndex("titel", "", "");
  std::string second = dm->CreateTemporaryIndex("titel", "", "");
  // The same definition given twice yields two separate indexes with names of their own.
  EXPECT_NE(first, second);
  // rfind with start 0 can match only at the beginning, so this tests for the prefix.
  EXPECT_EQ(first.rfind("$_IDX_", 0), 0u);
  EXPECT_EQ(dm->IndexOrder(dm->FindIndex(second)), (std::vector<int32_t>{1, 0}));
  dm->InternalAddIndex("kept", "zahl", "", "", 0);
  dm->CloseTable();
  auto idx = store_.ReadFile("t.idx");
  // Four indexes were open, the first one, two temporary ones and "kept", but the file counts two.
  EXPECT_EQ(GetI32(idx.data() + 4), 2);
  dm = Reopen(nullptr);
  // The first name is taken from the table itself, so this line checks the count and that "kept"
  // comes second.
  EXPECT_EQ(IndexNames(*dm), (std::vector<std::string>{dm->IndexDef(0).IndexName, "kept"}));
}

TEST_P(IndexTest, DefinitionErrors) {
  auto dm = Make();
  const std::string add = "Error in TEasyDataManager.InternalAddIndex - ";
  struct Case {
    std::string name, fields;
    std::string message;
  };
  std::vector<Case> cases = {
      {"", "titel", add + "name is empty."},
      {"x", " ; ,", add + "empty field name list"},
      {"@TITEL", "titel", add + "index \"@TITEL\" already exists!"},
      {"x", "nope", "Cannot add index. Field 'nope' not found - Native error: 01067"},
      {"x", "data", add + "unsupported field type!"},
      {"x", "note", add + "unsupported field type!"},
      {std::string(256, 'n'), "titel", add + "name length > .253"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { dm->InternalAddIndex(c.name, c.fields, "", "", 0); }), c.message);
  EXPECT_EQ(ErrorOf([&] { dm->DeleteIndex("nope"); }),
            "Error in TEasyDataManager.DeleteIndex - index \"nope\" doesn't exist!");
  // Blanks around names are dropped and the empty part between the two semicolons is skipped,
  // which leaves "zahl" and "ID", numbers 1 and -1.
  dm->InternalAddIndex("two", " zahl ;; ID ", "", "", 0);
  EXPECT_EQ(dm->IndexDef(dm->FindIndex("two")).FieldNumbers, (std::vector<int32_t>{1, -1}));
  // Removes everything but "@ID", so that the next call meets the last index.
  for (const char* n : {"two", "@titel", "@@titel", "@zahl"}) dm->DeleteIndex(n);
  EXPECT_EQ(ErrorOf([&] { dm->DeleteIndex("@ID"); }), "TEasyDataManager.DeleteIndex - last index deleted!");
}

TEST_P(IndexTest, MatchedRecordsAgreeWithScan) {
  auto dm = Make(false);
  std::vector<std::pair<std::string, int32_t>> rows = {
      {"Cheats", 5}, {"cheats more", -2}, {"<null>", 0}, {"Cheats and more", 5}, {"walk", 9},
      {"CHEATS", 7}, {"<null>", 100},     {"b", 5},      {"Ch", 1},              {"zz", 3}};
  // Row 2 is NULL in both fields, while row 6 has a NULL title but a number, so the two fields
  // have different sets of NULL rows.
  for (size_t i = 0; i < rows.size(); ++i) Append(*dm, rows[i].first, rows[i].second, i == 2);
  struct Case {
    int32_t field;
    TIndexCompareOp op;
    std::string text;  // "<null>" for a NULL value
    int32_t number;
    bool partial, caseInsensitive;
  };
  std::vector<Case> cases;
  for (TIndexCompareOp op : {icoEqual, icoNotEqual, icoLess, icoLessEqual, icoGreater, icoGreaterEqual}) {
    cases.push_back({1, op, "", 5, false, false});
    // Below every stored number, the smallest being -2: "less" then finds just the row with the
    // NULL number, and "greater" all the others.
    cases.push_back({1, op, "", -100, false, false});
    cases.push_back({0, op, "Cheats", 0, false, false});
    cases.push_back({0, op, "Cheats", 0, true, false});
    cases.push_back({0, op, "cheats", 0, true, true});
    cases.push_back({0, op, "<null>", 0, false, false});
    cases.push_back({-1, op, "", 4, false, false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " op " + std::to_string(c.op) + " " + c.text + " " +
                 std::to_string(c.number) + (c.partial ? " partial" : "") + (c.caseInsensitive ? " nocase" : ""));
    // The value searched for travels in a record of the same layout; a field left unset means a
    // search for NULL.
    auto value = NewRecord(*dm);
    if (c.field == 0 && c.text != "<null>") SetString(*dm, value, 0, c.text);
    if (c.field == 1) SetInt(*dm, value, 1, c.number);
    if (c.field == -1) dm->SetRecordID(value.data(), c.number);
    std::vector<int32_t> got;
    int32_t count = dm->GetMatchedRecordsArray(c.field, c.op, value.data(), c.partial, c.caseInsensitive, &got);
    EXPECT_EQ(count, int32_t(got.size()));
    std::vector<int32_t> want;
    for (int32_t r = 0; r < dm->RecordCount(); ++r) {
      auto rec = Read(*dm, r);
      int cmp;
      if (c.field == -1) {
        // Gives -1, 0 or 1 without subtracting the values, which could overflow.
        cmp = (dm->GetRecordID(rec.data()) > c.number) - (dm->GetRecordID(rec.data()) < c.number);
      } else if (dm->IsFieldNull(rec.data(), c.field) || dm->IsFieldNull(value.data(), c.field)) {
        bool a = dm->IsFieldNull(rec.data(), c.field), b = dm->IsFieldNull(value.data(), c.field);
        // NULL takes part in every operator as the smallest value: it equals another NULL and is
        // less than any real one.
        cmp = a == b ? 0 : (a ? -1 : 1);
      } else if (c.field == 1) {
        int32_t v = GetInt(*dm, rec, 1);
        cmp = (v > c.number) - (v < c.number);
      } else {
        // Read back from the table instead of taken from rows, because "Cheats and more" is longer
        // than the 12 characters of the field and the scan must judge what is stored.
        std::string s = GetString(*dm, rec, 0);
        // A partial comparison looks at no more characters than the searched text has: with
        // "Cheats" that is 6, so "Cheats and more" counts as equal, while the shorter "Ch" comes
        // out less.
        cmp = c.partial ? collation::CompareN(s, c.text, c.text.size(), c.caseInsensitive)
                        : (c.caseInsensitive ? collation::CompareNoCase(s, c.text) : collation::Compare(s, c.text));
      }
      bool keep = false;
      switch (c.op) {
        case icoEqual: keep = cmp == 0; break;
        case icoNotEqual: keep = cmp != 0; break;
        case icoLess: keep = cmp < 0; break;
        case icoLessEqual: keep = cmp <= 0; break;
        case icoGreater: keep = cmp > 0; break;
        case icoGreaterEqual: keep = cmp >= 0; break;
      }
      if (keep) want.push_back(r);
    }
    // The order of the answer is not part of the check; want is already ascending, as the scan
    // goes by record number.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
  // A prefix match of "Cheats" without case finds the four records beginning with it.
  auto value = NewRecord(*dm);
  SetString(*dm, value, 0, "cheats");
  // Without a list to fill, just the count is returned.
  EXPECT_EQ(dm->GetMatchedRecordsArray(0, icoEqual, value.data(), true, true, nullptr), 4);
}

// The names go to StoreHandle as they are, and Persistent compares against "memory", so renaming
// that one would also change which tests are skipped.
INSTANTIATE_TEST_SUITE_P(Stores, IndexTest, testing::Values("folder", "container", "memory"));

}  // namespace

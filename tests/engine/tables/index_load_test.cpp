// Index orders saved in the ".idx" file are read when each index is first used. These tests
// change a reopened table before any order was read, and check every index against a sort of
// the records, then again after the next close and open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "table_fixture.h"

using namespace tabletest;

namespace {

struct Action {
  const char* what;
  std::function<void(TEasyDataManager&)> run;
};

class IndexLoadTest : public testing::TestWithParam<std::string> {
 protected:
  StoreHandle store_{GetParam()};

  std::unique_ptr<TEasyDataManager> Open() { return OpenTableT(store_.Store); }
  // A table of n records with an index on each of its two fields (and the identifier's),
  // closed with every order saved current.
  void MakeTable(int n) {
    TEasyDataManager dm(store_.Store, "t");
    dm.CreateTable({{"titel", ftString, 12, false}, {"zahl", ftInteger, 0, false}},
                   {{"byTitel", "titel", "", "", 0}, {"byZahl", "zahl", "", "", 0}}, {});
    ASSERT_EQ(dm.OpenTable(OpenParams()), 0);
    for (int i = 0; i < n; ++i) {
      auto rec = NewRecord(dm);
      SetString(dm, rec, 0, std::string(1, char('a' + (i * 7) % 26)) + std::to_string(i));
      SetInt(dm, rec, 1, (i * 5) % 11);
      dm.AppendRecord(rec.data());
    }
    dm.CloseTable();
  }
  // Every index's order holds each record once, in key order.
  static void Verify(TEasyDataManager& dm) {
    for (int32_t i = 0; i < dm.IndexCount(); ++i) {
      SCOPED_TRACE(dm.IndexDef(i).IndexName);
      std::vector<int32_t> order = dm.IndexOrder(i);
      ASSERT_EQ(order.size(), size_t(dm.RecordCount()));
      std::vector<int32_t> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int32_t k = 0; k < dm.RecordCount(); ++k) ASSERT_EQ(sorted[size_t(k)], k);
      for (size_t k = 1; k < order.size(); ++k) {
        auto a = Read(dm, order[k - 1]), b = Read(dm, order[k]);
        ASSERT_LE(dm.CompareKeys(i, a.data(), b.data()), 0) << "at " << k;
      }
    }
  }
};

TEST_P(IndexLoadTest, ChangesBeforeAnyOrderIsReadKeepIndexesRight) {
  const std::vector<Action> actions = {
      {"append", [](TEasyDataManager& dm) {
         auto rec = NewRecord(dm);
         SetString(dm, rec, 0, "mm");
         SetInt(dm, rec, 1, 3);
         dm.AppendRecord(rec.data(), 1);
       }},
      {"update", [](TEasyDataManager& dm) {
         auto rec = Read(dm, 2);
         SetString(dm, rec, 0, "zz");
         SetInt(dm, rec, 1, -4);
         dm.UpdateRecord(rec.data(), 2, 2);
       }},
      {"delete", [](TEasyDataManager& dm) { dm.aaDeleteRecord(1, 1); }},
      {"add index", [](TEasyDataManager& dm) { dm.InternalAddIndex("both", "zahl;titel", "", "", 0); }},
      {"delete index", [](TEasyDataManager& dm) { dm.DeleteIndex("byTitel"); }},
      {"empty", [](TEasyDataManager& dm) { dm.EmptyTable(); }},
  };
  // Small tables keep only the current index up to date in a burst of changes; larger ones
  // keep all of them.
  for (int n : {6, 40}) {
    for (const Action& a : actions) {
      SCOPED_TRACE(std::string(a.what) + " on " + std::to_string(n) + " records");
      MakeTable(n);
      auto dm = Open();
      EXPECT_TRUE(dm->IndexBuilt(1));  // saved current: it counts as built before it is read
      a.run(*dm);
      Verify(*dm);
      dm->CloseTable();
      dm = Open();
      EXPECT_EQ(dm->Stats().IndexBuilds, 0);  // the close saved every order current
      Verify(*dm);
      dm->CloseTable();
    }
  }
}

TEST_P(IndexLoadTest, OrderReadLateIsTheSavedOne) {
  MakeTable(30);
  auto dm = Open();
  std::vector<std::vector<int32_t>> saved;
  for (int32_t i = 0; i < dm->IndexCount(); ++i) saved.push_back(dm->IndexOrder(i));
  dm->CloseTable();
  // Read in the other order, and one index only after the others were used for positions.
  dm = Open();
  EXPECT_EQ(dm->FindRecordInIndex(2, saved[2][7]), 7);
  EXPECT_EQ(dm->IndexOrder(1), saved[1]);
  EXPECT_EQ(dm->IndexOrder(0), saved[0]);
  EXPECT_EQ(dm->Stats().IndexBuilds, 0);
}

// The saved orders end the ".idx" file, the last index's last. One that is no permutation of the
// records (a number twice, a number past the last record) is not taken: the index is sorted anew.
TEST_P(IndexLoadTest, SavedOrderThatIsNoPermutationIsSortedAnew) {
  if (GetParam() == "memory") GTEST_SKIP() << "an in-memory table saves no orders";
  const int n = 30;
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&, size_t)> spoil;  // the last order starts at the offset given
  } cases[] = {
      {"repeated", [](std::vector<uint8_t>& f, size_t at) { std::memcpy(&f[at + 4], &f[at], 4); }},
      {"out of range", [](std::vector<uint8_t>& f, size_t at) { f[at] = uint8_t(n); f[at + 1] = f[at + 2] = f[at + 3] = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeTable(n);
    std::vector<uint8_t> file = store_.ReadFile("t.idx");
    ASSERT_GE(file.size(), size_t(4 * n));
    c.spoil(file, file.size() - size_t(4 * n));
    store_.WriteFile("t.idx", file);
    auto dm = Open();
    Verify(*dm);
    EXPECT_GE(dm->Stats().IndexBuilds, 1);
    dm->CloseTable();
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, IndexLoadTest, testing::Values("folder", "container", "memory"));

}  // namespace

// A WHERE condition answered from the table's indexes gives exactly the rows of the walk over
// every record, in the walk's order, for a table of conditions: every comparison, NULLs, AND,
// OR and NOT mixes, prefix and non-prefix LIKE, case-insensitive indexes and the identifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../tables/table_fixture.h"
#include "engine/sql/ETblIndexCandidates.h"
#include "engine/sql/ETblSQLParser.h"
#include "engine/sql/ETblSQLProcessor.h"

namespace {

using namespace tabletest;

class IndexCandidatesTest : public testing::Test {
 protected:
  StoreHandle store_{"memory"};
  std::unique_ptr<TEasyDataManager> dm_;

  void SetUp() override {
    dm_ = std::make_unique<TEasyDataManager>(store_.Store, "t");
    const std::vector<TTableFieldDef> fields = {{"ID", ftAutoInc, 0, false},
                                                {"s", ftString, 8, false},
                                                {"n", ftInteger, 0, false},
                                                {"f", ftFloat, 0, false},
                                                {"note", ftMemo, 0, false}};
    const std::vector<TTableIndexDef> indexes = {{"ixS", "s", "", "", 0},
                                                 {"ixSci", "s", "s", "", ixCaseInsensitive},
                                                 {"ixN", "n", "", "", 0},
                                                 {"ixF", "f", "", "", 0}};
    dm_->CreateTable(fields, indexes, TTableCreateParams{});
    ASSERT_EQ(dm_->OpenTable(OpenParams()), 0);
    // Titles with case differences, a shared prefix, a wildcard character and NULLs; numbers
    // with NULLs, negatives and repeats.
    const char* titles[] = {"Abc", "abc", "ABD", "Abcdef", "b_c", "b%c", nullptr, "Zed", "", "abX", "Ab"};
    const int numbers[] = {5, -3, 0, 5, 12, 7, 0, 99, 5, 1, 2};
    const int32_t s = dm_->InternalGetFieldNo("s"), n = dm_->InternalGetFieldNo("n"), f = dm_->InternalGetFieldNo("f");
    for (int i = 0; i < 11; ++i) {
      auto rec = NewRecord(*dm_);
      if (titles[i] && *titles[i]) SetString(*dm_, rec, s, titles[i]);
      if (i % 4 != 2) SetInt(*dm_, rec, n, numbers[i]);
      if (i % 3 != 1) {
        const double v = numbers[i] + 0.5;
        std::memcpy(dm_->FieldData(rec.data(), f), &v, sizeof v);
        dm_->SetFieldNull(rec.data(), f, false);
      }
      dm_->AppendRecord(rec.data());
    }
    // A long run of equal keys (the index search steps past the first few, then halves).
    for (int i = 0; i < 7; ++i) {
      auto rec = NewRecord(*dm_);
      SetInt(*dm_, rec, n, 7);
      SetString(*dm_, rec, s, "Run");
      dm_->AppendRecord(rec.data());
    }
  }

  // The rows (identifiers, in record order) of the condition: by the walk, and from the
  // candidates the indexes give, once as one byte per record and once as a list of records;
  // restricted tells whether the indexes took part.
  void Rows(const std::string& condition, std::vector<int32_t>& walked, std::vector<int32_t>& dense,
            std::vector<int32_t>& sparse, bool& restricted) {
    TSQLStatements st = TEasySQLParser::ParseScript("select * from t where " + condition);
    auto* q = dynamic_cast<TEasySQLUnion*>(st.at(0).get());
    ASSERT_NE(q, nullptr);
    const TETblExprNode* where = q->root->select->where.get();
    TETblLiveCondition live(*dm_, "t", where);
    TCandidateSet bytes, list;
    restricted = live.Candidates(bytes, 0);
    ASSERT_EQ(live.Candidates(list, SIZE_MAX), restricted);
    if (restricted) {
      ASSERT_FALSE(bytes.sparse) << condition;
      ASSERT_TRUE(list.sparse) << condition;
      ASSERT_TRUE(std::is_sorted(list.records.begin(), list.records.end())) << condition;
    }
    std::vector<uint8_t> rec(static_cast<size_t>(dm_->RecordSize()));
    for (int32_t r = 0; r < dm_->RecordCount(); ++r) {
      dm_->ReadRecord(r, rec.data());
      const bool accept = live.Accept(rec.data(), r);
      if (accept) walked.push_back(dm_->GetRecordID(rec.data()));
      if (accept && (!restricted || bytes.bits[static_cast<size_t>(r)])) dense.push_back(dm_->GetRecordID(rec.data()));
    }
    // The list is taken as it stands: each listed record once, in its order.
    for (int32_t r : restricted ? list.records : std::vector<int32_t>{}) {
      dm_->ReadRecord(r, rec.data());
      if (live.Accept(rec.data(), r)) sparse.push_back(dm_->GetRecordID(rec.data()));
    }
    if (!restricted) sparse = walked;
  }
};

TEST_F(IndexCandidatesTest, IndexedAndWalkedEvaluationGiveTheSameRows) {
  struct Case {
    const char* condition;
    bool indexed;  // the indexes restrict the candidates
  };
  const Case cases[] = {
      {"n = 5", true},
      {"5 = n", true},
      {"n <> 5", false},
      {"n < 5", true},
      {"n <= 0", true},
      {"n > 5", true},
      {"n >= -3", true},
      {"n > 2 and n < 50", true},
      {"n between 0 and 7", true},
      {"n in (5, 99, 42)", true},
      {"n = -3", true},
      {"n = 5 or n = 12", true},
      {"n = 5 or s = 'Zed'", true},
      {"n = 5 or f > 1", true},
      {"n = 5 or n + 0 = 12", false},          // one side no index answers
      {"n = 5 and n + 0 = 5", true},           // AND leaves the other term to the walk
      {"not n = 5", false},
      {"not (n = 5) and s >= 'a'", true},
      {"(n = 5 or n = 0) and not s = 'Abc'", true},
      {"n is null", false},
      {"n = null", false},
      {"f >= 5", true},
      {"f < 1.5", true},
      {"f = 99.5", true},
      {"s = 'abc'", true},
      {"s = 'Abc'", true},
      {"s < 'abc'", true},
      {"s >= 'Ab'", true},
      {"s > 'waytoolongforthefield'", false},  // longer than the field: left to the walk
      {"s like 'Ab%'", true},
      {"s like 'ab%'", true},
      {"s like 'Ab_'", true},
      {"s like 'b_%'", true},                  // "_" in the data, a wildcard in the pattern
      {"s like '%c'", false},
      {"s like '%b%'", false},
      {"s like 'abc'", true},
      {"upper(s) like 'AB%'", true},           // the case-insensitive index
      {"upper(s) like upper('ab%')", true},
      {"upper(s) like upper('%b%')", false},
      {"upper(s) like 'ab%'", true},           // lower-case pattern: no row, found from the index all the same
      {"ID = 3", true},                        // the identifier
      {"ID between 2 and 5 or n = 99", true},
      {"s like 'A%' and n = 5 or f > 50", true},
      {"n = 7", true},
      {"n <= 7 and n > 5", true},
      {"n > 7 or s = 'Run'", true},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> walked, dense, sparse;
    bool restricted = false;
    Rows(c.condition, walked, dense, sparse, restricted);
    EXPECT_EQ(dense, walked) << c.condition;
    EXPECT_EQ(sparse, walked) << c.condition;
    EXPECT_EQ(restricted, c.indexed) << c.condition;
  }
}

TEST_F(IndexCandidatesTest, WithoutACaseInsensitiveIndexUpperLikeWalks) {
  dm_->DeleteIndex("ixSci");
  std::vector<int32_t> walked, dense, sparse;
  bool restricted = true;
  Rows("upper(s) like 'AB%'", walked, dense, sparse, restricted);
  EXPECT_FALSE(restricted);
  EXPECT_EQ(walked.size(), 6u);  // Abc, abc, ABD, Abcdef, abX, Ab
}

}  // namespace

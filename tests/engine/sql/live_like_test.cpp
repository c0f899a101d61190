// The title search's condition tested on the record's bytes in place gives exactly the rows of
// the expression evaluator, for a table of LIKE conditions: with and without UPPER on either
// side, NOT LIKE, NULL and empty titles, "%" and "_" at both ends, Windows-1252 letters in both
// cases, a title that fills its field, and conditions the compiled form must leave alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tables/table_fixture.h"
#include "engine/sql/ETblSQLParser.h"
#include "engine/sql/ETblSQLProcessor.h"

namespace {

using namespace tabletest;

class LiveLikeTest : public testing::Test {
 protected:
  StoreHandle store_{"memory"};
  std::unique_ptr<TEasyDataManager> dm_;

  void SetUp() override {
    dm_ = std::make_unique<TEasyDataManager>(store_.Store, "t");
    const std::vector<TTableFieldDef> fields = {
        {"ID", ftAutoInc, 0, false}, {"s", ftString, 12, false}, {"n", ftInteger, 0, false}, {"note", ftMemo, 0, false}};
    dm_->CreateTable(fields, {}, TTableCreateParams{});
    ASSERT_EQ(dm_->OpenTable(OpenParams()), 0);
    const int32_t s = dm_->InternalGetFieldNo("s"), n = dm_->InternalGetFieldNo("n");
    // nullptr: NULL; "" an empty text that is not NULL.
    const char* titles[] = {"Age of Empires", "age", "AGE", "Barrage", "b_c", "b%c", nullptr, "",
                            "\xE4pfel",   // äpfel
                            "\xC4PFEL",   // ÄPFEL
                            "stra\xDF" "e",  // straße
                            "\xC9t\xE9",  // Été
                            "x", "ab", "Zed's Page"};
    int i = 0;
    for (const char* title : titles) {
      auto rec = NewRecord(*dm_);
      if (title) SetString(*dm_, rec, s, title);
      SetInt(*dm_, rec, n, i++);
      dm_->AppendRecord(rec.data());
    }
    // A title that fills its field to the last byte, without a terminating zero.
    auto rec = NewRecord(*dm_);
    std::memset(dm_->FieldData(rec.data(), s), 'k', static_cast<size_t>(dm_->Field(s).Size));
    dm_->SetFieldNull(rec.data(), s, false);
    dm_->AppendRecord(rec.data());
  }

  // The identifiers the condition accepts, in record order, compiled or by the evaluator.
  std::vector<int32_t> Rows(const std::string& condition, bool compile) {
    TSQLStatements st = TEasySQLParser::ParseScript("select * from t where " + condition);
    auto* q = dynamic_cast<TEasySQLUnion*>(st.at(0).get());
    EXPECT_NE(q, nullptr);
    if (!q) return {};
    TETblLiveCondition live(*dm_, "t", q->root->select->where.get(), nullptr, compile);
    std::vector<int32_t> ids;
    std::vector<uint8_t> rec(static_cast<size_t>(dm_->RecordSize()));
    for (int32_t r = 0; r < dm_->RecordCount(); ++r) {
      dm_->ReadRecord(r, rec.data());
      if (live.Accept(rec.data(), r)) ids.push_back(dm_->GetRecordID(rec.data()));
    }
    return ids;
  }
};

TEST_F(LiveLikeTest, CompiledLikeGivesTheRowsOfTheEvaluator) {
  const char* conditions[] = {
      "Upper(s) like Upper('%age%')", "Upper(s) like '%AGE%'", "upper(s) like 'AGE'", "s like '%age%'",
      "s like 'age'", "s like 'Age%'", "s like '%ge'", "s like '_ge'", "s like '%_'", "s like '_%'", "s like '%'",
      "s like '%%'", "s like ''", "Upper(s) like ''", "s not like '%a%'", "Upper(s) not like Upper('%age%')",
      "s like 'b_c'", "s like 'b%c'", "s like '%\\_%'", "s like '_'", "s like '__'", "s like '%e%s'",
      "Upper(s) like '\xC4PFEL'", "Upper(s) like Upper('\xE4pf%')", "s like '\xE4%'", "Upper(s) like 'STRA%'",
      "Upper(s) like '%\xC9'", "Upper(s) like Lower('%\xC9T\xC9')", "s like Upper('%age%')",
      "Upper(s) like '%K'", "s like 'kkkkkkkkkkkk%'", "Upper(s) like '%''S%'",
      // Forms the compiled test does not take: the evaluator answers as before.
      "s like null", "Lower(s) like '%age%'", "Upper(s) like s", "s like '%age%' and n > 1", "not s like '%a%'",
      "n like '1%'", "'Barrage' like s", "Trim(s) like 'age'"};
  for (const char* c : conditions) EXPECT_EQ(Rows(c, true), Rows(c, false)) << c;
  // And the answers are the title search's: case folded on both sides, a NULL title the empty text.
  EXPECT_EQ(Rows("Upper(s) like Upper('%age%')", true), (std::vector<int32_t>{1, 2, 3, 4, 15}));
  EXPECT_EQ(Rows("Upper(s) like Upper('\xE4pfel')", true), (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(Rows("s not like '%'", true), (std::vector<int32_t>{}));
  EXPECT_EQ(Rows("s like ''", true), (std::vector<int32_t>{7, 8}));
}

}  // namespace

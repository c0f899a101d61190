// The filter language over a stored table: conditions answered through the indexes and by scans
// must select what the per-record evaluation selects, on a small table with known answers and on
// a larger random one.
#include "engine/tables/ETblSearchTable.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblTableFormat.h"

namespace {

using namespace tblformat;

// Field numbers start behind the ID column: ID is first in the CreateTable list, yet titel is 0.
// The order here must follow that list.
enum : int32_t { kTitel, kArt, kZahl, kNotiz, kWide };

// Plain data for one record. A null pointer or an empty optional stores NULL, and so does an empty
// notiz.
struct Entry {
  const char* titel;  // nullptr: NULL
  const char* art;
  std::optional<int32_t> zahl;
  const char* notiz;
  const char16_t* wide;
};

class SearchTableTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing::TempDir() + "quill_search_XXXXXX";
    // mkdtemp writes the final name over the Xs, so it needs a writable buffer that ends in zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    folder_ = std::string(buf.data()) + "/";
    bool readOnly = false;
    store_ = TPFSManager::Instance().GetPFSHandle(folder_, "", false, readOnly, pfsDisk);
    ASSERT_NE(store_, nullptr);
    table_ = std::make_unique<TEasyDataManager>(store_, "links");
    TTableCreateParams params;
    params.AutoIndexes = true;
    table_->CreateTable({{"ID", ftAutoInc, 0, false},
                         {"titel", ftString, 20, false},
                         {"art", ftString, 15, false},
                         {"zahl", ftInteger, 0, false},
                         {"notiz", ftMemo, 0, false},
                         {"wtitel", ftWideString, 20, false}},
                        {}, params);
    TTableOpenParams open;
    ASSERT_EQ(table_->OpenTable(open), 0);
  }
  void TearDown() override {
    // SetUp can stop at an ASSERT, so the table may not exist or not be open. The folder goes
    // last, once the table has been closed and destroyed.
    if (table_ && table_->Active()) table_->CloseTable();
    table_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  void Add(const Entry& e) {
    std::vector<uint8_t> rec(size_t(table_->RecordSize()));
    // Fields that are not set below stay as this call leaves them, which is how NULL entries come
    // about.
    table_->InitRecordBuffer(rec.data());
    TSearchValue v;
    if (e.titel) {
      v.Text = e.titel;
      PutSearchValue(*table_, kTitel, v, rec.data());
    }
    if (e.art) {
      v.Text = e.art;
      PutSearchValue(*table_, kArt, v, rec.data());
    }
    if (e.zahl) {
      v.Integer = *e.zahl;
      PutSearchValue(*table_, kZahl, v, rec.data());
    }
    if (e.wide) {
      v.Wide = e.wide;
      PutSearchValue(*table_, kWide, v, rec.data());
    }
    // An empty memo is flagged NULL like a missing one, which is why notiz like '%' skips record 5
    // in the first test.
    const bool memo = e.notiz && *e.notiz;
    table_->SetFieldNull(rec.data(), kNotiz, !memo);
    table_->aaAddBLOBRecord();
    table_->AppendRecord(rec.data());
    // The memo is written under the number of its record, so it has to follow the append: after
    // the first Add RecordCount() is 1 and the text goes to record 0.
    if (memo) table_->WriteBLOBValue(e.notiz, kNotiz, table_->RecordCount() - 1);
  }

  // Identifiers selected by Evaluate, checked against Matches record by record.
  std::set<int64_t> Select(const std::string& filter, TFilterOptions options) {
    TSearchTableSource source(*table_);
    TSearchParser parser(source, options);
    parser.Parse(filter);
    TSearchBits bits;
    parser.Evaluate(source, bits);
    EXPECT_EQ(bits.size(), size_t(table_->RecordCount()));
    std::set<int64_t> ids;
    std::vector<uint8_t> rec(size_t(table_->RecordSize()));
    TSearchTableRecord record(*table_, rec.data(), -1);
    for (int32_t i = 0; i < table_->RecordCount(); ++i) {
      table_->ReadRecord(i, rec.data());
      // One buffer serves all records, so the reader is given the content and position again after
      // every read; the -1 it was built with is replaced before the first Matches.
      record.Reset(rec.data(), i);
      EXPECT_EQ(parser.Matches(record), bits[size_t(i)] != 0)
          << filter << " options " << int(options) << " record " << i;
      if (bits[size_t(i)]) ids.insert(table_->GetRecordID(rec.data()));
    }
    return ids;
  }

  std::string folder_;
  TAbstractPlainFileSystem* store_ = nullptr;
  std::unique_ptr<TEasyDataManager> table_;
};

struct TableCase {
  const char* filter;
  TFilterOptions options;
  std::set<int64_t> ids;
};

TEST_F(SearchTableTest, ConditionsThroughIndexesAndScans) {
  // The ID column numbers the records itself, so the order of these calls makes them 1 to 5, which
  // the expected sets use.
  Add({"Doom 3", "Cheats", 5, "god mode: iddqd", u"Dr\u00e9d"});
  Add({"DOOMSDAY", "Cheats and more", 10, "no cheats", u"DR\u00c9D II"});
  Add({"Age of Empires", nullptr, std::nullopt, nullptr, nullptr});
  Add({"It's age", "Trainer", -3, "Trainer 100%", nullptr});
  Add({nullptr, "cheats", 7, "", nullptr});
  // In the last filter art selects 1, 2 and 4, and the NOT then removes 4, whose memo contains
  // 100. The bound 99999999999 does not fit in 32 bits and has to select nothing without an error.
  const TableCase cases[] = {
      {"art = 'Cheats'", 0, {1, 2}},
      {"art = 'Cheats'", foNoPartialCompare, {1}},
      {"art = 'Cheats'", foCaseInsensitive, {1, 2, 5}},
      {"art = ''", 0, {3}},
      {"art <> ''", 0, {1, 2, 4, 5}},
      {"art > 'Cheats'", 0, {4}},
      {"art >= 'Cheats'", foCaseInsensitive, {1, 2, 4, 5}},
      {"art < 'Cheats'", 0, {3, 5}},
      {"zahl < 5", 0, {3, 4}},
      {"zahl <= 5", 0, {1, 3, 4}},
      {"zahl <> 5", 0, {2, 3, 4, 5}},
      {"zahl > 5", 0, {2, 5}},
      {"zahl is null", 0, {3}},
      {"zahl is not null", 0, {1, 2, 4, 5}},
      {"not zahl = 5", 0, {2, 3, 4, 5}},
      {"id >= 4 or id = 1", 0, {1, 4, 5}},
      {"id is null", 0, {}},
      {"id > 99999999999", 0, {}},
      {"titel like '%doom%'", foCaseInsensitive, {1, 2}},
      {"titel not like 'D%'", 0, {3, 4}},
      {"notiz like '%cheats%'", 0, {2}},
      {"notiz like '%'", 0, {1, 2, 4}},  // the empty memo is stored as NULL
      {"notiz not like '%cheats%'", 0, {1, 4}},
      {"notiz is null", 0, {3, 5}},
      {"notiz = 'god'", 0, {1}},
      {"wtitel = 'dr\xE9'", foCaseInsensitive, {1, 2}},
      {"wtitel like '%II'", 0, {2}},
      {"(art = 'Cheats' or art = 'Trainer') and not notiz like '%100%%'", 0, {1, 2}},
  };
  for (const TableCase& c : cases) EXPECT_EQ(Select(c.filter, c.options), c.ids) << c.filter << " / " << int(c.options);
}

TEST_F(SearchTableTest, IndexedAndRecordEvaluationAgreeOnRandomData) {
  std::mt19937 rng(4711);
  // The words overlap as prefixes and in case, and two hold bytes above 127. \xE1 and b are
  // separate literals because b is a hex digit and would be taken into the escape.
  const char* const words[] = {"a", "A", "ab", "Ab", "aB", "abc", "b", "B", "\xE1" "b", "\xC1", "ba", "c"};
  std::vector<std::string> titles;
  for (int i = 0; i < 300; ++i) {
    const bool null = rng() % 8 == 0;
    // One or two of 12 words give at most 156 different texts for 300 records, so many titles
    // repeat and the indexes hold equal keys.
    titles.push_back(null ? "" : std::string(words[rng() % std::size(words)]) + (rng() % 2 ? words[rng() % std::size(words)] : ""));
    std::optional<int32_t> zahl;
    // About one record in six stays NULL, the others get -5 to 14. The cast comes before the
    // subtraction because rng() is unsigned and 0 - 5 would wrap.
    if (rng() % 6) zahl = int32_t(rng() % 20) - 5;
    Add({null ? nullptr : titles.back().c_str(), nullptr, zahl, nullptr, nullptr});
  }
  const char* const filters[] = {"titel = 'ab'", "titel = 'Ab'", "titel > 'ab'", "titel <= 'A'", "titel <> 'b'",
                                 "titel < '\xE1'", "titel >= 'aB'", "zahl > 3 and titel < 'b'",
                                 "not (zahl <= 0 or titel = 'a')", "titel is null or zahl is null"};
  for (const char* f : filters)
    for (int o = 0; o < 4; ++o) Select(f, TFilterOptions(o));  // Select compares both evaluations
  // Spot check that the sample holds what it should: some nulls, some prefix matches.
  EXPECT_FALSE(Select("titel is null", 0).empty());
  // A prefix compare also takes titles such as aba and abc, which a whole compare leaves out.
  EXPECT_GT(Select("titel = 'ab'", 0).size(), Select("titel = 'ab'", foNoPartialCompare).size());
}

}  // namespace

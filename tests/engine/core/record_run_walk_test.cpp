// Walks over a table larger than the record cache (they read runs of records past it) select
// the rows a model selects, changes not yet flushed included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/EasyDatabase.h"
#include "engine/EasyQuery.h"
#include "engine/ZovuDevir.h"

namespace {

// A catalogue table of a few MB (more than the record cache holds), walked by the filter
// language, by WHERE conditions with and without an order, and for counts, with some rows
// changed through another dataset and not yet flushed.
TEST(RecordRunWalks, WalksOverATableLargerThanTheRecordCache) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/quill_runXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    TEasyDatabase db;
    db.SetDatabaseName("runs");
    db.SetDatabaseFileName(dir + "/quillrun.edb");
    db.SetPassword("Pw-for-tests");
    db.Open();
    {
      TZovuDevir t;
      t.SetDatabaseName("runs");
      t.SetTableName("big");
      t.FieldDefs().Add("id", ::ftAutoInc);
      t.FieldDefs().Add("Titel", ::ftString, 400);
      t.FieldDefs().Add("Flag", ::ftInteger);
      t.IndexDefs().Add("@titel", "Titel", 0);
      t.CreateTable();
    }
    const int count = 6000;  // 6000 records of about 440 bytes: 2.6 MB
    struct Row {
      std::string title;
      int flag;
    };
    std::vector<Row> model;  // by id - 1
    TZovuDevir t;
    t.SetDatabaseName("runs");
    t.SetTableName("big");
    t.Open();
    std::mt19937 rng(11);
    for (int i = 0; i < count; ++i) {
      // Distinct titles, so that the order by title is one order.
      Row r{"T" + std::to_string(100000 + (i * 7919) % 900000) + std::string(size_t(rng() % 300), char('a' + i % 26)),
            int(rng() % 5)};
      t.Append();
      t.FieldByName("Titel")->SetAsString(r.title);
      t.FieldByName("Flag")->SetAsInteger(r.flag);
      t.Post();
      model.push_back(r);
    }
    db.Commit();
    // Changes through another dataset, left pending in the table's log.
    TZovuDevir editor;
    editor.SetDatabaseName("runs");
    editor.SetTableName("big");
    editor.Open();
    for (int k = 0; k < 40; ++k) {
      const int id = 1 + int(rng() % count);
      ASSERT_TRUE(editor.Locate("id", TVariant(id), 0));
      editor.Edit();
      model[size_t(id - 1)].title = "T77" + std::to_string(1000000 + k);
      model[size_t(id - 1)].flag = 3;
      editor.FieldByName("Titel")->SetAsString(model[size_t(id - 1)].title);
      editor.FieldByName("Flag")->SetAsInteger(3);
      editor.Post();
    }

    auto expected = [&](const std::function<bool(const Row&)>& keep, bool byTitle) {
      std::vector<std::pair<std::string, int>> rows;
      for (size_t i = 0; i < model.size(); ++i)
        if (keep(model[i])) rows.push_back({model[i].title, int(i + 1)});
      if (byTitle) std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
      std::vector<int> ids;
      for (auto& r : rows) ids.push_back(r.second);
      return ids;
    };
    auto idsOf = [](TDataSet& q) {
      std::vector<int> ids;
      for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.FieldByName("id")->AsInteger());
      return ids;
    };
    auto has77 = [](const Row& r) { return r.title.find("77") != std::string::npos; };
    struct Case {
      std::string sql;
      std::function<bool(const Row&)> keep;
      bool byTitle;
    };
    const std::vector<Case> cases = {
        {"Select * from big where upper(titel) like upper('%77%') order by titel", has77, true},
        {"Select * from big where upper(titel) like upper('%77%')", has77, false},
        {"Select * from big where Flag = 3", [](const Row& r) { return r.flag == 3; }, false},
        {"Select * from big where Flag >= 1 and titel like 'T1%' order by titel",
         [](const Row& r) { return r.flag >= 1 && r.title.rfind("T1", 0) == 0; }, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.sql);
      TEasyQuery q;
      q.SetDatabaseName("runs");
      q.SetSQLText(c.sql);
      q.Open();
      const std::vector<int> want = expected(c.keep, c.byTitle);
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(q.RecordCount(), int(want.size()));
      EXPECT_EQ(idsOf(q), want);
      q.Close();
    }
    // The filter language: a LIKE condition walks every record.
    t.Close();
    t.SetFilter("Titel like '%77%'");
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(idsOf(t), expected(has77, false));
    t.Close();
    editor.Close();
    db.Close();
  }
  fs::remove_all(dir);
}

}  // namespace

// Posts, edits and deletes through datasets with an index order, a filter and a master-detail
// link, checked after every step against a model of the table recomputed from scratch: each
// view's rows and their order, the index orders seen by fresh datasets, RecNo of the posted
// record, the detail rows of the master's key, and Locate by identifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

namespace fs = std::filesystem;

struct Row {
  std::string title;
  std::optional<int> sys;  // the link to the master; none: NULL
  int score = 0;
};

class DatasetChangesModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill_dsmXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_.SetDatabaseName("modeldb");
    db_.SetDatabaseFileName(dir_ + "/quillrun.edb");
    db_.SetPassword("Pw-for-tests");
    db_.Open();
    TZovuDevir games;
    games.SetDatabaseName("modeldb");
    games.SetTableName("games");
    games.FieldDefs().Add("id", ftAutoInc);
    games.FieldDefs().Add("Titel", ftString, 20);
    games.FieldDefs().Add("Sys", ftInteger);
    games.FieldDefs().Add("Score", ftInteger);
    games.IndexDefs().Add("bytitle", "Titel", 0);  // titles repeat: runs of equal keys
    games.IndexDefs().Add("bysys", "Sys;Titel", 0);
    games.IndexDefs().Add("onsys", "Sys", 0);
    games.CreateTable();
    TZovuDevir systems;
    systems.SetDatabaseName("modeldb");
    systems.SetTableName("systems");
    systems.FieldDefs().Add("nr", ftAutoInc);
    systems.FieldDefs().Add("Code", ftInteger);
    systems.CreateTable();
  }
  void TearDown() override {
    db_.Close();
    fs::remove_all(dir_);
  }

  static void Attach(TZovuDevir& t, const std::string& table) {
    t.SetDatabaseName("modeldb");
    t.SetTableName(table);
  }
  static void Write(TZovuDevir& t, const Row& r) {
    t.FieldByName("Titel")->SetAsString(r.title);
    if (r.sys) {
      t.FieldByName("Sys")->SetAsInteger(*r.sys);
    } else {
      t.FieldByName("Sys")->Clear();
    }
    t.FieldByName("Score")->SetAsInteger(r.score);
  }
  static std::vector<int> Ids(TDataSet& ds) {
    std::vector<int> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("id")->AsInteger());
    return out;
  }
  // The rows of a fresh dataset on games under the given settings: the order a rebuild gives.
  std::vector<int> Fresh(const std::string& index, const std::string& filter, TDataSource* master = nullptr) {
    TZovuDevir t;
    Attach(t, "games");
    t.SetIndexName(index);
    if (master) {
      t.SetMasterSource(master);
      t.SetMasterFields("Code");
    }
    if (!filter.empty()) {
      t.SetFilter(filter);
      t.SetFiltered(true);
    }
    t.Open();
    return Ids(t);
  }

  std::string dir_;
  TEasyDatabase db_;
};

TEST_F(DatasetChangesModelTest, RandomChangesKeepOrdersViewsPositionsAndLocate) {
  std::mt19937 rng(20071);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> titles = {"Age", "Barrage", "Doom", "Myst", "Quake", "Zork", "Elite", "Rygar"};
  auto randomRow = [&] {
    Row r;
    r.title = titles[static_cast<size_t>(pick(static_cast<int>(titles.size())))];
    if (pick(10) > 0) r.sys = 1 + pick(4);
    r.score = pick(100);
    return r;
  };

  // The master: four systems and one without a code (its details are those with no system).
  TZovuDevir systems;
  Attach(systems, "systems");
  systems.SetIndexName("@nr");
  systems.Open();
  for (int code : {1, 2, 3, 4, 0}) {
    systems.Append();
    if (code) systems.FieldByName("Code")->SetAsInteger(code);
    systems.Post();
  }
  TDataSource systemSource(&systems);

  std::map<int, Row> model;
  TZovuDevir byTitle, filtered, detail, detailBySys;
  Attach(byTitle, "games");
  byTitle.SetIndexName("bytitle");
  byTitle.Open();
  Attach(filtered, "games");
  filtered.SetIndexName("bytitle");
  filtered.SetFilter("Score >= 50");
  filtered.SetFiltered(true);
  filtered.Open();
  Attach(detail, "games");
  detail.SetIndexName("bysys");
  detail.SetMasterSource(&systemSource);
  detail.SetMasterFields("Code");
  detail.Open();
  Attach(detailBySys, "games");
  detailBySys.SetIndexName("onsys");
  detailBySys.SetMasterSource(&systemSource);
  detailBySys.SetMasterFields("Code");
  detailBySys.Open();
  for (int i = 0; i < 40; ++i) {
    const Row r = randomRow();
    byTitle.Append();
    Write(byTitle, r);
    byTitle.Post();
    model[byTitle.LastAutoInc()] = r;
  }
  systems.First();

  auto titleLess = [&](int a, int b) { return model.at(a).title < model.at(b).title; };
  auto sysTitleLess = [&](int a, int b) {
    const Row &x = model.at(a), &y = model.at(b);
    const int sx = x.sys.value_or(INT32_MIN), sy = y.sys.value_or(INT32_MIN);
    return sx != sy ? sx < sy : x.title < y.title;
  };
  // The ids a view must show, each run of equal keys as a sorted set (the engine keeps equal
  // keys in no defined order); the view's ids are compared run by run.
  auto sameRows = [&](const std::vector<int>& got, std::vector<int> want, auto less) {
    std::sort(want.begin(), want.end(), [&](int a, int b) { return less(a, b) || (!less(b, a) && a < b); });
    std::vector<int> sorted = got;
    for (size_t i = 0; i < sorted.size();) {
      size_t j = i + 1;
      while (j < sorted.size() && !less(sorted[i], sorted[j]) && !less(sorted[j], sorted[i])) ++j;
      std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
    return sorted == want;
  };
  auto masterCode = [&]() -> std::optional<int> {
    if (systems.FieldByName("Code")->IsNull()) return std::nullopt;
    return systems.FieldByName("Code")->AsInteger();
  };
  auto expected = [&](int view) {
    std::vector<int> ids;
    for (const auto& [id, r] : model) {
      if (view == 1 && r.score < 50) continue;
      if (view >= 2 && r.sys != masterCode()) continue;
      ids.push_back(id);
    }
    return ids;
  };
  // The views: by title; by title with a filter; two details of the master's code, one on an
  // index of the link and the title, one on the link alone.
  TZovuDevir* views[] = {&byTitle, &filtered, &detail, &detailBySys};
  constexpr int kViews = 4;
  auto freshOf = [&](int v) {
    return v == 0 ? Fresh("bytitle", "") : v == 1 ? Fresh("bytitle", "Score >= 50")
                                         : Fresh(v == 2 ? "bysys" : "onsys", "", &systemSource);
  };
  auto sysLess = [&](int a, int b) { return model.at(a).sys.value_or(INT32_MIN) < model.at(b).sys.value_or(INT32_MIN); };
  auto lessOf = [&](int v) {
    return v == 2 ? std::function<bool(int, int)>(sysTitleLess)
                  : v == 3 ? std::function<bool(int, int)>(sysLess) : std::function<bool(int, int)>(titleLess);
  };

  // Every view against the model and against the order a fresh dataset builds; the index orders
  // through fresh unfiltered datasets; Locate by identifier on each view, twice over (the second
  // pass on a table unchanged since the first).
  auto check = [&](int changed) {
    const std::vector<int> fresh[] = {freshOf(0), freshOf(1), freshOf(2), freshOf(3)};
    // The changed view first: reading the others cannot rebuild it.
    for (int k = 0; k < kViews; ++k) {
      const int v = (changed + k) % kViews;
      SCOPED_TRACE("view " + std::to_string(v));
      const std::vector<int> got = Ids(*views[v]);
      ASSERT_TRUE(sameRows(got, expected(v), lessOf(v)));
      ASSERT_EQ(got, fresh[v]);
      ASSERT_EQ(views[v]->RecordCount(), static_cast<int>(got.size()));
    }
    ASSERT_TRUE(sameRows(Fresh("bysys", ""), expected(0), sysTitleLess));
    std::vector<int> byId = Fresh("@id", "");
    ASSERT_EQ(byId, expected(0));
    for (int v = 0; v < kViews; ++v) {
      for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 6; ++k) {
          const int id = 1 + pick(model.empty() ? 1 : model.rbegin()->first + 2);
          const auto& list = fresh[v];
          const auto at = std::find(list.begin(), list.end(), id);
          const bool visible = at != list.end();
          ASSERT_EQ(views[v]->Locate("id", TVariant(id), 0), visible) << "view " << v << " id " << id;
          if (!visible) continue;
          ASSERT_EQ(views[v]->RecNo(), static_cast<int>(at - list.begin()) + 1) << "view " << v << " id " << id;
          ASSERT_EQ(views[v]->FieldByName("Titel")->AsString(), model.at(id).title);
        }
      }
    }
  };

  // After a post the posted record is current, at its place in the view, where it is visible.
  auto expectCurrent = [&](int v, int id) {
    const std::vector<int> list = freshOf(v);
    const auto at = std::find(list.begin(), list.end(), id);
    if (at == list.end()) return;
    EXPECT_EQ(views[v]->FieldByName("id")->AsInteger(), id);
    EXPECT_EQ(views[v]->RecNo(), static_cast<int>(at - list.begin()) + 1);
  };

  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step % 17 == 0) systems.SetRecNo(1 + pick(5));  // the detail follows another master row
    const int v = pick(kViews);
    TZovuDevir& ds = *views[v];
    const int op = pick(20);
    const int count = ds.RecordCount();
    if (op < 8 || count == 0) {
      Row r = randomRow();
      ds.Append();
      if (v >= 2) r.sys = masterCode();  // a new detail row takes the master's key
      Write(ds, r);
      ds.Post();
      const int id = ds.LastAutoInc();  // the new record is current only where it is visible
      model[id] = r;
      expectCurrent(v, id);
    } else if (op < 15) {
      ds.SetRecNo(1 + pick(count));
      const int id = ds.FieldByName("id")->AsInteger();
      Row r = model.at(id);
      switch (pick(4)) {
        case 0: r.title = titles[static_cast<size_t>(pick(static_cast<int>(titles.size())))]; break;  // moves in the order
        case 1: r.score = pick(100); break;  // into or out of the filter
        case 2: r.sys = pick(5) ? std::optional<int>(1 + pick(4)) : std::nullopt; break;  // another master
        default: r = randomRow(); break;
      }
      ds.Edit();
      Write(ds, r);
      ds.Post();
      model[id] = r;
      expectCurrent(v, id);
    } else {
      const int pos = 1 + pick(count);
      ds.SetRecNo(pos);
      model.erase(ds.FieldByName("id")->AsInteger());
      ds.Delete();
      // The cursor stays at the same place, or on the new last row.
      const int left = ds.RecordCount();
      if (left > 0) {
        EXPECT_EQ(ds.RecNo(), std::min(pos, left));
      }
    }
    check(v);
  }
}

}  // namespace

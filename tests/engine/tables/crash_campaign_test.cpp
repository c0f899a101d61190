// Power cuts at thousands of points of a workload: inserts with memos, edits, deletes, memo
// rewrites (BLOB index log entries and folds of the log), index changes, table creation and
// changes spanning two tables, in the container and in the folder store. For each cut point and seed the crash simulator makes the disk image; the
// reopened catalogue must pass the container check and the table checks and hold exactly a
// committed state: every unit acknowledged before the cut, nothing of one not yet begun.
//
// QUILLRUN_CRASH_TRIALS sets the trials per store (default 1500). With
// QUILLRUN_CRASH_WITHOUT_JOURNAL=1 the same campaign runs with the journal switched off and only
// prints its figures (for measuring what the journal mends); QUILLRUN_CRASH_DEBUG=1 prints the
// files and journal states of every image that fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "engine/platform/PlatformCrashSim.h"
#include "engine/storage/ESFSCheck.h"
#include "engine/storage/ESFSJournal.h"
#include "engine/storage/ESingleFileSystem.h"
#include "table_fixture.h"

using namespace tabletest;

namespace {

struct Row {
  std::string Title;
  int32_t N = 0;
  std::string Memo;
  bool operator==(const Row&) const = default;
};
// One table's content: identifier -> row; absent (nullopt) when the table does not exist.
using TableState = std::optional<std::map<int32_t, Row>>;
struct State {
  TableState Items, Extra;
  bool operator==(const State&) const = default;
};

struct Random {
  uint64_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s >> 11);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

std::string MemoText(Random& r, int32_t tag) {
  const size_t length = 50 + r.Below(6000);
  std::string text = "memo " + std::to_string(tag) + " ";
  while (text.size() < length) text += char('a' + r.Below(26));
  return text;
}

const std::vector<TTableFieldDef> kFields = {{"titel", ftString, 40, false}, {"note", ftMemo, 0, false},
                                             {"n", ftInteger, 0, false}};

void CreateItems(TAbstractPlainFileSystem* store, const std::string& name) {
  TEasyDataManager dm(store, name);
  dm.CreateTable(kFields, {{"bytitel", "titel", "", "", 0}}, {});
}

// Reads a table whole and checks it: every record and memo reads back, identifiers are unique,
// each index order is a permutation of the records in key order, and no two values share a block.
std::string ReadTable(TAbstractPlainFileSystem* store, const std::string& name, TableState& out) {
  if (!store->FileExists(name + ".dat")) {
    out.reset();
    return {};
  }
  TEasyDataManager dm(store, name);
  if (dm.OpenTable({}) != 0) return "table " + name + " refuses its password";
  std::map<int32_t, Row> rows;
  std::set<std::pair<int32_t, int32_t>> blocks;
  for (int32_t r = 0; r < dm.RecordCount(); ++r) {
    auto rec = Read(dm, r);
    Row row;
    row.Title = GetString(dm, rec, 0);
    row.N = GetInt(dm, rec, 2);
    dm.ReadBLOBValue(row.Memo, 1, r);
    for (const auto& part : dm.BLOBParts(1, r))
      for (int32_t b = 0; b < part.BlockCount; ++b)
        if (!blocks.insert({0, part.FirstBlock + b}).second) return name + ": a block is used twice";
    if (!rows.emplace(dm.GetRecordID(rec.data()), row).second) return name + ": a duplicated identifier";
  }
  for (const auto& part : dm.FreeParts())
    for (int32_t b = 0; b < part.BlockCount; ++b)
      if (blocks.count({0, part.FirstBlock + b})) return name + ": a used block is on the free list";
  for (int32_t i = 0; i < dm.IndexCount(); ++i) {
    const auto& order = dm.IndexOrder(i);
    std::vector<int32_t> sorted(order);
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 0; k < sorted.size(); ++k)
      if (sorted[k] != int32_t(k) || sorted.size() != size_t(dm.RecordCount())) return name + ": an index lost records";
    for (size_t k = 1; k < order.size(); ++k)
      if (dm.CompareKeys(i, Read(dm, order[k - 1]).data(), Read(dm, order[k]).data()) > 0)
        return name + ": an index is out of order";
  }
  dm.CloseTable();
  out = std::move(rows);
  return {};
}

// The workload: every unit ends with a commit; states[i] is the content after unit i
// (states[0] before the first), marks[i] the operation count when unit i was acknowledged.
struct Workload {
  std::vector<State> States;
  std::vector<int64_t> Marks;
};

void RunWorkload(TAbstractPlainFileSystem* store, platform::TCrashRecorder& recorder, Workload& w) {
  Random r{0x5DEECE66DULL};
  State s;
  s.Items = std::map<int32_t, Row>{};
  w.States.push_back(s);
  w.Marks.push_back(recorder.Mark());
  auto items = std::make_unique<TEasyDataManager>(store, "items");
  ASSERT_EQ(items->OpenTable({}), 0);
  items->SetAutoFlush(false);
  std::unique_ptr<TEasyDataManager> extra;
  bool indexAdded = false;
  auto done = [&] {
    w.States.push_back(s);
    w.Marks.push_back(recorder.Mark());
  };
  auto recNoOf = [&](TEasyDataManager& dm, int32_t id) {
    for (int32_t n = 0; n < dm.RecordCount(); ++n)
      if (dm.GetRecordID(Read(dm, n).data()) == id) return n;
    return -1;
  };
  auto insert = [&](TEasyDataManager& dm, std::map<int32_t, Row>& model, int32_t tag) {
    auto rec = NewRecord(dm);
    Row row{"title " + std::to_string(tag), int32_t(r.Below(1000)), MemoText(r, tag)};
    SetString(dm, rec, 0, row.Title);
    SetInt(dm, rec, 2, row.N);
    dm.AppendRecord(rec.data());
    dm.WriteBLOBValue(row.Memo, 1, dm.RecordCount() - 1);
    model[dm.GetRecordID(rec.data())] = row;
  };
  for (int step = 0; step < 48; ++step) {
    auto& model = *s.Items;
    const uint32_t kind = model.size() < 3 ? 0 : r.Below(7);
    if (kind == 0 || kind == 1) {  // insert with a memo
      insert(*items, model, step);
      items->FlushBuffers();
    } else if (kind == 2) {  // edit title and number
      auto it = std::next(model.begin(), r.Below(uint32_t(model.size())));
      const int32_t n = recNoOf(*items, it->first);
      auto rec = Read(*items, n);
      it->second.Title = "edited " + std::to_string(step);
      it->second.N = int32_t(r.Below(1000));
      SetString(*items, rec, 0, it->second.Title);
      SetInt(*items, rec, 2, it->second.N);
      items->UpdateRecord(rec.data(), n);
      items->FlushBuffers();
    } else if (kind == 3) {  // memo rewrite, now and then to an empty memo
      auto it = std::next(model.begin(), r.Below(uint32_t(model.size())));
      it->second.Memo = r.Below(4) == 0 ? std::string() : MemoText(r, 1000 + step);
      items->WriteBLOBValue(it->second.Memo, 1, recNoOf(*items, it->first));
      items->FlushBuffers();
    } else if (kind == 4) {  // delete
      auto it = std::next(model.begin(), r.Below(uint32_t(model.size())));
      items->aaDeleteRecord(recNoOf(*items, it->first));
      model.erase(it);
      items->FlushBuffers();
    } else if (kind == 5) {  // index change
      if (indexAdded)
        items->DeleteIndex("byn");
      else
        items->InternalAddIndex("byn", "n", "", "", 0);
      indexAdded = !indexAdded;
    } else {  // a unit over two tables (the second is created by the first such unit)
      if (!extra) {
        CreateItems(store, "extra");
        s.Extra = std::map<int32_t, Row>{};
        done();
        extra = std::make_unique<TEasyDataManager>(store, "extra");
        ASSERT_EQ(extra->OpenTable({}), 0);
        extra->SetAutoFlush(false);
      }
      TWriteGroup group(store);
      insert(*items, model, 2000 + step);
      insert(*extra, *s.Extra, 3000 + step);
      items->FlushBuffers();
      extra->FlushBuffers();
      group.Commit();
    }
    done();
  }
  items->CloseTable();
  if (extra) extra->CloseTable();
}

struct Figures {
  int64_t Trials = 0, DidNotOpen = 0, CheckFailures = 0, WrongState = 0;
  std::string FirstProblem;
};

// True when the table matches state a or state b.
bool OneOf(const TableState& got, const TableState& a, const TableState& b) { return got == a || got == b; }

Figures Campaign(const std::string& kind, int64_t trials) {
  Figures f;
  // On a memory file system when there is one: the images are many and their syncs cost nothing
  // there; what survives is decided by the simulator, not by the medium.
  const std::string root = (std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm/") : testing::TempDir()) +
                           "quill_campaign_XXXXXX";
  std::string buf = root;
  const std::string work = std::string(mkdtemp(buf.data())) + "/";
  const std::string image = work + "image/";
  const std::string data = work + "data/";
  std::filesystem::create_directories(data);
  const bool container = kind == "container";
  const std::string containerPath = data + "cat.edb";
  Workload w;
  std::unique_ptr<platform::TCrashRecorder> recorder;
  {
    std::unique_ptr<TAbstractPlainFileSystem> owned;
    TAbstractPlainFileSystem* store = nullptr;
    if (container) {
      EXPECT_TRUE(TPFSManager::Instance().CreateDatabaseFile(containerPath, "", dfmCompact, false));
      bool ro = false;
      store = TPFSManager::Instance().GetPFSHandle(containerPath, "", false, ro, pfsESFS);
    } else {
      owned = std::make_unique<TDiskPlainFileSystem>(data);
      store = owned.get();
    }
    CreateItems(store, "items");
    if (container) TPFSManager::Instance().CloseStore(containerPath, false);
    if (container) {
      bool ro = false;
      store = TPFSManager::Instance().GetPFSHandle(containerPath, "", false, ro, pfsESFS);
    }
    recorder = std::make_unique<platform::TCrashRecorder>(data);
    // Commits append to the BLOB index log; a small fold size makes some of them write the
    // whole index again, so that cuts meet both.
    TEasyDataManager::SetBlobLogFoldSize(600);
    RunWorkload(store, *recorder, w);
    TEasyDataManager::SetBlobLogFoldSize(0);
    if (container) TPFSManager::Instance().CloseStore(containerPath, false);
    recorder->Stop();
  }
  const int64_t ops = recorder->OperationCount();
  Random pick{0x9E3779B97F4A7C15ULL ^ uint64_t(trials)};
  for (int64_t t = 0; t < trials; ++t) {
    const int64_t cut = int64_t(pick.Below(uint32_t(ops + 1)));
    const uint64_t seed = pick.Next();
    if (!recorder->MakeImage(cut, seed, image)) {
      ADD_FAILURE() << "no image";
      break;
    }
    ++f.Trials;
    // The last unit acknowledged at or before the cut, and the one that may be in flight.
    size_t acked = 0;
    while (acked + 1 < w.Marks.size() && w.Marks[acked + 1] <= cut) ++acked;
    const State& a = w.States[acked];
    const State& b = w.States[std::min(acked + 1, w.States.size() - 1)];
    State got;
    std::string problem;
    bool opened = true, checked = true;
    try {
      std::unique_ptr<TAbstractPlainFileSystem> owned;
      TAbstractPlainFileSystem* store = nullptr;
      const std::string imagePath = image + "cat.edb";
      if (container) {
        bool ro = false;
        auto esfs = std::make_unique<TESFSPlainFileSystem>(imagePath, "", false, ro);
        const TESFSCheckReport report = CheckContainer(esfs->Container());
        if (!report.Sound()) {
          checked = false;
          problem = "container check: " + report.Problems.front();
        }
        owned = std::move(esfs);
      } else {
        owned = std::make_unique<TDiskPlainFileSystem>(image);
      }
      store = owned.get();
      if (checked) {
        problem = ReadTable(store, "items", got.Items);
        if (problem.empty()) problem = ReadTable(store, "extra", got.Extra);
        if (!problem.empty()) checked = false;
      }
    } catch (const std::exception& e) {
      opened = false;
      problem = e.what();
    }
    if (!opened) {
      ++f.DidNotOpen;
    } else if (!checked) {
      ++f.CheckFailures;
    } else {
      // The container commits across tables; the folder store table by table.
      const bool right = container ? (got == a || got == b)
                                   : OneOf(got.Items, a.Items, b.Items) && OneOf(got.Extra, a.Extra, b.Extra);
      if (!right) {
        ++f.WrongState;
        problem = "not a committed state (unit " + std::to_string(acked) + ")";
      }
    }
    if (!problem.empty() && std::getenv("QUILLRUN_CRASH_DEBUG")) {
      for (const char* t : {"items", "extra"}) {
        auto info = TRollbackJournal::Inspect(image + t + "-journal", t, [](const std::string&) { return true; });
        std::printf("DEBUG %s journal %s: %s\n", t, JournalStateName(info.State), info.Message.c_str());
      }
      for (auto& e : std::filesystem::directory_iterator(image))
        std::printf("  %s %lld\n", e.path().filename().c_str(), (long long)e.file_size());
      std::printf("  %s\n", problem.c_str());
    }
    if (!problem.empty() && f.FirstProblem.empty())
      f.FirstProblem = "cut " + std::to_string(cut) + " seed " + std::to_string(seed) + ": " + problem;
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  std::printf("%s: %lld operations, %lld trials, %lld did not open or read, %lld check failures, %lld not a "
              "committed state\n",
              kind.c_str(), (long long)ops, (long long)f.Trials, (long long)f.DidNotOpen, (long long)f.CheckFailures,
              (long long)f.WrongState);
  return f;
}

int64_t TrialsPerStore() {
  const char* v = std::getenv("QUILLRUN_CRASH_TRIALS");
  return v && std::atoll(v) > 0 ? std::atoll(v) : 1500;
}

class CrashCampaign : public ::testing::TestWithParam<const char*> {};

TEST_P(CrashCampaign, EveryCutLeavesACommittedState) {
  const bool without = std::getenv("QUILLRUN_CRASH_WITHOUT_JOURNAL") != nullptr;
  TRollbackJournal::SetEnabled(!without);
  const Figures f = Campaign(GetParam(), TrialsPerStore());
  TRollbackJournal::SetEnabled(true);
  if (without) GTEST_SKIP() << "measured without the journal: " << f.FirstProblem;
  EXPECT_GT(f.Trials, 0);
  EXPECT_EQ(0, f.DidNotOpen + f.CheckFailures + f.WrongState) << f.FirstProblem;
}

INSTANTIATE_TEST_SUITE_P(Stores, CrashCampaign, ::testing::Values("container", "folder"));

}  // namespace

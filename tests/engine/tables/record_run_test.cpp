// The run reader answers exactly the records that reads one at a time answer: across page
// boundaries, to the last partial run, encrypted, and with changes still in the write-behind log.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/tables/ETblRecordRun.h"
#include "table_fixture.h"

using namespace tabletest;

namespace {

// Every record answered by the run equals the record ReadRecord gives and the model's row.
void ExpectRunMatches(TEasyDataManager& dm, TRecordRun& run, const std::vector<std::pair<int32_t, std::string>>& model) {
  ASSERT_EQ(dm.RecordCount(), int32_t(model.size()));
  for (int32_t n = 0; n < dm.RecordCount(); ++n) {
    const auto one = Read(dm, n);
    const uint8_t* r = run.At(n);
    // Fields, identifier and null map; the check field of an encrypted table is significant only
    // in the stored form (a record cached as posted does not carry it).
    const size_t significant = dm.Encrypted() ? size_t(dm.DataSize() + 4 + dm.NullMapSize()) : one.size();
    ASSERT_EQ(std::memcmp(r, one.data(), significant), 0) << "record " << n;
    ASSERT_EQ(dm.GetRecordID(r), model[size_t(n)].first) << n;
    std::vector<uint8_t> copy(r, r + dm.RecordSize());
    ASSERT_EQ(GetString(dm, copy, 0), model[size_t(n)].second) << n;
  }
}

TEST(RecordRun, AnswersTheRecordsOfSingleReads) {
  for (const char* kind : {"container", "memory"}) {
    for (bool encrypted : {false, true}) {
      SCOPED_TRACE(std::string(kind) + (encrypted ? " encrypted" : " plain"));
      StoreHandle store(kind);
      {
        TEasyDataManager maker(store.Store, "t");
        TTableCreateParams cp;
        cp.Encrypted = encrypted;
        cp.Password = "table pw";
        // 337-byte records: runs and container pages both end inside records.
        maker.CreateTable({{"Title", 1, 300}, {"N", 3}}, {}, cp);
      }
      TEasyDataManager dm(store.Store, "t");
      ASSERT_EQ(dm.OpenTable(OpenParams(encrypted ? "table pw" : "")), 0);
      ASSERT_EQ(dm.RecordSize(), 337);
      std::vector<std::pair<int32_t, std::string>> model;
      for (int i = 0; i < 1000; ++i) {
        auto rec = NewRecord(dm);
        const std::string title = i % 17 == 0 ? "<null>" : "title " + std::to_string(i) + std::string(size_t(i % 250), 'x');
        if (title != "<null>") SetString(dm, rec, 0, title);
        SetInt(dm, rec, 1, i);
        model.push_back({dm.GetRecordID(rec.data()), title});
        dm.AppendRecord(rec.data());
      }
      dm.FlushBuffers();
      TRecordRun run(dm);
      ASSERT_GT(run.RunRecords(), 1);
      ASSERT_NE(1000 % run.RunRecords(), 0);
      ExpectRunMatches(dm, run, model);

      // Changes left in the write-behind log: the same run object sees them.
      dm.SetAutoFlush(false);
      std::mt19937 rng(7);
      for (int step = 0; step < 120; ++step) {
        const unsigned op = rng() % 3;
        // The run holding a record about to change answers its new image afterwards.
        const int32_t watched = int32_t(rng() % model.size());
        run.At(watched);
        if (op == 0) {
          const int32_t n = watched;
          auto rec = Read(dm, n);
          model[size_t(n)].second = "changed " + std::to_string(step);
          SetString(dm, rec, 0, model[size_t(n)].second);
          dm.UpdateRecord(rec.data(), n);
        } else if (op == 1) {
          const int32_t n = watched;
          dm.aaDeleteRecord(n);
          model[size_t(n)] = model.back();
          model.pop_back();
        } else {
          auto rec = NewRecord(dm);
          model.push_back({dm.GetRecordID(rec.data()), "added " + std::to_string(step)});
          SetString(dm, rec, 0, model.back().second);
          dm.AppendRecord(rec.data());
        }
        if (watched < dm.RecordCount()) {
          const auto one = Read(dm, watched);
          ASSERT_EQ(dm.GetRecordID(run.At(watched)), dm.GetRecordID(one.data())) << "step " << step;
          ASSERT_EQ(std::memcmp(run.At(watched), one.data(), size_t(dm.DataSize())), 0) << "step " << step;
        }
        if (step % 40 == 39) ExpectRunMatches(dm, run, model);
      }
      ASSERT_TRUE(dm.HasPendingChanges());
      ExpectRunMatches(dm, run, model);
      EXPECT_THROW(run.At(dm.RecordCount()), std::exception);
      EXPECT_THROW(run.At(-1), std::exception);
      dm.CloseTable();

      TEasyDataManager again(store.Store, "t");
      ASSERT_EQ(again.OpenTable(OpenParams(encrypted ? "table pw" : "")), 0);
      TRecordRun reopened(again);
      ExpectRunMatches(again, reopened, model);
      again.CloseTable();
    }
  }
}

}  // namespace

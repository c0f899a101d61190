// Rebuilding the "@titel" index of a 20,000-record table: how many records and read calls reach
// the ".dat" file, and how long it takes. Building an index reads each record once, in runs of
// consecutive records, and sorts the extracted keys; a comparison never goes back to the file.
//
// Usage: index-bench [--quick]   (--quick: 2,000 records, for a smoke run)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"

using namespace tblformat;

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int32_t records = quick ? 2000 : 20000;
  char tmpl[] = "/tmp/index-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string folder = std::string(tmpl) + "/";
  int rc = 0;
  {
    TDiskPlainFileSystem store(folder);
    {
      TEasyDataManager dm(&store, "cheat");
      TTableCreateParams params;
      params.AutoIndexes = true;
      dm.CreateTable({{"ID", ftAutoInc, 0, false},
                      {"titel", ftString, 60, false},
                      {"wieoft", ftInteger, 0, false},
                      {"datum", ftDate, 0, false},
                      {"cheat", ftMemo, 0, false}},
                     {}, params);
      if (dm.OpenTable({}) != 0) return 1;
      std::mt19937 rng(2007);
      auto p0 = std::chrono::steady_clock::now();
      std::vector<uint8_t> rec(size_t(dm.RecordSize()));
      for (int32_t i = 0; i < records; ++i) {
        dm.InitRecordBuffer(rec.data());
        std::string title;
        for (int k = 0; k < 12; ++k) title += char('A' + rng() % 26 + (rng() % 2 ? 32 : 0));
        std::memcpy(dm.FieldData(rec.data(), 0), title.data(), title.size());
        dm.SetFieldNull(rec.data(), 0, false);
        PutI32(dm.FieldData(rec.data(), 1), int32_t(rng() % 1000));
        dm.SetFieldNull(rec.data(), 1, false);
        dm.aaAddBLOBRecord();
        dm.AppendRecord(rec.data());
      }
      dm.CloseTable();
      double postMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p0).count();
      std::printf("index-bench: posting %d records with 4 automatic indexes and closing: %.1f ms\n", records, postMs);
    }
    // Reopen with a cold record cache and rebuild "@titel".
    TEasyDataManager dm(&store, "cheat");
    TTableOpenParams open;
    open.CacheEnabled = false;
    if (dm.OpenTable(open) != 0) return 1;
    dm.DeleteIndex("@titel", true);
    dm.ResetStats();
    auto t0 = std::chrono::steady_clock::now();
    dm.InternalAddIndex("@titel", "titel", "", "", 0, true);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const auto& s = dm.Stats();
    std::printf("index-bench: rebuild of \"@titel\" over %d records\n", records);
    std::printf("  records read from the .dat file: %lld (%.2f per record)\n", (long long)s.RecordsReadFromFile,
                double(s.RecordsReadFromFile) / records);
    std::printf("  read calls on the .dat file:     %lld\n", (long long)s.FileReads);
    std::printf("  time: %.2f ms (%.0f records/s)\n", ms, records / (ms / 1000.0));
    if (s.RecordsReadFromFile != records) {
      std::printf("  FAILED: each record must be read exactly once\n");
      rc = 2;
    }
    dm.CloseTable();
  }
  std::filesystem::remove_all(tmpl);
  return rc;
}

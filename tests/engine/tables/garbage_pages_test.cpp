// Tables in an encrypted container whose pages pass their checksums but decrypt to garbage (as
// when one side's cipher differs): opening and reading the table must end in an engine error or
// in values, never in a crash or a foreign exception.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/ETblExcept.h"
#include "engine/storage/ESFSCheck.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/storage/ETblCipher.h"
#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"

namespace {

using namespace tblformat;
using Bytes = std::vector<uint8_t>;

const char* const kExt[4] = {".dat", ".idx", ".bif", ".bdf"};
const char kPassword[] = "garbage test";
constexpr size_t kPartHeader = 280;
constexpr int32_t kPageSize = 4096;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class GarbagePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "garbageXXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    folder_ = templ;
    path_ = folder_ + "/g.edb";
    {
      auto fs = std::make_unique<TESingleFileSystem>(path_, -1, 8, kPageSize, kPassword, false, kESFSModeCreate);
      TESFSPlainFileSystem store(path_, std::move(fs), false);
      TEasyDataManager dm(&store, "t");
      TTableCreateParams params;
      params.AutoIndexes = true;
      params.CompressionMode = 1;
      dm.CreateTable({{"ID", ftAutoInc, 0, false}, {"titel", ftString, 40, false}, {"note", ftMemo, 0, false}},
                     {}, params);
      ASSERT_EQ(0, dm.OpenTable({}));
      std::vector<uint8_t> rec(size_t(dm.RecordSize()));
      for (int i = 0; i < 200; ++i) {
        dm.InitRecordBuffer(rec.data());
        const std::string title = "title " + std::to_string(997 * i % 200);
        std::memcpy(dm.FieldData(rec.data(), 0), title.data(), title.size());
        dm.SetFieldNull(rec.data(), 0, false);
        dm.aaAddBLOBRecord();
        dm.AppendRecord(rec.data());
        dm.WriteBLOBValue(std::string(size_t(50 * (i % 7) + 1), char('a' + i % 26)), 1, i);
      }
      dm.CloseTable();
    }
    // Where each table file's pages lie.
    TESingleFileSystem fs(path_, -1, 8, kPageSize, kPassword, false, kESFSModeRead);
    for (int32_t i = 0; i < fs.Directory().ItemCount(); ++i) {
      const TDIRItem& item = fs.Directory().ReadItem(i);
      if (item.Deleted || item.IsDirectory || item.FirstMapPageNo < 0) continue;
      for (int k = 0; k < 4; ++k)
        if (item.Name == std::string("t") + kExt[k]) {
          const auto& maps = fs.PageMaps().GetMaps(item);
          dataPages_[k] = std::vector<int32_t>(maps.DataPages.Items().begin(), maps.DataPages.Items().end());
        }
    }
    for (int k = 0; k < 4; ++k) ASSERT_FALSE(dataPages_[k].empty()) << kExt[k];
    original_ = ReadAll(path_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Replaces the stored data of a page by noise and gives it the checksum of the noise.
  static void Garble(Bytes& b, int32_t page, std::mt19937& rng) {
    const size_t at = kPartHeader + size_t(page) * kPageSize;
    for (size_t i = 32; i < size_t(kPageSize); ++i) b[at + i] = uint8_t(rng());
    const uint32_t sum = Xor32(&b[at + 32], size_t(kPageSize - 32));
    for (int i = 0; i < 4; ++i) b[at + 4 + size_t(i)] = uint8_t(sum >> (8 * i));
  }

  // Opens the table and reads every record, BLOB value and index order; answers the engine's
  // error text, or "" when everything read.
  std::string ReadTable() {
    try {
      bool readOnly = false;
      TESFSPlainFileSystem store(path_, kPassword, false, readOnly);
      TEasyDataManager dm(&store, "t");
      if (dm.OpenTable({}) != 0) return "open refused";
      std::vector<uint8_t> rec(size_t(dm.RecordSize()));
      for (int32_t r = 0; r < dm.RecordCount(); ++r) {
        dm.ReadRecord(r, rec.data());
        std::string v;
        for (int32_t f = 0; f < dm.FieldCount(); ++f)
          if (IsBlobType(dm.Field(f).Type)) dm.ReadBLOBValue(v, f, r);
      }
      for (int32_t i = 0; i < dm.IndexCount(); ++i) dm.IndexOrder(i);
      dm.CloseTable();
      return {};
    } catch (const EEngineError& e) {
      return e.what();
    }
  }

  std::string folder_, path_;
  std::vector<int32_t> dataPages_[4];
  Bytes original_;
};

TEST_F(GarbagePagesTest, ReadingGivesAnErrorNeverACrash) {
  ASSERT_EQ("", ReadTable());
  std::mt19937 rng(7);
  // One file at a time: its first page, its last page, every page; then every page of all four.
  for (int scope = 0; scope < 13; ++scope) {
    Bytes b = original_;
    std::string what;
    if (scope < 12) {
      const int k = scope / 3;
      const std::vector<int32_t>& pages = dataPages_[k];
      what = std::string(kExt[k]) + (scope % 3 == 0 ? " first page" : scope % 3 == 1 ? " last page" : " every page");
      if (scope % 3 == 0) Garble(b, pages.front(), rng);
      if (scope % 3 == 1) Garble(b, pages.back(), rng);
      if (scope % 3 == 2)
        for (int32_t p : pages) Garble(b, p, rng);
    } else {
      what = "every page of every file";
      for (const auto& pages : dataPages_)
        for (int32_t p : pages) Garble(b, p, rng);
    }
    SCOPED_TRACE(what);
    WriteAll(path_, b);
    const std::string error = ReadTable();
    // The header of the data file decides whether the table opens at all.
    if (what.rfind(".dat first", 0) == 0 || what.rfind(".dat every", 0) == 0 || scope == 12) {
      EXPECT_NE("", error);
    }
  }
}

// When the cipher of one side differs, the container's password check fails first and the store
// cannot be opened at all: a table manager handed no store must say so, not crash.
TEST(GarbageStoreTest, TableWithoutAStoreGivesAClearError) {
  try {
    TEasyDataManager dm(nullptr, "t");
    dm.OpenTable({});
    FAIL() << "a table without a store opened";
  } catch (const EEngineError& e) {
    EXPECT_NE(std::string(e.what()).find("has no store"), std::string::npos) << e.what();
  }
}

}  // namespace

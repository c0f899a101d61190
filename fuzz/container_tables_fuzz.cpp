// Fuzz target for tables inside an encrypted container. A small table (records, a BLOB field,
// automatic indexes) is made once in a container under a password; each input changes the plain content of one of the table's files through the
// container, so every page stays encrypted and checksummed as the engine writes it, and the
// table is opened and read through: every record, every BLOB value and every index order; then
// a record is appended, one deleted and the table read again. Damage must give an engine error
// or a consistent table, never a crash, a hang or a huge allocation.
//
// Input: byte 0 picks the file (.dat, .idx, .bif, .bdf) and whether to write, bytes 1-2 its new
// length (modulo the original length + 600), then patches of three bytes each: a 16-bit offset
// and the byte to put there.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "engine/platform/ETblExcept.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"

namespace {

using namespace tblformat;

const char* const kExt[4] = {".dat", ".idx", ".bif", ".bdf"};
const char kPassword[] = "fuzz";

std::string Scratch() {
  static const std::string path = fuzzfiles::ScratchPath("tables_fuzz", "t.edb");
  return path;
}

std::vector<uint8_t> ReadFile(const std::string& path) { return fuzzfiles::ReadAll(path); }
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) { fuzzfiles::WriteAll(path, bytes); }

std::unique_ptr<TESFSPlainFileSystem> OpenStore() {
  bool readOnly = false;
  return std::make_unique<TESFSPlainFileSystem>(Scratch(), kPassword, false, readOnly);
}

void FillRecord(TEasyDataManager& dm, uint8_t* rec, int i) {
  dm.InitRecordBuffer(rec);
  const std::string title = "title " + std::to_string(9 - i);
  std::memcpy(dm.FieldData(rec, 0), title.data(), title.size());
  dm.SetFieldNull(rec, 0, i == 3);
  dm.SetFieldNull(rec, 2, false);
  PutI32(dm.FieldData(rec, 2), 1000 - 7 * i);
}

struct Seed {
  std::vector<uint8_t> container;
  int32_t sizes[4] = {};
  Seed() {
    std::remove(Scratch().c_str());
    {
      auto fs = std::make_unique<TESingleFileSystem>(Scratch(), -1, 8, 4096, kPassword, false, kESFSModeCreate);
      TESFSPlainFileSystem store(Scratch(), std::move(fs), false);
      TEasyDataManager dm(&store, "t");
      TTableCreateParams params;
      params.AutoIndexes = true;
      params.CompressionMode = 1;
      dm.CreateTable({{"ID", ftAutoInc, 0, false},
                      {"titel", ftString, 16, false},
                      {"note", ftMemo, 0, false},
                      {"n", ftInteger, 0, false}},
                     {}, params);
      dm.OpenTable({});
      std::vector<uint8_t> rec(size_t(dm.RecordSize()));
      for (int i = 0; i < 8; ++i) {
        FillRecord(dm, rec.data(), i);
        dm.aaAddBLOBRecord();
        dm.AppendRecord(rec.data());
        dm.WriteBLOBValue(std::string(size_t(300 * i + 1), char('a' + i)), 1, i);
      }
      dm.CloseTable();
      for (int k = 0; k < 4; ++k) {
        auto f = store.OpenFile(std::string("t") + kExt[k], false, true, false);
        sizes[k] = f->GetSize();
      }
    }
    container = ReadFile(Scratch());
  }
};

void ReadThrough(TEasyDataManager& dm, std::vector<uint8_t>& rec) {
  for (int32_t r = 0; r < dm.RecordCount(); ++r) {
    try {
      dm.ReadRecord(r, rec.data());
      std::string v;
      for (int32_t f = 0; f < dm.FieldCount(); ++f)
        if (IsBlobType(dm.Field(f).Type)) dm.ReadBLOBValue(v, f, r);
    } catch (const EEngineError&) {
    }
  }
  for (int32_t i = 0; i < dm.IndexCount(); ++i) {
    try {
      dm.IndexOrder(i);
    } catch (const EEngineError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Seed seed;
  if (size < 3 || size > 3 + 3 * 256) return 0;
  WriteFile(Scratch(), seed.container);
  const int which = data[0] % 4;
  const bool write = (data[0] & 4) != 0;
  try {
    auto store = OpenStore();
    {
      auto f = store->OpenFile(std::string("t") + kExt[which], false, false, false);
      std::vector<uint8_t> bytes(size_t(f->GetSize()));
      f->Seek(0, soBeginning);
      if (!bytes.empty()) f->ReadBuffer(bytes.data(), int32_t(bytes.size()));
      bytes.resize((size_t(data[1]) | size_t(data[2]) << 8) % (size_t(seed.sizes[which]) + 600), 0);
      for (size_t i = 3; i + 2 < size && !bytes.empty(); i += 3)
        bytes[(size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size()] = data[i + 2];
      f->SetSize(0);
      f->Seek(0, soBeginning);
      if (!bytes.empty()) f->WriteBuffer(bytes.data(), int32_t(bytes.size()));
      f->Close();
    }
    TEasyDataManager dm(store.get(), "t");
    if (dm.OpenTable({}) != 0) return 0;
    std::vector<uint8_t> rec(size_t(dm.RecordSize()));
    ReadThrough(dm, rec);
    if (write && !dm.ReadOnly()) {
      try {
        if (dm.FieldCount() >= 3 && dm.Field(0).Type == ftString && dm.Field(0).Size >= 8 &&
            dm.Field(2).Type == ftInteger) {
          FillRecord(dm, rec.data(), int(data[0] >> 3));
          dm.aaAddBLOBRecord();
          const int32_t at = dm.AppendRecord(rec.data());
          if (at >= 0 && IsBlobType(dm.Field(1).Type)) dm.WriteBLOBValue(std::string(700, 'z'), 1, dm.RecordCount() - 1);
        }
        if (dm.RecordCount() > 1) dm.aaDeleteRecord(int32_t(data[1]) % dm.RecordCount());
      } catch (const EEngineError&) {
      }
      ReadThrough(dm, rec);
    }
    dm.CloseTable();
  } catch (const EEngineError&) {
  }
  return 0;
}

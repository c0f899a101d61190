// Fuzzes the readers of a table's files. A small valid table (records, a BLOB field, automatic
// indexes) is made once in a memory store; each input then damages one of its files and the table
// is opened and read through: every record, every BLOB value and every index order. Damage must
// give an exception or a consistent table, never a crash, a hang or a huge allocation.
//
// Input: byte 0 picks the file (.dat, .idx, .bif, .bdf), bytes 1-2 its new length (modulo the
// original length + 64), then patches of three bytes each: a 16-bit offset and the byte to put there.
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"

namespace {

using namespace tblformat;

const char* const kExt[4] = {".dat", ".idx", ".bif", ".bdf"};

std::vector<uint8_t> ReadAll(TAbstractPlainFileSystem& store, const std::string& name) {
  auto f = store.OpenFile(name, false, true, false);
  std::vector<uint8_t> bytes(size_t(f->GetSize()));
  f->Seek(0, soBeginning);
  if (!bytes.empty()) f->Read(bytes.data(), int32_t(bytes.size()));
  return bytes;
}

struct Seed {
  std::vector<uint8_t> files[4];
  Seed() {
    TMemoryPlainFileSystem store("FUZZ_SEED");
    std::vector<std::unique_ptr<TAbstractFile>> keep;
    for (const char* ext : kExt) keep.push_back(store.OpenFile(std::string("t") + ext, true, false, false));
    TEasyDataManager dm(&store, "t");
    TTableCreateParams params;
    params.AutoIndexes = true;
    params.CompressionMode = 1;
    dm.CreateTable({{"ID", ftAutoInc, 0, false}, {"titel", ftString, 16, false}, {"note", ftMemo, 0, false}}, {},
                   params);
    dm.OpenTable({});
    std::vector<uint8_t> rec(size_t(dm.RecordSize()));
    for (int i = 0; i < 6; ++i) {
      dm.InitRecordBuffer(rec.data());
      std::string title = "title " + std::to_string(5 - i);
      std::memcpy(dm.FieldData(rec.data(), 0), title.data(), title.size());
      dm.SetFieldNull(rec.data(), 0, i == 3);
      dm.aaAddBLOBRecord();
      dm.AppendRecord(rec.data());
      dm.WriteBLOBValue(std::string(size_t(100 * i + 1), char('a' + i)), 1, i);
    }
    dm.CloseTable();
    for (int k = 0; k < 4; ++k) files[k] = ReadAll(store, std::string("t") + kExt[k]);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Seed seed;
  if (size < 3) return 0;
  int which = data[0] % 4;
  std::vector<uint8_t> files[4] = {seed.files[0], seed.files[1], seed.files[2], seed.files[3]};
  std::vector<uint8_t>& target = files[which];
  size_t length = (size_t(data[1]) | size_t(data[2]) << 8) % (target.size() + 64);
  target.resize(length, 0);
  for (size_t i = 3; i + 2 < size && !target.empty(); i += 3)
    target[(size_t(data[i]) | size_t(data[i + 1]) << 8) % target.size()] = data[i + 2];

  TMemoryPlainFileSystem store("FUZZ");
  std::vector<std::unique_ptr<TAbstractFile>> keep;
  for (int k = 0; k < 4; ++k) {
    auto f = store.OpenFile(std::string("t") + kExt[k], true, false, false);
    if (!files[k].empty()) f->Write(files[k].data(), int32_t(files[k].size()));
    keep.push_back(std::move(f));
  }
  try {
    TEasyDataManager dm(&store, "t");
    if (dm.OpenTable({}) != 0) return 0;
    std::vector<uint8_t> rec(size_t(dm.RecordSize()));
    for (int32_t r = 0; r < dm.RecordCount(); ++r) {
      try {
        dm.ReadRecord(r, rec.data());
        std::string v;
        for (int32_t f = 0; f < dm.FieldCount(); ++f)
          if (IsBlobType(dm.Field(f).Type)) dm.ReadBLOBValue(v, f, r);
      } catch (const std::exception&) {
      }
    }
    for (int32_t i = 0; i < dm.IndexCount(); ++i) dm.IndexOrder(i);
    dm.CloseTable();
  } catch (const std::exception&) {
  }
  return 0;
}

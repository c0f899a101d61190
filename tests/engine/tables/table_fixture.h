// Shared helpers for the table-manager tests: a fresh store of each kind, and small accessors
// that put values into record buffers and take them out again.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"

namespace tabletest {

using namespace tblformat;

// A new, empty store: a temporary folder or a memory store with a unique name.
struct StoreHandle {
  std::string Kind;
  std::string Name;
  TAbstractPlainFileSystem* Store = nullptr;

  explicit StoreHandle(const std::string& kind) : Kind(kind) {
    static int counter = 0;
    if (kind == "folder") {
      std::string tmpl = testing::TempDir() + "quill_tables_XXXXXX";
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back(0);
      Name = mkdtemp(buf.data());
      Name += "/";
      Owned = std::make_unique<TDiskPlainFileSystem>(Name);
    } else if (kind == "container") {
      std::string tmpl = testing::TempDir() + "quill_tables_XXXXXX";
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back(0);
      Folder = mkdtemp(buf.data());
      Name = Folder + "/tables.edb";
      bool readOnly = false;
      if (TPFSManager::Instance().CreateDatabaseFile(Name, Password, dfmCompact, false))
        Store = TPFSManager::Instance().GetPFSHandle(Name, Password, false, readOnly, pfsESFS);
      if (!Store) ADD_FAILURE() << "container store could not be created";
      return;
    } else {
      Name = "MEMORY_TABLES_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
      Owned = std::make_unique<TMemoryPlainFileSystem>(Name);
    }
    Store = Owned.get();
    if (kind != "folder") {
      // A memory file lives while it is open: these handles keep the files of table "t" alive
      // between a close and the next open, as an open database keeps them.
      for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) Keepers.push_back(Store->OpenFile(std::string("t") + ext, true, false, false));
    }
  }
  std::string Folder;
  std::string Password = "container password";
  std::unique_ptr<TAbstractPlainFileSystem> Owned;
  std::vector<std::unique_ptr<TAbstractFile>> Keepers;
  ~StoreHandle() {
    Keepers.clear();
    Owned.reset();
    if (Kind == "container") {
      TPFSManager::Instance().CloseStore(Name, false);
      std::error_code ec;
      std::filesystem::remove_all(Folder, ec);
    }
    if (Kind == "folder") {
      std::error_code ec;
      std::filesystem::remove_all(Name, ec);
    }
  }
  // The raw bytes of a file of the store.
  std::vector<uint8_t> ReadFile(const std::string& name) const {
    if (!Store) throw std::runtime_error("no store to read " + name + " from");
    auto f = Store->OpenFile(name, false, true, false);
    std::vector<uint8_t> bytes(size_t(f->GetSize()));
    f->Seek(0, soBeginning);
    if (!bytes.empty()) f->Read(bytes.data(), int32_t(bytes.size()));
    return bytes;
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    if (!Store) throw std::runtime_error("no store to write " + name + " to");
    auto f = Store->OpenFile(name, true, false, false);
    if (!bytes.empty()) f->Write(bytes.data(), int32_t(bytes.size()));
    f->SetSize(int32_t(bytes.size()));
  }
};

inline void SetString(const TEasyDataManager& dm, std::vector<uint8_t>& rec, int field, const std::string& s) {
  uint8_t* p = dm.FieldData(rec.data(), field);
  std::memset(p, 0, size_t(dm.Field(field).Size));
  std::memcpy(p, s.data(), std::min(s.size(), size_t(dm.Field(field).Size - 1)));
  dm.SetFieldNull(rec.data(), field, false);
}

inline std::string GetString(const TEasyDataManager& dm, const std::vector<uint8_t>& rec, int field) {
  if (dm.IsFieldNull(rec.data(), field)) return "<null>";
  return std::string(reinterpret_cast<const char*>(dm.FieldData(rec.data(), field)));
}

inline void SetInt(const TEasyDataManager& dm, std::vector<uint8_t>& rec, int field, int32_t v) {
  PutI32(dm.FieldData(rec.data(), field), v);
  dm.SetFieldNull(rec.data(), field, false);
}

inline int32_t GetInt(const TEasyDataManager& dm, const std::vector<uint8_t>& rec, int field) {
  return GetI32(dm.FieldData(rec.data(), field));
}

inline std::vector<uint8_t> NewRecord(const TEasyDataManager& dm) {
  std::vector<uint8_t> rec(size_t(dm.RecordSize()));
  dm.InitRecordBuffer(rec.data());
  return rec;
}

inline std::vector<uint8_t> Read(TEasyDataManager& dm, int32_t n) {
  std::vector<uint8_t> rec(size_t(dm.RecordSize()));
  dm.ReadRecord(n, rec.data());
  return rec;
}

// Appends a record with a string in field 0 (or NULL for "<null>").
inline int32_t AppendTitle(TEasyDataManager& dm, const std::string& title) {
  auto rec = NewRecord(dm);
  if (title != "<null>") SetString(dm, rec, 0, title);
  return dm.AppendRecord(rec.data());
}

inline TTableOpenParams OpenParams(const std::string& password = {}) {
  TTableOpenParams p;
  p.Password = password;
  return p;
}

// Opens the table "t" of a store with the default parameters, expecting the open to succeed.
inline std::unique_ptr<TEasyDataManager> OpenTableT(TAbstractPlainFileSystem* store) {
  auto dm = std::make_unique<TEasyDataManager>(store, "t");
  EXPECT_EQ(dm->OpenTable(OpenParams()), 0);
  return dm;
}

}  // namespace tabletest

// TZovuDevir: a dataset opened on a stored table by TableName, with its current index (by name
// or by fields), its master link, its creation settings, and the table operations that copy
// records into a new structure (ImportTable, RestructureTable: EasyTableRestructure.cpp).
#pragma once

#include <string>
#include <vector>

#include "engine/EasyDataset.h"

class TZovuDevir : public TEasyDataset {
 public:
  TZovuDevir();
  ~TZovuDevir() override;

  void SetTableName(const std::string& name);
  // Whether the table's data file (TableName + ".dat") exists in the database location.
  bool Exists();

  // Current index by name, or by its leading fields (";" or "," separated). Setting one clears
  // the other.
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& name);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& names);
  std::vector<std::string> IndexNames();

  // Master-detail.
  TDataSource* MasterSource() const;
  // Refuses a source linked back to this dataset: "TEasyDataSet.SetDataSource - Invalid DataSource".
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const;
  void SetMasterFields(const std::string& fields);
  TDataSource* GetDataSource() const override { return MasterSource(); }

  // Creation settings; while open, the compression, block size and encryption read the table's own.
  TCompressionLevel BLOBCompression() const;
  void SetBLOBCompression(TCompressionLevel level) { blobCompression_ = level; }
  int BLOBBlockSize() const;
  void SetBLOBBlockSize(int size) { blobBlockSize_ = size; }
  bool Encrypted() const;
  void SetEncrypted(bool value) { encrypted_ = value; }
  bool StoreDefs() const { return storeDefs_; }
  void SetStoreDefs(bool value) { storeDefs_ = value; }
  // While open: the table has more than one index whose name begins with "@". While closed: the
  // creation setting (a new table gets an index per field, and a case-insensitive one per text).
  bool AutoIndexes();
  void SetAutoIndexes(bool value) { autoIndexes_ = value; }

  // Creates this (closed, unused) table from the source's field definitions and the given index
  // definitions (none: no indexes but the identifier's) and copies the source's records. Fields
  // and indexes that cannot be taken over are skipped with a line in message; the answer is
  // false when anything was skipped or failed. Each copied record keeps the source's AutoInc
  // value as its identifier; the last identifier only ever grows, so records imported out of
  // order never lead to a repeated identifier later.
  bool ImportTable(TDataSource* source, const TIndexDefs* indexDefs, std::string& message);
  // Rebuilds this (closed, unused) table with the structure of RestructureFieldDefs and
  // RestructureIndexDefs (taken from the table when they are empty) and the given settings,
  // keeping its records: each field's values go to the field of the same name, converted to its
  // type, or to the field at the same position that took a new name. The new table is written
  // under a temporary name and takes the table's name only when complete, so a failure leaves
  // the table as it was, under its own name, with all its records.
  void RestructureTable(bool encrypted, const std::string& password, TCompressionLevel compression, int blockSize);

 private:
  void MasterChanged();
  void MasterDisabled();
  void SelectIndexOnOpen() override;
  std::string MasterCondition() override;
  bool MasterKeyValues(std::vector<TVariant>& values) override;
  void CopyMasterKeys() override;
  TEasyCreateSettings CreateSettings() const override;
  void CurrentIndexDropped() override {
    indexName_.clear();
    indexFieldNames_.clear();
  }
  // The index a field list selects, or raises "Index for fields ... does not exist.".
  int IndexForFields(const std::string& fields);
  int IndexByName(const std::string& name, bool onOpen);

  std::string indexName_;
  std::string indexFieldNames_;
  TEasyMasterDataLink masterLink_;
  TCompressionLevel blobCompression_ = clNone;
  int blobBlockSize_ = 512;
  bool encrypted_ = false;
  bool storeDefs_ = false;
  bool autoIndexes_ = false;
};

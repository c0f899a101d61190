// The filter language over a stored table: field lookup, record values and condition sets of a
// TEasyDataManager, for TSearchParser.
//
// TSearchTableSource answers each condition as a bit set over all record positions: comparisons
// and NULL tests of indexable fields through the table's indexes (GetMatchedRecordsArray, NULL
// as the lowest value); LIKE, NOT LIKE and anything on memo or BLOB fields by reading every
// record (memo text through the BLOB files). TSearchTableRecord reads one record buffer for
// TSearchParser::Matches. Each condition set is computed under the table's lock; a caller that
// needs one consistent answer for a whole filter holds the lock around Evaluate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tables/ETblSearch.h"

class TEasyDataManager;

// The fields of a table by name (without regard to case); the identifier's name gives the row
// identifier (field number -1).
class TSearchTableSchema : public TSearchSchema {
 public:
  explicit TSearchTableSchema(TEasyDataManager& table) : table_(table) {}
  bool FindField(std::string_view name, TSearchField& field) const override;
  // The filter's view of field fieldNo (-1: the identifier).
  TSearchField Describe(int32_t fieldNo) const;

 private:
  TEasyDataManager& table_;
};

// One record buffer of the table. recNo is the record's position, needed for memo text; -1 for a
// buffer that is not stored yet (its memo fields then read as NULL).
class TSearchTableRecord : public TSearchRecord {
 public:
  TSearchTableRecord(TEasyDataManager& table, const uint8_t* buffer, int32_t recNo)
      : table_(table), buffer_(buffer), recNo_(recNo) {}
  void Reset(const uint8_t* buffer, int32_t recNo) {
    buffer_ = buffer;
    recNo_ = recNo;
  }
  bool GetValue(const TSearchField& field, TSearchValue& value) const override;
  bool IsNull(const TSearchField& field) const override;

 private:
  TEasyDataManager& table_;
  const uint8_t* buffer_;
  int32_t recNo_;
};

// Writes a typed value into field fieldNo of a record buffer and clears its null bit (the
// identifier for fieldNo -1). Strings are cut to the slot. Memo and BLOB fields are refused.
void PutSearchValue(TEasyDataManager& table, int32_t fieldNo, const TSearchValue& value, uint8_t* buffer);

class TSearchTableSource : public TSearchTableSchema, public TSearchSetSource {
 public:
  explicit TSearchTableSource(TEasyDataManager& table);
  int32_t RecordCount() const override;
  void ConditionSet(const TSearchCondition& condition, TSearchBits& bits) override;

 private:
  void ScanSet(const TSearchCondition& condition, TSearchBits& bits);

  TEasyDataManager& table_;
  std::vector<uint8_t> buffer_;
  std::vector<int32_t> records_;
};

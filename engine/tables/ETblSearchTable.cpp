// The filter language over a TEasyDataManager: decoding and encoding field slots, and condition
// sets through the indexes or by a scan.
#include "engine/tables/ETblSearchTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "engine/platform/ETblExcept.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblRecordRun.h"
#include "engine/tables/ETblTableFormat.h"

namespace {

using namespace tblformat;

// Translates between the raw bytes of a record buffer and the typed values that filter conditions
// compare, and answers one condition for a whole table. A condition takes one of two paths: its
// value is written into a scratch record that serves as the search key for the table's
// matched-records call, or each record is decoded and tested in turn. Both paths share one scratch
// buffer inside the source object. The decoder and the encoder must agree on every slot layout, or
// the two paths would select different records.
constexpr auto& GetI64 = byteorder::LoadI64;
constexpr auto& PutI64 = byteorder::StoreI64;
constexpr auto& GetI16 = byteorder::LoadI16;
constexpr auto& GetU16 = byteorder::LoadU16;
constexpr auto& PutU16 = byteorder::StoreU16;

// LIKE, NOT LIKE and the NULL tests have no counterpart here and would fall into the default as
// "greater or equal", so ConditionSet must deal with them before it calls this.
TIndexCompareOp IndexOp(TSearchCompare op) {
  switch (op) {
    case TSearchCompare::Equal: return icoEqual;
    case TSearchCompare::NotEqual: return icoNotEqual;
    case TSearchCompare::Less: return icoLess;
    case TSearchCompare::LessOrEqual: return icoLessEqual;
    case TSearchCompare::Greater: return icoGreater;
    default: return icoGreaterEqual;
  }
}

}  // namespace

// ---- fields --------------------------------------------------------------------------------

TSearchField TSearchTableSchema::Describe(int32_t fieldNo) const {
  TSearchField f;
  f.Number = fieldNo;
  // The identifier is presented as an autoinc field, so it is treated as an integer although it
  // has no entry among the table's fields.
  if (fieldNo < 0) {
    f.Type = ftAutoInc;
    f.Name = table_.Header().IDFieldName;
    return f;
  }
  const TFieldInfo& info = table_.Field(fieldNo);
  f.Type = info.Type;
  f.Name = info.Name;
  // The stored size includes the terminator: a string slot of 11 bytes holds 10 characters, and a
  // wide slot of 22 bytes holds (22 - 2) / 2 = 10.
  if (info.Type == ftString) f.Size = info.Size - 1;
  if (info.Type == ftWideString) f.Size = (info.Size - 2) / 2;
  return f;
}

bool TSearchTableSchema::FindField(std::string_view name, TSearchField& field) const {
  // Ordinary fields are searched first, so a field that bears the identifier's name hides the
  // identifier.
  for (int32_t i = 0; i < table_.FieldCount(); ++i)
    if (collation::CompareNoCase(table_.Field(i).Name, name) == 0) {
      field = Describe(i);
      return true;
    }
  const std::string& id = table_.Header().IDFieldName.empty() ? std::string("id") : table_.Header().IDFieldName;
  if (collation::CompareNoCase(id, name) == 0) {
    field = Describe(-1);
    return true;
  }
  return false;
}

bool TSearchTableRecord::IsNull(const TSearchField& field) const {
  if (field.Number < 0) return false;
  if (table_.IsFieldNull(buffer_, field.Number)) return true;
  // A memo in an unstored buffer counts as NULL here because GetValue also answers false for it;
  // the two must stay in step.
  return tblformat::IsBlobType(table_.Field(field.Number).Type) && recNo_ < 0;
}

bool TSearchTableRecord::GetValue(const TSearchField& field, TSearchValue& value) const {
  if (field.Number < 0) {
    value.Integer = table_.GetRecordID(buffer_);
    return true;
  }
  if (table_.IsFieldNull(buffer_, field.Number)) return false;
  const TFieldInfo& info = table_.Field(field.Number);
  const uint8_t* p = table_.FieldData(buffer_, field.Number);
  switch (info.Type) {
    case ftString: {
      // The search for the terminator stops at the slot's end, so a slot filled to its last byte
      // gives its whole size and never runs into the next field.
      const void* end = std::memchr(p, 0, size_t(info.Size));
      value.Text.assign(reinterpret_cast<const char*>(p),
                        end ? size_t(static_cast<const uint8_t*>(end) - p) : size_t(info.Size));
      return true;
    }
    case ftWideString:
      value.Wide.clear();
      for (int32_t k = 0; k + 1 < info.Size; k += 2) {
        const char16_t c = char16_t(GetU16(p + k));
        if (c == 0) break;
        value.Wide.push_back(c);
      }
      return true;
    case ftSmallint: value.Integer = GetI16(p); return true;
    case ftWord: value.Integer = GetU16(p); return true;
    case ftBoolean: value.Integer = p[0] != 0; return true;
    // Dates and times occupy 8 bytes, but their value lies in the first four, as PutSearchValue
    // writes them.
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: value.Integer = GetI32(p); return true;
    case ftLargeint: value.Integer = GetI64(p); return true;
    case ftFloat:
    case ftCurrency:
    case ftDateTime: value.Real = GetF64(p); return true;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
      if (recNo_ < 0) return false;
      table_.ReadBLOBValue(value.Text, field.Number, recNo_);
      return true;
    default:
      return false;
  }
}

void PutSearchValue(TEasyDataManager& table, int32_t fieldNo, const TSearchValue& value, uint8_t* buffer) {
  // The identifier has no null bit, so this branch returns before SetFieldNull is reached.
  if (fieldNo < 0) {
    table.SetRecordID(buffer, int32_t(value.Integer));
    return;
  }
  const TFieldInfo& info = table.Field(fieldNo);
  uint8_t* p = table.FieldData(buffer, fieldNo);
  switch (info.Type) {
    case ftString: {
      std::memset(p, 0, size_t(info.Size));
      // One byte stays free for the terminator: 14 characters put into an 11-byte slot are cut to
      // 10, and the cleared slot supplies the closing zero.
      const size_t n = value.Text.size() < size_t(info.Size - 1) ? value.Text.size() : size_t(info.Size - 1);
      std::memcpy(p, value.Text.data(), n);
      break;
    }
    case ftWideString: {
      std::memset(p, 0, size_t(info.Size));
      const size_t cap = size_t((info.Size - 2) / 2);
      for (size_t k = 0; k < value.Wide.size() && k < cap; ++k) PutU16(p + 2 * k, value.Wide[k]);
      break;
    }
    case ftSmallint:
    case ftWord: PutU16(p, uint16_t(value.Integer)); break;
    case ftBoolean: PutU16(p, value.Integer ? 1 : 0); break;
    case ftInteger:
    case ftAutoInc: PutI32(p, int32_t(value.Integer)); break;
    case ftDate:
    case ftTime:
      std::memset(p, 0, 8);
      PutI32(p, int32_t(value.Integer));
      break;
    case ftLargeint: PutI64(p, value.Integer); break;
    case ftFloat:
    case ftCurrency:
    case ftDateTime: PutF64(p, value.Real); break;
    default:
      throw EEngineError("Error in TEasyDataSet.PrepareValueBuffer - unsupported field type!");
  }
  // The null bit is cleared only after the value is written; an unsupported type throws first and
  // leaves the bit as it was.
  table.SetFieldNull(buffer, fieldNo, false);
}

// ---- sets ----------------------------------------------------------------------------------

TSearchTableSource::TSearchTableSource(TEasyDataManager& table)
    : TSearchTableSchema(table), table_(table), buffer_(size_t(table.RecordSize())) {}

int32_t TSearchTableSource::RecordCount() const { return table_.RecordCount(); }

// Relies on the lock taken by ConditionSet. The record starts on the scratch buffer merely to have
// a valid pointer, and Reset moves it to a real record before the first test.
void TSearchTableSource::ScanSet(const TSearchCondition& condition, TSearchBits& bits) {
  const int32_t n = table_.RecordCount();
  TSearchTableRecord record(table_, buffer_.data(), -1);
  TRecordRun run(table_);
  for (int32_t i = 0; i < n && size_t(i) < bits.size(); ++i) {
    record.Reset(run.At(i), i);
    bits[size_t(i)] = TSearchParser::MatchCondition(condition, record) ? 1 : 0;
  }
}

void TSearchTableSource::ConditionSet(const TSearchCondition& condition, TSearchBits& bits) {
  // The lock also covers buffer_ and records_, which each call overwrites. It is recursive, so a
  // caller may already hold it around a whole evaluation.
  std::lock_guard<std::recursive_mutex> guard(table_.Lock());
  const int32_t fieldNo = condition.Field.Number;
  const TSearchCompare op = condition.Op;
  bool indexable = fieldNo < 0 || IsIndexableType(condition.Field.Type);
  // An identifier beyond 32 bits cannot be put in a record buffer; the scan compares it as it is.
  if (fieldNo < 0 && (condition.Value.Integer < INT32_MIN || condition.Value.Integer > INT32_MAX)) indexable = false;
  if (!indexable || op == TSearchCompare::Like || op == TSearchCompare::NotLike) {
    ScanSet(condition, bits);
    return;
  }
  // This must come before the key is built, since field number -1 has no null bit to set.
  if (fieldNo < 0 && (op == TSearchCompare::IsNull || op == TSearchCompare::IsNotNull)) {
    // Every record has an identifier.
    if (op == TSearchCompare::IsNotNull) std::fill(bits.begin(), bits.end(), uint8_t(1));
    return;
  }
  buffer_.assign(size_t(table_.RecordSize()), 0);
  table_.InitRecordBuffer(buffer_.data());
  TIndexCompareOp indexOp;
  // A NULL test becomes a search for a key whose field is NULL: "is null" asks for records equal
  // to it, "is not null" for those that differ.
  if (op == TSearchCompare::IsNull || op == TSearchCompare::IsNotNull) {
    table_.SetFieldNull(buffer_.data(), fieldNo, true);
    indexOp = op == TSearchCompare::IsNull ? icoEqual : icoNotEqual;
  } else {
    PutSearchValue(table_, fieldNo, condition.Value, buffer_.data());
    indexOp = IndexOp(op);
  }
  records_.clear();
  table_.GetMatchedRecordsArray(fieldNo, indexOp, buffer_.data(), condition.Partial, condition.CaseInsensitive, &records_);
  // Only ones are written, which relies on the set arriving zeroed; positions outside the set are
  // dropped.
  for (int32_t r : records_)
    if (r >= 0 && size_t(r) < bits.size()) bits[size_t(r)] = 1;
}

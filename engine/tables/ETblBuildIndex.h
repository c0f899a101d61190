// Index keys: the values of an index's fields taken out of a record into a compact key, and the
// one key comparison every index order, search and insert position is built on.
//
// A compact key holds, for each index field in order, the identifier (4 bytes) for field -1, or a
// null byte followed by the field's slot. Comparing compact keys gives the same answer as
// comparing the records they came from, so an index is built by reading each record once,
// extracting its key and sorting the keys.
//
// Key comparison: the identifier compares as an unsigned 32-bit number; NULL comes before every
// value; strings and wide strings use the engine's collation (without case when the field's case
// bit or the index's CaseInsensitive flag says so); numbers, dates and times by value (a date
// below day 1 counts as day 1); the first field that differs decides, negated when it sorts
// descending. The TEasyDataManager index operations are in ETblBuildIndex.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/tables/ETblDataManager.h"

namespace indexkey {

size_t KeyLength(const tblformat::TIndexHeader& def, const std::vector<TFieldInfo>& fields);
// Writes the key of a record buffer (dataSize: offset of the identifier, nullMap at dataSize + 4).
void Extract(const tblformat::TIndexHeader& def, const std::vector<TFieldInfo>& fields, int32_t dataSize,
             const uint8_t* record, uint8_t* key);
int Compare(const tblformat::TIndexHeader& def, const std::vector<TFieldInfo>& fields, const uint8_t* a,
            const uint8_t* b);
// Compares two slots of one field by value.
int CompareSlot(const TFieldInfo& field, bool caseInsensitive, const uint8_t* a, const uint8_t* b);

}  // namespace indexkey

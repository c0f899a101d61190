// Candidate records of a WHERE condition, found in the indexes of the stored table.
//
// A condition whose terms compare an indexed field with a literal (=, <, <=, >, >=, BETWEEN, IN
// with literals, and LIKE with a literal prefix: 'abc%' or 'ab_d'), joined by AND and OR, is
// answered from the table's indexes: each such term becomes the records of a binary search in an
// ascending index led by that field (case-sensitive for the field itself; case-insensitive for
// UPPER(field) LIKE, when such an index exists), AND intersects, OR unites. A term no index
// answers (another field, a function, NOT, a LIKE that starts with a wildcard) restricts
// nothing: under AND it leaves the other terms to decide, under OR the whole OR restricts
// nothing. The record identifier counts as indexed: its index is made once when the table has
// none and kept while the table is open.
//
// The set is a superset of the records for which the condition holds (NULLs, and the finer rules
// of the comparison, are left to the record-by-record test), so the caller still evaluates the
// whole condition on each candidate and gets exactly the rows the walk over every record gives,
// in the order it walks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/tables/ETblSearch.h"

class TEasyDataManager;
class TETblTableRowSource;
struct TETblExprNode;

// The candidate records of a condition. Few of them (a lookup by key, a narrow range) are kept
// as a list of record numbers, so that finding and taking them costs the binary searches and
// the candidates themselves, not a pass over every record; many as one byte per record position.
struct TCandidateSet {
  bool sparse = true;
  std::vector<int32_t> records;  // sparse: the candidates, ascending, each once
  TSearchBits bits;              // dense: one byte per record position, 1 = candidate

  bool Contains(int32_t rec) const;
  // The set as one byte per record position (count positions).
  TSearchBits ToBits(size_t count) const;
};

// The bound below which candidates are kept as a list, for a table of count records (about one
// in 64, at least 16).
size_t DefaultSparseLimit(size_t count);

// Answers true when the indexes restrict the condition's records, with set holding a superset of
// them: a list while they are fewer than sparseLimit, else one byte per record; answers false (set
// untouched) when every record remains a candidate. rows resolves the condition's field
// references to the table's fields.
bool IndexCandidates(TEasyDataManager& table, const TETblTableRowSource& rows, const TETblExprNode* where,
                     TCandidateSet& set, size_t sparseLimit);

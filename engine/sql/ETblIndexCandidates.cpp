// Candidate records of a WHERE condition from the table's indexes; see ETblIndexCandidates.h.
#include "engine/sql/ETblIndexCandidates.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "engine/sql/ETblSQLProcessor.h"
#include "engine/sql/ETblSQLTree.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblSearchTable.h"

namespace {

using Kind = TExprNodeKind;
using Op = TExprOperator;
using FT = TSQLFieldType;

bool IsIntegerField(int type) {
  return type == tblformat::ftSmallint || type == tblformat::ftInteger || type == tblformat::ftWord ||
         type == tblformat::ftAutoInc || type == tblformat::ftLargeint;
}

bool IsIntegerLiteral(FT t) {
  return t == FT::SmallInt || t == FT::Integer || t == FT::Word || t == FT::AutoInc || t == FT::LargeInt;
}

// A literal, also a negated numeric literal ("-5").
std::optional<TETblLiteral> Literal(const TETblExprNode* n) {
  if (!n) return std::nullopt;
  if (n->kind == Kind::Const && !n->value.isNull && n->value.type != FT::Blob) return n->value;
  if (n->kind == Kind::Arithmetic && n->op == Op::Negate && n->children.size() == 1) {
    auto v = Literal(n->children[0].get());
    if (!v) return std::nullopt;
    if (IsIntegerLiteral(v->type) && v->intValue != std::numeric_limits<int64_t>::min()) {
      v->intValue = -v->intValue;
      return v;
    }
    if (v->type == FT::Float) {
      v->floatValue = -v->floatValue;
      return v;
    }
  }
  return std::nullopt;
}

class TPlanner {
 public:
  // True when n restricts the records; set then holds its candidates.
  bool Node(const TETblExprNode* n, TCandidateSet& set) {
    if (!n) return false;
    if (n->kind == Kind::Boolean) {
      switch (n->op) {
        case Op::And: {
          bool any = false;
          for (const auto& kid : n->children) {
            TCandidateSet k;
            if (!Node(kid.get(), k)) continue;
            if (!any) {
              set = std::move(k);
              any = true;
            } else {
              Intersect(set, k);
            }
          }
          return any;
        }
        case Op::Or: {
          TCandidateSet all;
          for (const auto& kid : n->children) {
            TCandidateSet k;
            if (!Node(kid.get(), k)) return false;
            Unite(all, k);
          }
          set = std::move(all);
          return true;
        }
        case Op::Between:
          if (n->children.size() != 3) return false;
          return Range(n->children[0].get(), n->children[1].get(), icoGreaterEqual, n->children[2].get(),
                       icoLessEqual, set);
        case Op::InList: {
          if (n->children.size() < 2) return false;
          TCandidateSet all;
          for (size_t c = 1; c < n->children.size(); ++c) {
            TCandidateSet k;
            if (!Compare(n->children[0].get(), icoEqual, n->children[c].get(), k)) return false;
            Unite(all, k);
          }
          set = std::move(all);
          return true;
        }
        case Op::Like: return Like(n, set);
        default: return false;
      }
    }
    if (n->kind == Kind::Comparison && n->children.size() == 2) {
      TIndexCompareOp op;
      switch (n->op) {
        case Op::Equal: op = icoEqual; break;
        case Op::Less: op = icoLess; break;
        case Op::LessEqual: op = icoLessEqual; break;
        case Op::Greater: op = icoGreater; break;
        case Op::GreaterEqual: op = icoGreaterEqual; break;
        default: return false;  // <> selects nearly everything: the walk is as good
      }
      const TETblExprNode* a = n->children[0].get();
      const TETblExprNode* b = n->children[1].get();
      if (a->kind == Kind::Field) return Compare(a, op, b, set);
      if (b->kind == Kind::Field) return Compare(b, Mirror(op), a, set);
    }
    return false;
  }

  TPlanner(TEasyDataManager& table, const TETblTableRowSource& rows, size_t sparseLimit)
      : table_(table), rows_(rows), sparseLimit_(sparseLimit) {}

 private:
  TEasyDataManager& table_;
  const TETblTableRowSource& rows_;
  size_t sparseLimit_;
  std::vector<uint8_t> buffer_;
  std::vector<int32_t> records_;

  size_t Count() const { return static_cast<size_t>(table_.RecordCount()); }

  void MakeDense(TCandidateSet& s) const {
    if (!s.sparse) return;
    s.bits = s.ToBits(Count());
    s.records.clear();
    s.records.shrink_to_fit();
    s.sparse = false;
  }

  // a becomes the candidates of both.
  void Intersect(TCandidateSet& a, TCandidateSet& b) const {
    if (a.sparse && b.sparse) {
      std::vector<int32_t> both;
      std::set_intersection(a.records.begin(), a.records.end(), b.records.begin(), b.records.end(),
                            std::back_inserter(both));
      a.records = std::move(both);
    } else if (a.sparse || b.sparse) {
      TCandidateSet& list = a.sparse ? a : b;
      const TSearchBits& bits = a.sparse ? b.bits : a.bits;
      std::vector<int32_t> kept;
      for (int32_t r : list.records)
        if (static_cast<size_t>(r) < bits.size() && bits[static_cast<size_t>(r)]) kept.push_back(r);
      a.records = std::move(kept);
      a.bits.clear();
      a.sparse = true;
    } else {
      for (size_t i = 0; i < a.bits.size(); ++i) a.bits[i] = a.bits[i] && i < b.bits.size() && b.bits[i];
    }
  }

  // a becomes the candidates of either.
  void Unite(TCandidateSet& a, TCandidateSet& b) const {
    if (a.sparse && b.sparse) {
      std::vector<int32_t> either;
      either.reserve(a.records.size() + b.records.size());
      std::set_union(a.records.begin(), a.records.end(), b.records.begin(), b.records.end(),
                     std::back_inserter(either));
      a.records = std::move(either);
      if (a.records.size() >= sparseLimit_) MakeDense(a);
      return;
    }
    MakeDense(a);
    if (b.sparse) {
      for (int32_t r : b.records)
        if (static_cast<size_t>(r) < a.bits.size()) a.bits[static_cast<size_t>(r)] = 1;
    } else {
      for (size_t i = 0; i < a.bits.size() && i < b.bits.size(); ++i) a.bits[i] |= b.bits[i];
    }
  }

  static TIndexCompareOp Mirror(TIndexCompareOp op) {
    switch (op) {
      case icoLess: return icoGreater;
      case icoLessEqual: return icoGreaterEqual;
      case icoGreater: return icoLess;
      case icoGreaterEqual: return icoLessEqual;
      default: return op;
    }
  }

  // The table's field number of a field reference (-1: the identifier); false when the
  // reference is not one field of this table.
  bool FieldOf(const TETblExprNode* n, int32_t& fieldNo) const {
    if (!n || n->kind != Kind::Field) return false;
    const std::vector<int> found = rows_.FindColumns(n->tableName, n->fieldName);
    if (found.size() != 1) return false;
    fieldNo = found[0] >= table_.FieldCount() ? -1 : found[0];
    return true;
  }

  // An ascending index led by the field with the asked case rule (text fields), -1 when none.
  int32_t IndexFor(int32_t fieldNo, bool text, bool caseInsensitive) const {
    for (int32_t i = 0; i < table_.IndexCount(); ++i) {
      const tblformat::TIndexHeader& d = table_.IndexDef(i);
      if (d.FieldNumbers.empty() || d.FieldNumbers[0] != fieldNo || !d.AscendingBit(0) || d.Descending) continue;
      if (text && (d.CaseBit(0) || d.CaseInsensitive) != caseInsensitive) continue;
      return i;
    }
    return -1;
  }

  // The literal as the field's search value; false when it does not suit the field's type
  // exactly (the comparison's own type rules then decide record by record).
  bool ValueFor(int32_t fieldNo, const TETblLiteral& v, TSearchValue& out) const {
    const int type = fieldNo < 0 ? tblformat::ftInteger : table_.Field(fieldNo).Type;
    if (type == tblformat::ftString) {
      if (v.type != FT::String || v.text.size() > static_cast<size_t>(table_.Field(fieldNo).Size)) return false;
      out.Text = v.text;
      return true;
    }
    if (IsIntegerField(type)) {
      if (!IsIntegerLiteral(v.type)) return false;
      int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
      if (type == tblformat::ftSmallint) lo = -32768, hi = 32767;
      if (type == tblformat::ftWord) lo = 0, hi = 65535;
      if (type == tblformat::ftLargeint) lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
      if (v.intValue < lo || v.intValue > hi) return false;
      out.Integer = v.intValue;
      return true;
    }
    if (type == tblformat::ftFloat) {
      if (v.type == FT::Float) out.Real = v.floatValue;
      else if (IsIntegerLiteral(v.type)) out.Real = static_cast<double>(v.intValue);
      else return false;
      return true;
    }
    return false;
  }

  // The records of "field op value" through the index.
  bool Search(int32_t fieldNo, TIndexCompareOp op, const TSearchValue& value, bool partial, bool caseInsensitive,
              TCandidateSet& set) {
    const bool text = fieldNo >= 0 && table_.Field(fieldNo).Type == tblformat::ftString;
    int32_t index = IndexFor(fieldNo, text, caseInsensitive);
    if (index < 0 && fieldNo >= 0) return false;
    buffer_.assign(static_cast<size_t>(table_.RecordSize()), 0);
    table_.InitRecordBuffer(buffer_.data());
    PutSearchValue(table_, fieldNo, value, buffer_.data());
    records_.clear();
    if (index >= 0)
      table_.GetMatchedRecordsArrayInIndex(index, op, buffer_.data(), partial, caseInsensitive, &records_);
    else  // the identifier: its index is made once and stays with the open table
      table_.GetMatchedRecordsArray(-1, op, buffer_.data(), false, false, &records_);
    set = TCandidateSet{};
    const size_t count = Count();
    if (records_.size() < sparseLimit_) {
      for (int32_t r : records_)
        if (r >= 0 && static_cast<size_t>(r) < count) set.records.push_back(r);
      std::sort(set.records.begin(), set.records.end());
      set.records.erase(std::unique(set.records.begin(), set.records.end()), set.records.end());
    } else {
      set.sparse = false;
      set.bits.assign(count, 0);
      for (int32_t r : records_)
        if (r >= 0 && static_cast<size_t>(r) < count) set.bits[static_cast<size_t>(r)] = 1;
    }
    return true;
  }

  bool Compare(const TETblExprNode* field, TIndexCompareOp op, const TETblExprNode* literal, TCandidateSet& set) {
    int32_t fieldNo = 0;
    if (!FieldOf(field, fieldNo)) return false;
    const auto v = Literal(literal);
    TSearchValue value;
    if (!v || !ValueFor(fieldNo, *v, value)) return false;
    return Search(fieldNo, op, value, false, false, set);
  }

  bool Range(const TETblExprNode* field, const TETblExprNode* low, TIndexCompareOp lowOp, const TETblExprNode* high,
             TIndexCompareOp highOp, TCandidateSet& set) {
    TCandidateSet a, b;
    if (!Compare(field, lowOp, low, a) || !Compare(field, highOp, high, b)) return false;
    Intersect(a, b);
    set = std::move(a);
    return true;
  }

  // field LIKE 'prefix...' (case-sensitive index) and UPPER(field) LIKE 'PREFIX...' or
  // UPPER(field) LIKE UPPER('prefix...') (case-insensitive index).
  bool Like(const TETblExprNode* n, TCandidateSet& set) {
    if (n->children.size() != 2) return false;
    const TETblExprNode* subject = n->children[0].get();
    const TETblExprNode* pattern = n->children[1].get();
    bool caseInsensitive = false;
    if (subject->kind == Kind::StringFunction && subject->op == Op::Upper && subject->children.size() == 1) {
      caseInsensitive = true;
      subject = subject->children[0].get();
    }
    bool upperPattern = false;
    if (pattern->kind == Kind::StringFunction && pattern->op == Op::Upper && pattern->children.size() == 1) {
      if (!caseInsensitive) return false;
      upperPattern = true;
      pattern = pattern->children[0].get();
    }
    int32_t fieldNo = 0;
    if (!FieldOf(subject, fieldNo) || fieldNo < 0 || table_.Field(fieldNo).Type != tblformat::ftString) return false;
    if (pattern->kind != Kind::Const || pattern->value.isNull || pattern->value.type != FT::String) return false;
    std::string text = pattern->value.text;
    if (upperPattern) text = collation::Upper(text);
    const size_t wild = text.find_first_of("%_");
    const std::string prefix = text.substr(0, wild);
    if (prefix.empty() || prefix.size() > static_cast<size_t>(table_.Field(fieldNo).Size)) return false;
    TSearchValue value;
    value.Text = prefix;
    return Search(fieldNo, icoEqual, value, true, caseInsensitive, set);
  }
};

}  // namespace

bool TCandidateSet::Contains(int32_t rec) const {
  if (sparse) return std::binary_search(records.begin(), records.end(), rec);
  return rec >= 0 && static_cast<size_t>(rec) < bits.size() && bits[static_cast<size_t>(rec)];
}

TSearchBits TCandidateSet::ToBits(size_t count) const {
  if (!sparse) {
    TSearchBits out = bits;
    out.resize(count, 0);
    return out;
  }
  TSearchBits out(count, 0);
  for (int32_t r : records)
    if (r >= 0 && static_cast<size_t>(r) < count) out[static_cast<size_t>(r)] = 1;
  return out;
}

size_t DefaultSparseLimit(size_t count) { return std::max<size_t>(16, count / 64); }

bool IndexCandidates(TEasyDataManager& table, const TETblTableRowSource& rows, const TETblExprNode* where,
                     TCandidateSet& set, size_t sparseLimit) {
  if (!where) return false;
  std::lock_guard<std::recursive_mutex> guard(table.Lock());
  TPlanner planner(table, rows, sparseLimit);
  TCandidateSet found;
  if (!planner.Node(where, found)) return false;
  set = std::move(found);
  return true;
}

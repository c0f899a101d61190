// The script processor and the single-table path; see ETblSQLProcessor.h.
#include "engine/sql/ETblSQLTypes.h"
#include "engine/sql/ETblSQLProcessor.h"

#include "engine/sql/ETblIndexCandidates.h"

#include <cstring>

#include "engine/platform/ETblExcept.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblLike.h"
#include "engine/tables/ETblSearchTable.h"

using FT = TSQLFieldType;

namespace {

// Raised as EEngineError rather than ETblException, so callers can tell an unsupported statement
// from an error in the SQL. Being noreturn, it lets the checks in PlanLiveSelect fall straight
// through to code that relies on them.
[[noreturn]] void NotLive(const std::string& what) {
  throw EEngineError("TSQLScriptProcessor.Execute - " + what +
                     " is not supported yet: only SELECT statements over one stored table can be shown.");
}

// Field number of a name in the table: 0.. for fields, FieldCount() for the identifier, -1 none.
int32_t ColumnOf(TEasyDataManager& table, std::string_view name) {
  // Fields are tried before the identifier, so a stored field with the identifier's name hides it.
  for (int32_t i = 0; i < table.FieldCount(); ++i)
    if (SameTextAscii(table.Field(i).Name, name)) return i;
  const std::string& id = table.Header().IDFieldName;
  // The identifier gets the number just past the last field: in a table of 5 fields, 0 to 4 are
  // fields and 5 is the identifier. The methods below test for it with column >= FieldCount().
  if (!id.empty() && SameTextAscii(id, name)) return table.FieldCount();
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TETblTableRowSource

TETblTableRowSource::TETblTableRowSource(TEasyDataManager& table, std::string alias)
    : table_(table), alias_(std::move(alias)) {}

// A qualifier may be the alias or the table's own name; an empty one matches. The result holds one
// column at most, and an unknown name gives an empty list instead of an error.
std::vector<int> TETblTableRowSource::FindColumns(std::string_view table, std::string_view field) const {
  if (!table.empty() && !SameTextAscii(table, alias_) && !SameTextAscii(table, table_.TableName())) return {};
  const int32_t c = ColumnOf(table_, field);
  if (c < 0) return {};
  return {static_cast<int>(c)};
}

TSQLFieldType TETblTableRowSource::ColumnType(int column) const {
  if (column >= table_.FieldCount()) return FT::AutoInc;
  return static_cast<FT>(table_.Field(column).Type);
}

// Converts the stored byte size to a length in characters by taking off the terminator: a String
// of Size 21 gives 20, a WideString of Size 42 gives (42 - 2) / 2 = 20. Types without a declared
// length give 0.
int TETblTableRowSource::ColumnSize(int column) const {
  if (column >= table_.FieldCount()) return 0;
  const TFieldInfo& f = table_.Field(column);
  if (f.Type == static_cast<int>(FT::String)) return f.Size - 1;
  if (f.Type == static_cast<int>(FT::WideString)) return (f.Size - 2) / 2;
  if (f.Type == static_cast<int>(FT::Bytes)) return f.Size;
  return 0;
}

void TETblTableRowSource::ReadColumn(int column, TETblValue& value) const {
  // With no record set, every column reads as a NULL that still carries its type.
  if (!image_) {
    value = TETblValue::Null(ColumnType(column));
    return;
  }
  // This must come before the calls that take a field number, because the identifier has no entry
  // among the fields.
  if (column >= table_.FieldCount()) {
    value = TETblValue::Integer(table_.GetRecordID(image_), FT::AutoInc);
    return;
  }
  const TFieldInfo& f = table_.Field(column);
  const FT type = static_cast<FT>(f.Type);
  if (table_.IsFieldNull(image_, column)) {
    value = TETblValue::Null(type);
    return;
  }
  switch (type) {
    case FT::String: {
      // Straight from the record buffer into the value's own storage: the text up to its
      // terminating zero.
      const auto* p = reinterpret_cast<const char*>(table_.FieldData(image_, column));
      // The search is bounded by the field size, so text that fills the field without a zero is
      // taken at full length. In a field of Size 5 holding "ab", a zero and two leftover bytes,
      // the length is 2.
      const void* end = std::memchr(p, 0, static_cast<size_t>(f.Size));
      const size_t length =
          end ? static_cast<size_t>(static_cast<const char*>(end) - p) : static_cast<size_t>(f.Size);
      value.AssignText(type, [&](std::string& text) { text.assign(p, length); });
      return;
    }
    case FT::Memo:
    case FT::FmtMemo:
      // The text goes from the BLOB file straight into the value's storage. A record that is
      // not stored yet has no memo text.
      if (recNo_ < 0) {
        value = TETblValue::Null(type);
        return;
      }
      value.AssignText(type, [&](std::string& text) { table_.ReadBLOBValue(text, column, recNo_); });
      return;
    case FT::Bytes:
    case FT::BCD:
      // Binary fields keep their full stored size, zeros included; no terminator is looked for.
      value = TETblValue::Bytes(
          std::string_view(reinterpret_cast<const char*>(table_.FieldData(image_, column)), static_cast<size_t>(f.Size)),
          type);
      return;
    case FT::Blob:
    case FT::Graphic: {
      std::string bytes;
      if (recNo_ >= 0) table_.ReadBLOBValue(bytes, column, recNo_);
      // An empty BLOB and a record not yet stored (recNo_ below 0) both read as NULL.
      value = bytes.empty() ? TETblValue::Null(type) : TETblValue::Bytes(bytes, type);
      return;
    }
    default: break;
  }
  // The other types decode through the filter's value reader, which needs only the field number.
  TSearchTableRecord record(table_, image_, recNo_);
  TSearchField field;
  field.Number = column;
  TSearchValue sv;
  if (!record.GetValue(field, sv)) {
    value = TETblValue::Null(type);
    return;
  }
  switch (type) {
    case FT::WideString: value = TETblValue::Wide(sv.Wide); break;
    // The reader delivers whole numbers of different widths in the one member sv.Integer, so each
    // case narrows it to the column's own type.
    case FT::SmallInt: value = TETblValue::SmallInt(static_cast<int16_t>(sv.Integer)); break;
    case FT::Word: value = TETblValue::Word(static_cast<uint16_t>(sv.Integer)); break;
    case FT::Integer:
    case FT::AutoInc: value = TETblValue::Integer(static_cast<int32_t>(sv.Integer), type); break;
    case FT::LargeInt: value = TETblValue::LargeInt(sv.Integer); break;
    case FT::Boolean: value = TETblValue::Boolean(sv.Integer != 0); break;
    case FT::Float:
    case FT::Currency: value = TETblValue::Float(sv.Real, type); break;
    case FT::Date: value = TETblValue::Date(static_cast<int32_t>(sv.Integer)); break;
    case FT::Time: value = TETblValue::Time(static_cast<int32_t>(sv.Integer)); break;
    // The stored form counts 1 January of year 1 as day 1; the value counts milliseconds from
    // that day's start.
    case FT::DateTime: value = TETblValue::DateTimeMs(sv.Real - valdate::kMsPerDay); break;
    default: value = TETblValue::Null(type); break;
  }
}

// ---------------------------------------------------------------------------------------------
// TETblLiveCondition

TETblLiveCondition::TETblLiveCondition(TEasyDataManager& table, const std::string& alias, const TETblExprNode* where,
                                       TETblQueryContext* context, bool compile)
    : table_(table), where_(where), rows_(table, alias), expression_(where) {
  // The expression reads its fields through rows_, so Accept only has to set the record there
  // before evaluating.
  expression_.Bind(&rows_, context);
  if (compile) Compile();
}

// "[UPPER(]field[)] [NOT] LIKE constant" with a String field and a constant that evaluates to a
// non-NULL String: the expression layer then matches the field's text (a NULL field being the
// empty text) against the constant's text with the shared matcher, reading the upper-case form
// in place under UPPER, and so does Accept, straight from the record's bytes.
void TETblLiveCondition::Compile() {
  using Kind = TExprNodeKind;
  using Op = TExprOperator;
  const TETblExprNode* n = where_;
  // Only a LIKE at the root qualifies. In "a LIKE 'x%' AND b = 1" the root is the AND, so the
  // method returns and the condition is evaluated in the general way.
  if (!n || n->kind != Kind::Boolean || (n->op != Op::Like && n->op != Op::NotLike) || n->children.size() != 2)
    return;
  const TETblExprNode* field = n->children[0].get();
  bool upper = false;
  // One UPPER is unwrapped, no more: with UPPER(UPPER(name)) a function is still left in field and
  // the next test turns it down.
  if (field->kind == Kind::StringFunction && field->op == Op::Upper && field->children.size() == 1) {
    upper = true;
    field = field->children[0].get();
  }
  if (field->kind != Kind::Field) return;
  const std::vector<int> columns = rows_.FindColumns(field->tableName, field->fieldName);
  // The identifier resolves to FieldCount() and is refused here, since Accept reads the column's
  // bytes through FieldData.
  if (columns.size() != 1 || columns[0] >= table_.FieldCount() || rows_.ColumnType(columns[0]) != FT::String) return;
  // A literal, or a string function of literals (UPPER('%age%')): the same on every record.
  const TETblExprNode* right = n->children[1].get();
  bool literal = right->kind == Kind::Const;
  if (right->kind == Kind::StringFunction && !right->children.empty()) {
    literal = true;
    // Looks one level deep: UPPER('%age%') counts as constant, UPPER(LOWER('x')) does not, because
    // its argument is itself a function.
    for (const auto& kid : right->children) literal = literal && kid->kind == Kind::Const;
  }
  if (!literal) return;
  TETblBoundExpression pattern(right);
  // Binding without a row source is possible because the checks above let through nothing but
  // constants.
  pattern.Bind(nullptr, nullptr);
  TETblValue value;
  try {
    value = pattern.Evaluate();
  } catch (...) {
    return;  // the general evaluation reports it on the first record
  }
  if (value.IsNull() || value.Type() != FT::String) return;
  // A column of 0 or more is what switches Accept to the direct match, so it is set only after
  // every check has passed.
  like_.column = columns[0];
  like_.upper = upper;
  like_.negate = n->op == Op::NotLike;
  like_.pattern = value.Text();
}

// Returns false without touching the set when there is no condition, as there is nothing to narrow
// the records by.
bool TETblLiveCondition::Candidates(TCandidateSet& set, size_t sparseLimit) {
  return !expression_.IsEmpty() && IndexCandidates(table_, rows_, where_, set, sparseLimit);
}

bool TETblLiveCondition::Candidates(TCandidateSet& set) {
  return Candidates(set, DefaultSparseLimit(static_cast<size_t>(table_.RecordCount())));
}

// Decides one record by the cheapest route: no condition accepts it, a compiled LIKE compares
// bytes in the image, anything else goes through the expression. recNo matters only to the last,
// which needs it to read memo and BLOB columns.
bool TETblLiveCondition::Accept(const uint8_t* image, int32_t recNo) {
  if (expression_.IsEmpty()) return true;
  if (like_.column >= 0) {
    // Stays empty for a NULL field, which is then matched as empty text: NOT LIKE 'a%' accepts
    // such a record.
    std::string_view text;
    if (!table_.IsFieldNull(image, like_.column)) {
      const auto* p = reinterpret_cast<const char*>(table_.FieldData(image, like_.column));
      const auto size = static_cast<size_t>(table_.Field(like_.column).Size);
      const void* end = std::memchr(p, 0, size);
      text = std::string_view(p, end ? static_cast<size_t>(static_cast<const char*>(end) - p) : size);
    }
    // Only the field's text is taken in upper case; the pattern is used as it was written.
    const bool match = like_.upper ? LikeMatchUpper(text, like_.pattern) : LikeMatch(text, like_.pattern);
    return match != like_.negate;
  }
  rows_.SetRecord(image, recNo);
  const bool ok = expression_.IsTrue();
  // Detaches the image after evaluation, since the buffer belongs to the caller and may be reused
  // for another record.
  rows_.SetRecord(nullptr, -1);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Planning

TSQLLiveSelect PlanLiveSelect(const TEasySQLUnion& query) {
  if (!query.root || query.root->kind != TETblQueryExprNode::Kind::Select || !query.root->select)
    NotLive("a set operation (UNION, INTERSECT, EXCEPT)");
  return PlanLiveSelect(*query.root->select);
}

// Turns a plain one-table SELECT into a plan and refuses every other form. It works from the
// statement alone: column names are not checked against the table here, only their qualifiers.
TSQLLiveSelect PlanLiveSelect(const TEasySQLSelect& s) {
  if (s.from.size() != 1 || s.from[0]->kind != TETblTableReference::Kind::Table) NotLive("a SELECT over several tables");
  if (s.distinct) NotLive("SELECT DISTINCT");
  if (!s.groupBy.empty() || s.having) NotLive("GROUP BY and HAVING");
  if (!s.intoTable.empty()) NotLive("SELECT ... INTO");
  const TETblTableReference& from = *s.from[0];
  TSQLLiveSelect plan;
  plan.tableName = from.tableName;
  // The alias defaults to the table name, so later checks can compare with plan.alias without
  // testing for an empty one.
  plan.alias = from.alias.empty() ? from.tableName : from.alias;
  plan.databaseName = from.databaseName;
  plan.password = from.password;
  plan.memory = from.memory;
  // A borrowed pointer into the statement tree: the statement must outlive the plan.
  plan.where = s.where.get();
  plan.topCount = s.topCount;
  plan.topStart = s.topStart;
  // With FROM t AS x, both x.name and t.name pass, while y.name raises.
  auto checkQualifier = [&](const std::string& qualifier) {
    if (qualifier.empty() || SameTextAscii(qualifier, plan.alias) || SameTextAscii(qualifier, plan.tableName)) return;
    throw ETblException(sqlexec::kInvalidTableName, "Invalid table name. Table name = '" + plan.tableName +
                                                        "', alias = '" + plan.alias + "', invalid table name = '" +
                                                        qualifier + "'");
  };
  bool star = false;
  for (const TETblSelectListItem& item : s.items) {
    if (item.isStar) {
      checkQualifier(item.tableName);
      star = true;
      continue;
    }
    if (item.isExpression) NotLive("a computed column");
    checkQualifier(item.tableName);
    plan.columns.push_back(item.fieldName);
    // Pushed in step with columns, so the same index finds an output name and its field; the ORDER
    // BY loop below depends on this.
    plan.aliases.push_back(item.alias.empty() ? item.fieldName : item.alias);
  }
  if (star && !plan.columns.empty()) NotLive("a select list of \"*\" and further columns");
  plan.allColumns = star;
  for (const TETblSortSpecification& o : s.orderBy) {
    if (!o.tableName.empty() && !SameTextAscii(o.tableName, plan.alias) && !SameTextAscii(o.tableName, plan.tableName))
      throw ETblException(sqlexec::kOrderColumnNotFound,
                          "Column '" + o.tableName + "." + o.fieldName + "' from ORDER BY clause not found");
    // A name of the select list (an alias) orders by the column it names, before any field of
    // the table by that name, as the computed path resolves it.
    std::string field = o.fieldName;
    // Only unqualified names are looked up, and the first match wins: in SELECT a AS b, c ORDER BY
    // b the order is by field a, while ORDER BY t.b keeps field b.
    if (o.tableName.empty())
      for (size_t k = 0; k < plan.aliases.size(); ++k)
        if (SameTextAscii(plan.aliases[k], o.fieldName)) {
          field = plan.columns[k];
          break;
        }
    plan.orderBy.push_back({field, o.descending});
  }
  return plan;
}

// Returns the position of an index that delivers the wanted order, or -1 when no order is asked
// for. If no existing index fits, it creates a temporary one and hands its name back;
// temporaryName stays empty otherwise, which tells the caller whether one was made.
int32_t ChooseOrderIndex(TEasyDataManager& table, const std::vector<TSQLOrderItem>& items, std::string& temporaryName) {
  temporaryName.clear();
  if (items.empty()) return -1;
  std::vector<int32_t> wanted;  // field numbers, -1 for the identifier
  for (const TSQLOrderItem& item : items) {
    const int32_t c = ColumnOf(table, item.fieldName);
    if (c < 0)
      throw ETblException(sqlexec::kOrderColumnNotFound, "Column '" + item.fieldName + "' from ORDER BY clause not found");
    // ColumnOf marks the identifier with FieldCount(), but index definitions are compared using -1
    // for it, hence the translation.
    wanted.push_back(c == table.FieldCount() ? -1 : c);
  }
  auto isText = [&](int32_t f) {
    if (f < 0) return false;
    const int t = table.Field(f).Type;
    return t == static_cast<int>(FT::String) || t == static_cast<int>(FT::WideString);
  };
  // 0: fits with text compared by case; 1: fits, text without case; -1: does not fit.
  auto fit = [&](const tblformat::TIndexHeader& h) {
    if (h.IndexName.empty() || h.IndexName[0] == '$') return -1;  // another query's temporary index
    if (h.FieldCount() < static_cast<int>(wanted.size())) return -1;
    int rank = 0;
    for (size_t k = 0; k < wanted.size(); ++k) {
      // The wanted fields must be the leading ones, in order: an index on a;b;c serves ORDER BY a,
      // b but not b, a or a, c.
      if (h.FieldNumbers[k] != wanted[k]) return -1;
      // A field runs descending if its own ascending bit is clear or the whole index is
      // descending. An index is not considered for reading backwards, so ORDER BY a DESC does not
      // use an ascending index on a.
      const bool descending = !(h.AscendingBit(static_cast<int>(k)) && !h.Descending);
      if (descending != items[k].descending) return -1;
      if (isText(wanted[k]) && (h.CaseBit(static_cast<int>(k)) || h.CaseInsensitive)) rank = 1;
    }
    return rank;
  };
  int32_t best = -1;
  // Worse than either rank, so the first fitting index is taken by the rank test alone and
  // IndexDef(best) is never called with -1.
  int bestRank = 2;
  for (int32_t i = 0; i < table.IndexCount(); ++i) {
    const int r = fit(table.IndexDef(i));
    if (r < 0) continue;
    // Among fitting indexes: by case first, then the one with the fewest extra fields.
    if (r < bestRank || (r == bestRank && table.IndexDef(i).FieldCount() < table.IndexDef(best).FieldCount())) {
      best = i;
      bestRank = r;
    }
  }
  if (best >= 0) return best;
  std::string fields, desc;
  for (size_t k = 0; k < items.size(); ++k) {
    const std::string name = wanted[k] < 0 ? table.Header().IDFieldName : table.Field(wanted[k]).Name;
    fields += (k ? ";" : "") + name;
    // The separator depends on desc itself, not on k, because leading items may be ascending: a, b
    // DESC, c DESC gives fields "a;b;c" and desc "b;c".
    if (items[k].descending) desc += (desc.empty() ? "" : ";") + name;
  }
  temporaryName = table.CreateTemporaryIndex(fields, desc, "");
  return table.FindIndex(temporaryName);
}

// ---------------------------------------------------------------------------------------------
// TSQLScriptProcessor

TSQLScriptProcessor::TSQLScriptProcessor(std::string_view text, const TSQLParams* params)
    : statements_(TEasySQLParser::ParseScript(text, params)) {}

// Runs the statements in script order; an exception from the runner ends the script and leaves the
// list uncut.
void TSQLScriptProcessor::Execute(TSQLStatementRunner& runner) {
  for (size_t i = 0; i < statements_.size(); ++i) {
    const bool last = i + 1 == statements_.size();
    const TEasySQLCommand& statement = *statements_[i];
    if (statement.kind == TSQLStatementKind::Query)
      runner.RunSelect(static_cast<const TEasySQLUnion&>(statement), last);
    else
      runner.RunStatement(statement);
  }
  // Keeps just the last statement, which CursorStatement may still hand out; its tree does not
  // move, so pointers into it stay valid. A further Execute runs that statement alone.
  if (statements_.size() > 1) statements_.erase(statements_.begin(), statements_.end() - 1);
}

// Depends on the kind of the last statement only, so a script with a SELECT followed by an UPDATE
// has no result set.
bool TSQLScriptProcessor::HasResultSet() const {
  const TEasySQLCommand* last = LastStatement();
  return last && last->kind == TSQLStatementKind::Query;
}

const TEasySQLUnion& TSQLScriptProcessor::CursorStatement() const {
  // This check also makes the cast below valid, since it establishes that the last statement
  // exists and is a query.
  if (!HasResultSet()) throw ETblException(sqlexec::kNoCursor, "No cursor in query.");
  return static_cast<const TEasySQLUnion&>(*LastStatement());
}

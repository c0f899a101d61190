// The statements of TEasyQuery that return no rows: INSERT, UPDATE, DELETE, CREATE and DROP
// TABLE, CREATE and DROP INDEX, ALTER TABLE. Each runs on a target table of the query's database
// that is opened for the statement and closed when it ends. See EasyQuery.h.
#include "engine/EasyQuery.h"

#include <algorithm>
#include <climits>

#include "engine/EasyTable.h"
#include "engine/platform/PlatformRandom.h"
#include "engine/sql/ETblRelationalAlgebra.h"

namespace {

// The fields of an open dataset's current record, for expressions of data statements.
class TDatasetRowSource : public TETblRowSource {
 public:
  // Holds only a reference, so the dataset must outlive this object. Each read takes the record
  // the dataset stands on at that moment: moving the dataset is what makes a bound expression give
  // the next row's result.
  explicit TDatasetRowSource(TDataSet& ds) : ds_(ds) {}
  std::vector<int> FindColumns(std::string_view table, std::string_view field) const override {
    // A qualifier must equal the table name or the alias, while an unqualified field goes straight
    // to the name search. The list returned has one column, the first of that name, or is empty
    // when nothing matches.
    if (!table.empty() && !SameName(std::string(table), tableName_) && !SameName(std::string(table), alias_)) return {};
    for (int i = 0; i < ds_.FieldCount(); ++i)
      if (SameName(ds_.Fields()[i]->FieldName(), std::string(field))) return {i};
    return {};
  }
  TSQLFieldType ColumnType(int column) const override {
    // The cast between the two enums, here and in the DDL statements below, needs each field type
    // to have the same number in both.
    return static_cast<TSQLFieldType>(ds_.Fields()[column]->DataType());
  }
  int ColumnSize(int column) const override { return ds_.Fields()[column]->Size(); }
  void ReadColumn(int column, TETblValue& value) const override {
    TField* f = ds_.Fields()[column];
    const TSQLFieldType type = static_cast<TSQLFieldType>(f->DataType());
    // NULL is settled before the value is read and keeps the column's type, so the expression
    // still knows what kind of NULL it has.
    if (f->IsNull()) {
      value = TETblValue::Null(type);
      return;
    }
    const TFieldType ft = f->DataType();
    if (IsTextType(ft)) {
      value = ft == ftWideString ? TETblValue::Wide(WidenText(f->AsString())) : TETblValue::String(f->AsString(), type);
    } else if (ft == ftBoolean) {
      value = TETblValue::Boolean(f->AsBoolean());
    } else if (IsIntegerType(ft)) {
      // Read through 64 bits so that no integer type is cut short on the way, then converted to
      // the column's own type.
      value = TETblValue::LargeInt(f->AsLargeInt()).ConvertTo(type);
    } else if (IsFloatType(ft)) {
      value = TETblValue::Float(f->AsFloat(), ft == ftCurrency ? TSQLFieldType::Currency : TSQLFieldType::Float);
    } else if (IsDateType(ft)) {
      value = TETblValue::FromSerial(type, f->AsDateTime());
    } else {
      // A type that none of the tests above takes travels as raw bytes, still marked with its own
      // type.
      value = TETblValue::Bytes(f->AsString(), type);
    }
  }
  // Set by the statement before it binds an expression, since FindColumns compares qualifiers with
  // them.
  std::string tableName_, alias_;

 private:
  TDataSet& ds_;
};

// What the expressions of a data statement may ask of the query.
class TStatementContext : public TETblQueryContext {
 public:
  // The parameters are held by reference and must outlive the context; the connection is the
  // context's own copy.
  TStatementContext(TParams& params, TQueryConnection query) : params_(params), query_(std::move(query)) {}
  // A sub-query gets the connection and its expression node, not the statement's open table, so it
  // finds its tables by itself.
  std::unique_ptr<TETblRowSet> RunSubQuery(const TETblQueryExprNode& node) override {
    return RunQueryRows(query_, node);
  }
  int32_t LastAutoInc(const std::string&, const std::string&, bool) override {
    throw EEngineError("TEasyQuery.ExecSQL - LASTAUTOINC is not supported yet.");
  }
  bool BlobParameter(const std::string& name, std::string& data) override {
    const TParam* p = params_.FindParam(name);
    // An unknown parameter and a NULL one give the same answer, false, and leave data as it was.
    if (!p || p->IsNull()) return false;
    data = p->AsString();
    return true;
  }

 private:
  TParams& params_;
  TQueryConnection query_;
};


}  // namespace

// The target table of a data statement, on the query's database; closed when the statement ends.
static void SetUpTarget(TEasyQuery& q, TZovuDevir& t, const std::string& table, const std::string& password, bool memory,
                        bool open = true) {
  t.SetSessionName(q.SessionName());
  // A database file name wins over a database name, the same precedence that ConnectLike declares.
  if (!q.DatabaseFileName().empty())
    t.SetDatabaseFileName(q.DatabaseFileName());
  else
    t.SetDatabaseName(q.DatabaseName());
  // Memory can be asked for by the statement or by the query. The name "memory" replaces the
  // database name set above only when no file is given; with a file, the table stays tied to that
  // file and is merely marked as in memory.
  if (memory || q.InMemory()) {
    t.SetInMemory(true);
    if (q.DatabaseFileName().empty()) t.SetDatabaseName("memory");
  }
  t.SetTableName(table);
  t.SetPassword(password);
  t.SetCacheEnabled(false);
  // CREATE TABLE, DROP TABLE and the index statements pass open = false, as they work on a closed
  // table. The others need its fields and records at once.
  if (open) t.Open();
}

// The record identifier field of an open table dataset (the AutoInc field that follows the
// stored fields), or nullptr.
static TField* IdentifierField(TDataSet& t) {
  if (t.FieldCount() == 0) return nullptr;
  // Only the last place is looked at, so an AutoInc field anywhere else is not taken for the
  // identifier. Callers rely on this position when they count the stored fields as all but the
  // last.
  TField* last = t.Fields()[t.FieldCount() - 1];
  return last->DataType() == ftAutoInc ? last : nullptr;
}

// PRIMARY KEY (a, b): an index "PK_" + the first key field + a random number (another while that
// name is taken), over the key fields, with option ixPrimary.
static void AddPrimaryKey(const TEasyDDLTableManipulation& c, TIndexDefs& indexes) {
  if (c.primaryKey.empty()) return;
  std::string name;
  do {
    name = "PK_" + c.primaryKey[0] + std::to_string(platform::RandomBelow(0x7FFFFFFF));
  } while (indexes.IndexOf(name) >= 0);
  std::string fields;
  // Joins the key in the statement's order: PRIMARY KEY (a, b) gives the fields "a,b" and a name
  // that begins with "PK_a".
  for (const std::string& k : c.primaryKey) fields += (fields.empty() ? "" : ",") + k;
  indexes.Add(name, fields, ixPrimary);
}

void TEasyQuery::RunStatement(const TEasySQLCommand& statement) {
  // The casts are unchecked: kind must agree with the class the statement was really made as. A
  // new kind of statement needs its own case here, or it ends in the exception below.
  switch (statement.kind) {
    case TSQLStatementKind::Insert: return RunInsert(static_cast<const TEasySQLInsert&>(statement));
    case TSQLStatementKind::Update: return RunUpdateOrDelete(statement, true);
    case TSQLStatementKind::Delete: return RunUpdateOrDelete(statement, false);
    case TSQLStatementKind::CreateTable: return RunCreateTable(static_cast<const TEasyDDLTableManipulation&>(statement));
    case TSQLStatementKind::DropTable: return RunDropTable(static_cast<const TEasyDDLTableManipulation&>(statement));
    case TSQLStatementKind::CreateIndex: return RunCreateIndex(static_cast<const TEasyDDLCreateIndex&>(statement));
    case TSQLStatementKind::DropIndex: return RunDropIndex(static_cast<const TEasyDDLDropIndex&>(statement));
    case TSQLStatementKind::AlterTable: return RunAlterTable(static_cast<const TEasyDDLAlterTable&>(statement));
    default: throw EEngineError("TEasyQuery.ExecSQL - this statement is not supported.");
  }
}

// INSERT with VALUES or a SELECT source.
void TEasyQuery::RunInsert(const TEasySQLInsert& ins) {
  TStatementContext context(params_, Connection());
  // INSERT ... SELECT: every source row is read before the first is inserted, so a table
  // copied into itself gets each of its rows once.
  std::vector<std::vector<TETblValue>> rowsToInsert;
  // The number of values per row, taken from VALUES for now; with a SELECT source it is replaced
  // by the number of source columns before it is checked against the fields.
  size_t count = ins.values.size();
  if (ins.select && !IsLiveSelect(*ins.select)) {
    // A computed source (joins, grouping, computed columns) is run by the relational operators.
    TETblResultSet source = RunSelectRows(Connection(), *ins.select);
    count = source.columns.size();
    rowsToInsert = std::move(source.rows);
  } else if (ins.select) {
    const TSQLLiveSelect plan = PlanLiveSelect(*ins.select);
    // SetUpTarget knows only the query's own database, so a source elsewhere is refused instead of
    // being looked for in the wrong place.
    if (!plan.databaseName.empty() || plan.memory)
      throw EEngineError("TEasyQuery.ExecSQL - a table of another database in FROM is not supported yet.");
    TZovuDevir source;
    SetUpTarget(*this, source, plan.tableName, plan.password, false);
    TDatasetRowSource rows(source);
    // Both names must be in place before Bind, or a condition that qualifies its fields would find
    // no column.
    rows.tableName_ = plan.tableName;
    rows.alias_ = plan.alias;
    TETblBoundExpression where(plan.where);
    where.Bind(&rows, &context);
    std::vector<int> columns;  // "*": the stored fields, without the record identifier
    TField* sourceId = IdentifierField(source);
    // Collects positions in the source's field list, in the order the values will have. For "*"
    // over fields a, b and the identifier this gives 0 and 1; for "b, a" it gives 1 and 0.
    if (plan.allColumns) {
      for (int i = 0; i < source.FieldCount(); ++i)
        if (source.Fields()[i] != sourceId) columns.push_back(i);
    } else {
      for (const std::string& name : plan.columns) columns.push_back(source.Fields().IndexOf(source.FieldByName(name)));
    }
    count = columns.size();
    for (source.First(); !source.Eof(); source.Next()) {
      // The condition is evaluated on the record the source stands on; without a WHERE each row is
      // taken.
      if (!where.IsEmpty() && !where.IsTrue()) continue;
      std::vector<TETblValue> row(columns.size());
      for (size_t k = 0; k < columns.size(); ++k) rows.ReadColumn(columns[k], row[k]);
      rowsToInsert.push_back(std::move(row));
    }
  }
  // The live source has left its scope by now and was closed by its destructor, so a table copied
  // into itself is not held open twice by this statement.
  TZovuDevir t;
  SetUpTarget(*this, t, ins.tableName, ins.password, ins.memory);
  TField* id = IdentifierField(t);
  // With three stored fields and the identifier, FieldCount is 4 and stored is 3. An INSERT
  // without a field list must then give exactly three values.
  const int stored = t.FieldCount() - (id ? 1 : 0);
  // Each value needs its field: a list of other length, or more values than fields, would
  // put values into fields they were not meant for.
  if ((!ins.fields.empty() && ins.fields.size() != count) ||
      (ins.fields.empty() && count != static_cast<size_t>(stored)))
    throw EEngineError("TEasySQLInsert.Execute - the statement gives " + std::to_string(count) + " values for " +
                       std::to_string(ins.fields.empty() ? stored : static_cast<int>(ins.fields.size())) +
                       " fields.");
  std::vector<TField*> targets;
  for (size_t i = 0; i < count; ++i) {
    // Without a field list, value i goes to field i. As count equals stored in that case, the
    // position never reaches the identifier, and the check below matters only for fields given by
    // name.
    TField* f = ins.fields.empty() ? t.Fields()[static_cast<int>(i)] : t.FieldByName(ins.fields[i]);
    if (f == id) throw EEngineError("TEasySQLInsert.Execute - the record identifier '" + f->FieldName() + "' is assigned by the engine.");
    targets.push_back(f);
  }
  // VALUES makes exactly one row. Its expressions are bound without a row source because there is
  // no current record to take fields from; parameters and sub-queries still come through the
  // context.
  if (!ins.select) {
    std::vector<TETblValue> row;
    for (size_t i = 0; i < count; ++i) {
      TETblBoundExpression e(ins.values[i].get());
      e.Bind(nullptr, &context);
      row.push_back(e.Evaluate());
    }
    rowsToInsert.push_back(std::move(row));
  }
  for (const std::vector<TETblValue>& row : rowsToInsert) {
    // The whole row is converted before Insert begins a record, so a value that cannot be
    // converted leaves no half-filled record to cancel.
    std::vector<TVariant> values;
    for (size_t i = 0; i < count; ++i) values.push_back(FieldValue(row[i], targets[i]->DataType()));
    t.Insert();
    try {
      for (size_t i = 0; i < count; ++i) targets[i]->SetValue(values[i]);
      t.Post();
    } catch (...) {
      // Takes the table out of insert mode before the error goes on. Only the row at hand is
      // dropped; the loop does not take back rows posted before it.
      t.Cancel();
      throw;
    }
  }
}

void TEasyQuery::RunUpdateOrDelete(const TEasySQLCommand& statement, bool update) {
  TStatementContext context(params_, Connection());
  // Both statements carry their table and condition in an inner SELECT, which is why one method
  // can serve both. The flag update must match the statement's class, since the casts are
  // unchecked.
  const TEasySQLSelect* select = update ? static_cast<const TEasySQLUpdate&>(statement).select.get()
                                        : static_cast<const TEasySQLDelete&>(statement).select.get();
  if (!select || select->from.size() != 1 || select->from[0]->kind != TETblTableReference::Kind::Table)
    throw EEngineError(std::string("TEasyQuery.ExecSQL - ") + (update ? "UPDATE" : "DELETE") +
                       " changes one stored table; this statement names no single table.");
  const TETblTableReference& from = *select->from[0];
  TZovuDevir t;
  SetUpTarget(*this, t, from.tableName, from.password, from.memory);
  TDatasetRowSource rows(t);
  rows.tableName_ = from.tableName;
  // Without an alias the table name stands in for it, so alias_ is not left empty here.
  rows.alias_ = from.alias.empty() ? from.tableName : from.alias;
  TETblBoundExpression where(select->where.get());
  where.Bind(&rows, &context);
  std::vector<std::unique_ptr<TETblBoundExpression>> sets;
  // Runs parallel to sets: expression i gives the value of targets[i]. The statement must hold a
  // value for each field it sets.
  std::vector<TField*> targets;
  TField* id = IdentifierField(t);
  if (update) {
    const auto& upd = static_cast<const TEasySQLUpdate&>(statement);
    for (size_t i = 0; i < upd.setFields.size(); ++i) {
      targets.push_back(t.FieldByName(upd.setFields[i]));
      sets.push_back(std::make_unique<TETblBoundExpression>(upd.setValues[i].get()));
      // Bound to the table's rows, so the right side may use fields of the record being changed,
      // as in SET n = n + 1.
      sets.back()->Bind(&rows, &context);
    }
  }
  // The rows are found first, then changed one by one: a change that moves a row in the
  // order, or out of the condition, neither skips nor repeats a row.
  std::vector<TBookmark> marks;
  for (t.First(); !t.Eof(); t.Next())
    if (where.IsEmpty() || where.IsTrue()) marks.push_back(t.GetBookmark());
  int changed = 0;
  // Raised after each changed row and not just at the end, so after a failure it tells how many
  // rows were changed before it.
  rowsAffected_ = 0;
  for (const TBookmark& mark : marks) {
    // A row that is gone when its turn comes is passed over and not counted.
    if (!t.BookmarkValid(mark)) continue;
    t.GotoBookmark(mark);
    if (!update) {
      t.Delete();
      rowsAffected_ = ++changed;
      continue;
    }
    // All right sides are evaluated before Edit, from the record's old values. SET a = b, b = a on
    // a = 1, b = 2 collects 2 and 1 first and so exchanges them; assigning one field at a time
    // would give 2 and 2.
    std::vector<TVariant> values;
    for (size_t i = 0; i < sets.size(); ++i) values.push_back(FieldValue(sets[i]->Evaluate(), targets[i]->DataType()));
    t.Edit();
    try {
      for (size_t i = 0; i < sets.size(); ++i) {
        // The identifier may be named in SET only with the value it already has: on record 7, SET
        // id = 7 passes, while 8 or NULL raises and the record's other changes are cancelled.
        if (targets[i] == id) {
          if (values[i].IsNull() || values[i].AsInt64() != id->AsLargeInt())
            throw EEngineError("TEasySQLUpdate.Execute - the record identifier '" + id->FieldName() +
                               "' is assigned by the engine.");
          continue;  // SET id = id changes nothing
        }
        targets[i]->SetValue(values[i]);
      }
      t.Post();
    } catch (...) {
      t.Cancel();
      throw;
    }
    rowsAffected_ = ++changed;
  }
}

void TEasyQuery::RunCreateTable(const TEasyDDLTableManipulation& c) {
  TZovuDevir t;
  SetUpTarget(*this, t, c.tableName, c.password, c.memory, false);
  // Tested outside the try block, so that an existing table is reported as 2117 and not wrapped
  // into the general error 2014.
  if (t.Exists())
    throw ETblException(2117, "Cannot create table. Table '" + c.tableName + "' already exists", Name());
  try {
    for (const TEasyFieldDef& f : c.fields) {
      const auto type = static_cast<TFieldType>(f.type);
      // Only these types have a length of their own; a size given with another type is passed on
      // as 0. A field is required only if NOT NULL was written: saying nothing leaves it nullable.
      const bool sized = type == ftString || type == ftBytes || type == ftWideString;
      t.FieldDefs().Add(f.name, type, sized ? f.size : 0, f.nullable == TEasyFieldDef::Nullable::NotNull);
    }
    // 0 means that the statement names no compression, so levels are held one higher: 1 gives
    // level 0, 2 gives level 1.
    if (c.blobCompression > 0) t.SetBLOBCompression(static_cast<TCompressionLevel>(c.blobCompression - 1));
    if (c.blobBlockSize > 0) t.SetBLOBBlockSize(c.blobBlockSize);
    // There is no separate switch for encryption in the statement: a password that is not empty
    // turns it on. SetUpTarget has already handed the password to the table.
    t.SetEncrypted(!c.password.empty());
    t.SetAutoIndexes(c.autoIndexes);
    // The key must be among the index definitions before CreateTable, which builds the table from
    // them.
    AddPrimaryKey(c, t.IndexDefs());
    t.CreateTable();
    if (c.lastAutoInc != 0) {
      // The next automatic identifier is LASTAUTOINC + 1.
      t.Open();
      // Clamped to the range of a 32-bit identifier: 5000000000 becomes 2147483647 and -5 becomes
      // 0. The table has to exist and be open for this, hence the step after CreateTable.
      t.SetLastAutoInc(static_cast<int32_t>(std::clamp<int64_t>(c.lastAutoInc, 0, INT32_MAX)));
      t.Close();
    }
  } catch (const std::exception& e) {
    throw ETblException(2014, std::string("Error creating table: '") + e.what() + "'", Name());
  }
}

void TEasyQuery::RunDropTable(const TEasyDDLTableManipulation& c) {
  TZovuDevir t;
  try {
    // Inside the try block, unlike in RunCreateTable, so a failure to reach the database is
    // reported as 2033 as well.
    SetUpTarget(*this, t, c.tableName, c.password, c.memory, false);
    // Dropping a table that is not there is a failure, not a quiet success.
    if (!t.Exists()) throw EEngineError("TEasyDataset.DeleteTable - table \"" + c.tableName + "\" does not exist.");
    t.DeleteTable();
  } catch (const std::exception& e) {
    throw ETblException(2033, std::string("Error dropping table: '") + e.what() + "'", Name());
  }
}

void TEasyQuery::RunCreateIndex(const TEasyDDLCreateIndex& c) {
  TZovuDevir t;
  SetUpTarget(*this, t, c.tableName, c.password, c.memory, false);
  // Three lists over the same names: (a DESC, b) gives fields "a;b", desc "a" and an empty
  // caseIns. The last two only mark fields that the first one names.
  std::string fields, desc, caseIns;
  for (const TEasyIndexField& f : c.fields) {
    fields += (fields.empty() ? "" : ";") + f.name;
    if (f.descending) desc += (desc.empty() ? "" : ";") + f.name;
    if (f.caseInsensitive) caseIns += (caseIns.empty() ? "" : ";") + f.name;
  }
  t.AddIndex(c.indexName, fields, c.unique ? TIndexOptions{ixUnique} : TIndexOptions{0}, desc, caseIns);
}

void TEasyQuery::RunDropIndex(const TEasyDDLDropIndex& c) {
  TZovuDevir t;
  SetUpTarget(*this, t, c.tableName, c.password, c.memory, false);
  // Errors of the index statements reach the caller as they were thrown, without the wrapping that
  // the table statements add.
  t.DeleteIndex(c.indexName);
}

void TEasyQuery::RunAlterTable(const TEasyDDLAlterTable& c) {
  try {
    TZovuDevir t;
    SetUpTarget(*this, t, c.tableName, c.password, c.memory);
    // References into t: the edits below change the table object's own definitions, which
    // RestructureTable then works from. The table is opened first so that its present structure
    // can be read.
    TFieldDefs& fields = t.RestructureFieldDefs();
    TIndexDefs& indexes = t.RestructureIndexDefs();
    auto sizeOf = [](const TEasyFieldDef& f) {
      const auto type = static_cast<TFieldType>(f.type);
      return type == ftString || type == ftBytes || type == ftWideString ? f.size : 0;
    };
    if (c.operation == 0) {  // ADD
      for (const TEasyFieldDef& f : c.fields)
        fields.Add(f.name, static_cast<TFieldType>(f.type), sizeOf(f), f.nullable == TEasyFieldDef::Nullable::NotNull);
    } else if (c.operation == 1) {  // DROP: absent names are ignored
      // Built anew without the dropped fields, so the others keep their order. The assignment
      // below writes the result back through the reference.
      TFieldDefs kept;
      for (int i = 0; i < fields.Count(); ++i) {
        const TFieldDef& d = fields[i];
        const bool dropped = std::any_of(c.fields.begin(), c.fields.end(),
                                         [&](const TEasyFieldDef& f) { return SameName(f.name, d.Name); });
        if (!dropped) kept.Add(d.Name, d.DataType, d.Size, d.Required);
      }
      fields = kept;
    } else {  // MODIFY
      for (const TEasyFieldDef& f : c.fields) {
        // Changed in place, so the field keeps its position. What the statement leaves out stays:
        // without a type, both type and size are kept, and without NULL or NOT NULL the Required
        // flag is.
        const int at = fields.IndexOf(f.name);
        if (at < 0) throw ETblException(2048, "Field '" + f.name + "' not found");
        TFieldDef& d = fields[at];
        if (f.type != TSQLFieldType::None) {
          d.DataType = static_cast<TFieldType>(f.type);
          d.Size = sizeOf(f);
        }
        if (f.nullable != TEasyFieldDef::Nullable::NotGiven) d.Required = f.nullable == TEasyFieldDef::Nullable::NotNull;
      }
    }
    // The primary key is made again from the statement (ADD and MODIFY), or goes.
    TIndexDefs keptIndexes;
    bool primaryRemoved = false;
    for (int i = 0; i < indexes.Count(); ++i) {
      if (!primaryRemoved && (indexes[i].Options & ixPrimary)) {
        primaryRemoved = true;
        continue;
      }
      TIndexDef& d = keptIndexes.Add(indexes[i].Name, indexes[i].Fields, indexes[i].Options);
      // Add takes only name, fields and options, so the descending and case-insensitive fields
      // have to be carried over separately or the kept index would lose them.
      d.DescFields = indexes[i].DescFields;
      d.CaseInsFields = indexes[i].CaseInsFields;
    }
    indexes = keptIndexes;
    if (c.operation != 1) AddPrimaryKey(c, indexes);
    // Settings of the new structure: the statement's, else the table's own.
    const int32_t lastId = c.lastAutoInc != 0 ? static_cast<int32_t>(std::clamp<int64_t>(c.lastAutoInc, 0, INT32_MAX))
                                              : t.LastAutoInc();
    // Read before Close on purpose: while the table is open these getters answer from the stored
    // table, afterwards from the creation settings of t, and the table's own values would be lost.
    const int blockSize = c.blobBlockSize > 0 ? c.blobBlockSize : t.BLOBBlockSize();
    const TCompressionLevel compression =
        c.blobCompression > 0 ? static_cast<TCompressionLevel>(c.blobCompression - 1) : t.BLOBCompression();
    // A new password that is given but empty removes the encryption, as RestructureTable is then
    // called with false. If none is given, the old password and encryption stay.
    const std::string password = c.newPasswordGiven ? c.newPassword : c.password;
    t.SetAutoIndexes(c.autoIndexes);
    t.Close();
    t.RestructureTable(!password.empty(), password, compression, blockSize);
    // The restructured table opens only with its new password, while t still holds the old one, so
    // SetPassword comes before Open. With 0 there is no sequence to carry on and the table stays
    // closed.
    if (lastId != 0) {
      // The identifier sequence goes on where it stood.
      t.SetPassword(password);
      t.Open();
      t.SetLastAutoInc(lastId);
      t.Close();
    }
  } catch (const std::exception& e) {
    throw ETblException(2047, std::string("Error dropping column(s): '") + e.what() + "'", Name());
  }
}

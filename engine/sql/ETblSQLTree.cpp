// The parse tree's operator names and compact printed forms; see ETblSQLTree.h.
#include "engine/sql/ETblSQLTree.h"

#include <charconv>

#include "engine/sql/ETblLexer.h"

// Turns a parse tree back into one line of SQL-like text. PrintStatement chooses the layout by
// statement kind and hands queries to PrintQuery, which reaches PrintSelect at each leaf.
// PrintSelect passes conditions and items to PrintExpression, which calls PrintQuery again for
// sub-queries, so the recursion follows the ownership of the tree. The functions keep no state and
// only read the nodes, so they can be called in any order. Passwords appear as an asterisk, and
// names and string literals pass through shared quoting helpers.
TETblExprNode::~TETblExprNode() = default;

// These strings go straight into the printed SQL, so changing one changes what PrintExpression
// returns. Different operators may share a name: InSubQuery and InList are both "IN". The words
// for Const, Field, Parameter and SubQuery only describe the node; PrintExpression prints those
// nodes from their data instead.
const char* OperatorName(TExprOperator op) {
  switch (op) {
    case TExprOperator::Const: return "constant";
    case TExprOperator::Field: return "field";
    case TExprOperator::Parameter: return "parameter";
    case TExprOperator::SubQuery: return "sub-query";
    case TExprOperator::InSubQuery: return "IN";
    case TExprOperator::NotInSubQuery: return "NOT IN";
    case TExprOperator::Exists: return "EXISTS";
    case TExprOperator::NotExists: return "NOT EXISTS";
    case TExprOperator::Add: return "+";
    case TExprOperator::Negate: return "-";
    case TExprOperator::Multiply: return "*";
    case TExprOperator::Divide: return "/";
    case TExprOperator::Equal: return "=";
    case TExprOperator::NotEqual: return "<>";
    case TExprOperator::Greater: return ">";
    case TExprOperator::Less: return "<";
    case TExprOperator::GreaterEqual: return ">=";
    case TExprOperator::LessEqual: return "<=";
    case TExprOperator::Not: return "NOT";
    case TExprOperator::And: return "AND";
    case TExprOperator::Or: return "OR";
    case TExprOperator::InList: return "IN";
    case TExprOperator::NotInList: return "NOT IN";
    case TExprOperator::Between: return "BETWEEN";
    case TExprOperator::NotBetween: return "NOT BETWEEN";
    case TExprOperator::Like: return "LIKE";
    case TExprOperator::NotLike: return "NOT LIKE";
    case TExprOperator::IsNull: return "IS NULL";
    case TExprOperator::IsNotNull: return "IS NOT NULL";
    case TExprOperator::IsNullFunc: return "ISNULL";
    case TExprOperator::Cast: return "CAST";
    case TExprOperator::Concat: return "||";
    case TExprOperator::Upper: return "UPPER";
    case TExprOperator::Lower: return "LOWER";
    case TExprOperator::Trim: return "TRIM";
    case TExprOperator::LTrim: return "LTRIM";
    case TExprOperator::RTrim: return "RTRIM";
    case TExprOperator::Length: return "LENGTH";
    case TExprOperator::Pos: return "POS";
    case TExprOperator::Substring: return "SUBSTRING";
    case TExprOperator::Now: return "NOW";
    case TExprOperator::CurrentDate: return "CURRENT_DATE";
    case TExprOperator::CurrentTime: return "CURRENT_TIME";
    case TExprOperator::ToDate: return "TODATE";
    case TExprOperator::ToString: return "TOSTRING";
    case TExprOperator::Year: return "YEAR";
    case TExprOperator::Quarter: return "QUARTER";
    case TExprOperator::Month: return "MONTH";
    case TExprOperator::Day: return "DAY";
    case TExprOperator::Weekday: return "WEEKDAY";
    case TExprOperator::DayOfWeek: return "DAYOFWEEK";
    case TExprOperator::DayName: return "DAYNAME";
    case TExprOperator::MonthName: return "MONTHNAME";
    case TExprOperator::Hour: return "HOUR";
    case TExprOperator::Minute: return "MINUTE";
    case TExprOperator::Second: return "SECOND";
    case TExprOperator::MSecond: return "MSECOND";
    case TExprOperator::Sum: return "SUM";
    case TExprOperator::Avg: return "AVG";
    case TExprOperator::Min: return "MIN";
    case TExprOperator::Max: return "MAX";
    case TExprOperator::Count: return "COUNT";
    case TExprOperator::CountStar: return "COUNT(*)";
    case TExprOperator::LastAutoInc: return "LASTAUTOINC";
  }
  // Every declared enumerator returns above, so this is reached only by a value outside the
  // enumeration.
  return "?";
}

// Gives the keyword that Reference places before JOIN, so Left yields "LEFT JOIN".
const char* JoinKindName(TJoinKind kind) {
  switch (kind) {
    case TJoinKind::Inner: return "INNER";
    case TJoinKind::Cross: return "CROSS";
    case TJoinKind::Left: return "LEFT";
    case TJoinKind::Right: return "RIGHT";
    case TJoinKind::Full: return "FULL";
  }
  return "?";
}

namespace {

// Doubles each embedded quote so that the text cannot end the literal early: it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// A name as written: bare when it is a plain identifier that is not a keyword, else in brackets,
// so that the printed form reads back as the same name.
std::string Name(const std::string& name) {
  // The emptiness test comes first because name[0] is read next. A leading digit or a keyword also
  // forces brackets, so 2nd prints as [2nd] and, since SELECT is a keyword, select prints as
  // [select].
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && KeywordNumber(name) == kNoKeyword;
  // Bytes from 0x80 up count as letters, so names with non-ASCII characters stay bare. The cast
  // matters where char is signed, since such bytes would otherwise compare as negative.
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          static_cast<unsigned char>(c) >= 0x80))
      plain = false;
  if (plain) return name;
  std::string out = "[";
  // A closing bracket inside the name is doubled, as quotes are in strings: a]b prints as [a]]b].
  // An empty name comes out as [].
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

// Each part is bracketed on its own, so the dot between them stays a separator even when a name
// itself contains a dot: table a.b and field c give [a.b].c.
std::string Qualified(const std::string& table, const std::string& field) {
  return table.empty() ? Name(field) : Name(table) + "." + Name(field);
}

// The suffix or prefix shows the literal's type: 5 is an Integer, 5L a LargeInt, 5.0 a Float and
// N'x' a WideString.
std::string Literal(const TETblLiteral& v) {
  switch (v.type) {
    // A NULL String prints as two quotes rather than NULL, because the tree treats a String
    // literal without characters as NULL; the word NULL would read as an Integer.
    case TSQLFieldType::String: return v.isNull ? "''" : Quoted(v.text);
    case TSQLFieldType::WideString: {
      std::string narrow;
      // Code units below 256 are narrowed to one byte each and the others become a question mark,
      // so this form is lossy for wider text. A character stored as a surrogate pair gives two
      // question marks.
      for (char16_t c : v.wide) narrow += c < 256 ? static_cast<char>(c) : '?';
      return "N" + Quoted(narrow);
    }
    // Prints the name of the parameter that supplies the value; the binary data is not held in the
    // literal.
    case TSQLFieldType::Blob: return "BLOB(:" + v.paramName + ")";
    case TSQLFieldType::Boolean: return v.isNull ? "NULL" : v.boolValue ? "TRUE" : "FALSE";
    case TSQLFieldType::Float: {
      if (v.isNull) return "NULL";
      char buf[64];
      // Without a format or precision, to_chars writes the shortest text that reads back as the
      // same double, at most 24 characters, so the buffer is ample and the result code needs no
      // test. It does not depend on the locale, so the decimal sign is a point.
      const auto res = std::to_chars(buf, buf + sizeof buf, v.floatValue);
      std::string s(buf, res.ptr);
      // A whole number such as 5 comes back without a point and would look like an Integer, so it
      // becomes 5.0. Text with an exponent, such as 1e+20, is left alone, and the n in the search
      // set keeps inf and nan from gaining a suffix.
      if (s.find_first_of(".en") == std::string::npos) s += ".0";
      return s;
    }
    case TSQLFieldType::LargeInt: return v.isNull ? "NULL" : std::to_string(v.intValue) + "L";
    // The remaining types print intValue without a suffix.
    default: return v.isNull ? "NULL" : std::to_string(v.intValue);
  }
}

// Prints the children from index from onward, separated by commas. The IN list passes 1 because
// child 0 is the tested value, printed before the operator. With no children left the result is
// empty.
std::string Children(const TETblExprNode& n, size_t from = 0) {
  std::string out;
  for (size_t i = from; i < n.children.size(); ++i) {
    if (i > from) out += ", ";
    out += PrintExpression(*n.children[i]);
  }
  return out;
}

// Places op between all children, not just two, so a flat And node with three terms prints as (a
// AND b AND c). The outer parentheses keep the grouping of the tree visible without precedence
// rules.
std::string Joined(const TETblExprNode& n, const char* op) {
  std::string out = "(";
  for (size_t i = 0; i < n.children.size(); ++i) {
    if (i) out += std::string(" ") + op + " ";
    out += PrintExpression(*n.children[i]);
  }
  return out + ")";
}

std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + Name(names[i]);
  return out;
}

// Calls itself for both sides of a join and wraps each join in parentheses, so nesting shows the
// join order: ((a INNER JOIN b ON ...) LEFT JOIN c ON ...). A Join node must have both left and
// right set.
std::string Reference(const TETblTableReference& r) {
  if (r.kind == TETblTableReference::Kind::Join) {
    std::string out = "(" + Reference(*r.left) + " ";
    if (r.natural) out += "NATURAL ";
    out += std::string(JoinKindName(r.joinKind)) + " JOIN " + Reference(*r.right);
    // ON and USING are tested separately, and a join with neither, such as a cross join, ends
    // after its right side.
    if (r.onCondition) out += " ON " + PrintExpression(*r.onCondition);
    if (!r.usingFields.empty()) out += " USING (" + NameList(r.usingFields) + ")";
    return out + ")";
  }
  std::string out;
  if (r.memory) out += "MEMORY ";
  if (!r.databaseName.empty()) out += Name(r.databaseName) + ".";
  out += Name(r.tableName);
  if (!r.alias.empty()) out += " AS " + Name(r.alias);
  // The asterisk tells that a password was given without revealing it.
  if (!r.password.empty()) out += " PASSWORD *";
  return out;
}

std::string FieldDef(const TEasyFieldDef& f) {
  std::string out = Name(f.name);
  // None means that no type was given, in which case the size is left out too and the field prints
  // as its name, plus any NULL clause.
  if (f.type != TSQLFieldType::None) {
    // The types named here get their spelling from this chain; the others take theirs from
    // SQLFieldTypeName.
    out += std::string(" ") + (f.type == TSQLFieldType::Blob ? "Blob"
                               : f.type == TSQLFieldType::Memo ? "Memo"
                               : f.type == TSQLFieldType::FmtMemo ? "FmtMemo"
                               : f.type == TSQLFieldType::Graphic ? "Graphic"
                               : f.type == TSQLFieldType::BCD ? "BCD"
                               : f.type == TSQLFieldType::Bytes ? "Bytes"
                                                                : SQLFieldTypeName(f.type));
    if (f.size) out += "(" + std::to_string(f.size) + ")";
  }
  // NotGiven prints neither form, which keeps an unstated clause distinct from an explicit NULL.
  if (f.nullable == TEasyFieldDef::Nullable::Null) out += " NULL";
  if (f.nullable == TEasyFieldDef::Nullable::NotNull) out += " NOT NULL";
  return out;
}

// Shared by CREATE TABLE and ALTER TABLE. Collecting the parts first means that the commas come
// out right whichever options are absent: with only a key and a counter the result is PRIMARY KEY
// (id), LASTAUTOINC 10.
std::string TableElements(const TEasyDDLTableManipulation& t) {
  std::vector<std::string> parts;
  for (const TEasyFieldDef& f : t.fields) parts.push_back(FieldDef(f));
  if (!t.primaryKey.empty()) parts.push_back("PRIMARY KEY (" + NameList(t.primaryKey) + ")");
  if (!t.password.empty()) parts.push_back("PASSWORD *");
  // Zero means not given, here and for the next two options. The level is printed as its stored
  // number, 1 to 4, not as the keyword.
  if (t.blobCompression) parts.push_back("BLOBCOMPRESSIONLEVEL " + std::to_string(t.blobCompression));
  if (t.blobBlockSize) parts.push_back("BLOBBLOCKSIZE " + std::to_string(t.blobBlockSize));
  if (t.lastAutoInc) parts.push_back("LASTAUTOINC " + std::to_string(t.lastAutoInc));
  if (t.autoIndexes) parts.push_back("AUTOINDEXES");
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

std::string TableName(bool memory, const std::string& name) { return (memory ? "MEMORY " : "") + Name(name); }

}  // namespace

// Expects each node to carry the children and data its operator calls for; child indexes and the
// sub-query pointer are used without a test. Compound operators add their own parentheses, while
// function calls, literals and names do not.
std::string PrintExpression(const TETblExprNode& n) {
  const std::string op = OperatorName(n.op);
  switch (n.op) {
    case TExprOperator::Const: return Literal(n.value);
    case TExprOperator::Field: return Qualified(n.tableName, n.fieldName);
    case TExprOperator::Parameter: return ":" + n.paramName;
    case TExprOperator::SubQuery: return "(" + PrintQuery(*n.subQuery) + ")";
    case TExprOperator::InSubQuery:
    case TExprOperator::NotInSubQuery:
      return "(" + PrintExpression(*n.children[0]) + " " + op + " (" + PrintQuery(*n.subQuery) + "))";
    case TExprOperator::Exists:
    case TExprOperator::NotExists: return op + " (" + PrintQuery(*n.subQuery) + ")";
    // Subtraction is a flag on a term of Add, so subtract needs one entry per child. With children
    // a, b, c and flags 0, 0, 1 the result is (a + b - c); the flag of the first term is not
    // consulted.
    case TExprOperator::Add: {
      std::string out = "(";
      for (size_t i = 0; i < n.children.size(); ++i) {
        if (i) out += n.subtract[i] ? " - " : " + ";
        out += PrintExpression(*n.children[i]);
      }
      return out + ")";
    }
    case TExprOperator::Negate: return "(-" + PrintExpression(*n.children[0]) + ")";
    case TExprOperator::Not: return "(NOT " + PrintExpression(*n.children[0]) + ")";
    case TExprOperator::Multiply: case TExprOperator::Divide: case TExprOperator::Equal:
    case TExprOperator::NotEqual: case TExprOperator::Greater: case TExprOperator::Less:
    case TExprOperator::GreaterEqual: case TExprOperator::LessEqual: case TExprOperator::And:
    case TExprOperator::Or: case TExprOperator::Like: case TExprOperator::NotLike:
    case TExprOperator::Concat:
      return Joined(n, op.c_str());
    case TExprOperator::InList:
    case TExprOperator::NotInList:
      // The second closing parenthesis ends the whole test and the first ends the list: (a IN (1,
      // 2)).
      return "(" + PrintExpression(*n.children[0]) + " " + op + " (" + Children(n, 1) + "))";
    case TExprOperator::Between:
    case TExprOperator::NotBetween:
      // Child 0 is the tested value, child 1 the lower bound and child 2 the upper: (a BETWEEN 1
      // AND 5).
      return "(" + PrintExpression(*n.children[0]) + " " + op + " " + PrintExpression(*n.children[1]) +
             " AND " + PrintExpression(*n.children[2]) + ")";
    case TExprOperator::IsNull:
    case TExprOperator::IsNotNull: return "(" + PrintExpression(*n.children[0]) + " " + op + ")";
    case TExprOperator::Cast:
      return "CAST(" + PrintExpression(*n.children[0]) + " AS " + SQLFieldTypeName(n.castType) + ")";
    case TExprOperator::ToDate:
    case TExprOperator::ToString:
      return op + "(" + PrintExpression(*n.children[0]) + ", '" + n.formatText + "')";
    // These take no arguments and must stay out of the default case, which would append "()". The
    // name of CountStar already contains its "(*)".
    case TExprOperator::Now: case TExprOperator::CurrentDate: case TExprOperator::CurrentTime:
    case TExprOperator::CountStar:
      return op;
    case TExprOperator::Sum: case TExprOperator::Avg: case TExprOperator::Min: case TExprOperator::Max:
    case TExprOperator::Count:
      return op + "(" + (n.distinct ? "DISTINCT " : "") + Children(n) + ")";
    case TExprOperator::LastAutoInc:
      return op + "(" + TableName(n.memory, n.tableName) + (n.password.empty() ? "" : " PASSWORD *") + ")";
    // Covers the ordinary functions with however many arguments the node holds, so ISNULL prints
    // with one or two.
    default: return op + "(" + Children(n) + ")";
  }
}

std::string PrintSelect(const TEasySQLSelect& s) {
  std::string out = "SELECT ";
  if (s.distinct) out += "DISTINCT ";
  // The test is against -1, the mark for no limit, so TOP 0 is still printed. The start row
  // appears only along with a count: 10 rows from row 5 print as TOP 10,5.
  if (s.topCount >= 0) {
    out += "TOP " + std::to_string(s.topCount);
    if (s.topStart >= 0) out += "," + std::to_string(s.topStart);
    out += " ";
  }
  for (size_t i = 0; i < s.items.size(); ++i) {
    const TETblSelectListItem& it = s.items[i];
    if (i) out += ", ";
    // A star item has its qualifier in tableName; any other item must have its expression set,
    // plain fields included.
    if (it.isStar) out += it.tableName.empty() ? "*" : Name(it.tableName) + ".*";
    else out += PrintExpression(*it.expression);
    if (!it.alias.empty()) out += " AS " + Name(it.alias);
  }
  if (!s.intoTable.empty()) {
    out += " INTO ";
    if (s.intoMemory) out += "MEMORY ";
    if (!s.intoDatabase.empty()) out += Name(s.intoDatabase) + ".";
    out += Name(s.intoTable);
  }
  out += " FROM ";
  for (size_t i = 0; i < s.from.size(); ++i) out += (i ? ", " : "") + Reference(*s.from[i]);
  if (s.where) out += " WHERE " + PrintExpression(*s.where);
  if (!s.groupBy.empty()) {
    out += " GROUP BY ";
    // Grouping fields are printed from their names, not from the expression used for the select
    // list.
    for (size_t i = 0; i < s.groupBy.size(); ++i)
      out += (i ? ", " : "") + Qualified(s.groupBy[i].tableName, s.groupBy[i].fieldName);
  }
  if (s.having) out += " HAVING " + PrintExpression(*s.having);
  if (!s.orderBy.empty()) {
    out += " ORDER BY ";
    for (size_t i = 0; i < s.orderBy.size(); ++i)
      out += (i ? ", " : "") + Qualified(s.orderBy[i].tableName, s.orderBy[i].fieldName) +
             (s.orderBy[i].descending ? " DESC" : "");
  }
  return out;
}

// Each set operation is wrapped in parentheses and a single SELECT is not, so the order of
// evaluation can be read off: ((SELECT ... UNION SELECT ...) EXCEPT ALL SELECT ...). Operation
// nodes need both sides, and a Select leaf needs its select.
std::string PrintQuery(const TETblQueryExprNode& q) {
  if (q.kind == TETblQueryExprNode::Kind::Select) return PrintSelect(*q.select);
  std::string out = "(" + PrintQuery(*q.left) + " ";
  out += q.kind == TETblQueryExprNode::Kind::Union ? "UNION" : q.kind == TETblQueryExprNode::Kind::Except ? "EXCEPT" : "INTERSECT";
  if (q.all) out += " ALL";
  if (q.corresponding) out += " CORRESPONDING";
  if (!q.correspondingBy.empty()) out += " BY (" + NameList(q.correspondingBy) + ")";
  return out + " " + PrintQuery(*q.right) + ")";
}

// The casts are unchecked and rely on kind matching the real type, which holds because each
// statement struct passes its own kind to the base constructor. A new kind needs a case here, or
// it prints as a question mark.
std::string PrintStatement(const TEasySQLCommand& statement) {
  switch (statement.kind) {
    case TSQLStatementKind::Query: return PrintQuery(*static_cast<const TEasySQLUnion&>(statement).root);
    case TSQLStatementKind::Insert: {
      const auto& s = static_cast<const TEasySQLInsert&>(statement);
      std::string out = "INSERT INTO " + TableName(s.memory, s.tableName);
      if (!s.password.empty()) out += " PASSWORD *";
      if (!s.fields.empty()) out += " (" + NameList(s.fields) + ")";
      // An INSERT with a SELECT ends here, so VALUES is printed only when there is none.
      if (s.select) return out + " " + PrintSelect(*s.select);
      out += " VALUES (";
      for (size_t i = 0; i < s.values.size(); ++i) out += (i ? ", " : "") + PrintExpression(*s.values[i]);
      return out + ")";
    }
    case TSQLStatementKind::Update: {
      const auto& s = static_cast<const TEasySQLUpdate&>(statement);
      std::string out = "UPDATE " + TableName(s.memory, s.tableName) + " SET ";
      // setFields and setValues run in parallel, so setValues must have an entry for every field.
      for (size_t i = 0; i < s.setFields.size(); ++i)
        out += (i ? ", " : "") + Name(s.setFields[i]) + " = " + PrintExpression(*s.setValues[i]);
      // The braces are not SQL; they set off the internal SELECT that finds the rows, with its
      // WHERE condition. DELETE uses the same form.
      return out + " {" + PrintSelect(*s.select) + "}";
    }
    case TSQLStatementKind::Delete:
      return "DELETE {" + PrintSelect(*static_cast<const TEasySQLDelete&>(statement).select) + "}";
    case TSQLStatementKind::CreateTable: {
      const auto& s = static_cast<const TEasyDDLCreateTable&>(statement);
      return "CREATE TABLE " + TableName(s.memory, s.tableName) + " (" + TableElements(s) + ")";
    }
    case TSQLStatementKind::AlterTable: {
      const auto& s = static_cast<const TEasyDDLAlterTable&>(statement);
      // Indexed directly by operation, so the order must stay 0 ADD, 1 DROP, 2 MODIFY and the
      // value must lie in that range.
      static const char* const kOps[] = {"ADD", "DROP", "MODIFY"};
      std::string elements = TableElements(s);
      // Tests the flag rather than the password text, so a new password that is empty still shows.
      // The comma is added only when other elements come before it.
      if (s.newPasswordGiven) elements += std::string(elements.empty() ? "" : ", ") + "NEW PASSWORD *";
      return "ALTER TABLE " + TableName(s.memory, s.tableName) + " " + kOps[s.operation] + " (" + elements + ")";
    }
    case TSQLStatementKind::DropTable: {
      const auto& s = static_cast<const TEasyDDLDropTable&>(statement);
      return "DROP TABLE " + TableName(s.memory, s.tableName);
    }
    case TSQLStatementKind::CreateIndex: {
      const auto& s = static_cast<const TEasyDDLCreateIndex&>(statement);
      std::string out = std::string("CREATE ") + (s.unique ? "UNIQUE " : "") + "INDEX " + Name(s.indexName) +
                        " ON " + TableName(s.memory, s.tableName) + " (";
      // Each field carries its own direction and case rule, with DESC first: (name DESC NOCASE,
      // id).
      for (size_t i = 0; i < s.fields.size(); ++i)
        out += (i ? ", " : "") + Name(s.fields[i].name) + (s.fields[i].descending ? " DESC" : "") +
               (s.fields[i].caseInsensitive ? " NOCASE" : "");
      out += ")";
      if (!s.password.empty()) out += " PASSWORD *";
      return out;
    }
    case TSQLStatementKind::DropIndex: {
      const auto& s = static_cast<const TEasyDDLDropIndex&>(statement);
      // The index is written as a qualified name, table first, and MEMORY applies to the table.
      return "DROP INDEX " + TableName(s.memory, s.tableName) + "." + Name(s.indexName) +
             (s.password.empty() ? "" : " PASSWORD *");
    }
  }
  return "?";
}

// The SQL parser; see ETblSQLParser.h.
#include "engine/sql/ETblSQLTypes.h"
#include "engine/sql/ETblSQLParser.h"

#include <charconv>
#include <cstdlib>

#include "engine/platform/ETblExcept.h"
#include "engine/sql/ETblSQLErrors.h"

#define KW(word) sqlkw::Of(#word)

namespace {


std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

TETblExprPtr Node(TExprNodeKind kind, TExprOperator op, const TToken& at) {
  auto n = std::make_unique<TETblExprNode>(kind, op);
  n->line = at.line;
  n->column = at.column;
  return n;
}

TETblExprPtr Wrap(TExprNodeKind kind, TExprOperator op, TETblExprPtr child) {
  auto n = std::make_unique<TETblExprNode>(kind, op);
  n->line = child->line;
  n->column = child->column;
  n->children.push_back(std::move(child));
  return n;
}

bool IsBooleanConst(const TETblExprNode& n) {
  return n.kind == TExprNodeKind::Const && n.value.type == TSQLFieldType::Boolean;
}

bool ParseInt64(std::string_view text, int64_t& value) {
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

double ParseDouble(const std::string& text) {
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return value;
  return std::strtod(text.c_str(), nullptr);  // out of range: the infinity strtod gives
}

struct TypeName {
  std::string_view name;
  TSQLFieldType type;
};

constexpr TypeName kTypeNames[] = {
    {"AUTOINC", TSQLFieldType::AutoInc},     {"INTEGER", TSQLFieldType::Integer},
    {"STRING", TSQLFieldType::String},       {"WIDESTRING", TSQLFieldType::WideString},
    {"DATE", TSQLFieldType::Date},           {"TIME", TSQLFieldType::Time},
    {"DATETIME", TSQLFieldType::DateTime},   {"CURRENCY", TSQLFieldType::Currency},
    {"LOGICAL", TSQLFieldType::Boolean},     {"MEMO", TSQLFieldType::Memo},
    {"FMTMEMO", TSQLFieldType::FmtMemo},     {"GRAPHIC", TSQLFieldType::Graphic},
    {"BLOB", TSQLFieldType::Blob},           {"SMALLINT", TSQLFieldType::SmallInt},
    {"WORD", TSQLFieldType::Word},           {"FLOAT", TSQLFieldType::Float},
    {"BCD", TSQLFieldType::BCD},             {"BYTES", TSQLFieldType::Bytes},
    {"LARGEINT", TSQLFieldType::LargeInt},   {"BOOLEAN", TSQLFieldType::Boolean},
    {"CHAR", TSQLFieldType::String},         {"VARCHAR", TSQLFieldType::String},
    {"VARCHAR2", TSQLFieldType::String},
};

TSQLFieldType LookupType(std::string_view name) {
  const std::string upper = Upper(name);
  for (const TypeName& t : kTypeNames)
    if (t.name == upper) return t.type;
  return TSQLFieldType::None;
}

bool CastAllows(TSQLFieldType t) {
  switch (t) {
    case TSQLFieldType::String: case TSQLFieldType::SmallInt: case TSQLFieldType::Integer:
    case TSQLFieldType::Word: case TSQLFieldType::Boolean: case TSQLFieldType::Float:
    case TSQLFieldType::Currency: case TSQLFieldType::Date: case TSQLFieldType::Time:
    case TSQLFieldType::DateTime: case TSQLFieldType::WideString: case TSQLFieldType::LargeInt:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- base ------------------------------------------------------------------------------------

void TEasyParser::Fail(int code, std::string_view first, int endCode) const {
  if (AtEnd()) RaiseSQLError(endCode, {std::to_string(LastTok().line)});
  RaiseAtToken(code, Tok(), first);
}

struct TEasySQLParser::Nesting {
  explicit Nesting(TEasySQLParser& p) : parser(p) {
    if (++parser.depth_ > kMaxNesting) {
      --parser.depth_;
      const TToken& at = parser.AtEnd() ? parser.LastTok() : parser.Tok();
      RaiseSQLError(1099, {std::to_string(at.line), std::to_string(at.column)});
    }
  }
  ~Nesting() { --parser.depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  TEasySQLParser& parser;
};

// --- token tests -----------------------------------------------------------------------------

bool TEasySQLParser::IsKwAt(const TToken* t, uint8_t keyword) const {
  return t && t->kind == TTokenKind::Keyword && t->keyword == keyword;
}

bool TEasySQLParser::IsKw(uint8_t keyword) const { return !AtEnd() && IsKwAt(&Tok(), keyword); }

bool TEasySQLParser::IsSym(std::string_view symbol) const {
  return !AtEnd() && Tok().kind == TTokenKind::Word && Tok().text == symbol;
}

bool TEasySQLParser::IsKind(TTokenKind kind) const { return !AtEnd() && Tok().kind == kind; }

bool TEasySQLParser::IsOperatorWord(const TToken& t) {
  if (t.kind != TTokenKind::Word) return false;
  static constexpr std::string_view kSymbols[] = {"+", "-", "*", "/", "=", "<", ">", "<>", "<=", ">=", "||", "|"};
  for (std::string_view s : kSymbols)
    if (t.text == s) return true;
  return !t.text.empty() && t.text[0] == ':';
}

bool TEasySQLParser::IsNameToken(const TToken* t) {
  if (!t) return false;
  switch (t->kind) {
    case TTokenKind::Word: return !IsOperatorWord(*t);
    case TTokenKind::String: case TTokenKind::BracketedName: case TTokenKind::Keyword: return true;
    default: return false;
  }
}

bool TEasySQLParser::IsPlainName(const TToken* t) {
  return t && ((t->kind == TTokenKind::Word && !IsOperatorWord(*t)) || t->kind == TTokenKind::BracketedName);
}

size_t TEasySQLParser::MatchingParen(size_t openParen) const {
  const std::vector<TToken>& tokens = lexer_.Tokens();
  int depth = 0;
  for (size_t i = openParen; i < tokens.size(); ++i) {
    if (tokens[i].kind == TTokenKind::OpenParen) ++depth;
    if (tokens[i].kind == TTokenKind::CloseParen && --depth == 0) return i;
  }
  return static_cast<size_t>(-1);
}

// Whether the token after the ")" that closes the "(" at openParen continues a value: an
// arithmetic, string or comparison operator or a predicate word. Then the parenthesised text is
// a value (or a function's arguments), not a parenthesised condition.
bool TEasySQLParser::ValueContinuesAfter(size_t openParen) const {
  const std::vector<TToken>& tokens = lexer_.Tokens();
  const size_t close = MatchingParen(openParen);
  if (close == static_cast<size_t>(-1) || close + 1 >= tokens.size()) return false;
  const TToken& t = tokens[close + 1];
  const TToken* t1 = close + 2 < tokens.size() ? &tokens[close + 2] : nullptr;
  const TToken* t2 = close + 3 < tokens.size() ? &tokens[close + 3] : nullptr;
  if (t.kind == TTokenKind::Word) return IsOperatorWord(t) && t.text[0] != ':' && t.text != "|";
  if (t.kind != TTokenKind::Keyword) return false;
  if (t.keyword == KW(LIKE) || t.keyword == KW(BETWEEN) || t.keyword == KW(IN)) return true;
  if (t.keyword == KW(NOT))
    return IsKwAt(t1, KW(LIKE)) || IsKwAt(t1, KW(BETWEEN)) || IsKwAt(t1, KW(IN));
  if (t.keyword == KW(IS)) return IsKwAt(t1, KW(NULL)) || (IsKwAt(t1, KW(NOT)) && IsKwAt(t2, KW(NULL)));
  return false;
}

// --- script and dispatch ---------------------------------------------------------------------

TSQLStatements TEasySQLParser::ParseScript(std::string_view text, const TSQLParams* params) {
  TEasyLexer lexer(text, params);
  if (lexer.CommandCount() == 0) RaiseSQLError(1001);
  TEasySQLParser parser(lexer);
  TSQLStatements statements;
  while (lexer.MoveToNextCommand()) statements.push_back(parser.ParseCommand());
  return statements;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseCommand() {
  depth_ = 0;
  if (AtEnd()) RaiseSQLError(1002);
  const TToken first = Tok();
  std::unique_ptr<TEasySQLCommand> statement;
  if (IsKw(KW(SELECT)) || IsKind(TTokenKind::OpenParen)) {
    statement = ParseQueryStatement();
  } else if (IsKw(KW(INSERT))) {
    statement = ParseInsert();
  } else if (IsKw(KW(UPDATE))) {
    statement = ParseUpdate();
  } else if (IsKw(KW(DELETE))) {
    statement = ParseDelete();
  } else if (IsKw(KW(CREATE))) {
    Advance();
    if (AtEnd()) RaiseSQLError(2001, {std::to_string(LastTok().line)});
    if (IsKw(KW(TABLE))) statement = ParseCreateTable();
    else if (IsKw(KW(UNIQUE)) || IsKw(KW(INDEX))) statement = ParseCreateIndex();
    else Fail(2002);
  } else if (IsKw(KW(ALTER)) || IsKw(KW(DROP))) {
    const bool alter = IsKw(KW(ALTER));
    Advance();
    if (AtEnd()) RaiseSQLError(2036, {std::to_string(LastTok().line)});
    if (IsKw(KW(TABLE))) statement = alter ? ParseAlterTable() : ParseDropTable();
    else if (!alter && IsKw(KW(INDEX))) statement = ParseDropIndex();
    else Fail(2035);
  } else {
    Fail(first.kind == TTokenKind::Keyword ? 1003 : 1059);
  }
  statement->line = first.line;
  statement->column = first.column;
  return statement;
}

// --- queries ---------------------------------------------------------------------------------

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseQueryStatement() {
  auto query = std::make_unique<TEasySQLUnion>();
  query->root = ParseQueryExpression();
  if (!AtEnd()) Fail(1006);
  return query;
}

std::unique_ptr<TETblQueryExprNode> TEasySQLParser::ParseQueryExpression() {
  Nesting nesting(*this);
  auto left = ParseQueryTerm();
  while (IsKw(KW(UNION)) || IsKw(KW(EXCEPT)) || IsKw(KW(MINUS))) {
    auto node = std::make_unique<TETblQueryExprNode>();
    node->kind = IsKw(KW(UNION)) ? TETblQueryExprNode::Kind::Union : TETblQueryExprNode::Kind::Except;
    Advance();
    ParseCorresponding(*node);
    node->left = std::move(left);
    node->right = ParseQueryTerm();
    left = std::move(node);
  }
  return left;
}

std::unique_ptr<TETblQueryExprNode> TEasySQLParser::ParseQueryTerm() {
  auto left = ParseQueryPrimary();
  while (IsKw(KW(INTERSECT))) {
    auto node = std::make_unique<TETblQueryExprNode>();
    node->kind = TETblQueryExprNode::Kind::Intersect;
    Advance();
    ParseCorresponding(*node);
    node->left = std::move(left);
    node->right = ParseQueryPrimary();
    left = std::move(node);
  }
  return left;
}

// [ ALL ] [ CORRESPONDING [ BY "(" name { "," name } ")" ] ] after a set operator.
void TEasySQLParser::ParseCorresponding(TETblQueryExprNode& node) {
  if (IsKw(KW(ALL))) {
    node.all = true;
    Advance();
  }
  if (!IsKw(KW(CORRESPONDING))) return;
  node.corresponding = true;
  Advance();
  if (!IsKw(KW(BY))) return;
  Advance();
  if (!IsKind(TTokenKind::OpenParen)) Fail(1060, "(");
  Advance();
  for (;;) {
    if (AtEnd() || !IsNameToken(&Tok())) Fail(1021);
    node.correspondingBy.push_back(Tok().text);
    Advance();
    if (IsKind(TTokenKind::Comma)) {
      Advance();
      continue;
    }
    if (!IsKind(TTokenKind::CloseParen)) Fail(1060, ")");
    Advance();
    break;
  }
}

std::unique_ptr<TETblQueryExprNode> TEasySQLParser::ParseQueryPrimary() {
  if (IsKind(TTokenKind::OpenParen)) {
    Advance();
    auto inner = ParseQueryExpression();
    if (!IsKind(TTokenKind::CloseParen)) Fail(1060, ")");
    Advance();
    return inner;
  }
  if (!IsKw(KW(SELECT))) Fail(1061, "SELECT");
  auto node = std::make_unique<TETblQueryExprNode>();
  node->select = ParseSelect();
  return node;
}

std::unique_ptr<TEasySQLSelect> TEasySQLParser::ParseSelect() {
  auto select = std::make_unique<TEasySQLSelect>();
  if (!IsKw(KW(SELECT))) Fail(1005);
  Advance();
  if (IsKw(KW(ALL))) {
    Advance();
  } else if (IsKw(KW(DISTINCT))) {
    select->distinct = true;
    Advance();
  }
  if (IsKw(KW(TOP))) {
    Advance();
    if (!IsKind(TTokenKind::Integer) || !ParseInt64(Tok().text, select->topCount) || select->topCount < 0)
      Fail(1091);
    Advance();
    if (IsKind(TTokenKind::Comma)) {
      Advance();
      if (!IsKind(TTokenKind::Integer) || !ParseInt64(Tok().text, select->topStart) || select->topStart < 0)
        Fail(1092);
      Advance();
    }
  }
  ParseSelectList(*select);
  if (IsKw(KW(INTO))) {
    Advance();
    if (IsKw(KW(MEMORY)) && IsNameToken(Peek())) {
      select->intoMemory = true;
      Advance();
    }
    if (AtEnd() || !IsNameToken(&Tok())) Fail(1012);
    select->intoTable = Tok().text;
    Advance();
    if (IsKind(TTokenKind::Period)) {
      Advance();
      if (AtEnd() || !IsNameToken(&Tok())) Fail(1012);
      select->intoDatabase = select->intoTable;
      select->intoTable = Tok().text;
      Advance();
    }
  }
  ParseSelectBody(*select);
  return select;
}

void TEasySQLParser::ParseSelectList(TEasySQLSelect& select) {
  if (IsSym("*")) {
    TETblSelectListItem star;
    star.isStar = true;
    select.items.push_back(std::move(star));
    Advance();
    return;
  }
  for (bool first = true;; first = false) {
    TETblSelectListItem item;
    const TToken* p1 = Peek(1);
    const TToken* p2 = Peek(2);
    if (!AtEnd() && IsNameToken(&Tok()) && p1 && p1->kind == TTokenKind::Period && p2 &&
        p2->kind == TTokenKind::Word && p2->text == "*") {
      item.isStar = true;
      item.tableName = Tok().text;
      Advance();
      Advance();
      Advance();
    } else {
      if (AtEnd() || IsKw(KW(FROM)) || IsKind(TTokenKind::Comma) || IsKind(TTokenKind::CloseParen))
        Fail(first ? 1017 : 1021);
      TETblExprPtr value = ParseValue();
      if (!value) Fail(1090);
      if (value->kind == TExprNodeKind::Field) {
        item.tableName = value->tableName;
        item.fieldName = value->fieldName;
      } else {
        item.isExpression = true;
      }
      item.expression = std::move(value);
      if (IsKw(KW(AS))) {
        Advance();
        if (AtEnd() || !(IsPlainName(&Tok()) || Tok().kind == TTokenKind::String)) Fail(1010);
        item.alias = Tok().text;
        Advance();
      } else if (!AtEnd() && IsPlainName(&Tok())) {
        item.alias = Tok().text;
        Advance();
      }
    }
    select.items.push_back(std::move(item));
    if (!IsKind(TTokenKind::Comma)) break;
    Advance();
  }
}

// FROM ... [ WHERE ] [ GROUP BY ] [ HAVING ] [ ORDER BY ].
void TEasySQLParser::ParseSelectBody(TEasySQLSelect& select) {
  if (!IsKw(KW(FROM))) Fail(1014);
  Advance();
  auto canStart = [this] { return !AtEnd() && (IsNameToken(&Tok()) || Tok().kind == TTokenKind::OpenParen); };
  if (!canStart()) Fail(1015);
  select.from.push_back(ParseTableReference());
  while (IsKind(TTokenKind::Comma)) {
    Advance();
    if (!canStart()) Fail(1016);
    select.from.push_back(ParseTableReference());
  }
  if (IsKw(KW(WHERE))) {
    Advance();
    select.where = ParseCondition();
  }
  if (IsKw(KW(GROUP))) {
    Advance();
    if (!IsKw(KW(BY))) Fail(1063, "BY");
    Advance();
    for (bool first = true;; first = false) {
      if (AtEnd() || !IsNameToken(&Tok())) Fail(first ? 1065 : 1064);
      TETblExprPtr field = ParseFieldReference();
      if (!field) Fail(1066);
      TETblSelectListItem item;
      item.tableName = field->tableName;
      item.fieldName = field->fieldName;
      item.expression = std::move(field);
      select.groupBy.push_back(std::move(item));
      if (!IsKind(TTokenKind::Comma)) break;
      Advance();
    }
  }
  if (IsKw(KW(HAVING))) {
    Advance();
    select.having = ParseCondition();
  }
  if (IsKw(KW(ORDER))) {
    Advance();
    if (!IsKw(KW(BY))) Fail(1045, "BY");
    Advance();
    for (bool first = true;; first = false) {
      if (AtEnd() || !IsNameToken(&Tok())) Fail(first ? 1048 : 1047);
      TETblSortSpecification sort;
      sort.fieldName = Tok().text;
      Advance();
      if (IsKind(TTokenKind::Period)) {
        Advance();
        if (AtEnd() || !IsNameToken(&Tok())) Fail(1050);
        sort.tableName = sort.fieldName;
        sort.fieldName = Tok().text;
        Advance();
      }
      if (IsKw(KW(ASC))) {
        Advance();
      } else if (IsKw(KW(DESC))) {
        sort.descending = true;
        Advance();
      }
      select.orderBy.push_back(std::move(sort));
      if (!IsKind(TTokenKind::Comma)) break;
      Advance();
    }
  }
}

std::unique_ptr<TETblTableReference> TEasySQLParser::ParseTableReference() {
  Nesting nesting(*this);
  auto reference = ParseTablePrimary();
  while (AtJoinWord()) reference = ParseJoin(std::move(reference));
  return reference;
}

std::unique_ptr<TETblTableReference> TEasySQLParser::ParseTablePrimary() {
  if (IsKind(TTokenKind::OpenParen)) {
    Advance();
    if (AtEnd() || !(IsNameToken(&Tok()) || Tok().kind == TTokenKind::OpenParen)) Fail(1022);
    auto inner = ParseTableReference();
    if (!IsKind(TTokenKind::CloseParen)) Fail(1022);
    Advance();
    return inner;
  }
  auto ref = std::make_unique<TETblTableReference>();
  const TToken* next = Peek();
  if (IsKw(KW(MEMORY)) && IsNameToken(next) && next->kind != TTokenKind::Keyword) {
    ref->memory = true;
    Advance();
  }
  if (AtEnd() || !IsNameToken(&Tok())) Fail(1015);
  ref->tableName = Tok().text;
  Advance();
  if (IsKind(TTokenKind::Period)) {
    Advance();
    if (AtEnd() || !IsNameToken(&Tok())) Fail(1015);
    ref->databaseName = ref->tableName;
    ref->tableName = Tok().text;
    Advance();
  }
  if (IsKw(KW(AS))) {
    Advance();
    if (AtEnd() || !(IsPlainName(&Tok()) || Tok().kind == TTokenKind::String)) Fail(1018);
    ref->alias = Tok().text;
    Advance();
  } else if (!AtEnd() && IsPlainName(&Tok())) {
    ref->alias = Tok().text;
    Advance();
  }
  if (IsKw(KW(PASSWORD))) ref->password = TakePassword(1058);
  return ref;
}

bool TEasySQLParser::AtJoinWord() const {
  return IsKw(KW(CROSS)) || IsKw(KW(NATURAL)) || IsKw(KW(INNER)) || IsKw(KW(LEFT)) || IsKw(KW(RIGHT)) ||
         IsKw(KW(FULL)) || IsKw(KW(JOIN));
}

std::unique_ptr<TETblTableReference> TEasySQLParser::ParseJoin(std::unique_ptr<TETblTableReference> left) {
  auto join = std::make_unique<TETblTableReference>();
  join->kind = TETblTableReference::Kind::Join;
  // A join word followed by a keyword that does not fit is an unexpected token; followed by
  // anything else, JOIN was expected.
  auto expectJoin = [this](int code) {
    if (IsKw(KW(JOIN))) return;
    if (!AtEnd() && Tok().kind == TTokenKind::Keyword) Fail(code);
    Fail(1024, "JOIN");
  };
  if (IsKw(KW(CROSS))) {
    join->joinKind = TJoinKind::Cross;
    Advance();
    expectJoin(1027);
  } else {
    if (IsKw(KW(NATURAL))) {
      join->natural = true;
      Advance();
      if (!(IsKw(KW(INNER)) || IsKw(KW(LEFT)) || IsKw(KW(RIGHT)) || IsKw(KW(FULL)))) expectJoin(1025);
    }
    if (IsKw(KW(INNER))) {
      Advance();
      expectJoin(1026);
    } else if (IsKw(KW(LEFT)) || IsKw(KW(RIGHT)) || IsKw(KW(FULL))) {
      int code = 1028;
      if (IsKw(KW(LEFT))) join->joinKind = TJoinKind::Left;
      if (IsKw(KW(RIGHT))) join->joinKind = TJoinKind::Right, code = 1029;
      if (IsKw(KW(FULL))) join->joinKind = TJoinKind::Full, code = 1030;
      Advance();
      if (IsKw(KW(OUTER))) {
        Advance();
        code = 1031;
      }
      expectJoin(code);
    }
  }
  Advance();  // JOIN
  if (AtEnd() || !(IsNameToken(&Tok()) || Tok().kind == TTokenKind::OpenParen)) Fail(1032);
  join->right = ParseTablePrimary();
  if (IsKw(KW(ON))) {
    Advance();
    join->onCondition = ParseCondition();
  } else if (IsKw(KW(USING))) {
    Advance();
    if (!IsKind(TTokenKind::OpenParen)) Fail(1033, "(");
    Advance();
    for (bool first = true;; first = false) {
      if (AtEnd() || !(IsPlainName(&Tok()) || Tok().kind == TTokenKind::String)) Fail(first ? 1036 : 1035);
      join->usingFields.push_back(Tok().text);
      Advance();
      if (IsKind(TTokenKind::Comma)) {
        Advance();
        continue;
      }
      if (!IsKind(TTokenKind::CloseParen)) Fail(1033, ")");
      Advance();
      break;
    }
  }
  join->left = std::move(left);
  return join;
}

// --- data statements -------------------------------------------------------------------------

std::string TEasySQLParser::TakePassword(int code) {
  Advance();  // PASSWORD
  if (!IsKind(TTokenKind::String)) Fail(code);
  std::string password = Tok().text;
  Advance();
  return password;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseInsert() {
  auto insert = std::make_unique<TEasySQLInsert>();
  Advance();
  if (AtEnd()) RaiseSQLError(2070);
  if (!IsKw(KW(INTO))) Fail(2071);
  Advance();
  if (IsKw(KW(MEMORY)) && IsNameToken(Peek()) && Peek()->kind != TTokenKind::Keyword) {
    insert->memory = true;
    Advance();
  }
  if (AtEnd() || !IsNameToken(&Tok())) Fail(insert->memory ? 2150 : 2072, {}, 2073);
  insert->tableName = Tok().text;
  Advance();
  if (IsKw(KW(PASSWORD))) insert->password = TakePassword(2080);
  if (IsKind(TTokenKind::OpenParen)) {
    Advance();
    for (;;) {
      if (AtEnd() || !IsNameToken(&Tok())) Fail(2156, {}, 2075);
      insert->fields.push_back(Tok().text);
      Advance();
      if (IsKind(TTokenKind::Comma)) {
        Advance();
        continue;
      }
      if (!IsKind(TTokenKind::CloseParen)) Fail(2074, {}, 2075);
      Advance();
      break;
    }
  }
  if (IsKw(KW(VALUES))) {
    const TToken valuesToken = Tok();
    Advance();
    if (!IsKind(TTokenKind::OpenParen)) Fail(2077, {}, 2079);
    Advance();
    for (;;) {
      if (AtEnd()) Fail(1090, {}, 2076);
      TETblExprPtr value = ParseValue();
      if (!value) Fail(1090, {}, 2076);
      insert->values.push_back(std::move(value));
      if (IsKind(TTokenKind::Comma)) {
        Advance();
        continue;
      }
      if (!IsKind(TTokenKind::CloseParen)) Fail(2074, {}, 2076);
      Advance();
      break;
    }
    // A field list names the target of every value: with a different count some value would
    // land in a field it was not written for.
    if (!insert->fields.empty() && insert->fields.size() != insert->values.size())
      RaiseSQLError(2078, {std::to_string(insert->fields.size()), std::to_string(insert->values.size()),
                           std::to_string(valuesToken.line), std::to_string(valuesToken.column)});
  } else if (IsKw(KW(SELECT))) {
    insert->select = ParseSelect();
  } else {
    Fail(2068, {}, 2079);
  }
  if (!AtEnd()) Fail(2068);
  return insert;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseUpdate() {
  auto update = std::make_unique<TEasySQLUpdate>();
  Advance();
  if (AtEnd()) RaiseSQLError(2082);
  if (IsKw(KW(MEMORY)) && IsNameToken(Peek()) && Peek()->kind != TTokenKind::Keyword) {
    update->memory = true;
    Advance();
  }
  if (AtEnd() || !IsNameToken(&Tok())) Fail(update->memory ? 2151 : 2083, {}, 2087);
  update->tableName = Tok().text;
  Advance();
  if (IsKw(KW(PASSWORD))) update->password = TakePassword(2084);
  if (!IsKw(KW(SET))) Fail(2085, {}, 2087);
  Advance();
  for (;;) {
    if (AtEnd() || !IsNameToken(&Tok())) Fail(2156, {}, 2087);
    update->setFields.push_back(Tok().text);
    Advance();
    if (!IsSym("=")) Fail(2086, {}, 2087);
    Advance();
    if (AtEnd()) Fail(1090, {}, 2087);
    TETblExprPtr value = ParseValue();
    if (!value) Fail(1090, {}, 2087);
    update->setValues.push_back(std::move(value));
    if (IsKind(TTokenKind::Comma)) {
      Advance();
      continue;
    }
    if (AtEnd() || IsKw(KW(WHERE))) break;
    Fail(2088, ",");
  }
  // The rows to update: SELECT the set fields FROM the table, with the statement's WHERE.
  auto select = std::make_unique<TEasySQLSelect>();
  for (const std::string& field : update->setFields) {
    TETblSelectListItem item;
    item.fieldName = field;
    item.expression = std::make_unique<TETblExprNode>(TExprNodeKind::Field, TExprOperator::Field);
    item.expression->fieldName = field;
    select->items.push_back(std::move(item));
  }
  auto table = std::make_unique<TETblTableReference>();
  table->memory = update->memory;
  table->tableName = update->tableName;
  table->password = update->password;
  select->from.push_back(std::move(table));
  if (IsKw(KW(WHERE))) {
    Advance();
    select->where = ParseCondition();
  }
  update->select = std::move(select);
  if (!AtEnd()) Fail(2069);
  return update;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseDelete() {
  auto del = std::make_unique<TEasySQLDelete>();
  const TToken deleteToken = Tok();
  Advance();
  if (AtEnd()) RaiseAtToken(2081, deleteToken);
  // The rows to delete: SELECT * and the rest of the statement.
  auto select = std::make_unique<TEasySQLSelect>();
  TETblSelectListItem star;
  star.isStar = true;
  select->items.push_back(std::move(star));
  ParseSelectBody(*select);
  del->select = std::move(select);
  if (!AtEnd()) Fail(2067);
  return del;
}

// --- structure statements --------------------------------------------------------------------

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseCreateTable() {
  auto create = std::make_unique<TEasyDDLCreateTable>();
  Advance();  // TABLE
  if (AtEnd()) RaiseSQLError(1004);
  if (IsKw(KW(MEMORY)) && IsNameToken(Peek())) {
    create->memory = true;
    Advance();
  }
  if (AtEnd() || !IsNameToken(&Tok())) Fail(create->memory ? 2152 : 2003);
  create->tableName = Tok().text;
  Advance();
  if (!IsKind(TTokenKind::OpenParen)) Fail(2004);
  Advance();
  ParseTableElements(*create, -1);
  if (!AtEnd()) Fail(2015);
  return create;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseAlterTable() {
  auto alter = std::make_unique<TEasyDDLAlterTable>();
  Advance();  // TABLE
  if (AtEnd()) RaiseSQLError(2039);
  if (IsKw(KW(MEMORY)) && IsNameToken(Peek()) && Peek()->kind != TTokenKind::Keyword) {
    alter->memory = true;
    Advance();
  }
  if (AtEnd() || !IsNameToken(&Tok())) Fail(2003);
  alter->tableName = Tok().text;
  Advance();
  if (AtEnd()) RaiseSQLError(2042, {std::to_string(LastTok().line)});
  if (IsKw(KW(ADD))) alter->operation = 0;
  else if (IsKw(KW(DROP))) alter->operation = 1;
  else if (IsKw(KW(MODIFY))) alter->operation = 2;
  else Fail(Tok().kind == TTokenKind::Keyword ? 2040 : 2041);
  Advance();
  if (!IsKind(TTokenKind::OpenParen)) Fail(2004);
  Advance();
  ParseTableElements(*alter, alter->operation);
  if (!AtEnd()) Fail(2015);
  return alter;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseDropTable() {
  auto drop = std::make_unique<TEasyDDLDropTable>();
  Advance();  // TABLE
  if (AtEnd()) RaiseSQLError(2037);
  if (IsKw(KW(MEMORY)) && IsNameToken(Peek())) {
    drop->memory = true;
    Advance();
  }
  if (!IsNameToken(&Tok())) Fail(2003);
  drop->tableName = Tok().text;
  Advance();
  if (!AtEnd()) Fail(2015);
  return drop;
}

// Elements of CREATE TABLE and ALTER TABLE up to and including the closing ")". operation is -1
// for CREATE TABLE, else that of ALTER TABLE (0 ADD, 1 DROP, 2 MODIFY).
void TEasySQLParser::ParseTableElements(TEasyDDLTableManipulation& table, int operation) {
  auto readInteger = [this](int code, int64_t low, int64_t high) {
    int64_t value = 0;
    if (!IsKind(TTokenKind::Integer) || !ParseInt64(Tok().text, value) || value < low || value > high) Fail(code);
    Advance();
    return value;
  };
  for (;;) {
    int separatorCode = 2044;  // raised when neither "," nor ")" follows the element
    if (IsKw(KW(PASSWORD))) {
      table.password = TakePassword(2016);
      separatorCode = 2017;
    } else if (operation >= 0 && IsKw(KW(NEW))) {
      Advance();
      if (!IsKw(KW(PASSWORD))) Fail(2046);
      auto& alter = static_cast<TEasyDDLAlterTable&>(table);
      alter.newPassword = TakePassword(2016);
      alter.newPasswordGiven = true;
      separatorCode = 2017;
    } else if (IsKw(KW(BLOBCOMPRESSIONLEVEL))) {
      Advance();
      if (AtEnd() || !IsNameToken(&Tok())) Fail(2019);
      static constexpr std::string_view kLevels[] = {"NONE", "FASTEST", "DEFAULT", "MAX"};
      const std::string level = Upper(Tok().text);
      table.blobCompression = 0;
      for (int i = 0; i < 4; ++i)
        if (level == kLevels[i]) table.blobCompression = i + 1;
      if (!table.blobCompression) Fail(2020);
      Advance();
      separatorCode = 2021;
    } else if (IsKw(KW(BLOBBLOCKSIZE))) {
      Advance();
      table.blobBlockSize = static_cast<int32_t>(readInteger(2023, 0, INT32_MAX));
      separatorCode = 2024;
    } else if (IsKw(KW(LASTAUTOINC))) {
      Advance();
      table.lastAutoInc = readInteger(2026, 0, INT32_MAX);
      separatorCode = 2027;
    } else if (IsKw(KW(PRIMARY)) && IsKwAt(Peek(), KW(KEY))) {
      Advance();
      Advance();
      if (!IsKind(TTokenKind::OpenParen)) Fail(2004);
      Advance();
      for (;;) {
        if (AtEnd() || !((Tok().kind == TTokenKind::Word && !IsOperatorWord(Tok())) ||
                         Tok().kind == TTokenKind::Keyword))
          Fail(2119);
        table.primaryKey.push_back(Tok().text);
        Advance();
        if (IsKind(TTokenKind::Comma)) {
          Advance();
          continue;
        }
        if (!IsKind(TTokenKind::CloseParen)) Fail(2120);
        Advance();
        break;
      }
    } else if (IsKw(KW(AUTOINDEXES))) {
      table.autoIndexes = true;
      Advance();
    } else if (IsKw(KW(NOAUTOINDEXES))) {
      table.autoIndexes = false;
      Advance();
    } else {
      table.fields.push_back(ParseFieldDef(operation));
    }
    if (IsKind(TTokenKind::Comma)) {
      Advance();
      continue;
    }
    if (!IsKind(TTokenKind::CloseParen)) Fail(separatorCode);
    Advance();
    return;
  }
}

TEasyFieldDef TEasySQLParser::ParseFieldDef(int operation) {
  TEasyFieldDef field;
  if (AtEnd() || !IsNameToken(&Tok())) Fail(2005);
  field.name = Tok().text;
  Advance();
  if (operation == 1) return field;  // DROP names the field only
  const bool typeGiven = !(IsKw(KW(NULL)) || IsKw(KW(NOT)) || IsKind(TTokenKind::Comma) ||
                           IsKind(TTokenKind::CloseParen) || AtEnd());
  if (operation != 2 || typeGiven) {
    if (AtEnd() || !(IsPlainName(&Tok()) || Tok().kind == TTokenKind::Keyword)) Fail(2006);
    field.type = ParseTypeName(field.size, true, 2007);
  }
  if (IsKw(KW(NULL))) {
    field.nullable = TEasyFieldDef::Nullable::Null;
    Advance();
  } else if (IsKw(KW(NOT))) {
    Advance();
    if (!IsKw(KW(NULL))) Fail(2011, {}, 2012);
    field.nullable = TEasyFieldDef::Nullable::NotNull;
    Advance();
  }
  return field;
}

// A field type name at the current token; with sized, STRING, BYTES and WIDESTRING read their
// "(" size ")".
TSQLFieldType TEasySQLParser::ParseTypeName(int32_t& size, bool sized, int unknownCode) {
  const TSQLFieldType type = LookupType(Tok().text);
  if (type == TSQLFieldType::None) Fail(unknownCode);
  Advance();
  if (sized && (type == TSQLFieldType::String || type == TSQLFieldType::Bytes || type == TSQLFieldType::WideString)) {
    if (!IsKind(TTokenKind::OpenParen)) Fail(2008);
    Advance();
    int64_t value = 0;
    if (!IsKind(TTokenKind::Integer) || !ParseInt64(Tok().text, value) || value < 0 || value > INT32_MAX) Fail(2009);
    size = static_cast<int32_t>(value);
    Advance();
    if (!IsKind(TTokenKind::CloseParen)) Fail(2010);
    Advance();
  }
  return type;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseCreateIndex() {
  auto index = std::make_unique<TEasyDDLCreateIndex>();
  if (IsKw(KW(UNIQUE))) {
    index->unique = true;
    Advance();
    if (AtEnd()) RaiseSQLError(2051);
    if (!IsKw(KW(INDEX))) Fail(2052);
  }
  Advance();  // INDEX
  if (AtEnd()) RaiseSQLError(2051);
  if (!IsNameToken(&Tok())) Fail(2053);
  index->indexName = Tok().text;
  Advance();
  if (!IsKw(KW(ON))) Fail(2054);
  Advance();
  if (IsKw(KW(MEMORY)) && IsNameToken(Peek())) {
    index->memory = true;
    Advance();
  }
  if (AtEnd() || !IsNameToken(&Tok())) Fail(index->memory ? 2160 : 2055);
  index->tableName = Tok().text;
  Advance();
  if (!IsKind(TTokenKind::OpenParen)) Fail(2056);
  Advance();
  for (;;) {
    if (IsKw(KW(PASSWORD)) && Peek() && Peek()->kind == TTokenKind::String) {
      index->password = TakePassword(2059);
    } else {
      if (AtEnd() || !IsNameToken(&Tok())) Fail(2057, {}, 2058);
      TEasyIndexField field;
      field.name = Tok().text;
      Advance();
      for (;;) {
        if (IsKw(KW(ASC))) field.descending = false;
        else if (IsKw(KW(DESC))) field.descending = true;
        else if (IsKw(KW(CASE))) field.caseInsensitive = false;
        else if (IsKw(KW(NOCASE))) field.caseInsensitive = true;
        else break;
        Advance();
      }
      index->fields.push_back(std::move(field));
    }
    if (IsKind(TTokenKind::Comma)) {
      Advance();
      continue;
    }
    if (!IsKind(TTokenKind::CloseParen)) Fail(2057, {}, 2058);
    Advance();
    break;
  }
  if (!AtEnd()) Fail(2050);
  return index;
}

std::unique_ptr<TEasySQLCommand> TEasySQLParser::ParseDropIndex() {
  auto drop = std::make_unique<TEasyDDLDropIndex>();
  Advance();  // INDEX
  if (AtEnd()) RaiseSQLError(2060, {std::to_string(LastTok().line)});
  if (IsKw(KW(MEMORY)) && !(Peek() && Peek()->kind == TTokenKind::Period)) {
    drop->memory = true;
    Advance();
    if (AtEnd()) RaiseSQLError(2161, {std::to_string(LastTok().line)});
  }
  if (!IsNameToken(&Tok())) Fail(2160);
  drop->tableName = Tok().text;
  Advance();
  if (AtEnd()) RaiseSQLError(2063, {std::to_string(LastTok().line)});
  if (!IsKind(TTokenKind::Period)) Fail(2064, ".");
  Advance();
  if (AtEnd()) RaiseSQLError(2065, {std::to_string(LastTok().line)});
  if (!IsNameToken(&Tok())) Fail(2053);
  drop->indexName = Tok().text;
  Advance();
  if (IsKw(KW(PASSWORD))) drop->password = TakePassword(2066);
  if (!AtEnd()) Fail(2061);
  return drop;
}

// --- search conditions -----------------------------------------------------------------------

TETblExprPtr TEasySQLParser::ParseCondition() {
  if (AtEnd()) RaiseSQLError(1039, {std::to_string(LastTok().line)});
  TETblExprPtr condition = ParseSearchCondition();
  if (!condition) Fail(1041, {}, 1039);
  // One AND of all operands at the root, also when parentheses nested ANDs.
  if (condition->op == TExprOperator::And) {
    std::vector<TETblExprPtr> flat;
    for (TETblExprPtr& child : condition->children) {
      if (child->op == TExprOperator::And) {
        for (TETblExprPtr& grandchild : child->children) flat.push_back(std::move(grandchild));
      } else {
        flat.push_back(std::move(child));
      }
    }
    condition->children = std::move(flat);
  }
  return condition;
}

TETblExprPtr TEasySQLParser::ParseValueExpression() {
  if (AtEnd()) RaiseSQLError(1039, {std::to_string(LastTok().line)});
  TETblExprPtr value = ParseValue();
  if (!value) Fail(1090);
  return value;
}

TETblExprPtr TEasySQLParser::ParseSearchCondition() {
  Nesting nesting(*this);
  TETblExprPtr term = ParseBooleanTerm();
  if (!term || !IsKw(KW(OR))) return term;
  TETblExprPtr node = Wrap(TExprNodeKind::Boolean, TExprOperator::Or, std::move(term));
  while (IsKw(KW(OR))) {
    Advance();
    TETblExprPtr next = ParseBooleanTerm();
    if (!next) Fail(1037);
    node->children.push_back(std::move(next));
  }
  return node;
}

TETblExprPtr TEasySQLParser::ParseBooleanTerm() {
  TETblExprPtr factor = ParseBooleanFactor();
  if (!factor || !IsKw(KW(AND))) return factor;
  TETblExprPtr node = Wrap(TExprNodeKind::Boolean, TExprOperator::And, std::move(factor));
  while (IsKw(KW(AND))) {
    Advance();
    TETblExprPtr next = ParseBooleanFactor();
    if (!next) Fail(1038);
    node->children.push_back(std::move(next));
  }
  return node;
}

TETblExprPtr TEasySQLParser::ParseBooleanFactor() {
  if (IsKw(KW(NOT))) {
    const TToken notToken = Tok();
    Advance();
    if (IsKw(KW(EXISTS))) return ParseExists(true);
    TETblExprPtr test = ParseBooleanTest();
    if (!test) Fail(1040);
    TETblExprPtr node = Node(TExprNodeKind::Boolean, TExprOperator::Not, notToken);
    node->children.push_back(std::move(test));
    return node;
  }
  if (IsKw(KW(EXISTS))) return ParseExists(false);
  return ParseBooleanTest();
}

TETblExprPtr TEasySQLParser::ParseExists(bool negated) {
  const TToken at = Tok();
  Advance();  // EXISTS
  if (!IsKind(TTokenKind::OpenParen)) Fail(1033, "(");
  Advance();
  if (!IsKw(KW(SELECT))) Fail(1061, "SELECT");
  TETblExprPtr node = Node(TExprNodeKind::SubQueryExists, negated ? TExprOperator::NotExists : TExprOperator::Exists, at);
  node->subQuery = ParseQueryExpression();
  if (!IsKind(TTokenKind::CloseParen)) Fail(2111);
  Advance();
  return node;
}

TETblExprPtr TEasySQLParser::ParseBooleanTest() {
  if (IsKw(KW(ISNULL)) && Peek() && Peek()->kind == TTokenKind::OpenParen && !ValueContinuesAfter(Pos() + 1))
    return ParseFunction();
  TETblExprPtr primary = ParseBooleanPrimary();
  if (!primary || !IsKw(KW(IS))) return primary;
  Advance();
  bool negated = false;
  if (IsKw(KW(NOT))) {
    negated = true;
    Advance();
  }
  if (IsKw(KW(TRUE)) || IsKw(KW(FALSE))) {
    const bool keep = IsKw(KW(TRUE)) != negated;  // IS TRUE, IS NOT FALSE: unchanged
    Advance();
    return keep ? std::move(primary) : Wrap(TExprNodeKind::Boolean, TExprOperator::Not, std::move(primary));
  }
  if (IsKw(KW(UNKNOWN))) {
    Advance();
    return Wrap(TExprNodeKind::Boolean, negated ? TExprOperator::IsNotNull : TExprOperator::IsNull, std::move(primary));
  }
  Fail(1044, "TRUE, FALSE or UNKNOWN");
}

TETblExprPtr TEasySQLParser::ParseBooleanPrimary() {
  if (IsKind(TTokenKind::OpenParen) && !IsKwAt(Peek(), KW(SELECT)) && !ValueContinuesAfter(Pos())) {
    Advance();
    TETblExprPtr condition = ParseSearchCondition();
    if (!condition) Fail(1041);
    if (!IsKind(TTokenKind::CloseParen)) Fail(2111);
    Advance();
    return condition;
  }
  return ParsePredicate();
}

TETblExprPtr TEasySQLParser::ParsePredicate() {
  const size_t start = Pos();
  TETblExprPtr value = ParseValue();
  if (!value) return nullptr;
  auto requireValue = [this] {
    TETblExprPtr v = ParseValue();
    if (!v) Fail(1090);
    return v;
  };
  if (!AtEnd() && Tok().kind == TTokenKind::Word) {
    static constexpr std::pair<std::string_view, TExprOperator> kComparisons[] = {
        {"=", TExprOperator::Equal},        {"<>", TExprOperator::NotEqual},
        {"<", TExprOperator::Less},         {">", TExprOperator::Greater},
        {"<=", TExprOperator::LessEqual},   {">=", TExprOperator::GreaterEqual}};
    for (const auto& [symbol, op] : kComparisons) {
      if (Tok().text != symbol) continue;
      Advance();
      TETblExprPtr node = Wrap(TExprNodeKind::Comparison, op, std::move(value));
      node->children.push_back(requireValue());
      return node;
    }
  }
  bool negated = false;
  if (IsKw(KW(NOT)) && (IsKwAt(Peek(), KW(LIKE)) || IsKwAt(Peek(), KW(BETWEEN)) || IsKwAt(Peek(), KW(IN)))) {
    negated = true;
    Advance();
  }
  if (IsKw(KW(LIKE))) {
    Advance();
    TETblExprPtr node = Wrap(TExprNodeKind::Boolean, negated ? TExprOperator::NotLike : TExprOperator::Like, std::move(value));
    node->children.push_back(requireValue());
    return node;
  }
  if (IsKw(KW(BETWEEN))) {
    Advance();
    TETblExprPtr node =
        Wrap(TExprNodeKind::Boolean, negated ? TExprOperator::NotBetween : TExprOperator::Between, std::move(value));
    node->children.push_back(requireValue());
    if (!IsKw(KW(AND))) Fail(1044, "AND");
    Advance();
    node->children.push_back(requireValue());
    return node;
  }
  if (IsKw(KW(IN))) {
    Advance();
    if (!IsKind(TTokenKind::OpenParen)) Fail(1033, "(");
    Advance();
    if (IsKw(KW(SELECT))) {
      TETblExprPtr node = Wrap(TExprNodeKind::SubQueryIN,
                               negated ? TExprOperator::NotInSubQuery : TExprOperator::InSubQuery, std::move(value));
      node->subQuery = ParseQueryExpression();
      if (!IsKind(TTokenKind::CloseParen)) Fail(2111);
      Advance();
      return node;
    }
    TETblExprPtr node =
        Wrap(TExprNodeKind::Boolean, negated ? TExprOperator::NotInList : TExprOperator::InList, std::move(value));
    for (;;) {
      node->children.push_back(requireValue());
      if (IsKind(TTokenKind::Comma)) {
        Advance();
        continue;
      }
      if (!IsKind(TTokenKind::CloseParen)) Fail(2111);
      Advance();
      return node;
    }
  }
  if (IsKw(KW(IS))) {
    const TToken* p1 = Peek();
    if (IsKwAt(p1, KW(NULL))) {
      Advance();
      Advance();
      return Wrap(TExprNodeKind::Boolean, TExprOperator::IsNull, std::move(value));
    }
    if (IsKwAt(p1, KW(NOT)) && IsKwAt(Peek(2), KW(NULL))) {
      Advance();
      Advance();
      Advance();
      return Wrap(TExprNodeKind::Boolean, TExprOperator::IsNotNull, std::move(value));
    }
    return value;  // IS [NOT] TRUE, FALSE or UNKNOWN: the boolean test applies it
  }
  if (IsBooleanConst(*value)) return value;
  Restore(start);
  return nullptr;
}

// --- value expressions -----------------------------------------------------------------------

// A value expression: a sum of terms, a term being a product of signed primaries. When the sum
// holds "||" or a string constant among its primaries, it is a string expression instead: the
// primaries joined by "||" or "+", up to the first part that is not one (the rest is left for the
// caller, as the dialect's string expression stops there).
TETblExprPtr TEasySQLParser::ParseValue() {
  Nesting nesting(*this);
  struct Factor {
    TETblExprPtr node;
    bool sign = false, negative = false, stringConst = false;
    size_t end = 0;
  };
  struct Term {
    std::vector<Factor> factors;
    std::vector<bool> divide;
  };
  const size_t start = Pos();
  auto parseFactor = [this](Factor& f) {
    const size_t at = Pos();
    if (IsSym("+") || IsSym("-")) {
      f.sign = true;
      f.negative = IsSym("-");
      Advance();
    }
    f.node = ParsePrimary();
    if (!f.node) {
      Restore(at);
      return false;
    }
    f.stringConst = f.node->kind == TExprNodeKind::Const &&
                    (f.node->value.type == TSQLFieldType::String || f.node->value.type == TSQLFieldType::WideString ||
                     f.node->value.type == TSQLFieldType::Blob);
    f.end = Pos();
    return true;
  };
  auto parseTerm = [&](Term& t) {
    Factor first;
    if (!parseFactor(first)) return false;
    t.factors.push_back(std::move(first));
    while (IsSym("*") || IsSym("/")) {
      const size_t at = Pos();
      const bool divide = IsSym("/");
      Advance();
      Factor next;
      if (!parseFactor(next)) {
        Restore(at);
        break;
      }
      t.divide.push_back(divide);
      t.factors.push_back(std::move(next));
    }
    return true;
  };

  std::vector<Term> terms;
  std::vector<std::string> ops;
  {
    Term first;
    if (!parseTerm(first)) {
      Restore(start);
      return nullptr;
    }
    terms.push_back(std::move(first));
  }
  while (IsSym("+") || IsSym("-") || IsSym("||")) {
    const size_t at = Pos();
    const std::string op = Tok().text;
    Advance();
    Term next;
    if (!parseTerm(next)) {
      Restore(at);
      break;
    }
    ops.push_back(op);
    terms.push_back(std::move(next));
  }

  bool stringExpression = false;
  for (const std::string& op : ops) stringExpression |= op == "||";
  for (const Term& t : terms)
    for (const Factor& f : t.factors) stringExpression |= f.stringConst;

  if (!stringExpression) {
    auto factorNode = [](Factor& f) {
      return f.negative ? Wrap(TExprNodeKind::Arithmetic, TExprOperator::Negate, std::move(f.node)) : std::move(f.node);
    };
    auto termNode = [&](Term& t) {
      TETblExprPtr node = factorNode(t.factors[0]);
      for (size_t i = 1; i < t.factors.size(); ++i) {
        node = Wrap(TExprNodeKind::Arithmetic, t.divide[i - 1] ? TExprOperator::Divide : TExprOperator::Multiply,
                    std::move(node));
        node->children.push_back(factorNode(t.factors[i]));
      }
      return node;
    };
    if (terms.size() == 1) return termNode(terms[0]);
    TETblExprPtr sum = Wrap(TExprNodeKind::Arithmetic, TExprOperator::Add, termNode(terms[0]));
    sum->subtract.push_back(false);
    for (size_t i = 1; i < terms.size(); ++i) {
      sum->children.push_back(termNode(terms[i]));
      sum->subtract.push_back(ops[i - 1] == "-");
    }
    return sum;
  }

  // String expression: operands are unsigned primaries joined by "||" or "+".
  auto single = [](const Term& t) { return t.factors.size() == 1 && !t.factors[0].sign; };
  if (terms[0].factors[0].sign) {
    Restore(start);
    return nullptr;
  }
  std::vector<TETblExprPtr> operands;
  operands.push_back(std::move(terms[0].factors[0].node));
  size_t end = terms[0].factors[0].end;
  if (single(terms[0])) {
    for (size_t i = 1; i < terms.size(); ++i) {
      if (ops[i - 1] == "-" || terms[i].factors[0].sign) break;
      operands.push_back(std::move(terms[i].factors[0].node));
      end = terms[i].factors[0].end;
      if (!single(terms[i])) break;
    }
  }
  Restore(end);
  if (operands.size() == 1) return std::move(operands[0]);
  TETblExprPtr concat = Wrap(TExprNodeKind::StringFunction, TExprOperator::Concat, std::move(operands[0]));
  for (size_t i = 1; i < operands.size(); ++i) concat->children.push_back(std::move(operands[i]));
  return concat;
}

TETblExprPtr TEasySQLParser::ParsePrimary() {
  if (AtEnd()) return nullptr;
  const TToken& t = Tok();
  switch (t.kind) {
    case TTokenKind::Integer: {
      TETblExprPtr node = Node(TExprNodeKind::Const, TExprOperator::Const, t);
      node->value.isNull = false;
      int64_t value = 0;
      if (t.text.empty()) {
        node->value.type = TSQLFieldType::Integer;
      } else if (ParseInt64(t.text, value)) {
        node->value.type = value >= INT32_MIN && value <= INT32_MAX ? TSQLFieldType::Integer : TSQLFieldType::LargeInt;
        node->value.intValue = value;
      } else {  // too large for 64 bits
        node->value.type = TSQLFieldType::Float;
        node->value.floatValue = ParseDouble(t.text);
      }
      Advance();
      return node;
    }
    case TTokenKind::Float: {
      TETblExprPtr node = Node(TExprNodeKind::Const, TExprOperator::Const, t);
      node->value.type = TSQLFieldType::Float;
      node->value.isNull = false;
      node->value.floatValue = ParseDouble(t.text);
      Advance();
      return node;
    }
    case TTokenKind::String: {
      TETblExprPtr node = Node(TExprNodeKind::Const, TExprOperator::Const, t);
      switch (t.paramType) {
        case TSQLFieldType::Blob: case TSQLFieldType::Graphic: case TSQLFieldType::Memo:
        case TSQLFieldType::FmtMemo: case TSQLFieldType::Bytes:
          node->value.type = TSQLFieldType::Blob;
          node->value.paramName = t.paramName;
          node->value.isNull = false;
          break;
        case TSQLFieldType::WideString:
          node->value.type = TSQLFieldType::WideString;
          node->value.wide = t.wideText;
          node->value.text = t.text;
          node->value.isNull = t.wideText.empty();
          break;
        default:
          node->value.type = TSQLFieldType::String;
          node->value.text = t.text;
          node->value.isNull = t.text.empty();
          break;
      }
      Advance();
      return node;
    }
    case TTokenKind::Parameter: {
      TETblExprPtr node = Node(TExprNodeKind::Parameter, TExprOperator::Parameter, t);
      node->paramName = t.paramName;
      Advance();
      return node;
    }
    case TTokenKind::OpenParen: {
      const TToken open = t;
      Advance();
      if (IsKw(KW(SELECT))) {
        TETblExprPtr node = Node(TExprNodeKind::SubQuery, TExprOperator::SubQuery, open);
        node->subQuery = ParseQueryExpression();
        if (!IsKind(TTokenKind::CloseParen)) Fail(2111);
        Advance();
        return node;
      }
      TETblExprPtr inner = ParseValue();
      if (!inner) Fail(1090);
      if (!IsKind(TTokenKind::CloseParen)) Fail(2111);
      Advance();
      return inner;
    }
    case TTokenKind::Word:
    case TTokenKind::BracketedName:
      return ParseFieldReference();
    case TTokenKind::Keyword:
      break;
    default:
      return nullptr;
  }
  if (TETblExprPtr field = ParseFieldReference()) return field;
  const uint8_t k = t.keyword;
  if (k == KW(TRUE) || k == KW(FALSE) || k == KW(NULL)) {
    TETblExprPtr node = Node(TExprNodeKind::Const, TExprOperator::Const, t);
    if (k == KW(NULL)) {
      node->value.type = TSQLFieldType::Integer;
    } else {
      node->value.type = TSQLFieldType::Boolean;
      node->value.isNull = false;
      node->value.boolValue = k == KW(TRUE);
    }
    Advance();
    return node;
  }
  if (k == KW(COUNT) || k == KW(SUM) || k == KW(AVG) || k == KW(MIN) || k == KW(MAX)) return ParseAggregate();
  if (k == KW(CAST) || k == KW(POSITION) || k == KW(POS) || k == KW(LENGTH) || k == KW(LASTAUTOINC) ||
      k == KW(ISNULL))
    return ParseFunction();
  if (k == KW(UPPER) || k == KW(LOWER) || k == KW(TRIM) || k == KW(LTRIM) || k == KW(RTRIM) ||
      k == KW(SUBSTRING) || k == KW(TOSTRING))
    return ParseStringFunction();
  return ParseDateFunction();
}

TETblExprPtr TEasySQLParser::ParseFieldReference() {
  if (AtEnd()) return nullptr;
  const TToken& first = Tok();
  auto nameLike = [](const TToken* t) {
    return t && ((t->kind == TTokenKind::Word && !IsOperatorWord(*t)) || t->kind == TTokenKind::BracketedName ||
                 t->kind == TTokenKind::Keyword);
  };
  if (!nameLike(&first)) return nullptr;
  const TToken* p1 = Peek(1);
  if (p1 && p1->kind == TTokenKind::Period) {
    const TToken* p2 = Peek(2);
    if (!nameLike(p2) || p2->kind == TTokenKind::Keyword) return nullptr;
    const TToken* p3 = Peek(3);
    if (p3 && p3->kind == TTokenKind::OpenParen) return nullptr;
    TETblExprPtr node = Node(TExprNodeKind::Field, TExprOperator::Field, first);
    node->tableName = first.text;
    node->fieldName = p2->text;
    Advance();
    Advance();
    Advance();
    return node;
  }
  if ((p1 && p1->kind == TTokenKind::OpenParen) || first.kind == TTokenKind::Keyword) return nullptr;
  TETblExprPtr node = Node(TExprNodeKind::Field, TExprOperator::Field, first);
  node->fieldName = first.text;
  Advance();
  return node;
}

TETblExprPtr TEasySQLParser::ParseAggregate() {
  const TToken at = Tok();
  const uint8_t k = at.keyword;
  const TExprOperator op = k == KW(COUNT) ? TExprOperator::Count
                           : k == KW(SUM) ? TExprOperator::Sum
                           : k == KW(AVG) ? TExprOperator::Avg
                           : k == KW(MIN) ? TExprOperator::Min
                                          : TExprOperator::Max;
  const std::string name = OperatorName(op);
  Advance();
  if (op == TExprOperator::Count && IsKind(TTokenKind::OpenParen) && Peek() && Peek()->kind == TTokenKind::Word &&
      Peek()->text == "*") {
    Advance();
    Advance();
    if (!IsKind(TTokenKind::CloseParen)) Fail(2103);
    Advance();
    return Node(TExprNodeKind::Aggregated, TExprOperator::CountStar, at);
  }
  TETblExprPtr node = Node(TExprNodeKind::Aggregated, op, at);
  if (IsKw(KW(DISTINCT))) {
    node->distinct = true;
    Advance();
  }
  if (!IsKind(TTokenKind::OpenParen)) Fail(2104);
  Advance();
  if (IsKw(KW(DISTINCT))) {
    node->distinct = true;
    Advance();
  }
  TETblExprPtr argument = ParseValue();
  if (!argument) Fail(2105, name);
  node->children.push_back(std::move(argument));
  if (!IsKind(TTokenKind::CloseParen)) Fail(2106);
  Advance();
  return node;
}

// CAST, POSITION / POS, LENGTH, LASTAUTOINC and ISNULL.
TETblExprPtr TEasySQLParser::ParseFunction() {
  const TToken at = Tok();
  const uint8_t k = at.keyword;
  Advance();
  auto open = [this](int code) {
    if (!IsKind(TTokenKind::OpenParen)) Fail(code);
    Advance();
  };
  auto close = [this](int code) {
    if (!IsKind(TTokenKind::CloseParen)) Fail(code);
    Advance();
  };
  auto argument = [this](int code, std::string_view function) {
    TETblExprPtr v = ParseValue();
    if (!v) Fail(code, function);
    return v;
  };
  if (k == KW(CAST)) {
    TETblExprPtr node = Node(TExprNodeKind::Cast, TExprOperator::Cast, at);
    if (!IsKind(TTokenKind::OpenParen)) Fail(1033, "(");
    Advance();
    TETblExprPtr v = ParseValue();
    if (!v) Fail(1090);
    node->children.push_back(std::move(v));
    if (!(IsKind(TTokenKind::Comma) || IsKw(KW(AS)))) Fail(1033, "AS");
    Advance();
    if (AtEnd()) Fail(2116);
    node->castType = LookupType(Tok().text);
    if (!IsNameToken(&Tok()) || !CastAllows(node->castType)) RaiseSQLError(2115, {Tok().text});
    Advance();
    close(2116);
    return node;
  }
  if (k == KW(POSITION) || k == KW(POS)) {
    TETblExprPtr node = Node(TExprNodeKind::StringFunction, TExprOperator::Pos, at);
    open(2132);
    node->children.push_back(argument(2134, "POS"));
    if (!(IsKind(TTokenKind::Comma) || IsKw(KW(IN)))) Fail(2135, ",' or 'IN");
    Advance();
    node->children.push_back(argument(2136, "POS"));
    close(2133);
    return node;
  }
  if (k == KW(LENGTH)) {
    TETblExprPtr node = Node(TExprNodeKind::StringFunction, TExprOperator::Length, at);
    open(2137);
    node->children.push_back(argument(2138, "LENGTH"));
    close(2139);
    return node;
  }
  if (k == KW(LASTAUTOINC)) {
    TETblExprPtr node = Node(TExprNodeKind::System, TExprOperator::LastAutoInc, at);
    open(2155);
    if (IsKw(KW(MEMORY)) && IsNameToken(Peek())) {
      node->memory = true;
      Advance();
    }
    if (AtEnd() || !IsNameToken(&Tok())) Fail(2152);
    node->tableName = Tok().text;
    Advance();
    if (IsKw(KW(PASSWORD))) node->password = TakePassword(2153);
    close(2154);
    return node;
  }
  // ISNULL
  TETblExprPtr node = Node(TExprNodeKind::IsNullFunction, TExprOperator::IsNullFunc, at);
  open(69);
  node->children.push_back(argument(66, "ISNULL"));
  if (IsKind(TTokenKind::Comma)) {
    Advance();
    node->children.push_back(argument(66, "ISNULL"));
  }
  close(67);
  return node;
}

// UPPER, LOWER, TRIM, LTRIM, RTRIM, SUBSTRING and TOSTRING.
TETblExprPtr TEasySQLParser::ParseStringFunction() {
  const TToken at = Tok();
  const uint8_t k = at.keyword;
  Advance();
  auto argument = [this](int code, std::string_view function) {
    TETblExprPtr v = ParseValue();
    if (!v) Fail(code, function);
    return v;
  };
  if (k == KW(SUBSTRING)) {
    TETblExprPtr node = Node(TExprNodeKind::StringFunction, TExprOperator::Substring, at);
    if (!IsKind(TTokenKind::OpenParen)) Fail(2126);
    Advance();
    node->children.push_back(argument(2127, "SUBSTRING"));
    if (!(IsKind(TTokenKind::Comma) || IsKw(KW(FROM)))) Fail(2128, ",' or 'from");
    Advance();
    node->children.push_back(argument(2129, "SUBSTRING"));
    if (IsKind(TTokenKind::Comma) || IsKw(KW(FOR))) {
      Advance();
      node->children.push_back(argument(2129, "SUBSTRING"));
      if (!IsKind(TTokenKind::CloseParen)) Fail(2131);
    } else if (!IsKind(TTokenKind::CloseParen)) {
      Fail(2130, ")' or ',' or 'FOR");
    }
    Advance();
    return node;
  }
  if (k == KW(TOSTRING)) {
    TETblExprPtr node = Node(TExprNodeKind::DateFunction, TExprOperator::ToString, at);
    if (!IsKind(TTokenKind::OpenParen)) Fail(2147);
    Advance();
    node->children.push_back(argument(2148, "TOSTRING"));
    if (!(IsKind(TTokenKind::Comma) || IsKw(KW(FROM)))) Fail(2149, ",");
    Advance();
    if (!IsKind(TTokenKind::String)) Fail(2144);
    node->formatText = Tok().text;
    node->dateFormat = std::make_unique<TDateFormater>(node->formatText);
    Advance();
    if (!IsKind(TTokenKind::CloseParen)) Fail(2131);
    Advance();
    return node;
  }
  const TExprOperator op = k == KW(UPPER)   ? TExprOperator::Upper
                           : k == KW(LOWER) ? TExprOperator::Lower
                           : k == KW(TRIM)  ? TExprOperator::Trim
                           : k == KW(LTRIM) ? TExprOperator::LTrim
                                            : TExprOperator::RTrim;
  TETblExprPtr node = Node(TExprNodeKind::StringFunction, op, at);
  if (!IsKind(TTokenKind::OpenParen)) Fail(2094);
  Advance();
  TETblExprPtr v = ParseValue();
  if (!v) Fail(2096, OperatorName(op));
  node->children.push_back(std::move(v));
  if (!IsKind(TTokenKind::CloseParen)) Fail(2095);
  Advance();
  return node;
}

// NOW, SYSDATE, CURRENT_TIMESTAMP, CURRENT_DATE, CURRENT_TIME, TODATE, EXTRACT and the part
// functions; null for any other keyword.
TETblExprPtr TEasySQLParser::ParseDateFunction() {
  const TToken at = Tok();
  const uint8_t k = at.keyword;
  if (k == KW(NOW) || k == KW(SYSDATE) || k == KW(CURRENT_TIMESTAMP) || k == KW(CURRENT_DATE) ||
      k == KW(CURRENT_TIME)) {
    Advance();
    return Node(TExprNodeKind::DateFunction,
                k == KW(CURRENT_DATE)   ? TExprOperator::CurrentDate
                : k == KW(CURRENT_TIME) ? TExprOperator::CurrentTime
                                        : TExprOperator::Now,
                at);
  }
  auto partOf = [](uint8_t word, TExprOperator& op) {
    static constexpr std::pair<uint8_t, TExprOperator> kParts[] = {
        {KW(YEAR), TExprOperator::Year},           {KW(QUARTER), TExprOperator::Quarter},
        {KW(MONTH), TExprOperator::Month},         {KW(DAY), TExprOperator::Day},
        {KW(WEEKDAY), TExprOperator::Weekday},     {KW(DAYOFWEEK), TExprOperator::DayOfWeek},
        {KW(DAYNAME), TExprOperator::DayName},     {KW(MONTHNAME), TExprOperator::MonthName},
        {KW(HOUR), TExprOperator::Hour},           {KW(MINUTE), TExprOperator::Minute},
        {KW(SECOND), TExprOperator::Second},       {KW(MSECOND), TExprOperator::MSecond}};
    for (const auto& [kw, part] : kParts)
      if (kw == word) {
        op = part;
        return true;
      }
    return false;
  };
  if (k == KW(TODATE)) {
    TETblExprPtr node = Node(TExprNodeKind::DateFunction, TExprOperator::ToDate, at);
    Advance();
    if (!IsKind(TTokenKind::OpenParen)) Fail(2142);
    Advance();
    TETblExprPtr v = ParseValue();
    if (!v) Fail(2141, "TODATE");
    node->children.push_back(std::move(v));
    if (!IsKind(TTokenKind::Comma)) Fail(2143, ",");
    Advance();
    if (!IsKind(TTokenKind::String)) Fail(2144);
    node->formatText = Tok().text;
    node->dateFormat = std::make_unique<TDateFormater>(node->formatText);
    Advance();
    if (!IsKind(TTokenKind::CloseParen)) Fail(2145);
    Advance();
    return node;
  }
  TExprOperator op = TExprOperator::Year;
  if (k == KW(EXTRACT)) {
    Advance();
    if (!IsKind(TTokenKind::OpenParen)) Fail(74);
    Advance();
    if (AtEnd() || Tok().kind != TTokenKind::Keyword || !partOf(Tok().keyword, op)) Fail(73, "EXTRACT");
    Advance();
    if (!(IsKind(TTokenKind::Comma) || IsKw(KW(FROM)))) Fail(75);
    Advance();
  } else if (partOf(k, op)) {
    Advance();
    if (!IsKind(TTokenKind::OpenParen)) Fail(71);
    Advance();
  } else {
    return nullptr;
  }
  TETblExprPtr node = Node(TExprNodeKind::DateFunction, op, at);
  TETblExprPtr v = ParseValue();
  if (!v) Fail(73, OperatorName(op));
  node->children.push_back(std::move(v));
  if (!IsKind(TTokenKind::CloseParen)) Fail(72);
  Advance();
  return node;
}

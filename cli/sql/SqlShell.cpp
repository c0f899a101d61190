// The statement runner behind quillrun-sql (see SqlShell.h).
#include "cli/sql/SqlShell.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <stdlib.h>

#include "cli/sql/SqlOutput.h"
#include "engine/ETblExcept.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"
#include "engine/sql/ETblSQLParser.h"

namespace sqlshell {

// ---------------------------------------------------------------------------------------------
// TStatementScanner

void TStatementScanner::Feed(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    switch (state_) {
      case kPlain:
        if (c == '-' && next == '-') {
          i = line.size();  // a line comment
        } else if (c == '/' && next == '*') {
          state_ = kBlockComment;
          ++i;
        } else if (c == '\'') {
          state_ = kSingleQuote;
        } else if (c == '"') {
          state_ = kDoubleQuote;
        } else if (c == '[') {
          state_ = kBracket;
        } else if (c == ';') {
          endsWithSemicolon_ = true;
        } else if (c != ' ' && c != '\t' && c != '\r') {
          endsWithSemicolon_ = false;
        }
        if (state_ != kPlain) endsWithSemicolon_ = false;
        break;
      // A doubled quote inside a literal reads as leaving and entering it again.
      case kSingleQuote:
        if (c == '\'') state_ = kPlain;
        break;
      case kDoubleQuote:
        if (c == '"') state_ = kPlain;
        break;
      case kBracket:
        if (c == ']') state_ = kPlain;
        break;
      case kBlockComment:
        if (c == '*' && next == '/') {
          state_ = kPlain;
          ++i;
        }
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TSqlShell

namespace {

constexpr const char* kDatabaseName = "quillrun_sql";

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The byte offset of the character that the lexer places at line and column (both from 1; a
// carriage return takes no column), or npos.
size_t OffsetOf(const std::string& text, int line, int column) {
  int l = 1, c = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (l == line && c == column && text[i] != '\r') return i;
    if (text[i] == '\n') {
      ++l;
      c = 1;
    } else if (text[i] != '\r') {
      ++c;
    }
  }
  return std::string::npos;
}

// Splits "WORD REST" at the first run of blanks.
void SplitFirst(const std::string& text, std::string& first, std::string& rest) {
  const std::string t = Trim(text);
  const size_t blank = t.find_first_of(" \t");
  first = t.substr(0, blank);
  rest = blank == std::string::npos ? std::string() : Trim(t.substr(blank));
}

std::string IndexOptionsText(const TIndexDef& index) {
  std::string text;
  auto add = [&](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
  if (index.Options & ixPrimary) add("primary");
  if (index.Options & ixUnique) add("unique");
  if (index.Options & ixDescending) add("descending");
  if (index.Options & ixCaseInsensitive) add("caseinsensitive");
  if (index.Options & ixExpression) add("expression");
  if (index.Options & ixNonMaintained) add("nonmaintained");
  if (!index.DescFields.empty()) add("desc(" + index.DescFields + ")");
  if (!index.CaseInsFields.empty()) add("nocase(" + index.CaseInsFields + ")");
  return text;
}

}  // namespace

TSqlShell::TSqlShell(const std::string& location, const std::string& password, std::ostream& out)
    : location_(location), database_(std::make_unique<TEasyDatabase>()), out_(out) {
  if (location == ":memory:") {
    // The engine's memory store keeps a table only while a dataset has it open, so each
    // statement would find the tables of the one before it gone. A private folder that is
    // removed when the shell ends gives a database that lasts for the run and leaves nothing.
    std::string folder = (std::filesystem::temp_directory_path() / "quillrun-sqlXXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
      throw EEngineError("quillrun-sql - cannot create a folder for the :memory: database.");
    scratchFolder_ = folder;
    databaseName_ = folder;
    database_->SetDatabaseName(databaseName_);
  } else if (std::filesystem::is_directory(location)) {
    // A folder location is named by its path; an absolute one always reads as a path.
    databaseName_ = std::filesystem::absolute(location).lexically_normal().string();
    if (databaseName_.size() > 1 && databaseName_.back() == '/') databaseName_.pop_back();
    database_->SetDatabaseName(databaseName_);
  } else {
    databaseName_ = kDatabaseName;
    std::error_code ignored;
    missing_ = !std::filesystem::exists(location, ignored);
    database_->SetDatabaseName(databaseName_);
    database_->SetDatabaseFileName(location);
    database_->SetPassword(password);
  }
  database_->SetName(kDatabaseName);
}

TSqlShell::~TSqlShell() {
  try {
    database_->Close();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
  if (!scratchFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder_, ignored);
  }
}

void TSqlShell::Open() {
  if (!missing_) database_->Open();
}

void TSqlShell::EnsureOpen(bool writes) {
  if (database_->Connected()) return;
  if (missing_ && !writes)
    throw EEngineError("quillrun-sql - database \"" + location_ +
                       "\" does not exist; a statement that only reads creates nothing.");
  database_->Open();
  missing_ = false;
}

void TSqlShell::FeedLine(const std::string& line) {
  if (pending_.empty() && Trim(line).rfind('.', 0) == 0) {
    RunDotCommand(Trim(line));
    return;
  }
  if (pending_.empty() && Trim(line).empty()) return;
  pending_ += line;
  pending_ += '\n';
  scanner_.Feed(line);
  if (scanner_.Complete()) Finish();
}

void TSqlShell::Finish() {
  std::string text;
  text.swap(pending_);
  const bool terminated = scanner_.Complete();
  scanner_.Reset();
  if (!Trim(text).empty()) RunSQL(text, terminated);
}

void TSqlShell::Discard() {
  pending_.clear();
  scanner_.Reset();
}

void TSqlShell::RunText(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    FeedLine(text.substr(start, end - start));
    start = end + 1;
  }
  Finish();
}

void TSqlShell::RunSQL(const std::string& text, bool terminated) {
  // The parser tells each statement's kind and where it begins; a text that does not parse
  // fails here, before any of its statements ran. Comments alone (say, after the last
  // statement) are nothing to run; a ";" with no statement before it is a blank command.
  TSQLStatements statements;
  try {
    statements = TEasySQLParser::ParseScript(text);
  } catch (const ETblException& e) {
    if (e.NativeError() == 1001 && !terminated) return;
    throw;
  }
  std::vector<size_t> starts;
  for (const auto& s : statements) starts.push_back(OffsetOf(text, s->line, s->column));
  const bool located = std::none_of(starts.begin(), starts.end(), [](size_t p) { return p == std::string::npos; }) &&
                       std::is_sorted(starts.begin(), starts.end());
  for (size_t i = 0; i < statements.size(); ++i) {
    std::string statementText;
    bool query;
    if (located) {
      const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
      statementText = text.substr(starts[i], end - starts[i]);
      query = statements[i]->kind == TSQLStatementKind::Query;
    } else {
      // Positions the parser did not give: the text runs as one script, and its rows are shown
      // when it ends in a query.
      statementText = text;
      query = statements.back()->kind == TSQLStatementKind::Query;
      i = statements.size();
    }
    EnsureOpen(located ? statements[i]->kind != TSQLStatementKind::Query
                       : std::any_of(statements.begin(), statements.end(),
                                     [](const auto& s) { return s->kind != TSQLStatementKind::Query; }));
    TEasyQuery q;
    q.SetDatabaseName(databaseName_);
    q.SetSQLText(statementText);
    if (query) {
      q.Open();
      WriteDataSet(q, out_);
      q.Close();
    } else {
      q.ExecSQL();
    }
    out_.flush();
  }
}

void TSqlShell::RunDotCommand(const std::string& line) {
  EnsureOpen(false);
  std::string command, rest;
  SplitFirst(line, command, rest);
  if (command == ".tables" && rest.empty()) {
    ListTables();
  } else if (command == ".schema" && !rest.empty() && rest.find_first_of(" \t") == std::string::npos) {
    ShowSchema(rest);
  } else if (command == ".filter" && !rest.empty()) {
    std::string table, filter;
    SplitFirst(rest, table, filter);
    if (filter.empty()) throw EEngineError("quillrun-sql - usage: .filter TABLE TEXT");
    ShowFilter(table, filter);
  } else if (command == ".schema") {
    throw EEngineError("quillrun-sql - usage: .schema TABLE");
  } else {
    throw EEngineError("quillrun-sql - unknown command \"" + command +
                       "\"; the commands are .tables, .schema TABLE and .filter TABLE TEXT");
  }
  out_.flush();
}

void TSqlShell::ListTables() {
  if (!database_->Connected()) database_->Open();
  std::vector<std::string> names;
  if (TAbstractPlainFileSystem* store = database_->Store()) store->ListFiles(".dat", names);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const int x = std::tolower(static_cast<unsigned char>(a[i]));
      const int y = std::tolower(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  });
  for (const auto& name : names) out_ << EscapeField(name) << '\n';
}

void TSqlShell::ShowSchema(const std::string& table) {
  TZovuDevir t;
  t.SetDatabaseName(databaseName_);
  t.SetTableName(table);
  t.Open();
  for (int i = 0; i < t.FieldDefs().Count(); ++i) {
    const TFieldDef& f = t.FieldDefs()[i];
    std::vector<std::string> cells{"field", EscapeField(f.Name), FieldTypeName(f.DataType),
                                   std::to_string(f.Size)};
    if (f.Required) cells.push_back("required");
    out_ << JoinRow(cells);
  }
  for (int i = 0; i < t.IndexDefs().Count(); ++i) {
    const TIndexDef& x = t.IndexDefs()[i];
    std::vector<std::string> cells{"index", EscapeField(x.Name), EscapeField(x.Fields)};
    const std::string options = IndexOptionsText(x);
    if (!options.empty()) cells.push_back(EscapeField(options));
    out_ << JoinRow(cells);
  }
  t.Close();
}

void TSqlShell::ShowFilter(const std::string& table, const std::string& filter) {
  // Without an index the table dataset shows its records in the order of their identifiers.
  TZovuDevir t;
  t.SetDatabaseName(databaseName_);
  t.SetTableName(table);
  t.SetFilter(filter);
  t.SetFiltered(true);
  t.Open();
  WriteDataSet(t, out_);
  t.Close();
}

}  // namespace sqlshell

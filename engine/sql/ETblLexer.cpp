// The SQL lexer; see ETblLexer.h.
#include "engine/sql/ETblSQLTypes.h"
#include "engine/sql/ETblLexer.h"

#include <algorithm>
#include <unordered_map>

#include <charconv>

#include "engine/platform/FormatSettings.h"
#include "engine/sql/ETblSQLErrors.h"
#include "engine/tables/ETblCollation.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters that end a word (and start a token of their own or a literal).
bool EndsWord(char c) {
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case ';': case '(': case ')': case ',': case '+':
    case '-': case '*': case '/': case '=': case ':': case '<': case '>': case '|': case '.':
    case '\'': case '"': case '[':
      return true;
    default:
      return false;
  }
}

// digits [ "." digits ] [ ("e" | "E") [ "+" | "-" ] digits ], or "." digits and the rest.
bool WellFormedNumber(std::string_view s) {
  size_t i = 0;
  size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// Windows-1252 text of a wide string: the 1252 byte of each character (the code page's own
// table, in which every byte has its character), "?" where it has none.
std::string Narrow(const std::u16string& wide) {
  std::string out;
  out.reserve(wide.size());
  for (char16_t c : wide) {
    const int b = collation::FromUnicode(c);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

class Scanner {
 public:
  Scanner(std::string_view text, const TSQLParams* params, std::vector<TSQLCommand>& out)
      : text_(text), params_(params), out_(out) {}

  void Run() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
      if (c == ';') {
        EndCommand();
        Advance();
      } else if (c == '-' && next == '-') {
        while (pos_ < text_.size() && text_[pos_] != '\n') Advance();
      } else if (c == '/' && next == '*') {
        Advance();
        Advance();
        while (pos_ < text_.size() && !(text_[pos_] == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/'))
          Advance();
        if (pos_ < text_.size()) {
          Advance();
          Advance();
        }
      } else if (IsBlank(c)) {
        Advance();
      } else if (c == '\'' || c == '"' || c == '[') {
        Literal(c);
      } else if (c == '(' || c == ')' || c == ',') {
        TToken t = Start(c == '(' ? TTokenKind::OpenParen : c == ')' ? TTokenKind::CloseParen : TTokenKind::Comma);
        t.text = std::string(1, c);
        if (c == '(') ++opens_, lastOpen_ = t;
        if (c == ')') ++closes_, lastClose_ = t;
        Advance();
        Push(std::move(t));
      } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=') {
        Symbol(1);
      } else if (c == '|') {
        Symbol(next == '|' ? 2 : 1);
      } else if (c == '<') {
        Symbol(next == '=' || next == '>' ? 2 : 1);
      } else if (c == '>') {
        Symbol(next == '=' ? 2 : 1);
      } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
        Number();
      } else if (c == '.') {
        TToken t = Start(TTokenKind::Period);
        t.text = ".";
        Advance();
        Push(std::move(t));
      } else {
        Word();
      }
    }
    EndCommand();
  }

 private:
  void Advance() {
    const char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if (c != '\r') {
      ++column_;
    }
  }

  TToken Start(TTokenKind kind) const {
    TToken t;
    t.kind = kind;
    t.line = line_;
    t.column = column_;
    return t;
  }

  void Push(TToken t) { tokens_.push_back(std::move(t)); }

  void Symbol(size_t length) {
    TToken t = Start(TTokenKind::Word);
    t.text = std::string(text_.substr(pos_, length));
    for (size_t i = 0; i < length; ++i) Advance();
    Push(std::move(t));
  }

  void Literal(char open) {
    const char close = open == '[' ? ']' : open;
    TToken t = Start(open == '[' ? TTokenKind::BracketedName : TTokenKind::String);
    Advance();
    for (;;) {
      if (pos_ >= text_.size()) RaiseSQLError(3, {std::to_string(t.line), std::to_string(t.column)});
      const char c = text_[pos_];
      if (c == close) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == close) {
          t.text += c;
          Advance();
          Advance();
          continue;
        }
        Advance();
        break;
      }
      t.text += c;
      Advance();
    }
    Push(std::move(t));
  }

  void Number() {
    TToken t = Start(TTokenKind::Integer);
    size_t begin = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (IsDigit(c) || c == '.' || c == 'e' || c == 'E') {
        Advance();
      } else if (c == '+' || c == '-') {
        const char prev = text_[pos_ - 1];
        if (prev != 'e' && prev != 'E') break;
        Advance();
      } else if (EndsWord(c) || c == ';') {
        break;
      } else {
        RaiseSQLError(44, {std::string_view(&text_[pos_], 1), std::to_string(line_), std::to_string(column_)});
      }
    }
    t.text = std::string(text_.substr(begin, pos_ - begin));
    if (!WellFormedNumber(t.text))
      RaiseSQLError(44, {t.text, std::to_string(t.line), std::to_string(t.column)});
    if (t.text.find_first_of(".eE") != std::string::npos) t.kind = TTokenKind::Float;
    Push(std::move(t));
  }

  void Word() {
    TToken t = Start(TTokenKind::Word);
    size_t begin = pos_;
    Advance();  // the first character always belongs to the word (also a leading ":")
    while (pos_ < text_.size() && !EndsWord(text_[pos_])) Advance();
    t.text = std::string(text_.substr(begin, pos_ - begin));
    if (t.text.size() > 1 && t.text[0] == ':') {
      Parameter(std::move(t));
      return;
    }
    t.keyword = KeywordNumber(t.text);
    if (t.keyword != kNoKeyword) t.kind = TTokenKind::Keyword;
    Push(std::move(t));
  }

  // A parameter the query supplies becomes one literal token of its type; its value is never
  // lexed, so it cannot add tokens to the statement.
  void Parameter(TToken t) {
    const std::string name = t.text.substr(1);
    const TSQLParam* p = FindSQLParam(params_, name);
    if (!p) {
      t.kind = TTokenKind::Parameter;
      t.text = name;
      t.paramName = name;
      Push(std::move(t));
      return;
    }
    t.fromParam = true;
    t.paramName = name;
    t.paramType = p->type;
    const TFormatSettings fs = GetFormatSettings();
    auto keyword = [&](std::string_view word) {
      t.kind = TTokenKind::Keyword;
      t.text = std::string(word);
      t.keyword = KeywordNumber(word);
    };
    switch (p->type) {
      case TSQLFieldType::Blob: case TSQLFieldType::Graphic: case TSQLFieldType::Memo:
      case TSQLFieldType::FmtMemo: case TSQLFieldType::Bytes:
        // Marked by its type; the statement reads the parameter's binary value when it runs.
        t.kind = TTokenKind::String;
        t.text.clear();
        break;
      case TSQLFieldType::String:
        t.kind = TTokenKind::String;
        t.text = p->isNull ? std::string() : p->text;
        break;
      case TSQLFieldType::WideString:
        t.kind = TTokenKind::String;
        if (!p->isNull) t.wideText = p->wide;
        t.text = Narrow(t.wideText);
        break;
      case TSQLFieldType::Date: case TSQLFieldType::Time: case TSQLFieldType::DateTime:
        if (p->isNull) { keyword("NULL"); break; }
        t.kind = TTokenKind::String;
        t.text = p->type == TSQLFieldType::Date   ? FormatDate(p->floatValue, fs)
                 : p->type == TSQLFieldType::Time ? FormatTime(p->floatValue, fs)
                                                  : FormatDateTime(p->floatValue, fs);
        break;
      case TSQLFieldType::SmallInt: case TSQLFieldType::Integer: case TSQLFieldType::Word:
      case TSQLFieldType::AutoInc: case TSQLFieldType::LargeInt:
        if (p->isNull) { keyword("NULL"); break; }
        t.kind = TTokenKind::Integer;
        t.text = std::to_string(p->intValue);
        break;
      case TSQLFieldType::Float: case TSQLFieldType::Currency: case TSQLFieldType::BCD: {
        if (p->isNull) { keyword("NULL"); break; }
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, p->floatValue);
        t.kind = TTokenKind::Float;
        t.text.assign(buf, res.ptr);
        break;
      }
      case TSQLFieldType::Boolean:
        if (p->isNull) keyword("NULL");
        else keyword(p->boolValue ? "TRUE" : "FALSE");
        break;
      default:
        // Any other type: its text as a string literal (never as a word that could name a field).
        t.kind = TTokenKind::String;
        t.text = p->isNull ? std::string() : p->text;
        break;
    }
    Push(std::move(t));
  }

  void EndCommand() {
    if (opens_ > closes_) RaiseSQLError(1, {std::to_string(lastOpen_.line), std::to_string(lastOpen_.column)});
    if (closes_ > opens_) RaiseSQLError(2, {std::to_string(lastClose_.line), std::to_string(lastClose_.column)});
    if (!tokens_.empty()) {
      TSQLCommand cmd;
      cmd.tokens = std::move(tokens_);
      out_.push_back(std::move(cmd));
    }
    tokens_.clear();
    opens_ = closes_ = 0;
  }

  std::string_view text_;
  const TSQLParams* params_;
  std::vector<TSQLCommand>& out_;
  std::vector<TToken> tokens_;
  size_t pos_ = 0;
  int line_ = 1, column_ = 1;
  int opens_ = 0, closes_ = 0;
  TToken lastOpen_, lastClose_;
};

}  // namespace

const char* TokenKindName(TTokenKind kind) {
  switch (kind) {
    case TTokenKind::Word: return "word";
    case TTokenKind::String: return "string";
    case TTokenKind::BracketedName: return "name";
    case TTokenKind::Integer: return "integer";
    case TTokenKind::Float: return "float";
    case TTokenKind::Keyword: return "keyword";
    case TTokenKind::Parameter: return "param";
    case TTokenKind::OpenParen: return "(";
    case TTokenKind::CloseParen: return ")";
    case TTokenKind::Comma: return ",";
    case TTokenKind::Period: return ".";
  }
  return "?";
}

namespace {

// The keywords by their text, built once: every word of a statement is looked up here.
struct TKeywordTable {
  std::unordered_map<std::string_view, uint8_t> numbers;
  size_t longest = 0;
  TKeywordTable() {
    for (size_t i = 0; i < 255; ++i) {
      numbers.emplace(kSQLKeywords[i], static_cast<uint8_t>(i));  // the first of equal words counts
      longest = std::max(longest, kSQLKeywords[i].size());
    }
  }
};

}  // namespace

uint8_t KeywordNumber(std::string_view word) {
  static const TKeywordTable table;
  if (word.size() > table.longest) return kNoKeyword;
  char upper[64];
  if (word.size() > sizeof upper) return kNoKeyword;
  for (size_t j = 0; j < word.size(); ++j) upper[j] = UpperAscii(word[j]);
  const auto it = table.numbers.find(std::string_view(upper, word.size()));
  return it == table.numbers.end() ? kNoKeyword : it->second;
}

TEasyLexer::TEasyLexer(std::string_view text, const TSQLParams* params) : params_(params) { Lex(text); }

void TEasyLexer::Lex(std::string_view text) {
  Scanner scanner(text, params_, commands_);
  scanner.Run();
}

bool TEasyLexer::MoveToNextCommand() {
  const size_t next = current_ + 1;  // wraps from "none yet" to 0
  if (next >= commands_.size()) {
    current_ = commands_.size();
    return false;
  }
  current_ = next;
  commands_[current_].position = 0;
  return true;
}

bool TEasyLexer::HasToken() const {
  return current_ < commands_.size() && commands_[current_].position < commands_[current_].tokens.size();
}

const TToken& TEasyLexer::CurrentToken() const {
  const TSQLCommand& c = commands_[current_];
  return c.tokens[c.position < c.tokens.size() ? c.position : c.tokens.size() - 1];
}

const TToken* TEasyLexer::PeekToken(size_t ahead) const {
  if (current_ >= commands_.size()) return nullptr;
  const TSQLCommand& c = commands_[current_];
  const size_t at = c.position + ahead;
  return at < c.tokens.size() ? &c.tokens[at] : nullptr;
}

bool TEasyLexer::NextToken() {
  if (current_ >= commands_.size()) return false;
  TSQLCommand& c = commands_[current_];
  if (c.position < c.tokens.size()) ++c.position;
  return c.position < c.tokens.size();
}

size_t TEasyLexer::Position() const { return current_ < commands_.size() ? commands_[current_].position : 0; }

void TEasyLexer::SetPosition(size_t position) {
  if (current_ < commands_.size()) commands_[current_].position = position;
}

const std::vector<TToken>& TEasyLexer::Tokens() const {
  static const std::vector<TToken> kNone;
  return current_ < commands_.size() ? commands_[current_].tokens : kNone;
}

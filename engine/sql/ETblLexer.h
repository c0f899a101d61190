// The SQL lexer: splits a SQL text into commands (separated by ";") and each command into tokens,
// once, when it is created. Statements then read the tokens by index; backtracking restores an
// index and never re-reads text.
//
// What stays true of the result:
//  - every token carries the line and column (both from 1) of its first character;
//  - empty commands are not kept; comments ("--" to the end of the line, "/*" to "*/") and blanks
//    leave no token;
//  - a string literal's text is its content with doubled quotes made single, a bracketed name's
//    text its content with "]]" made "]";
//  - a parameter that the query supplies is put in as one literal token of its type (never as text
//    that is lexed again), so no parameter value can change the statement's structure; a BLOB-type
//    parameter is marked by its type (paramType), not by any text a user's string could contain;
//  - lexical errors (unterminated literal, unbalanced parentheses, bad numbers) raise ETblException
//    with the codes 1, 2, 3 and 44 before anything is parsed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/ETblSQLTypes.h"

enum class TTokenKind : uint8_t {
  Word,           // names and operator symbols ("+", "<>", "||", ...)
  String,         // text between single or double quotes
  BracketedName,  // text between "[" and "]"
  Integer,
  Float,
  Keyword,        // a word found in the keyword list
  Parameter,      // ":" and a name that the query does not supply
  OpenParen,
  CloseParen,
  Comma,
  Period,
};

const char* TokenKindName(TTokenKind kind);

constexpr uint8_t kNoKeyword = 255;

struct TToken {
  TTokenKind kind = TTokenKind::Word;
  uint8_t keyword = kNoKeyword;  // position in the keyword list, kNoKeyword for other tokens
  std::string text;
  std::u16string wideText;       // set only for a wide-string parameter
  int line = 1;
  int column = 1;
  // Set when the token stands for a query parameter's value: its name and type.
  bool fromParam = false;
  TSQLFieldType paramType = TSQLFieldType::None;
  std::string paramName;
};

// The keyword list: 255 words; a keyword's number is its position in this list.
inline constexpr std::string_view kSQLKeywords[255] = {
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC",
    "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH",
    "BY", "CASCADE", "CASCADED", "CASE", "CAST", "CATALOG", "CHAR", "CHARACTER", "CHAR_LENGTH",
    "CHARACTER_LENGTH", "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMIT",
    "CONNECT", "CONNECTION", "CONSTRAINT", "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING",
    "COUNT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
    "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS",
    "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE", "END", "END-EXEC", "ESCAPE",
    "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
    "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FROM", "FULL", "GET", "GLOBAL", "GO", "GOTO",
    "GRANT", "GROUP", "HAVING", "HOUR", "IDENTITY", "IMMEDIATE", "IN", "INDICATOR", "INITIALLY",
    "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT", "INTEGER", "INTERSECT", "INTERVAL", "INTO",
    "IS", "ISNULL", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LAST", "LEADING", "LEFT", "LEVEL",
    "LIKE", "LOCAL", "LOWER", "MATCH", "MAX", "MEMORY", "MIN", "MINUS", "MINUTE", "MODULE",
    "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO", "NOT", "NULL", "NULLIF",
    "NUMERIC", "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER",
    "OUTPUT", "OVERLAPS", "PAD", "PARTIAL", "POSITION", "PRECISION", "PREPARE", "PRESERVE",
    "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ", "REAL", "REFERENCES",
    "RELATIVE", "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL", "SECOND",
    "SECTION", "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME", "SPACE",
    "SQL", "SQLCODE", "SQLERROR", "SQLSTATE", "SUBSTRING", "SUM", "SYSTEM_USER", "TABLE",
    "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TOP",
    "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE", "UNION", "UNIQUE",
    "UNKNOWN", "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUE", "VALUES", "VARCHAR",
    "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE", "WITH", "WORK", "WRITE", "YEAR", "ZONE",
    "PASSWORD", "BLOBCOMPRESSIONLEVEL", "BLOBBLOCKSIZE", "LASTAUTOINC", "MODIFY", "NEW", "INDEX",
    "NOCASE", "LTRIM", "RTRIM", "POS", "LENGTH", "SYSDATE", "NOW", "TODATE", "TOSTRING",
    "AUTOINDEXES", "NOAUTOINDEXES", "QUARTER", "WEEKDAY", "DAYOFWEEK", "DAYNAME", "MONTHNAME",
    "MSECOND",
};

// The keyword number of a word (compared without regard to case), or kNoKeyword.
uint8_t KeywordNumber(std::string_view word);

// Compile-time keyword number, for comparing tokens in the parser: sqlkw::Of("SELECT").
// A word that is not a keyword does not compile.
namespace sqlkw {
consteval char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
consteval uint8_t Of(std::string_view word) {
  for (size_t i = 0; i < 255; ++i) {
    const std::string_view k = kSQLKeywords[i];
    if (k.size() != word.size()) continue;
    bool same = true;
    for (size_t j = 0; j < k.size(); ++j)
      if (UpperAscii(word[j]) != k[j]) same = false;
    if (same) return static_cast<uint8_t>(i);
  }
  throw "not a keyword";
}
}  // namespace sqlkw

struct TSQLCommand {
  std::vector<TToken> tokens;
  size_t position = 0;  // reading position: index of the current token
};

class TEasyLexer {
 public:
  // Lexes the whole text at once; params may be null. Raises the lexical errors.
  TEasyLexer(std::string_view text, const TSQLParams* params = nullptr);

  const std::vector<TSQLCommand>& Commands() const { return commands_; }
  size_t CommandCount() const { return commands_.size(); }

  // Moves to the next command (the first on the first call); false when none is left.
  bool MoveToNextCommand();
  size_t CommandIndex() const { return current_; }

  // On the current command: whether a token is at the reading position, that token, the token
  // after it, advancing, and the reading position itself.
  bool HasToken() const;
  const TToken& CurrentToken() const;
  const TToken* PeekToken(size_t ahead = 1) const;
  bool NextToken();
  size_t Position() const;
  void SetPosition(size_t position);
  const std::vector<TToken>& Tokens() const;

 private:
  void Lex(std::string_view text);

  const TSQLParams* params_;
  std::vector<TSQLCommand> commands_;
  size_t current_ = static_cast<size_t>(-1);
};

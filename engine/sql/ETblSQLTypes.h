// Field type codes as the SQL layer sees them, and the query parameters the lexer puts into a
// statement. The codes follow the engine's field type numbering (String 1 ... LargeInt 25), so a
// code travels unchanged between the parser, the expressions and the table layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// SQL names (tables, fields, parameters, key words) compare without regard to the case of the
// ASCII letters only.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

enum class TSQLFieldType : uint8_t {
  None = 0,
  String = 1,
  SmallInt = 2,
  Integer = 3,
  Word = 4,
  Boolean = 5,
  Float = 6,
  Currency = 7,
  BCD = 8,
  Date = 9,
  Time = 10,
  DateTime = 11,
  Bytes = 12,
  AutoInc = 14,
  Blob = 15,
  Memo = 16,
  Graphic = 17,
  FmtMemo = 18,
  WideString = 24,
  LargeInt = 25,
};

// "String", "SmallInt", ..., "unknown": the names error messages print for a type.
const char* SQLFieldTypeName(TSQLFieldType type);

// One query parameter as the lexer needs it: a name, a type and a value in the form of that type.
// The dataset layer fills these from its own parameter list.
struct TSQLParam {
  std::string name;
  TSQLFieldType type = TSQLFieldType::None;
  bool isNull = true;
  std::string text;        // String, Memo, FmtMemo; Bytes and Blob data; any other type's text form
  std::u16string wide;     // WideString
  int64_t intValue = 0;    // SmallInt, Integer, Word, AutoInc, LargeInt
  double floatValue = 0;   // Float, Currency, BCD; Date, Time and DateTime as a day serial
  bool boolValue = false;  // Boolean
};

using TSQLParams = std::vector<TSQLParam>;

// The parameter of that name (compared without regard to case), or nullptr.
const TSQLParam* FindSQLParam(const TSQLParams* params, std::string_view name);

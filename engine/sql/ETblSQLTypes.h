// Field type codes as the SQL layer sees them, and the query parameters the lexer puts into a
// statement. The codes are the table layer's stored codes, so a code travels unchanged between
// the parser, the expressions and the table layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tables/ETblTableFormat.h"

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
  String = tblformat::ftString,
  SmallInt = tblformat::ftSmallint,
  Integer = tblformat::ftInteger,
  Word = tblformat::ftWord,
  Boolean = tblformat::ftBoolean,
  Float = tblformat::ftFloat,
  Currency = tblformat::ftCurrency,
  BCD = tblformat::ftBCD,
  Date = tblformat::ftDate,
  Time = tblformat::ftTime,
  DateTime = tblformat::ftDateTime,
  Bytes = tblformat::ftBytes,
  AutoInc = tblformat::ftAutoInc,
  Blob = tblformat::ftBlob,
  Memo = tblformat::ftMemo,
  Graphic = tblformat::ftGraphic,
  FmtMemo = tblformat::ftFmtMemo,
  WideString = tblformat::ftWideString,
  LargeInt = tblformat::ftLargeint,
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

// Numbered messages of the SQL lexer, parser and date formats; see ETblSQLErrors.h.
#include "engine/sql/ETblSQLErrors.h"

#include "engine/platform/ETblExcept.h"
#include "engine/sql/ETblLexer.h"

namespace {

bool In(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

const char* SQLErrorFormat(int code) {
  if (code == 1) return "Missing right parenthesis at line %d, column %d";
  if (code == 2) return "Unexpected symbol ')' found at line %d, column %d";
  if (code == 3) return "Unterminated string at line %d, column %d";
  if (code == 44) return "Invalid numeric symbol '%s' at line %d, column %d";
  if (In(code, {66, 73, 2105, 2127, 2129, 2134, 2136, 2138, 2141, 2148}))
    return "Argument expected for function '%s' at line %d, column %d";
  if (In(code, {67, 72, 2010, 2095, 2103, 2106, 2111, 2116, 2131, 2133, 2139, 2145, 2154}))
    return "')' symbol expected, but '%s' found at line %d, column %d";
  if (In(code, {69, 71, 74, 2004, 2008, 2056, 2077, 2094, 2104, 2126, 2132, 2137, 2142, 2147, 2155}))
    return "'(' symbol expected, but '%s' found at line %d, column %d";
  if (code == 75) return "FROM or ',' expected, but '%s' found at line %d, column %d";
  if (In(code, {1001, 1002, 1004, 2037, 2039, 2051, 2070, 2082})) return "Blank SQL command";
  if (In(code, {1003, 1005, 1059})) return "SQL token expected, but '%s' found at line %d, column %d";
  if (In(code, {1006, 1042, 1043, 1046, 1050, 2015, 2034, 2043, 2049, 2050, 2061, 2062, 2067, 2068,
                2069, 2081}) ||
      (code >= 1025 && code <= 1031))
    return "Unexpected token '%s' found at line %d, column %d";
  if (In(code, {1008, 1039, 2001, 2012, 2036, 2042, 2058, 2060, 2063, 2065, 2073, 2075, 2076, 2079,
                2087, 2161}))
    return "Unexpected end of SQL command found at line %d";
  if (In(code, {1010, 1018})) return "Field pseudonym expected, but '%s' found at line %d, column %d";
  if (In(code, {1012, 1015, 1016, 1019, 1020, 1032, 2003, 2055, 2072, 2083, 2150, 2151, 2152, 2160}))
    return "Table name expected, but '%s' found at line %d, column %d";
  if (code == 1014) return "FROM expected, but '%s' found at line %d, column %d";
  if (code == 1017) return "Field list expected, but '%s' found at line %d, column %d";
  if (In(code, {1021, 1022, 1035, 1036, 1049, 1064, 1065, 1066, 2005, 2057, 2119, 2156}))
    return "Field name expected, but '%s' found at line %d, column %d";
  if (In(code, {1024, 1033, 1044, 1045, 1060, 1061, 1063, 2064, 2088, 2128, 2130, 2135, 2143, 2149}))
    return "Token '%s' expected, but '%s' found at line %d, column %d";
  if (In(code, {1037, 1038, 1040, 1041}))
    return "Boolean expression expected, but '%s' found at line %d, column %d";
  if (In(code, {1047, 1048})) return "Sort specification expected, but '%s' found at line %d, column %d";
  if (In(code, {1058, 2016, 2059, 2066, 2080, 2084, 2153}))
    return "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d";
  if (code == 1090) return "Expression expected, but '%s' found at line %d, column %d";
  if (In(code, {1091, 1092})) return "Integer expected, but '%s' found at line %d, column %d";
  if (In(code, {2002, 2035})) return "'TABLE' or 'INDEX' keyword expected, but '%s' found at line %d, column %d";
  if (code == 2006) return "Field type expected, but '%s' found at line %d, column %d";
  if (code == 2007) return "Unknown field type '%s' at line %d, column %d";
  if (In(code, {2009, 2023, 2026})) return "Decimal constant expected, but '%s' found at line %d, column %d";
  if (code == 2011) return "'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d";
  if (In(code, {2017, 2021, 2024, 2027, 2044, 2074, 2120}))
    return "')' or ',' symbol expected, but '%s' found at line %d, column %d";
  if (code == 2019) return "Blob Compression Level value expected, but '%s' found at line %d, column %d";
  if (code == 2020) return "Unknown compress level: '%s' found at line %d, column %d";
  if (In(code, {2040, 2041})) return "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d";
  if (code == 2046)
    return "'PASSWORD' keyword expected (for NEW PASSWORD), but '%s' found at line %d, column %d";
  if (code == 2052) return "'INDEX' keyword expected, but '%s' found at line %d, column %d";
  if (code == 2053) return "index name expected, but '%s' found at line %d, column %d";
  if (code == 2054) return "'ON' keyword expected, but '%s' found at line %d, column %d";
  if (code == 2071) return "INTO keyword expected, but '%s' found at line %d, column %d";
  if (code == 2085) return "'SET' keyword expected, but '%s' found at line %d, column %d";
  if (code == 2086) return "Token '=' expected, but '%s' found at line %d, column %d";
  if (code == 2096) return "String argument expected for function '%s', but '%s' found at line %d, column %d";
  if (code == 2093) return "Can't convert data type from '%s' to '%s'";
  if (code == 2115) return "Cannot convert an expression to specified type: '%s'";
  if (code == 2144) return "Const DateFormat string expected, but '%s' found at line %d, column %d";
  if (code == 2146) return "AM/PM word expected, but '%s' found";
  if (code == 1099) return "Statement nested too deeply at line %d, column %d";
  if (code == 2078) return "%d fields but %d values in INSERT at line %d, column %d";
  return "";
}

std::string FillMessageFormat(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string text;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      if (arg != args.end()) text += *arg++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

std::string SQLErrorText(int code, std::initializer_list<std::string_view> args) {
  return FillMessageFormat(SQLErrorFormat(code), args);
}

void RaiseSQLError(int code, std::initializer_list<std::string_view> args) {
  throw ETblException(code, SQLErrorText(code, args));
}

void RaiseAtToken(int code, const TToken& token, std::string_view first) {
  const std::string line = std::to_string(token.line);
  const std::string column = std::to_string(token.column);
  const std::string_view format = SQLErrorFormat(code);
  if (format.find("%s") == std::string_view::npos) {
    // "Unexpected end ... at line %d" and "Blank SQL command".
    RaiseSQLError(code, {line});
  }
  if (format.rfind("Token '%s'", 0) == 0 || format.rfind("Argument expected", 0) == 0 ||
      format.rfind("String argument", 0) == 0) {
    if (format.rfind("Argument expected", 0) == 0) RaiseSQLError(code, {first, line, column});
    RaiseSQLError(code, {first, token.text, line, column});
  }
  RaiseSQLError(code, {token.text, line, column});
}

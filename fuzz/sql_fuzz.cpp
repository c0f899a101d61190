// Fuzz target for the SQL lexer and parser: any bytes must either parse or raise an engine
// exception, and never crash or hang. A small fixed parameter list lets inputs exercise the
// parameter substitution paths too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ETblExcept.h"
#include "engine/sql/ETblDateFormat.h"
#include "engine/sql/ETblSQLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const TSQLParams params = [] {
    TSQLParams p(4);
    p[0].name = "s";
    p[0].type = TSQLFieldType::String;
    p[0].isNull = false;
    p[0].text = "a' OR 'x'='x";
    p[1].name = "i";
    p[1].type = TSQLFieldType::Integer;
    p[1].isNull = false;
    p[1].intValue = -7;
    p[2].name = "b";
    p[2].type = TSQLFieldType::Blob;
    p[2].isNull = false;
    p[2].text = "\x01\x02";
    p[3].name = "d";
    p[3].type = TSQLFieldType::DateTime;
    p[3].isNull = false;
    p[3].floatValue = 39083.5;
    return p;
  }();
  try {
    TSQLStatements statements = TEasySQLParser::ParseScript(text, &params);
    for (const auto& s : statements) (void)PrintStatement(*s);
  } catch (const EEngineError&) {
  }
  // The date format language on the same bytes: the first line is the format, the rest the text.
  const size_t newline = text.find('\n');
  if (newline != std::string_view::npos) {
    try {
      TDateFormater format(text.substr(0, newline));
      (void)format.MaxLength();
      const double serial = format.Parse(text.substr(newline + 1));
      (void)format.Format(serial);
    } catch (const EEngineError&) {
    }
  }
  return 0;
}

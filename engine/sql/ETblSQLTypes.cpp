// Field type names and parameter lookup for the SQL layer; see ETblSQLTypes.h.
#include "engine/sql/ETblSQLTypes.h"

// Serves the SQL layer's error messages with a name for each field type, where types without a
// case here, such as BCD, Memo and Blob, come out as "unknown", and lets the lexer look up query
// parameters.
const char* SQLFieldTypeName(TSQLFieldType type) {
  switch (type) {
    case TSQLFieldType::String: return "String";
    case TSQLFieldType::SmallInt: return "SmallInt";
    case TSQLFieldType::Integer: return "Integer";
    case TSQLFieldType::Word: return "Word";
    case TSQLFieldType::Boolean: return "Boolean";
    case TSQLFieldType::Float: return "Float";
    case TSQLFieldType::Currency: return "Currency";
    case TSQLFieldType::Date: return "Date";
    case TSQLFieldType::Time: return "Time";
    case TSQLFieldType::DateTime: return "DateTime";
    case TSQLFieldType::AutoInc: return "AutoInc";
    case TSQLFieldType::WideString: return "WideString";
    case TSQLFieldType::LargeInt: return "LargeInt";
    default: return "unknown";
  }
}

const TSQLParam* FindSQLParam(const TSQLParams* params, std::string_view name) {
  // A query without parameters may pass a null list.
  if (!params) return nullptr;
  // With duplicate names the first entry wins. The result points into the caller's vector and
  // dangles once that vector reallocates.
  for (const TSQLParam& p : *params)
    if (SameTextAscii(p.name, name)) return &p;
  return nullptr;
}

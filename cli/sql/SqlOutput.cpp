// Row output of quillrun-sql (see SqlOutput.h).
#include "cli/sql/SqlOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/platform/FormatSettings.h"

namespace sqlshell {

std::string EscapeField(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

std::string ShortestFloat(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A day number as "YYYY-MM-DD", "HH:MM:SS" or both; a serial outside the calendar is written as
// its number, so nothing is lost.
std::string FormatDayNumber(double serial, bool date, bool time) {
  datetime::TDateTimeParts p;
  if (!datetime::TryDecode(serial, p)) return ShortestFloat(serial);
  char buffer[32];
  if (date && time)
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
  else if (date)
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
  else
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  return buffer;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace

std::string FormatValue(TFieldType type, const TVariant& value) {
  if (value.IsNullOrEmpty()) return "\\N";
  switch (type) {
    case ftBoolean:
      return value.AsBoolean() ? "TRUE" : "FALSE";
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return std::to_string(value.AsInt64());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return ShortestFloat(value.AsDouble());
    case ftDate:
      return FormatDayNumber(value.AsDouble(), true, false);
    case ftTime:
      return FormatDayNumber(value.AsDouble(), false, true);
    case ftDateTime:
      return FormatDayNumber(value.AsDouble(), true, true);
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
      return Hex(value.AsString());
    default:
      break;
  }
  // Text fields, and values of a field type this program does not know: by the value's own kind.
  switch (value.Type()) {
    case varBoolean: return value.AsBoolean() ? "TRUE" : "FALSE";
    case varDouble:
    case varCurrency: return ShortestFloat(value.AsDouble());
    case varDate: return FormatDayNumber(value.AsDouble(), true, true);
    case varSmallint:
    case varInteger:
    case varInt64: return std::to_string(value.AsInt64());
    default: return EscapeField(value.AsString());
  }
}

std::string JoinRow(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += fields[i];
  }
  line += '\n';
  return line;
}

std::string FormatDataSet(TDataSet& dataSet) {
  std::vector<std::string> cells;
  for (int i = 0; i < dataSet.FieldCount(); ++i) cells.push_back(EscapeField(dataSet.Fields()[i]->FieldName()));
  std::string out = JoinRow(cells);
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    cells.clear();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
      const TField* f = dataSet.Fields()[i];
      cells.push_back(FormatValue(f->DataType(), f->Value()));
    }
    out += JoinRow(cells);
  }
  return out;
}

}  // namespace sqlshell

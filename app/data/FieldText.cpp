/*
 * Picks the text form of a value by its field type: NULL, empty and BLOB values leave early,
 * dates, times and Booleans get their own conversion, and the rest take AsString().
 */
#include "app/data/FieldText.h"

#include "app/platform/TextCodec.h"

namespace quill {

std::string FieldValueText(TFieldType type, const TVariant& value) {
  if (value.IsNullOrEmpty() || IsBlobType(type)) return {};
  switch (type) {
    case ftDate: return DateToText(value.AsDouble());
    case ftTime: return TimeToText(value.AsDouble());
    case ftDateTime: return DateTimeToText(value.AsDouble());
    case ftBoolean: return value.AsBoolean() ? "True" : "False";
    default: return value.AsString();
  }
}

QString FieldValueQText(TFieldType type, const TVariant& value) {
  if (value.IsNullOrEmpty() || IsBlobType(type)) return {};
  return FromWindows1252(FieldValueText(type, value));
}

}  // namespace quill

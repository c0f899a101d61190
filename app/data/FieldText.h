// The text a grid or a strip shows for one stored value of a field type: strings as they are,
// numbers and dates in the system's shared formats (the same ones the SQL layer and the filter
// language read back), Booleans as "True"/"False", NULL as an empty text. BLOB kinds (memo,
// picture, file) have no grid text: their values are never loaded for a grid.
#pragma once

#include <QString>
#include <string>

#include "engine/EDataSet.h"

namespace quill {

// Engine text (Windows-1252) of a value.
std::string FieldValueText(TFieldType type, const TVariant& value);
// The same, as Qt text.
QString FieldValueQText(TFieldType type, const TVariant& value);

}  // namespace quill

// The text form in which quillrun-sql writes result rows.
//
// One line per row, fields separated by a tab. NULL is "\N"; a tab, a newline or a backslash inside
// a value is written "\t", "\n" or "\\", so every row stays one line and every field one column.
// Dates are "YYYY-MM-DD", date-times "YYYY-MM-DD HH:MM:SS", times "HH:MM:SS", floating-point
// numbers the shortest text that reads back to the same double, Booleans "TRUE"/"FALSE". Binary
// values (Bytes, VarBytes, Blob, Graphic) are written as two lower-case hex digits per byte.
// Text is passed through byte for byte (the engine's Windows-1252).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/EDataSet.h"

namespace sqlshell {

// The value escaped for one tab-separated field (tab, newline and backslash).
std::string EscapeField(const std::string& text);

// One field value of the given type in its output form ("\N" for NULL or unassigned).
std::string FormatValue(TFieldType type, const TVariant& value);

// Fields joined by tabs, ending in a newline; the fields are already formatted.
std::string JoinRow(const std::vector<std::string>& fields);

// The header line and one line per visible record of an open dataset, from its first record,
// written to the stream in large pieces as the records are read (a result is never held whole).
void WriteDataSet(TDataSet& dataSet, std::ostream& out);
// The same as one text.
std::string FormatDataSet(TDataSet& dataSet);

}  // namespace sqlshell

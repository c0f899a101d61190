// Small INI-style profile files (Internet shortcuts, the records of earlier editions), read the
// way such files are read: section and key names without regard to case, blanks around names
// and values ignored, a value in double quotes taken without them, every other character of the
// value as written (commas, backslashes and semicolons included). Nothing is ever written.
#pragma once

#include <QString>

namespace quill {

// The text of a small regular file: UTF-8 when it is valid UTF-8, else Windows-1252. Reads at
// most maxBytes. ok (when given) is false for a file that is missing, no regular file or
// unreadable.
QString ReadProfileText(const QString& file, qint64 maxBytes, bool* ok = nullptr);

// The value of key in section; an empty section names the keys before the first section
// header. found (when given) says whether the key is there.
QString ProfileValue(const QString& text, const QString& section, const QString& key, bool* found = nullptr);

}  // namespace quill

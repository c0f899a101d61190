// Text files of lines in Windows-1252, as the logs are kept: each line ends in CR LF.
// Reading accepts CR LF, a lone LF or a lone CR as a line end; a last line without an end is
// kept, and a final line end adds no empty line.
#pragma once

#include <QString>
#include <QStringList>

namespace quill {

// The file's lines, or an empty list when the file does not exist or cannot be read.
QStringList LoadLines(const QString& path);

// Splits Windows-1252 bytes into lines by the rules above.
QStringList SplitLines(const QByteArray& bytes);

// Replaces the file with lines, each followed by CR LF. The old file stays whole until the new
// one is complete. Answers false when the file could not be written.
bool SaveLines(const QString& path, const QStringList& lines);

}  // namespace quill

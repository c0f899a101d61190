/*
 * Splits the bytes at line ends before decoding each piece; saving encodes all lines into one
 * buffer and replaces the file in one step.
 */
#include "app/platform/TextFile.h"

#include <QFile>
#include <QSaveFile>

#include "app/platform/TextCodec.h"

namespace quill {

QStringList SplitLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines << FromWindows1252(bytes.mid(start, i - start));
    // In "a\r\nb" the CR at index 1 ends "a" and the LF is skipped, so start becomes 3; otherwise
    // the LF would add an empty line.
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << FromWindows1252(bytes.mid(start));
  return lines;
}

QStringList LoadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return SplitLines(file.readAll());
}

bool SaveLines(const QString& path, const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) {
    bytes += ToWindows1252(line);
    bytes += "\r\n";
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace quill

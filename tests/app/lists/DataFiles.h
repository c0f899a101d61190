// The starter catalogue's entry files read the plain way, for tests that check the program's
// figures against the text: records begin with "---", a record's "Key: value" lines start in
// the first column, keys compare in lower case. Nothing of the program's own reader is used.
#pragma once

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace liststest {

using TRecord = QMap<QString, QString>;  // lower-case key -> value

inline std::vector<TRecord> ReadDataFile(const char* name) {
  QFile file(QStringLiteral(QUILL_SOURCE_DIR "/data/") + QLatin1String(name));
  std::vector<TRecord> records;
  if (!file.open(QIODevice::ReadOnly)) return records;
  static const QRegularExpression keyLine(QStringLiteral("^([A-Za-z0-9]+):(.*)$"));
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
    if (line == QLatin1String("---")) {
      records.emplace_back();
      continue;
    }
    if (records.empty() || line.startsWith(QLatin1Char('#'))) continue;
    const QRegularExpressionMatch m = keyLine.match(line);
    if (m.hasMatch()) records.back()[m.captured(1).toLower()] = m.captured(2).trimmed();
  }
  return records;
}

// The value of a key, or the default the file format gives for a missing one.
inline QString Value(const TRecord& r, const char* key, const char* missing) {
  return r.value(QLatin1String(key), QLatin1String(missing));
}

}  // namespace liststest

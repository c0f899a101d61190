/*
 * Reads a small settings file into text and looks up single values in it. The two steps are
 * separate: ReadProfileText deals with the file and its encoding, ProfileValue works on any text.
 */
#include "app/ownbase/ProfileText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include "app/platform/TextCodec.h"

namespace quill {

QString ReadProfileText(const QString& file, qint64 maxBytes, bool* ok) {
  if (ok) *ok = false;
  if (!QFileInfo(file).isFile()) return {};
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.read(maxBytes);
  if (f.error() != QFileDevice::NoError) return {};
  if (ok) *ok = true;
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  // Text that is not valid UTF-8 is decoded again from the same bytes.
  if (!utf8.hasError()) return text;
  return FromWindows1252(bytes);  // written in the ANSI code page
}

QString ProfileValue(const QString& text, const QString& section, const QString& key, bool* found) {
  if (found) *found = false;
  bool inSection = section.isEmpty();
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    // Trimming also removes the carriage return that splitting at line feeds leaves behind.
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      const int end = line.indexOf(QLatin1Char(']'));
      // With an empty section, the first header ends the search area for good.
      inSection = !section.isEmpty() && end > 0 &&
                  line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection) continue;
    // Splits at the first equals sign, so Name = "a=b" gives a=b. The first matching key wins.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
    QString value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
      value = value.mid(1, value.size() - 2);
    if (found) *found = true;
    return value;
  }
  return {};
}

}  // namespace quill

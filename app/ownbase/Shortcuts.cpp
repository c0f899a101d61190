#include "app/ownbase/Shortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include "app/platform/TextCodec.h"
#include "app/platform/UrlOpener.h"

namespace quill {

namespace {

// A shortcut is a few lines; a larger file is read only this far.
constexpr qint64 kMaxShortcutBytes = 64 * 1024;

QString DecodeShortcut(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return FromWindows1252(bytes);  // an older shortcut written in the ANSI code page
}

// The value of key in section, read as INI profile files are: names without regard to case,
// blanks around names and values ignored, a value in double quotes taken without them.
QString ProfileValue(const QString& text, QLatin1String section, QLatin1String key) {
  bool inSection = false;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      const int end = line.indexOf(QLatin1Char(']'));
      inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
    QString value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
      value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

void Collect(const QString& folder, QSet<QString>& visited, QStringList& out) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty() || visited.contains(canonical)) return;  // gone, or walked already
  visited.insert(canonical);
  QDir dir(folder);
  // 1. The folder's own shortcuts, any attributes, in the order the file system lists them.
  const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.url")}, QDir::Files | QDir::Hidden | QDir::System,
                                                QDir::Unsorted);
  for (const QFileInfo& file : files) out << ReadShortcutUrl(file.filePath());
  // 2. Then every folder below it whose name does not begin with a dot.
  const QFileInfoList folders =
      dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const QFileInfo& sub : folders) {
    if (sub.fileName().startsWith(QLatin1Char('.'))) continue;
    Collect(sub.filePath(), visited, out);
  }
}

}  // namespace

QString ReadShortcutUrl(const QString& file) {
  if (!QFileInfo(file).isFile()) return {};
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString text = DecodeShortcut(f.read(kMaxShortcutBytes));
  const QString value =
      ProfileValue(text, QLatin1String("InternetShortcut"), QLatin1String("URL")).left(kShortcutUrlLimit);
  // Only a web page is taken over: the address is later stored, shown and handed to the desktop.
  return WebAddress(value).isValid() ? value : QString();
}

QStringList CollectShortcutAddresses(const QString& folder) {
  QStringList out;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return out;
  QSet<QString> visited;
  Collect(folder, visited, out);
  return out;
}

}  // namespace quill

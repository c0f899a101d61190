#include "app/ownbase/Shortcuts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "app/ownbase/ProfileText.h"
#include "app/platform/UrlOpener.h"

namespace quill {

namespace {

// A shortcut is a few lines; a larger file is read only this far.
constexpr qint64 kMaxShortcutBytes = 64 * 1024;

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
  bool ok = false;
  const QString text = ReadProfileText(file, kMaxShortcutBytes, &ok);
  if (!ok) return {};
  const QString value =
      ProfileValue(text, QStringLiteral("InternetShortcut"), QStringLiteral("URL")).left(kShortcutUrlLimit);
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

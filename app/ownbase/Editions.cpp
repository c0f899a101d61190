/*
 * Finds and reads the INI records that earlier editions left behind. A caller takes the folder
 * from EditionsFolder, passes it with an entry of EarlierEditions to ReadEditionRecord, and can
 * ask the resulting record for its catalogue path. A record that fails a check comes back with its
 * defaults, so installed stays false.
 */
#include "app/ownbase/Editions.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/ownbase/ProfileText.h"
#include "app/platform/Settings.h"

namespace quill {

namespace {

// A record is a handful of lines; anything larger is not one.
constexpr qint64 kMaxRecordSize = 64 * 1024;

QString WithSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

}  // namespace

const std::array<TEarlierEdition, 6>& EarlierEditions() {
  static const std::array<TEarlierEdition, 6> editions = {{
      {" Quillrun 2001", "Base2001", 2001, false},
      {" Quillrun 2002 v2.0", "Base20022", 2002, false},
      {" Quillrun 2003", "Base2003", 2003, true},
      {" Quillrun 2004", "Base2004", 2004, true},
      {" Quillrun 2005", "Base2005", 2005, true},
      {" Quillrun 2006", "Base2006", 2006, true},
  }};
  return editions;
}

QString TEditionRecord::DatabaseFile() const {
  QString folder = cheat;
  // A folder written with a closing backslash counts as separated too; an empty cheat yields the
  // bare file name.
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
    folder += QLatin1Char('/');
  return folder + QStringLiteral("quillrun.edb");
}

QString EditionsFolder(const TQuillSettings& settings) {
  if (!settings.editionsFolder.isEmpty()) return WithSlash(settings.editionsFolder);
  return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
         QStringLiteral("quillrun/editions/");
}

TEditionRecord ReadEditionRecord(const QString& folder, const TEarlierEdition& edition) {
  TEditionRecord record;
  const QString path = WithSlash(folder) + QLatin1String(edition.key) + QStringLiteral(".ini");
  const QFileInfo info(path);
  // The size is checked before the read, so an oversized file is not loaded.
  if (!info.isFile() || info.size() > kMaxRecordSize) return record;
  bool read = false;
  const QString ini = ReadProfileText(path, kMaxRecordSize, &read);
  if (!read) return record;
  const auto text = [&](const char* key, bool* found = nullptr) {
    return ProfileValue(ini, QString(), QLatin1String(key), found);
  };
  record.tabelle = text("Tabelle");
  record.pfad = text("Pfad");
  record.cheat = text("Cheat");
  // The found flag tells an empty Password entry from an absent one.
  record.password = text("Password", &record.hasPassword);
  bool ok = false;
  // Only the parse decides: Zahl=0 gives installed with zahl 0, while Zahl=yes gives zahl 0 and
  // not installed.
  record.zahl = text("Zahl").toInt(&ok);
  record.installed = ok;
  return record;
}

}  // namespace quill

#include "app/platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/platform/Settings.h"
#include "app/platform/UserProgramFolder.h"

namespace quill {

QString WithTrailingSeparator(const QString& dir) {
  QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

QString ResolveProgramFolder(QString* problem) {
  const QString overridden = qEnvironmentVariable(kProgramDirVariable);
  if (!overridden.isEmpty()) return WithTrailingSeparator(overridden);
  const QString own = WithTrailingSeparator(QCoreApplication::applicationDirPath());
  // A folder with a catalogue or settings beside the program (the build tree, a portable copy)
  // is the program folder, as is any folder without a shipped catalogue under share/.
  if (QFileInfo::exists(own + QLatin1String(kSettingsFileName)) || QFileInfo::exists(own + QLatin1String("quillrun.edb")))
    return own;
  const QString shipped = InstalledDataFolder(own);
  if (!QFileInfo(shipped + QLatin1String("quillrun.edb")).isFile()) return own;
  const QString user = DefaultUserProgramFolder();
  const QString failure = PrepareUserProgramFolder(shipped, user);
  if (problem) *problem = failure;
  return user;
}

}  // namespace quill

#include "app/platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quill {

QString WithTrailingSeparator(const QString& dir) {
  QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

QString ResolveProgramFolder() {
  const QString overridden = qEnvironmentVariable(kProgramDirVariable);
  if (!overridden.isEmpty()) return WithTrailingSeparator(overridden);
  return WithTrailingSeparator(QCoreApplication::applicationDirPath());
}

}  // namespace quill

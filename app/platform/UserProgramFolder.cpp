/*
 * Builds a user's program folder from the shipped files, in an order that lets an interrupted
 * start be repeated. PrepareUserProgramFolder checks or makes the folder, stops if the settings
 * file is there, and otherwise draws a password, copies the catalogue under it and writes the
 * settings that name it. Both files are built under a ".new" name, synced and renamed, so their
 * final names do not show half-written content. The helpers that answer a QString return an empty
 * text for success and a message for failure.
 */
#include "app/platform/UserProgramFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "app/platform/Settings.h"
#include "app/platform/TextCodec.h"
#include "engine/platform/PlatformRandom.h"
#include "engine/storage/ESFSCopy.h"

namespace quill {
namespace {

constexpr char kCatalogueFile[] = "quillrun.edb";
constexpr char kStagingSuffix[] = ".new";

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Reads errno at the moment of the call, so it has to run before any cleanup that could change
// errno.
QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A password of 24 letters and digits (no look-alikes) drawn from the kernel's source.
bool DrawPassword(QString& password) {
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  constexpr unsigned kAlphabetSize = sizeof alphabet - 1;  // 57
  password.clear();
  while (password.size() < 24) {
    unsigned char bytes[32];
    if (!platform::RandomBytes(bytes, sizeof bytes)) return false;
    for (unsigned char b : bytes) {
      // 256 is 4 * 57 + 28, so without this test the first 28 characters would each come from five
      // byte values and the others from four. Byte 227 still counts and gives index 56, the last
      // character.
      if (b >= 228) continue;  // 228 = 4 * 57: keeps the draw uniform
      password += QLatin1Char(alphabet[b % kAlphabetSize]);
      if (password.size() == 24) break;
    }
  }
  return true;
}

// Syncing a file secures its content; syncing a folder secures the names in it, which a rename or
// a new entry needs to survive a power loss.
bool SyncPath(const QString& path, bool folder) {
  const int fd = ::open(Native(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes bytes to path through path + ".new" (mode 0600), synced, renamed over path, and the
// folder synced after the rename.
QString WriteFileDurably(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString target = folder + name;
  const QString staging = target + QLatin1String(kStagingSuffix);
  ::unlink(Native(staging).constData());
  // A leftover staging file was just unlinked, so O_EXCL makes the open fail if anything, even a
  // link, has taken the name since.
  const int fd = ::open(Native(staging).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return QStringLiteral("Cannot write %1: %2").arg(staging, ErrnoText());
  qsizetype done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes; the loop goes on from done and repeats a call that
    // a signal interrupted.
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(Native(staging).constData(), Native(target).constData()) != 0) {
    // The reason is taken before the unlink, which can overwrite errno.
    const QString why = ErrnoText();
    ::unlink(Native(staging).constData());
    return QStringLiteral("Cannot write %1: %2").arg(target, why);
  }
  SyncPath(folder, true);
  return {};
}

// The template's text with the [database] password replaced (or added).
QByteArray SettingsWithPassword(const QByteArray& templateText, const QString& password) {
  QList<QByteArray> lines = templateText.split('\n');
  QByteArray section;
  bool replaced = false;
  for (QByteArray& line : lines) {
    const QByteArray trimmed = line.trimmed();
    // The section name is compared in lower case, so "[Database]" counts too, while the key itself
    // has to be in lower case.
    if (trimmed.startsWith('[')) section = trimmed.toLower();
    // After the eight letters of the key only blanks may come before the equals sign: "password =
    // x" leaves "= x" and is replaced, "passwords=x" leaves "s=x" and is kept.
    if (section == "[database]" && trimmed.startsWith("password") &&
        trimmed.mid(8).trimmed().startsWith('=')) {
      line = "password=" + password.toLatin1();
      replaced = true;
    }
  }
  QByteArray text = lines.join('\n');
  // The added section goes in front of the template, where it cannot split or join one of the
  // template's sections.
  if (!replaced) text = "[database]\npassword=" + password.toLatin1() + "\n\n" + text;
  if (!text.endsWith('\n')) text += '\n';
  return text;
}

// Checks an existing folder or makes a new one readable by the user alone.
QString MakeOrCheckFolder(const QString& folder) {
  // Trailing slashes are removed first, because lstat on "name/" would follow a symbolic link
  // instead of reporting it.
  QString path = folder;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  struct stat st {};
  if (::lstat(Native(path).constData(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      return QStringLiteral("The program folder %1 is a symbolic link; it is not used.").arg(path);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("The program folder %1 is not a folder.").arg(path);
    if (st.st_uid != ::getuid())
      return QStringLiteral("The program folder %1 belongs to another user; it is not used.").arg(path);
    return {};
  }
  // Only a path that does not exist goes on to be created; other lstat errors, such as a denied
  // search, are reported.
  if (errno != ENOENT) return QStringLiteral("Cannot use the program folder %1: %2").arg(path, ErrnoText());
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) return QStringLiteral("Cannot create the folder %1.").arg(parent);
  // Only the missing parents are left to mkpath. The last folder is made here, so it starts out
  // closed to other users, and mkdir fails if something has appeared at the path meanwhile.
  if (::mkdir(Native(path).constData(), 0700) != 0)
    return QStringLiteral("Cannot create the program folder %1: %2").arg(path, ErrnoText());
  ::chmod(Native(path).constData(), 0700);  // whatever the umask
  SyncPath(parent, true);
  return {};
}

}  // namespace

QString InstalledDataFolder(const QString& programDir) {
  // With programDir "/usr/bin" this gives "/usr/share/quillrun/"; cleanPath drops a final slash,
  // so it is appended afterwards.
  return QDir::cleanPath(programDir + QLatin1String("/../share/quillrun")) + QLatin1Char('/');
}

QString DefaultUserProgramFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QLatin1String("/.local/share");
  return QDir::cleanPath(base + QLatin1String("/quillrun")) + QLatin1Char('/');
}

QString PrepareUserProgramFolder(const QString& dataFolder, const QString& userFolder) {
  if (QString problem = MakeOrCheckFolder(userFolder); !problem.isEmpty()) return problem;
  // The existing catalogue is encrypted or opened under the password in this file, so finding it
  // ends the work before a new password is drawn.
  if (QFileInfo::exists(userFolder + QLatin1String(kSettingsFileName))) return {};  // made before

  QFile templateFile(dataFolder + QLatin1String(kSettingsFileName));
  if (!templateFile.open(QIODevice::ReadOnly))
    return QStringLiteral("The shipped settings %1 cannot be read.").arg(templateFile.fileName());
  const QByteArray templateText = templateFile.read(1 << 20);
  // An empty environment is passed, so the running process's own variables do not reach
  // LoadSettings through this argument.
  const QString shippedPassword = LoadSettings(dataFolder, QProcessEnvironment()).databasePassword;
  QString password;
  if (!DrawPassword(password)) return QStringLiteral("No random source for a new database password.");

  // The catalogue first, under its new password; the settings that name that password last.
  const QString catalogue = userFolder + QLatin1String(kCatalogueFile);
  const QString staging = catalogue + QLatin1String(kStagingSuffix);
  const QString source = dataFolder + QLatin1String(kCatalogueFile);
  if (!QFileInfo(source).isFile()) return QStringLiteral("The shipped catalogue %1 is missing.").arg(source);
  QFile::remove(staging);
  try {
    ESFSCopyContainer(Native(source).toStdString(), ToWindows1252String(shippedPassword),
                      Native(staging).toStdString(), ToWindows1252String(password));
  } catch (const std::exception& e) {
    QFile::remove(staging);
    return QStringLiteral("The catalogue could not be copied into %1: %2").arg(userFolder, QString::fromLocal8Bit(e.what()));
  }
  ::chmod(Native(staging).constData(), 0600);
  // The copy is synced before the rename, so the catalogue's name does not come to stand for data
  // that is not yet on disk.
  if (!SyncPath(staging, false) || ::rename(Native(staging).constData(), Native(catalogue).constData()) != 0) {
    const QString why = ErrnoText();
    QFile::remove(staging);
    return QStringLiteral("Cannot write %1: %2").arg(catalogue, why);
  }
  // The catalogue's rename is synced before the settings are written. If the start stops in
  // between, there are no settings yet, and the next start draws another password and replaces the
  // catalogue.
  SyncPath(userFolder, true);
  return WriteFileDurably(userFolder, QLatin1String(kSettingsFileName), SettingsWithPassword(templateText, password));
}

}  // namespace quill

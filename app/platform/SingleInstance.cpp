#include "app/platform/SingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

namespace quill {
namespace {

constexpr char kActivateRequest[] = "activate\n";

// Opens path and takes an exclusive lock on it without waiting. Answers the descriptor, -1 when
// the file cannot be opened, or -2 when another process holds the lock.
int TryLock(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? -2 : -1;
  }
  return fd;
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& programFolder, QObject* parent)
    : QObject(parent), lockPath_(programFolder + QLatin1String(kLockFileName)) {
  const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(programFolder)),
                                                  QCryptographicHash::Sha256)
                             .toHex()
                             .left(24);
  const QString tag = QString::fromLatin1(key) + QLatin1Char('-') + QString::number(::getuid());
  serverName_ = QStringLiteral("quillrun-") + tag;
  // Used only when the program folder cannot hold a lock file (a read-only installation).
  fallbackLockPath_ = QDir::tempPath() + QStringLiteral("/quillrun-") + tag + QStringLiteral(".lock");
}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

TSingleInstance::Role TSingleInstance::Claim() {
  int fd = TryLock(lockPath_);
  if (fd == -1) fd = TryLock(fallbackLockPath_);
  if (fd == -2) return Role::Second;
  // fd == -1: no lock file can be made anywhere; run unguarded rather than not at all.
  lockFd_ = fd;
  Listen();
  return Role::First;
}

void TSingleInstance::Listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left behind by a copy that crashed is stale: this copy holds the lock.
  QLocalServer::removeServer(serverName_);
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
  server_->listen(serverName_);
}

void TSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      const QByteArray request = socket->readAll();
      if (request.contains(QByteArray(kActivateRequest))) emit activationRequested();
      socket->disconnectFromServer();
    });
  }
}

bool TSingleInstance::AskFirstToActivate(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  do {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (socket.waitForConnected(250)) {
      socket.write(kActivateRequest);
      if (socket.waitForBytesWritten(1000)) {
        // The first copy closes the connection once it has read the request.
        socket.waitForDisconnected(1000);
        return true;
      }
    }
    QThread::msleep(50);
  } while (!deadline.hasExpired());
  return false;
}

void RestoreAndRaise(QWidget* window) {
  if (!window) return;
  // Restoring keeps a maximised window maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace quill

// One copy of the program per program folder.
//
// The first copy takes an exclusive flock on "quillrun.lock" in the program folder before it
// touches the catalogue and keeps it for its whole run; the kernel drops the lock when the
// process ends, however it ends. That copy also listens on a local socket. A later copy finds
// the lock taken, asks the first copy over the socket to restore and raise its window, and ends
// without opening anything. Two copies started at the same moment cannot both win the lock.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace quill {

inline constexpr char kLockFileName[] = "quillrun.lock";

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Role {
    First,   // this copy holds the lock and listens for later copies
    Second,  // another copy holds the lock
  };

  explicit TSingleInstance(const QString& programFolder, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Takes the lock (without waiting). Call once.
  Role Claim();

  // For a second copy: asks the first copy to show its window. The first copy may still be
  // starting, so this retries until timeoutMs has passed. True when the request was delivered.
  bool AskFirstToActivate(int timeoutMs = 10000);

  // The local socket's name, the same for every copy on one program folder and user.
  QString ServerName() const { return serverName_; }

 signals:
  // A later copy asked this one to show its window.
  void activationRequested();

 private:
  void Listen();
  void OnNewConnection();

  QString lockPath_;
  QString fallbackLockPath_;
  QString serverName_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
};

// Restores a minimised window, else brings it to the top; then gives it the focus.
void RestoreAndRaise(QWidget* window);

}  // namespace quill

// Turns the termination requests of the desktop session (SIGTERM, SIGINT, SIGHUP) into a Qt
// signal delivered on the user-interface thread, so the program can close its main window the
// ordinary way (closing the tables, writing both logs) instead of dying with the history unsaved.
// One object per process; the signal handler itself only writes one byte to a pipe.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace quill {

class TTerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TTerminationSignals(QObject* parent = nullptr);
  ~TTerminationSignals() override;

 signals:
  void terminationRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quill
